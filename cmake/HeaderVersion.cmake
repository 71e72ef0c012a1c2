# SPDX-License-Identifier: MIT
# The project's version has one home, the interface header's BASEMGR_VERSION
# lines, which hosts compile against and GetVersion returns; project(), the
# packages, pkg-config and the Windows version resources take it from here.
# Sets BASEMGR_HEADER_VERSION; stops when the four lines disagree.
set(basemgr_version_header ${CMAKE_CURRENT_LIST_DIR}/../include/IBaseMgrService.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${basemgr_version_header})
file(STRINGS ${basemgr_version_header} basemgr_version_lines REGEX "^#define BASEMGR_VERSION")
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCH "#define BASEMGR_VERSION_${part} ([0-9]+)" found "${basemgr_version_lines}")
  if(NOT found)
    message(FATAL_ERROR "${basemgr_version_header}: no BASEMGR_VERSION_${part} number")
  endif()
  set(basemgr_version_${part} ${CMAKE_MATCH_1})
endforeach()
set(BASEMGR_HEADER_VERSION ${basemgr_version_MAJOR}.${basemgr_version_MINOR}.${basemgr_version_PATCH})
string(REGEX MATCH "#define BASEMGR_VERSION \"([^\"]*)\"" found "${basemgr_version_lines}")
if(NOT CMAKE_MATCH_1 STREQUAL BASEMGR_HEADER_VERSION)
  message(FATAL_ERROR "${basemgr_version_header}: BASEMGR_VERSION is \"${CMAKE_MATCH_1}\", "
                      "its parts say ${BASEMGR_HEADER_VERSION}")
endif()
