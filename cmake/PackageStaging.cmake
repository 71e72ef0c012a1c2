# SPDX-License-Identifier: MIT
# Run by CPack on the staged files, before it packs them.
# - One time for every file and folder: SOURCE_DATE_EPOCH when set, else the
#   time of the last commit of the source tree, else the date of the
#   changelog's latest entry (a tree without its history). Set here, the
#   variable also reaches CPack's own time stamps and dpkg-deb's.
# - Linux: every ELF file's debugging information goes to
#   usr/lib/debug/.build-id/xx/yyyy.debug of the debug package (made by
#   DebugPackage.cmake after the .deb), and the file is stripped, keeping its
#   build id and a .gnu_debuglink to its debug file.
# - Windows: every DLL and program X, whose debug file X.debug the build made
#   and the debug component (the second .zip) holds, is stripped and given a
#   .gnu_debuglink (the debug file's name and checksum) by which gdb finds it.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${CPACK_BASEMGR_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    file(STRINGS ${CPACK_BASEMGR_SOURCE_DIR}/cmake/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
    execute_process(COMMAND date -u -d "${date}" +%s OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()

if(CPACK_BASEMGR_DEBUG_FILES STREQUAL "build-id")
  set(debug_root ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym)
  file(REMOVE_RECURSE ${debug_root})
  file(GLOB_RECURSE staged LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/*)
  list(SORT staged)
  set(build_ids)
  foreach(file ${staged})
    if(IS_SYMLINK ${file})
      continue()
    endif()
    file(READ ${file} magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
      continue()
    endif()
    execute_process(COMMAND readelf -n ${file} OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
    if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
      message(FATAL_ERROR "${file} has no build id")
    endif()
    set(debug_file ${debug_root}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
    list(APPEND build_ids ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
    get_filename_component(folder ${debug_file} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    execute_process(COMMAND ${CPACK_BASEMGR_OBJCOPY} --only-keep-debug --compress-debug-sections=none ${file} ${debug_file}
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND chmod 0644 ${debug_file} COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CPACK_BASEMGR_OBJCOPY} --strip-unneeded --remove-section=.comment --add-gnu-debuglink=${debug_file}
                            ${file} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  list(SORT build_ids)
  list(JOIN build_ids " " build_ids)
  file(WRITE ${debug_root}/build-ids "${build_ids}")
endif()

if(CPACK_BASEMGR_DEBUG_FILES STREQUAL "debuglink")
  file(GLOB_RECURSE staged LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/Unspecified/*.dll
       ${CPACK_TEMPORARY_DIRECTORY}/Unspecified/*.exe)
  list(SORT staged)
  foreach(file ${staged})
    string(REPLACE "${CPACK_TEMPORARY_DIRECTORY}/Unspecified/" "${CPACK_TEMPORARY_DIRECTORY}/debug/" debug_file
           "${file}.debug")
    if(NOT EXISTS ${debug_file})
      message(FATAL_ERROR "${file}: no debug file ${debug_file}")
    endif()
    # objcopy writes a PE time stamp of its own: 0, as the linker's.
    execute_process(COMMAND env SOURCE_DATE_EPOCH=0 ${CPACK_BASEMGR_OBJCOPY} --strip-all ${file}
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND env SOURCE_DATE_EPOCH=0 ${CPACK_BASEMGR_OBJCOPY} --add-gnu-debuglink=${debug_file} ${file}
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()

execute_process(COMMAND find ${CPACK_TOPLEVEL_DIRECTORY} -exec touch -h -d @${epoch} {} +
                COMMAND_ERROR_IS_FATAL ANY)
