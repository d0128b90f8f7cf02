# Cross-building the Windows program with Debian's mingw-w64 (POSIX threads
# variant, so std::thread and std::mutex work) and running what it builds
# under wine. The libraries it links come from scripts/win-deps.sh:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DQUORIX_WIN_PREFIXES="<openssl>;<curl>;<wx>;<googletest>" ...
# (scripts/win-build.sh does this).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUORIX_WIN_HOST x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QUORIX_WIN_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORIX_WIN_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORIX_WIN_HOST}-windres)

# try_compile projects read this file again: hand the prefixes on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORIX_WIN_PREFIXES)

# Libraries, headers and package files only from the compiler's own folder
# and the cross-built prefixes, never from the Linux system; programs (the
# wx-config script among them) from anywhere.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORIX_WIN_HOST} ${QUORIX_WIN_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(OPENSSL_USE_STATIC_LIBS ON)
foreach(prefix IN LISTS QUORIX_WIN_PREFIXES)
  if(EXISTS ${prefix}/bin/wx-config)
    set(WX_CONFIG ${prefix}/bin/wx-config CACHE FILEPATH "wx-config of the cross-built wxMSW")
  endif()
endforeach()

# One .exe that needs no DLL of the compiler (libstdc++, libgcc, winpthread).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# ctest and gtest_discover_tests run the test programs through wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
