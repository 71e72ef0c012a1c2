# SPDX-License-Identifier: MIT
# The SDK that `cmake --install` lays out (folders in InstallLayout.cmake),
# the CMake package and pkg-config file that find it, and the packages CPack
# builds from it: a .deb on Linux, a .zip per Windows architecture.
include(CMakePackageConfigHelpers)

# Import libraries are left out: hosts load the component, they never link it.
install(TARGETS ${BASEMGR_SHIPPED_LIBRARIES}
  RUNTIME DESTINATION ${BASEMGR_INSTALL_COMPONENT_DIR}
  LIBRARY DESTINATION ${BASEMGR_INSTALL_COMPONENT_DIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} EXCLUDE_FROM_ALL)
set(BASEMGR_SHIPPED_BINARIES ${BASEMGR_SHIPPED_LIBRARIES})
if(TARGET basemgr-host)
  install(TARGETS basemgr-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND BASEMGR_SHIPPED_BINARIES basemgr-host)
endif()
if(WIN32)
  # A debug file per DLL and program, X.dll.debug, shipped in a .zip of its
  # own (component "debug") that unpacks beside the files; the packages' copy
  # of X.dll is stripped and names its debug file by .gnu_debuglink
  # (cmake/PackageStaging.cmake), by which gdb finds it. (On Linux the debug
  # package is made from the build ids when the .deb is.)
  set(debug_files)
  foreach(target ${BASEMGR_SHIPPED_BINARIES})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(file_name ${target}${CMAKE_EXECUTABLE_SUFFIX})
    else()
      basemgr_library_file_name(${target} file_name)
    endif()
    set(debug_file ${PROJECT_BINARY_DIR}/debug/${file_name}.debug)
    add_custom_command(OUTPUT ${debug_file}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/debug
      # objcopy writes a PE time stamp of its own: 0, as the linker's.
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
              ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
      DEPENDS ${target} VERBATIM)
    list(APPEND debug_files ${debug_file})
    if(type STREQUAL "EXECUTABLE")
      install(FILES ${debug_file} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT debug)
    else()
      install(FILES ${debug_file} DESTINATION ${BASEMGR_INSTALL_COMPONENT_DIR} COMPONENT debug)
    endif()
  endforeach()
  add_custom_target(debug-files ALL DEPENDS ${debug_files})
endif()
# The message catalog, for hosts that show its texts.
install(TARGETS BaseMgrCatalog ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Every host interface, the trace library's sink registration among them.
install(DIRECTORY include/ DESTINATION ${BASEMGR_INSTALL_INCLUDE_DIR} FILES_MATCHING PATTERN "*.h")

install(FILES README.md DESTINATION ${BASEMGR_INSTALL_DOC_DIR})
if(WIN32)
  # The licence beside the README, in the .zip of the debug files too;
  # Debian's copyright file holds it on Linux.
  install(FILES LICENSE DESTINATION ${BASEMGR_INSTALL_DOC_DIR})
  install(FILES LICENSE DESTINATION ${BASEMGR_INSTALL_DOC_DIR} COMPONENT debug)
endif()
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
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/cmake/changelog > ${PROJECT_BINARY_DIR}/package/changelog.gz
    DEPENDS cmake/changelog VERBATIM)
  add_custom_target(package-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/package/changelog.gz)
  install(FILES cmake/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz DESTINATION ${BASEMGR_INSTALL_DOC_DIR})
endif()
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING AND TARGET basemgr-host)
  # `man basemgr-host`: the page is the program's own --help, run at build time.
  find_program(BASEMGR_HELP2MAN help2man)
  if(BASEMGR_HELP2MAN)
    set(man_page ${PROJECT_BINARY_DIR}/package/basemgr-host.1.gz)
    add_custom_command(OUTPUT ${man_page}
      COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${BASEMGR_HELP2MAN} -DPROGRAM=$<TARGET_FILE:basemgr-host>
              -DINCLUDE=${PROJECT_SOURCE_DIR}/tools/basemgr-host/basemgr-host.h2m
              -DCHANGELOG=${PROJECT_SOURCE_DIR}/cmake/changelog -DOUTPUT=${man_page}
              -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      DEPENDS basemgr-host tools/basemgr-host/basemgr-host.h2m cmake/changelog cmake/ManPage.cmake VERBATIM)
    add_custom_target(basemgr-host-man-page ALL DEPENDS ${man_page})
    install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    message(STATUS "help2man not found (apt-get install help2man): "
                   "the install and the .deb go without basemgr-host's manual page")
  endif()
