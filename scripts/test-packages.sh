#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the packages (.deb; .zip for Windows x86_64 and i686) from the SDK
# presets, without the tests and with GoogleTest made unfindable, and checks
# them as a host developer meets them: the .deb's fields and files, its manual
# page and lintian (no errors, no warnings), an install into a temporary
# prefix, the example host shipped in the packages built there as
# docs/HOSTING.md's "Ship it" says (find_package, its files copied beside it,
# installed into a folder of its own and run from another) and with
# pkg-config, the same example cross-built against the unpacked .zip with the
# .zip's own toolchain file alone and with a bare mingw-w64 one, and run under
# Wine the same way (the win32 .zip's under 32-bit Wine, in the userland of
# scripts/userland-i686.sh), every host snippet of README and HOSTING built
# (scripts/test-snippets.py), the licence in every package, the debug
# packages used as gdb uses them (scripts/check-debug-symbols.sh), the tree
# vendored by host projects with FetchContent and add_subdirectory
# (scripts/test-vendoring.sh), the packages of a second build in another
# folder byte for byte the same (scripts/test-reproducible.sh), and the whole i686 tree
# built with warnings as errors. Also: no path of this machine in what ships, trace
# lines naming source files relative to the tree, a version resource in every
# Windows file, and the x86 component exporting GetBaseMgrService alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build windows packages
source=$(pwd)
# The version's one home, which project() reads too.
version=$(sed -n 's/^#define BASEMGR_VERSION "\([0-9.]*\)"$/\1/p' include/IBaseMgrService.h)
[ -n "$version" ] || { echo "no BASEMGR_VERSION in include/IBaseMgrService.h" >&2; exit 1; }
linux=${SDK_BUILD_DIR:-build-sdk}
win64=${SDK_WIN64_BUILD_DIR:-build-sdk-win}
win32=${SDK_WIN32_BUILD_DIR:-build-sdk-win32}
win32_tests=${WIN32_BUILD_DIR:-build-win32}
work=$(pwd)/build-packages
rm -rf "$work"
mkdir -p "$work"
jobs=$(nproc)
started=$(date +%s)
step() { echo "--- $* ($(($(date +%s) - started)) s)"; }
fail() {
  echo "test-packages: $*" >&2
  exit 1
}

# The SDK as README builds it: no tests, so no GoogleTest. Made unfindable
# here, a configure that looked for it would fail; the cross builds would take
# its sources into a googletest folder.
step "build: the SDK for Linux, Windows x86_64 and i686; the i686 tree with its tests"
cmake --preset sdk -B "$linux" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON --no-warn-unused-cli >/dev/null
cmake --preset sdk-windows-x86_64 -B "$win64" >/dev/null
cmake --preset sdk-windows-i686 -B "$win32" >/dev/null
for tree in "$linux" "$win64" "$win32"; do
  [ ! -e "$tree/tests" ] && [ ! -e "$tree/googletest" ] || fail "$tree: the SDK build configured the tests"
  cmake --build "$tree" -j"$jobs"
done
cmake --preset windows-i686 -B "$win32_tests" >/dev/null
cmake --build "$win32_tests" -j"$jobs"

step "packages"
(cd "$linux" && cpack -G DEB -B "$work/out" >/dev/null)
(cd "$win64" && cpack -G ZIP -B "$work/out" >/dev/null)
(cd "$win32" && cpack -G ZIP -B "$work/out" >/dev/null)
deb=$work/out/basemgrservice_${version}_amd64.deb
zip64=$work/out/BaseMgrService-$version-win64.zip
zip32=$work/out/BaseMgrService-$version-win32.zip
dbgsym=$work/out/basemgrservice-dbgsym_${version}_amd64.deb
zip64_debug=$work/out/BaseMgrService-$version-win64-debug.zip
zip32_debug=$work/out/BaseMgrService-$version-win32-debug.zip
ls -l "$deb" "$zip64" "$zip32" "$dbgsym" "$zip64_debug" "$zip32_debug" | awk '{ print $5, $9 }'

# --- Vendoring and bit-identical packages: the work that needs no Wine runs
# in the background from here on, on a snapshot of the tree as git would
# hold it (tracked and new files, with the last commit's time, which the
# packages' times come from).
step "background: the tree vendored by hosts; a second build of the packages in another folder"
snapshot=$work/snapshot
mkdir -p "$snapshot"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
  [ -e "$file" ] && printf '%s\0' "$file"
