# Cross-builds the Windows binaries with Debian's mingw-w64 (posix threads, for std::thread).
# Tests run through the wine wrapper set as the cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVID_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVID_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVID_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVID_MINGW_TRIPLE}-windres)

# Only the mingw sysroot and the staged cross-built libraries; the host's headers and libraries
# must never reach the cross compiler.
set(CMAKE_FIND_ROOT_PATH /usr/${KORVID_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthread go inside each binary: the user's machine has none.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