endif()

# find_package(BaseMgrService): found from its own place, wherever the prefix is.
configure_package_config_file(cmake/BaseMgrServiceConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/BaseMgrServiceConfig.cmake
  INSTALL_DESTINATION ${BASEMGR_INSTALL_CMAKE_DIR}
  PATH_VARS BASEMGR_INSTALL_INCLUDE_DIR BASEMGR_INSTALL_COMPONENT_DIR CMAKE_INSTALL_LIBDIR)
# Same major version: a slot is never moved or removed within one.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/BaseMgrServiceConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/BaseMgrServiceConfig.cmake
              ${PROJECT_BINARY_DIR}/package/BaseMgrServiceConfigVersion.cmake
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
  set(sdk_toolchain ${PROJECT_BINARY_DIR}/package/mingw-w64-${BASEMGR_SDK_PROCESSOR}.cmake)
  configure_file(cmake/SdkToolchain.cmake.in ${sdk_toolchain} @ONLY)
  install(FILES ${sdk_toolchain} DESTINATION ${BASEMGR_INSTALL_CMAKE_DIR})
endif()

if(NOT WIN32)
  # pkg-config holds full paths: the prefix is filled in when installing, so
  # `cmake --install --prefix DIR` and the .deb (/usr) both get their own.
  set(BASEMGR_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
  configure_file(cmake/basemgrservice.pc.in ${PROJECT_BINARY_DIR}/package/basemgrservice.pc.in @ONLY)
  install(CODE "configure_file(\"${PROJECT_BINARY_DIR}/package/basemgrservice.pc.in\"
                               \"${PROJECT_BINARY_DIR}/package/basemgrservice.pc\" @ONLY)")
  install(FILES ${PROJECT_BINARY_DIR}/package/basemgrservice.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

# Packages are the project's own business, not a host's that took the tree in.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()
set(CPACK_PACKAGE_NAME BaseMgrService)
set(CPACK_PACKAGE_VENDOR "BaseMgrService developers")
set(CPACK_PACKAGE_CONTACT "BaseMgrService developers <basemgr@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Base-manager component of a SIP video-telephony client, with its host SDK")
set(CPACK_PACKAGE_DESCRIPTION "A shared library with one export, GetBaseMgrService, that gives a host
its settings, a process-wide timer service and the SIP user agent; with the
libraries it needs, the host interfaces, a CMake package, a pkg-config file
and the basemgr-host program.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The same bytes from every build of one commit: each file in a package
# carries the time of the last commit (SOURCE_DATE_EPOCH when it is set),
# fixed on the staged files when the package is made; there too the shipped
# binaries are stripped and their debug files split off.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageStaging.cmake)
set(CPACK_BASEMGR_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_BASEMGR_OBJCOPY ${CMAKE_OBJCOPY})
if(WIN32)
  # BaseMgrService-1.3.0-win64.zip / -win32.zip, stripped, and the debug
  # files beside them: BaseMgrService-1.3.0-win64-debug.zip, whose files
  # unpack into the same folder.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_BASEMGR_DEBUG_FILES debuglink)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENTS_ALL Unspecified debug)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win32)
  endif()
  set(CPACK_ARCHIVE_UNSPECIFIED_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
  set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-debug)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ZipPackages.cmake)
else()
  # basemgrservice_1.3.0_amd64.deb, stripped, and its debug files by build id
  # (usr/lib/debug/.build-id/xx/yyyy.debug) in basemgrservice-dbgsym_1.3.0_amd64.deb
  # (cmake/PackageStaging.cmake and cmake/DebugPackage.cmake).
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Our own libraries are found there and are no dependency.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${BASEMGR_OUTPUT_DIR})
  set(CPACK_DEBIAN_PACKAGE_NAME basemgrservice)
  set(CPACK_BASEMGR_DEBUG_FILES build-id)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebugPackage.cmake)
endif()
include(CPack)
