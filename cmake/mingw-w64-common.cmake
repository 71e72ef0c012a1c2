# SPDX-License-Identifier: MIT
# What both mingw-w64 toolchain files share; each sets BASEMGR_MINGW_TRIPLET
# and CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread flavour: the win32 one lacks std::mutex and std::thread,
# which GoogleTest needs.
set(CMAKE_C_COMPILER ${BASEMGR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BASEMGR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BASEMGR_MINGW_TRIPLET}-windres)

# Appended, so that a root given on the command line (an unpacked SDK) counts too.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${BASEMGR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler runtime (libgcc, libstdc++, winpthread) goes into every binary,
# so the build folder runs as it is, with no runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
