# SPDX-License-Identifier: MIT
# Run by CPack once the .zip files are made, before they are copied out:
# each written again without the builder's user and group, members sorted
# and dated as their files (cmake/NormalizeZip.py).
find_program(python NAMES python3 REQUIRED)
execute_process(COMMAND ${python} ${CPACK_BASEMGR_SOURCE_DIR}/cmake/NormalizeZip.py ${CPACK_PACKAGE_FILES}
                COMMAND_ERROR_IS_FATAL ANY)
