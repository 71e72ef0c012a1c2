# SPDX-License-Identifier: MIT
# What a host's CMake code uses, under the names and with the meaning the
# installed package gives them (BaseMgrServiceConfig.cmake.in), so that a
# host builds the same way against the installed SDK and against this tree
# taken in with FetchContent or add_subdirectory:
#   BaseMgrService::Interfaces  the include folder; a host target that links
#                               it is built after the component and every
#                               library it needs, ready to be copied
#   BaseMgrService::Catalog     the message catalog (MessageCatalog.h)
#   BaseMgrService::Component   the component, for $<TARGET_FILE:...>
#   BaseMgrService::Trace       the trace library (SetBaseMgrTraceSink,
#                               SetBaseMgrTraceLevel), for $<TARGET_FILE_NAME:...>
#   BaseMgrService_RUNTIME_FILES  the component and every library it needs,
#                               full paths: what a host ships beside itself
#   BaseMgrService_TRACE_FILE_NAME  the trace library's file name

# The component and every library it needs, the two loaded at run time
# (ZorlixServiceEntry, MsgPumpService) included: a host ships all of them.
set(BASEMGR_SHIPPED_LIBRARIES
  BaseMgrService imorvtrace imorverror CommonElement zorlixthread stack ZorlixServiceEntry MsgPumpService)

# File names as built and installed.
function(basemgr_library_file_name target variable)
  get_target_property(file_stem ${target} OUTPUT_NAME)
  if(NOT file_stem)
    set(file_stem ${target})
  endif()
  set(${variable} ${CMAKE_SHARED_LIBRARY_PREFIX}${file_stem}${CMAKE_SHARED_LIBRARY_SUFFIX} PARENT_SCOPE)
endfunction()
basemgr_library_file_name(BaseMgrService BASEMGR_COMPONENT_FILE_NAME)
basemgr_library_file_name(imorvtrace BASEMGR_TRACE_FILE_NAME)
set(BASEMGR_CATALOG_FILE_NAME ${CMAKE_STATIC_LIBRARY_PREFIX}BaseMgrCatalog${CMAKE_STATIC_LIBRARY_SUFFIX})
set(BASEMGR_RUNTIME_FILE_NAMES)
foreach(library ${BASEMGR_SHIPPED_LIBRARIES})
  basemgr_library_file_name(${library} file_name)
  list(APPEND BASEMGR_RUNTIME_FILE_NAMES ${file_name})
endforeach()

add_library(BaseMgrServiceInterfaces INTERFACE)
target_include_directories(BaseMgrServiceInterfaces INTERFACE ${PROJECT_SOURCE_DIR}/include)
# Followed in the interface's place by every target that links it.
add_dependencies(BaseMgrServiceInterfaces ${BASEMGR_SHIPPED_LIBRARIES})
add_library(BaseMgrService::Interfaces ALIAS BaseMgrServiceInterfaces)

add_library(BaseMgrServiceCatalog INTERFACE)
target_link_libraries(BaseMgrServiceCatalog INTERFACE BaseMgrCatalog BaseMgrServiceInterfaces)
add_library(BaseMgrService::Catalog ALIAS BaseMgrServiceCatalog)

add_library(BaseMgrService::Component ALIAS BaseMgrService)
add_library(BaseMgrService::Trace ALIAS imorvtrace)

set(BaseMgrService_RUNTIME_FILES)
foreach(file_name ${BASEMGR_RUNTIME_FILE_NAMES})
  list(APPEND BaseMgrService_RUNTIME_FILES ${BASEMGR_OUTPUT_DIR}/${file_name})
endforeach()
set(BaseMgrService_TRACE_FILE_NAME ${BASEMGR_TRACE_FILE_NAME})
if(NOT PROJECT_IS_TOP_LEVEL)
  set(BaseMgrService_RUNTIME_FILES ${BaseMgrService_RUNTIME_FILES} PARENT_SCOPE)
  set(BaseMgrService_TRACE_FILE_NAME ${BaseMgrService_TRACE_FILE_NAME} PARENT_SCOPE)
  # find_package(BaseMgrService <version> CONFIG REQUIRED) in the host, in any
  # of its folders, finds this tree first (CMake's folder for packages a
  # build provides itself, in the host's build folder) and sets the same
  # variables as the installed package.
  if(CMAKE_FIND_PACKAGE_REDIRECTS_DIR)
    include(CMakePackageConfigHelpers)
    file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/basemgrservice-config.cmake
         "# Written by BaseMgrService's cmake/HostTargets.cmake: the tree is part of this build.\n"
         "set(BaseMgrService_RUNTIME_FILES \"${BaseMgrService_RUNTIME_FILES}\")\n"
         "set(BaseMgrService_TRACE_FILE_NAME \"${BaseMgrService_TRACE_FILE_NAME}\")\n")
    write_basic_package_version_file(${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/basemgrservice-config-version.cmake
                                     VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  endif()
endif()
