# SPDX-License-Identifier: MIT
# Run by CPack once the .deb is made: the debug package, from the debug files
# PackageStaging.cmake split off, as Debian's own debug packages are made
# (basemgrservice-dbgsym, Section debug, Auto-Built-Package and Build-Ids,
# its documentation folder a link to the package's own). Written to the
# folder of the .deb.
set(debug_root ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym)
set(package ${CPACK_DEBIAN_PACKAGE_NAME}-dbgsym)
file(MAKE_DIRECTORY ${debug_root}/usr/share/doc ${debug_root}/DEBIAN)
# Debian's form: the documentation is the package's it depends on.
file(CREATE_LINK ${CPACK_DEBIAN_PACKAGE_NAME} ${debug_root}/usr/share/doc/${package} SYMBOLIC)
file(READ ${debug_root}/build-ids build_ids)
file(REMOVE ${debug_root}/build-ids)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND du -sk --apparent-size ${debug_root}/usr OUTPUT_VARIABLE size COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "^[0-9]+" size "${size}")
set(version ${CPACK_PACKAGE_VERSION})
file(WRITE ${debug_root}/DEBIAN/control "Package: ${package}
Version: ${version}
Architecture: ${architecture}
Maintainer: ${CPACK_PACKAGE_CONTACT}
Installed-Size: ${size}
Depends: ${CPACK_DEBIAN_PACKAGE_NAME} (= ${version})
Section: debug
Priority: optional
Auto-Built-Package: debug-symbols
Build-Ids: ${build_ids}
Description: debug symbols for ${CPACK_DEBIAN_PACKAGE_NAME}
")
execute_process(COMMAND sh -c "find usr -type f | LC_ALL=C sort | xargs md5sum > DEBIAN/md5sums"
                WORKING_DIRECTORY ${debug_root} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find ${debug_root} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                COMMAND_ERROR_IS_FATAL ANY)
set(deb ${CPACK_PACKAGE_DIRECTORY}/${package}_${version}_${architecture}.deb)
execute_process(COMMAND dpkg-deb --root-owner-group --build ${debug_root} ${deb} OUTPUT_QUIET
                COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "debug package: ${deb}")
