# SPDX-License-Identifier: MIT
# Where `cmake --install` puts each kind of file, relative to the prefix.
#   Linux:   include/BaseMgrService/, bin/basemgr-host, and the component with
#            every library it needs (those loaded at run time too) in
#            lib/<multiarch>/basemgr/; CMake package and pkg-config file beside.
#   Windows: bin/ (every DLL and the program), include/BaseMgrService/,
#            lib/cmake/BaseMgrService/.
if(NOT WIN32 AND NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE)
  # The multiarch folder under any prefix, not only under /usr.
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (lib)")
endif()
include(GNUInstallDirs)

set(BASEMGR_INSTALL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/BaseMgrService)
set(BASEMGR_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/basemgrservice)
if(WIN32)
  # At the top of the unpacked .zip, where a Windows developer looks first.
  set(BASEMGR_INSTALL_EXAMPLES_DIR examples)
  set(BASEMGR_INSTALL_COMPONENT_DIR ${CMAKE_INSTALL_BINDIR})
  set(BASEMGR_INSTALL_CMAKE_DIR lib/cmake/BaseMgrService)
else()
  set(BASEMGR_INSTALL_EXAMPLES_DIR ${BASEMGR_INSTALL_DOC_DIR}/examples)
  set(BASEMGR_INSTALL_COMPONENT_DIR ${CMAKE_INSTALL_LIBDIR}/basemgr)
  set(BASEMGR_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/BaseMgrService)
endif()

# The component's folder as seen from the installed program's, with a
# trailing separator ("" when they are the same).
file(RELATIVE_PATH BASEMGR_COMPONENT_DIR_FROM_PROGRAM /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${BASEMGR_INSTALL_COMPONENT_DIR})
if(BASEMGR_COMPONENT_DIR_FROM_PROGRAM)
  string(APPEND BASEMGR_COMPONENT_DIR_FROM_PROGRAM /)
endif()
