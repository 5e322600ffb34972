# Cross build for 64-bit Windows with the MinGW-w64 GCC of the posix thread model (std::thread
# and std::mutex need it). Every program links the GCC run-time libraries and winpthread
# statically, so one .exe runs on any Windows without DLLs beside it. Built programs run here
# under Wine (CTest, and the suites' listing at configure time, go through the emulator).
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(tavrel_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${tavrel_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tavrel_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${tavrel_mingw_triple}-windres)

# Headers and libraries come from the Windows sysroot alone; programs (the host's tools) from
# the host.
set(CMAKE_FIND_ROOT_PATH /usr/${tavrel_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static run-time: libgcc, libstdc++, winpthread and zlib are linked into each program; only
# the system's own DLLs (kernel32 and the like) are imported.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# GCC for Windows keeps the stack 16-byte aligned and cannot align it further, yet spills
# 256- and 512-bit vectors with aligned moves: the assembler makes every such move unaligned,
# so the AVX2 and AVX-512 paths do not fault on a spill.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

find_program(TAVREL_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TAVREL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVREL_WINE})
endif()
