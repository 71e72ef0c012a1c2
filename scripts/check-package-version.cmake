# SPDX-License-Identifier: MIT
# The installed package's version file accepts requests of its own major
# version only, as find_package asks it.
# Usage: cmake -DPACKAGE_DIR=<prefix>/lib/<multiarch>/cmake/BaseMgrService -P check-package-version.cmake
# A host built against an older 1.x keeps working; one that asks for more than there is does not.
set(accepted)
set(refused)
foreach(request 1 1.0 1.1 1.2 1.3 0.9 1.4 2.0)
  set(PACKAGE_FIND_VERSION ${request})
  string(REPLACE "." ";" parts "${request}.0")
  list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
  list(GET parts 1 PACKAGE_FIND_VERSION_MINOR)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
  include(${PACKAGE_DIR}/BaseMgrServiceConfigVersion.cmake)
  if(request VERSION_LESS 1 OR request VERSION_GREATER PACKAGE_VERSION OR request VERSION_GREATER_EQUAL 2)
    set(expected FALSE)
  else()
    set(expected TRUE)
  endif()
  if(NOT PACKAGE_VERSION_COMPATIBLE STREQUAL expected)
    message(FATAL_ERROR "version ${PACKAGE_VERSION} for a request of ${request}: compatible "
                        "'${PACKAGE_VERSION_COMPATIBLE}', expected ${expected}")
  endif()
  if(expected)
    list(APPEND accepted ${request})
  else()
    list(APPEND refused ${request})
  endif()
endforeach()
list(JOIN accepted ", " accepted)
list(JOIN refused ", " refused)
message(STATUS "version ${PACKAGE_VERSION}: requests of ${accepted} accepted, ${refused} refused")
