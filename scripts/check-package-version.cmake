# SPDX-License-Identifier: MIT
# The installed package's version file accepts requests of its own major
# version only, as find_package asks it.
# Usage: cmake -DPACKAGE_DIR=<prefix>/lib/<multiarch>/cmake/BaseMgrService -P check-package-version.cmake
# A 1.0 or 1.1 host keeps working with 1.2; one that asks for more than there is does not.
foreach(request 1 1.0 1.1 1.2 0.9 1.3 2.0)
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
endforeach()
message(STATUS "version ${PACKAGE_VERSION}: requests of 1, 1.0, 1.1 and 1.2 accepted, 0.9, 1.3 and 2.0 refused")
