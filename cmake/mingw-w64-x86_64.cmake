# Cross build for Windows x86_64 with Debian's mingw-w64, run under Wine.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BASEMGR_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix thread flavour: the win32 one lacks std::mutex and std::thread,
# which GoogleTest needs.
set(CMAKE_C_COMPILER ${BASEMGR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BASEMGR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BASEMGR_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BASEMGR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler runtime (libgcc, libstdc++, winpthread) goes into every binary,
# so the build folder runs as it is, with no runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# Test programs run under Wine in a prefix of the build's own.
set(BASEMGR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${BASEMGR_WINEPREFIX})
