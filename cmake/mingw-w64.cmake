# Cross compilation for 64-bit Windows with Debian's MinGW-w64 toolchain.
# The posix flavour of the compilers is used because the engine starts its
# capture threads with std::thread, which the win32 flavour lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SKYRIFT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SKYRIFT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SKYRIFT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SKYRIFT_MINGW_TRIPLE}-windres)

# Headers and libraries come from the toolchain's Windows tree only; build-time
# programs (the native shader compiler) run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${SKYRIFT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