done | tar --null -T - -cf - | tar -xf - -C "$snapshot"
(cd "$snapshot" && git init -q && git add -A &&
  GIT_COMMITTER_DATE=$(git -C "$source" log -1 --format=%cI) git -c user.name=snapshot -c user.email=snapshot@invalid \
    commit -q --date="$(git -C "$source" log -1 --format=%aI)" -m snapshot)
background_jobs=$(((jobs + 2) / 3))
# Each in a process group of its own, ended with the stage whatever way it ends.
setsid scripts/test-vendoring.sh build "$work/vendoring" "file://$snapshot" "$background_jobs" >"$work/vendoring.log" 2>&1 &
vendoring_pid=$!
setsid scripts/test-reproducible.sh build "$work/second" "file://$snapshot" "$background_jobs" >"$work/second.log" 2>&1 &
second_pid=$!
stop_background() { kill -- -"$vendoring_pid" -"$second_pid" 2>/dev/null || true; }
trap stop_background EXIT
# --- end of the background block

step "the licence in every package"
copyright=$work/deb-copyright
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/basemgrservice/copyright >"$copyright"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
  fail "the .deb's copyright is not in the machine-readable format"
grep -qx 'Copyright: 2026 BaseMgrService developers' "$copyright" || fail "the .deb's copyright lacks its Copyright field"
grep -qx 'License: Expat' "$copyright" || fail "the .deb's copyright names no Expat licence"
# The licence's text, as LICENSE has it (indented there, blank lines as " .").
sed -n '/^Permission is hereby granted/,$p' LICENSE >"$work/licence-expected"
awk '/^License: Expat$/ { text = 1; next } text && /^ / { print; next } { text = 0 }' "$copyright" |
  sed 's/^ //; s/^\.$//' >"$work/licence-found"
cmp -s "$work/licence-expected" "$work/licence-found" || fail "the .deb's copyright lacks LICENSE's text:
$(diff "$work/licence-expected" "$work/licence-found")"
for zip in "$zip64" "$zip32" "$zip64_debug" "$zip32_debug"; do
  unzip -p "$zip" "$(basename "$zip" .zip | sed 's/-debug$//')/share/doc/basemgrservice/LICENSE" >"$work/zip-licence" ||
    fail "$zip has no share/doc/basemgrservice/LICENSE"
  cmp -s LICENSE "$work/zip-licence" || fail "$zip: its LICENSE is not the tree's"
done
echo "licence: Expat in the .deb's copyright; LICENSE in the four .zip files"

