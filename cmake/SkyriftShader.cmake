# skyrift_compile_shader(<header> SOURCE <hlsl> PROFILE <profile> ENTRY <entry>
#                        NAME <array name> [COMPILER <target or path>])
# Compiles one HLSL program with our shader compiler (the skyrift_shaderc
# target unless COMPILER names another, such as a build-machine binary) into
# <header>, a C++ header holding the bytecode as the array <array name>.
function(skyrift_compile_shader header)
  cmake_parse_arguments(ARG "" "SOURCE;PROFILE;ENTRY;NAME;COMPILER" "" ${ARGN})
  if(NOT ARG_COMPILER)
    set(ARG_COMPILER skyrift_shaderc)
  endif()
  get_filename_component(shader_name ${ARG_SOURCE} NAME)
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${ARG_COMPILER} --profile ${ARG_PROFILE} --entry ${ARG_ENTRY} --name ${ARG_NAME}
            --out ${header} ${ARG_SOURCE}
    DEPENDS ${ARG_COMPILER} ${ARG_SOURCE}
    COMMENT "Compiling ${shader_name}")
endfunction()
