# SPDX-License-Identifier: MIT
# The SDK that `cmake --install` lays out (folders in InstallLayout.cmake),
# the CMake package and pkg-config file that find it, and the packages CPack
# builds from it: a .deb on Linux, a .zip per Windows architecture.
include(CMakePackageConfigHelpers)

# The component and every library it needs, the two loaded at run time
# (ZorlixServiceEntry, MsgPumpService) included: a host ships all of them.
set(BASEMGR_SHIPPED_LIBRARIES
  BaseMgrService imorvtrace imorverror CommonElement zorlixthread stack ZorlixServiceEntry MsgPumpService)
# Import libraries are left out: hosts load the component, they never link it.
install(TARGETS ${BASEMGR_SHIPPED_LIBRARIES}
  RUNTIME DESTINATION ${BASEMGR_INSTALL_COMPONENT_DIR}
  LIBRARY DESTINATION ${BASEMGR_INSTALL_COMPONENT_DIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} EXCLUDE_FROM_ALL)
install(TARGETS basemgr-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The message catalog, for hosts that show its texts.
install(TARGETS BaseMgrCatalog ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Every host interface, the trace library's sink registration among them.
install(DIRECTORY include/ DESTINATION ${BASEMGR_INSTALL_INCLUDE_DIR} FILES_MATCHING PATTERN "*.h")

install(FILES README.md DESTINATION ${BASEMGR_INSTALL_DOC_DIR})
install(DIRECTORY docs/ DESTINATION ${BASEMGR_INSTALL_DOC_DIR})
# The example host that README points to, as a project to copy.
install(DIRECTORY examples/ DESTINATION ${BASEMGR_INSTALL_EXAMPLES_DIR})
if(NOT WIN32)
  # Debian's places for the package's copyright and its changes, the
  # changelog compressed without a time stamp (the same bytes every build).
  file(STRINGS cmake/changelog changelog_top LIMIT_COUNT 1)
  if(NOT changelog_top MATCHES "^basemgrservice \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "cmake/changelog begins with '${changelog_top}': add an entry for ${PROJECT_VERSION}")
  endif()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/cmake/changelog > ${CMAKE_BINARY_DIR}/package/changelog.gz
    DEPENDS cmake/changelog VERBATIM)
  add_custom_target(package-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
  install(FILES cmake/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION ${BASEMGR_INSTALL_DOC_DIR})
endif()
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  # `man basemgr-host`: the page is the program's own --help, run at build time.
  find_program(BASEMGR_HELP2MAN help2man)
  if(BASEMGR_HELP2MAN)
    set(man_page ${CMAKE_BINARY_DIR}/package/basemgr-host.1.gz)
    add_custom_command(OUTPUT ${man_page}
      COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${BASEMGR_HELP2MAN} -DPROGRAM=$<TARGET_FILE:basemgr-host>
              -DINCLUDE=${CMAKE_SOURCE_DIR}/tools/basemgr-host/basemgr-host.h2m
              -DCHANGELOG=${CMAKE_SOURCE_DIR}/cmake/changelog -DOUTPUT=${man_page}
              -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
      DEPENDS basemgr-host tools/basemgr-host/basemgr-host.h2m cmake/changelog cmake/ManPage.cmake VERBATIM)
    add_custom_target(basemgr-host-man-page ALL DEPENDS ${man_page})
    install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    message(STATUS "help2man not found (apt-get install help2man): "
                   "the install and the .deb go without basemgr-host's manual page")
  endif()
endif()

# File names as installed, for the package files.
set(BASEMGR_COMPONENT_FILE_NAME ${CMAKE_SHARED_LIBRARY_PREFIX}BaseMgrService${CMAKE_SHARED_LIBRARY_SUFFIX})
set(BASEMGR_CATALOG_FILE_NAME ${CMAKE_STATIC_LIBRARY_PREFIX}BaseMgrCatalog${CMAKE_STATIC_LIBRARY_SUFFIX})
set(BASEMGR_RUNTIME_FILE_NAMES)
foreach(library ${BASEMGR_SHIPPED_LIBRARIES})
  get_target_property(file_stem ${library} OUTPUT_NAME)
  if(NOT file_stem)
    set(file_stem ${library})
  endif()
  list(APPEND BASEMGR_RUNTIME_FILE_NAMES ${CMAKE_SHARED_LIBRARY_PREFIX}${file_stem}${CMAKE_SHARED_LIBRARY_SUFFIX})
endforeach()

# find_package(BaseMgrService): found from its own place, wherever the prefix is.
configure_package_config_file(cmake/BaseMgrServiceConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/BaseMgrServiceConfig.cmake
  INSTALL_DESTINATION ${BASEMGR_INSTALL_CMAKE_DIR}
  PATH_VARS BASEMGR_INSTALL_INCLUDE_DIR BASEMGR_INSTALL_COMPONENT_DIR CMAKE_INSTALL_LIBDIR)
# Same major version: a slot is never moved or removed within one.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/BaseMgrServiceConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/BaseMgrServiceConfig.cmake
              ${CMAKE_BINARY_DIR}/package/BaseMgrServiceConfigVersion.cmake
        DESTINATION ${BASEMGR_INSTALL_CMAKE_DIR})
if(WIN32)
  # The .zip's own toolchain file, for hosts cross-built on Linux.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(BASEMGR_SDK_PROCESSOR x86_64)
    set(BASEMGR_SDK_PACKAGE_ARCH x86-64)
    set(BASEMGR_SDK_LIBGCC libgcc_s_seh-1.dll)
  else()
    set(BASEMGR_SDK_PROCESSOR i686)
    set(BASEMGR_SDK_PACKAGE_ARCH i686)
    set(BASEMGR_SDK_LIBGCC libgcc_s_dw2-1.dll)
  endif()
  set(BASEMGR_SDK_TRIPLET ${BASEMGR_SDK_PROCESSOR}-w64-mingw32)
  set(sdk_toolchain ${CMAKE_BINARY_DIR}/package/mingw-w64-${BASEMGR_SDK_PROCESSOR}.cmake)
  configure_file(cmake/SdkToolchain.cmake.in ${sdk_toolchain} @ONLY)
  install(FILES ${sdk_toolchain} DESTINATION ${BASEMGR_INSTALL_CMAKE_DIR})
endif()

if(NOT WIN32)
  # pkg-config holds full paths: the prefix is filled in when installing, so
  # `cmake --install --prefix DIR` and the .deb (/usr) both get their own.
  set(BASEMGR_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
  configure_file(cmake/basemgrservice.pc.in ${CMAKE_BINARY_DIR}/package/basemgrservice.pc.in @ONLY)
  install(CODE "configure_file(\"${CMAKE_BINARY_DIR}/package/basemgrservice.pc.in\"
                               \"${CMAKE_BINARY_DIR}/package/basemgrservice.pc\" @ONLY)")
  install(FILES ${CMAKE_BINARY_DIR}/package/basemgrservice.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

set(CPACK_PACKAGE_NAME BaseMgrService)
set(CPACK_PACKAGE_VENDOR "BaseMgrService developers")
set(CPACK_PACKAGE_CONTACT "BaseMgrService developers <basemgr@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Base-manager component of a SIP video-telephony client, with its host SDK")
set(CPACK_PACKAGE_DESCRIPTION "A shared library with one export, GetBaseMgrService, that gives a host
its settings, a process-wide timer service and the SIP user agent; with the
libraries it needs, the host interfaces, a CMake package, a pkg-config file
and the basemgr-host program.")
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  # BaseMgrService-1.3.0-win64.zip / -win32.zip
  set(CPACK_GENERATOR ZIP)
else()
  # basemgrservice_1.3.0_amd64.deb
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Our own libraries are found there and are no dependency.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${BASEMGR_OUTPUT_DIR})
endif()
include(CPack)
