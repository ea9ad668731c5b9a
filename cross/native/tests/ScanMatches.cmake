# cmake -DSCANNER=<api_declaration_scanner> -DFIXTURE=<header> -DEXPECTED=<list> -DOUT=<file> -P ScanMatches.cmake
# Fails unless the scanner lists exactly the expected declarations, in order.
execute_process(COMMAND ${SCANNER} ${OUT} ${FIXTURE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "api_declaration_scanner failed: ${status}")
endif()
file(STRINGS ${OUT} actual REGEX "^API_")
file(STRINGS ${EXPECTED} expected REGEX "^API_")
if(NOT actual STREQUAL expected)
  string(REPLACE ";" "\n" actual_text "${actual}")
  string(REPLACE ";" "\n" expected_text "${expected}")
  message(FATAL_ERROR "Scanner listed:\n${actual_text}\n\nExpected:\n${expected_text}")
endif()