step ".deb fields and files"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
components=usr/lib/$multiarch/basemgr
[ "$(dpkg-deb -f "$deb" Package)" = basemgrservice ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libc6 libstdc++6 libgcc-s1; do
  [[ "$depends" == *"$needed "* ]] || fail "Depends lacks $needed"
done
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||' >"$work/deb-files"
for file in usr/bin/basemgr-host usr/include/BaseMgrService/IBaseMgrService.h \
  usr/include/BaseMgrService/BaseMgrTraceSink.h usr/include/BaseMgrService/MessageCatalog.h \
  usr/include/BaseMgrService/MessageCatalogTables.h usr/share/doc/basemgrservice/copyright \
  usr/share/doc/basemgrservice/changelog.gz usr/share/doc/basemgrservice/examples/minimal-host/CMakeLists.txt \
  usr/share/man/man1/basemgr-host.1.gz \
  usr/lib/$multiarch/libBaseMgrCatalog.a usr/lib/$multiarch/pkgconfig/basemgrservice.pc \
  usr/lib/$multiarch/cmake/BaseMgrService/BaseMgrServiceConfig.cmake usr/share/doc/basemgrservice/README.md \
  $components/libBaseMgrService.so $components/libbasemgr-ZorlixServiceEntry.so \
  $components/libbasemgr-MsgPumpService.so $components/libbasemgr-stack.so $components/libbasemgr-imorvtrace.so \
  $components/libbasemgr-imorverror.so $components/libbasemgr-CommonElement.so \
  $components/libbasemgr-zorlixthread.so; do
  grep -qx "$file" "$work/deb-files" || fail "the .deb lacks $file"
done
lintian --fail-on error,warning "$deb" "$dbgsym" >"$work/lintian.txt" 2>&1 ||
  fail "lintian: $(grep -v '^running with root' "$work/lintian.txt")"
grep -v '^running with root' "$work/lintian.txt" || true
dpkg-deb -x "$deb" "$work/deb"
# `man basemgr-host` as the installed .deb gives it: the program's options, no
# complaint from the formatter.
MANPATH=$work/deb/usr/share/man MANWIDTH=80 man --warnings -P cat basemgr-host >"$work/man.txt" 2>"$work/man-warnings.txt" ||
  fail "man basemgr-host: $(cat "$work/man-warnings.txt")"
[ ! -s "$work/man-warnings.txt" ] || fail "man basemgr-host: $(cat "$work/man-warnings.txt")"
grep -q -- '--settings FILE' "$work/man.txt" || fail "man basemgr-host lacks the options: $(cat "$work/man.txt")"
# DT_RPATH $ORIGIN alone, before LD_LIBRARY_PATH and never the working folder.
scripts/check-search-path.sh "$work/deb"
# Its own version, then the packaged component's GetVersion: the package's.
versions="basemgr-host $version
component: BaseMgrService $version"
shown=$("$work/deb/usr/bin/basemgr-host" --version 2>&1) || fail "basemgr-host --version: $shown"
[ "$shown" = "$versions" ] || fail "basemgr-host --version: $shown"
# Installed, the program finds the installed component by itself.
"$work/deb/usr/bin/basemgr-host" --seconds 0 --settings "$work/deb.ini" >"$work/deb-run.txt" 2>&1 ||
  fail "basemgr-host from the .deb: $(cat "$work/deb-run.txt")"
grep -qx "library: loaded $work/deb/$components/libBaseMgrService.so" "$work/deb-run.txt" ||
  fail "basemgr-host did not load the installed component: $(head -1 "$work/deb-run.txt")"

step "no path of this machine in what ships; trace lines name files in the tree"
mkdir -p "$work/win64" "$work/win32"
(cd "$work/win64" && cmake -E tar xf "$zip64")
(cd "$work/win32" && cmake -E tar xf "$zip32")
# The unstripped build-folder component too, for its debugging information.
shipped=("$linux/bin/libBaseMgrService.so")
while IFS= read -r -d '' file; do shipped+=("$file"); done < <(find "$work/deb" "$work/win64" "$work/win32" -type f \
  \( -name '*.so' -o -name '*.dll' -o -name '*.exe' -o -path '*/bin/basemgr-host' \) -print0)
[ ${#shipped[@]} -eq 28 ] || fail "expected 28 binaries (1 + 9 per package), found ${#shipped[@]}"
for path in "$source" "$(cd "$linux" && pwd)" "$(cd "$win64" && pwd)" "$(cd "$win32" && pwd)" \
  "$(cd "$win32_tests" && pwd)"; do
  if strings -a "${shipped[@]}" | grep -F "$path" >/dev/null; then
    fail "$path is in: $(for f in "${shipped[@]}"; do strings -a "$f" | grep -F "$path" >/dev/null && echo "$f"; done)"
  fi
done
# A component folder without the message pump: the user agent's start fails
# with a trace line that names its source file.
cp -r "$work/deb/$components" "$work/no-pump"
rm "$work/no-pump/libbasemgr-MsgPumpService.so"
"$work/deb/usr/bin/basemgr-host" --library "$work/no-pump/libBaseMgrService.so" --seconds 0 \
  --settings "$work/deb.ini" >"$work/no-pump.txt" 2>&1 || true
grep -Eq '\[MsgPumpService\] src/BaseMgr/UserAgent\.cpp:[0-9]+ ' "$work/no-pump.txt" ||
  fail "trace line without its relative source file: $(grep MsgPumpService "$work/no-pump.txt" || cat "$work/no-pump.txt")"

# --- Debug symbols: the stripped packages with their debug packages, as a
# developer with a core file or a crash report uses them.
step "debug packages: build ids, debug files, gdb"
scripts/check-debug-symbols.sh "$work/debug" "$deb" "$dbgsym" "$zip64" "$zip64_debug" "$zip32" "$zip32_debug"
debug_files=()
while IFS= read -r -d '' file; do debug_files+=("$file"); done < <(find "$work/debug" -type f -name '*.debug' -print0)
[ ${#debug_files[@]} -eq 27 ] || fail "expected 27 debug files (9 per package), found ${#debug_files[@]}"
for path in "$source" "$(cd "$linux" && pwd)" "$(cd "$win64" && pwd)" "$(cd "$win32" && pwd)"; do
  if strings -a "${debug_files[@]}" | grep -F "$path" >/dev/null; then
    fail "$path is in: $(for f in "${debug_files[@]}"; do strings -a "$f" | grep -F "$path" >/dev/null && echo "$f"; done)"
  fi
done
# --- end of the debug symbols block

step "the example host on Linux, as shipped: cmake --install, find_package, pkg-config"
prefix=$work/prefix
cmake --install "$linux" --prefix "$prefix" >/dev/null
scripts/check-search-path.sh "$prefix"
# The copy in the package, built there and installed with the component's
# files beside it; run from another folder, it finds them by its own path.
cmake -S "$prefix/share/doc/basemgrservice/examples/minimal-host" -B "$work/example" \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/example" >/dev/null
cmake --install "$work/example" --prefix "$work/example-shipped" >/dev/null
(cd "$work" && example-shipped/minimal-host >"$work/example.txt") || fail "minimal-host: $(cat "$work/example.txt")"
tail -1 "$work/example.txt"
# Its settings file (relative: made a full path) and SIP port as arguments;
# the file named is kept, with that port.
(cd "$work" && example-shipped/minimal-host --settings example-args.ini --sip-port 5093 >"$work/example-args.txt") ||
  fail "minimal-host --settings --sip-port: $(cat "$work/example-args.txt")"
grep -q "^settings file $work/example-args.ini, SIP port 5093$" "$work/example-args.txt" ||
  fail "minimal-host: not the full path and port: $(cat "$work/example-args.txt")"
tr -d '\r' <"$work/example-args.ini" | grep -qx "SIPLocalPort=5093" ||
  fail "minimal-host: $work/example-args.ini without its port"
cmake -DPACKAGE_DIR="$prefix/lib/$multiarch/cmake/BaseMgrService" -P scripts/check-package-version.cmake
export PKG_CONFIG_PATH=$prefix/lib/$multiarch/pkgconfig
component=$(pkg-config --variable=component basemgrservice)
[ "$component" = "$prefix/lib/$multiarch/basemgr/libBaseMgrService.so" ] || fail "pkg-config component is $component"
# The trace library by name, so that a host that sets its level or sink need not write the name out.
trace=$(pkg-config --variable=trace basemgrservice)
[ "$trace" = "$(dirname "$component")/$(pkg-config --variable=tracename basemgrservice)" ] && [ -f "$trace" ] &&
  nm -D --defined-only "$trace" | grep ' SetBaseMgrTraceLevel$' >/dev/null || fail "pkg-config trace is $trace"
# shellcheck disable=SC2046
c++ -std=c++17 $(pkg-config --cflags basemgrservice) \
  examples/minimal-host/main.cpp examples/minimal-host/ComponentLoaderPosix.cpp $(pkg-config --libs basemgrservice) -ldl \
  -o "$work/minimal-host-pc"
(cd "$work" && ./minimal-host-pc "$component" >"$work/example-pc.txt") ||
  fail "minimal-host (pkg-config): $(cat "$work/example-pc.txt")"

step "Windows: version resources, the x86 export, the example host"
for tree in "$work/win64" "$work/win32"; do
  bin=$(echo "$tree"/*/bin)
  [ "$(find "$bin" -name '*.dll' | wc -l)" -eq 8 ] || fail "$bin: expected 8 DLLs"
  [ -f "$bin/basemgr-host.exe" ] || fail "$bin: no basemgr-host.exe"
  [ -f "$(echo "$tree"/*/include/BaseMgrService/IBaseMgrService.h)" ] || fail "$tree: no headers"
  [ -f "$(echo "$tree"/*/examples/minimal-host/CMakeLists.txt)" ] || fail "$tree: no examples/minimal-host"
  python3 scripts/check-version-resource.py "$version" "$bin"/*.dll "$bin"/*.exe
done
# GetBaseMgrService alone, at ordinal 1, under its plain name.
i686-w64-mingw32-objdump -p "$win32/bin/BaseMgrService.dll" >"$work/headers32.txt"
sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' "$work/headers32.txt" | sed '1d;/^$/d' >"$work/exports32.txt"
[ "$(tr -s ' \t' ' ' <"$work/exports32.txt")" = " [ 0] GetBaseMgrService" ] || fail "x86 exports: $(cat "$work/exports32.txt")"
grep -Eq '^Ordinal Base[[:space:]]+1$' "$work/headers32.txt" || fail "x86 ordinal base is not 1"
grep -Eq '^[[:space:]]+Export Address Table[[:space:]]+00000001$' "$work/headers32.txt" || fail "x86: more than one export"
# The example of each .zip, built as "Ship it" says: with the toolchain file
# of the .zip alone (nothing of the source tree), which finds the package by
# itself; and, for x86_64, with a bare mingw-w64 toolchain file (no -static,
# no root path) and the package's folder named, where the example links the
# compiler's runtime in by itself.
cat >"$work/bare-mingw-w64.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
EOF
for build in x86_64 i686 x86_64-bare; do
  arch=${build%-bare}
  top=$(echo "$work"/win"$([ "$arch" = x86_64 ] && echo 64 || echo 32)"/*)
  if [ "$build" = x86_64-bare ]; then
    where=(-DCMAKE_TOOLCHAIN_FILE="$work/bare-mingw-w64.cmake" -DBaseMgrService_DIR="$top/lib/cmake/BaseMgrService")
  else
    where=(-DCMAKE_TOOLCHAIN_FILE="$top/lib/cmake/BaseMgrService/mingw-w64-$arch.cmake")
  fi
  cmake -S "$top/examples/minimal-host" -B "$work/example-$build" "${where[@]}" >/dev/null
  cmake --build "$work/example-$build" >/dev/null
  cmake --install "$work/example-$build" --prefix "$work/example-$build-shipped" >/dev/null
  # Only system DLLs: not libstdc++-6.dll, libgcc_s_*.dll or libwinpthread-1.dll.
  runtime=$($arch-w64-mingw32-objdump -p "$work/example-$build-shipped/minimal-host.exe" |
    grep -Eio 'DLL Name: (libstdc|libgcc|libwinpthread)[^ ]*' || true)
  [ -z "$runtime" ] || fail "minimal-host.exe ($build) needs the compiler's runtime: $runtime"
done
# The examples and host program run under Wine (what is run:
# run-shipped-windows-examples.sh), x86_64 in a prefix of its own.
. scripts/wine-session.sh
start_wine_session "$work/wineprefix" "$work/wineboot.log"
scripts/run-shipped-windows-examples.sh "$work" win64 "$versions" x86_64 x86_64-bare
# The same for i686, under 32-bit Wine in its userland.
scripts/userland-i686.sh --prefix "$work/wineprefix32" /bin/bash "$PWD/scripts/run-shipped-windows-examples.sh" \
  "$work" win32 "$versions" i686

# --- Vendoring: the hosts built in the background, run.
step "the tree vendored by hosts (FetchContent, add_subdirectory), run on Linux and under Wine"
# (The Wine session's end replaced the stage's own.)
trap 'wineserver -k >/dev/null 2>&1 || true; stop_background' EXIT
wait "$vendoring_pid" || fail "vendoring: $(tail -40 "$work/vendoring.log")"
scripts/test-vendoring.sh run "$work/vendoring"
# --- end of the vendoring block
step "the host snippets of README and HOSTING, built against the packages"
python3 scripts/test-snippets.py --prefix "$prefix" --zip64 "$(echo "$work"/win64/*)" --version "$version" \
  --work "$work/snippets" README.md docs/HOSTING.md
# --- Bit-identical packages: the second build, from another folder, later.
step "bit-identical packages: a second build of the same sources in another folder"
wait "$second_pid" || fail "the second build: $(tail -40 "$work/second.log")"
scripts/test-reproducible.sh compare "$work/out" "$work/second"
# --- end of the bit-identical block
echo "packages: all checks passed"
