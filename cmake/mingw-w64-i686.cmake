# SPDX-License-Identifier: MIT
# Cross build for 32-bit Windows (x86) with Debian's mingw-w64, run under
# 32-bit Wine in a userland of its own (scripts/test-windows-i686.sh).
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
# Member functions are thiscall here, as with Microsoft's compiler, so the
# interfaces keep the layout and calls that 32-bit hosts expect.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BASEMGR_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# Test programs run under Wine in a prefix of the build's own: a 64-bit
# prefix with wine32, as a 32-bit host runs on 64-bit Windows.
set(BASEMGR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${BASEMGR_WINEPREFIX})
