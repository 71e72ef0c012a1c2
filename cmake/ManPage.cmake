# SPDX-License-Identifier: MIT
# Writes basemgr-host's manual page from its own --help and --version with
# help2man, gzipped as Debian wants it: the same bytes every build (the date
# is the changelog's latest entry's; gzip keeps no name or time stamp).
#   cmake -DHELP2MAN=... -DPROGRAM=... -DINCLUDE=basemgr-host.h2m
#         -DCHANGELOG=cmake/changelog -DOUTPUT=basemgr-host.1.gz -P ManPage.cmake
file(STRINGS ${CHANGELOG} trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
execute_process(COMMAND date -u -d "${date}" +%s OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
# The default settings file as a reader's own, not the build machine's.
set(ENV{HOME} "~")
unset(ENV{XDG_CONFIG_HOME})
# The program's own line of --version alone: the component's line after it
# belongs to no section of the page.
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE versions ERROR_QUIET)
string(REGEX MATCH "^[^\n]*" version_line "${versions}")
get_filename_component(page ${OUTPUT} NAME_WLE)
get_filename_component(folder ${OUTPUT} DIRECTORY)
execute_process(COMMAND ${HELP2MAN} --no-info --section=1 --include=${INCLUDE} "--version-string=${version_line}"
                        "--name=loads the BaseMgrService component and takes it through a typical run"
                        --output=${folder}/${page} ${PROGRAM}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9nf ${folder}/${page} COMMAND_ERROR_IS_FATAL ANY)
