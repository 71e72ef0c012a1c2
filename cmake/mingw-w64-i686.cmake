# SPDX-License-Identifier: MIT
# Cross build for 32-bit Windows (x86) with Debian's mingw-w64. Built and
# checked only: this machine's Wine runs 64-bit programs alone, so no emulator.
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
# Member functions are thiscall here, as with Microsoft's compiler, so the
# interfaces keep the layout and calls that 32-bit hosts expect.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BASEMGR_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
