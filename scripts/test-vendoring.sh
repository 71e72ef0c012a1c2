#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tree vendored by a host project (tests/vendoring/), as the packages
# stage runs it:
#   test-vendoring.sh build WORK GIT_URL JOBS
#       the host built four ways: FetchContent from GIT_URL and
#       add_subdirectory of a copy, each for Linux and cross-built for
#       Windows x86_64 with a bare toolchain file of the host's; each build checks at configure what the tree gives
#       and keeps to itself (tests/vendoring/CMakeLists.txt), then here: the
#       host's build folder holds no package or test files of the tree, the
#       vendored source is left as it was, the host's install holds the
#       program and the component's files alone, and on Windows those need
#       no runtime DLL of the compiler.
#   test-vendoring.sh run WORK
#       each installed host run from another folder (under the Wine session
#       of the caller for Windows): the service taken and released.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
  echo "test-vendoring: $*" >&2
  exit 1
}
ways=(fetch-linux subdirectory-linux fetch-windows subdirectory-windows)

build_one() {
  local work=$1 url=$2 jobs=$3 way=$4
  local host=$work/$way
  local args=(-DBASEMGR_VENDOR_WAY="${way%-*}")
  cp -r tests/vendoring "$host"
  if [ "${way%-*}" = fetch ]; then
    args+=(-DBASEMGR_GIT_URL="$url")
  else
    git clone -q "$url" "$host/third_party/basemgr"
  fi
  if [ "${way#*-}" = windows ]; then
    # A host's own toolchain file, bare: nothing of the tree's (no -static).
    printf '%s\n' 'set(CMAKE_SYSTEM_NAME Windows)' 'set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)' \
      'set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)' 'set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)' \
      >"$host/mingw-w64.cmake"
    args+=(-DCMAKE_TOOLCHAIN_FILE="$host/mingw-w64.cmake")
  fi
  cmake -S "$host" -B "$host/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${args[@]}" >"$host/configure.txt" 2>&1 ||
    fail "$way: configure: $(cat "$host/configure.txt")"
  cmake --build "$host/build" -j"$jobs" >"$host/build.txt" 2>&1 || fail "$way: build: $(tail -30 "$host/build.txt")"
  # Nothing of the tree's own beyond the libraries: no packages, no tests.
  for file in CPackConfig.cmake CPackSourceConfig.cmake CTestTestfile.cmake bin lib package; do
    [ ! -e "$host/build/$file" ] || fail "$way: the tree wrote $file into the host's build folder"
  done
  if find "$host/build" -name 'CTestTestfile.cmake' -o -name '*_test' -o -name '*_test.exe' | grep . >/dev/null; then
    fail "$way: the tree configured tests"
  fi
  local source=$host/third_party/basemgr
  [ "${way%-*}" = fetch ] && source=$host/build/_deps/basemgrservice-src
  [ -z "$(git -C "$source" status --porcelain --ignored)" ] ||
    fail "$way: the build wrote into the vendored source: $(git -C "$source" status --porcelain --ignored)"
  cmake --install "$host/build" --prefix "$host/shipped" >/dev/null
  if [ "${way#*-}" = windows ]; then
    # The component's files need only system DLLs and each other, as in the .zip.
    local file runtime
    for file in "$host/shipped"/*.dll; do
      runtime=$(x86_64-w64-mingw32-objdump -p "$file" | grep -Eio 'DLL Name: (libstdc|libgcc|libwinpthread)[^ ]*' || true)
      [ -z "$runtime" ] || fail "$way: $(basename "$file") needs the compiler's runtime: $runtime"
    done
  fi
  local expected=9 found
  found=$(find "$host/shipped" -type f | wc -l)
  [ "$found" -eq "$expected" ] || fail "$way: the host's install holds $found files: $(find "$host/shipped" -type f)"
}

case "${1:-}" in
  build)
    work=$2 url=$3 jobs=$4
    rm -rf "$work"
    mkdir -p "$work"
    pids=()
    for way in "${ways[@]}"; do
      build_one "$work" "$url" "$jobs" "$way" &
      pids+=($!)
    done
    status=0
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    exit $status
    ;;
  run)
    work=$2
    for way in "${ways[@]}"; do
      if [ "${way#*-}" = windows ]; then
        (cd "$work" && wine "$way/shipped/vendoring-host.exe" >"$work/$way.txt" 2>&1) ||
          fail "$way under Wine: $(cat "$work/$way.txt")"
      else
        (cd "$work" && "$way/shipped/vendoring-host" >"$work/$way.txt" 2>&1) || fail "$way: $(cat "$work/$way.txt")"
      fi
      grep -q '^vendoring-host: service taken and released' "$work/$way.txt" ||
        fail "$way: $(cat "$work/$way.txt")"
      echo "$way: $(tr -d '\r' <"$work/$way.txt" | tail -1)"
    done
    ;;
  *)
    echo "usage: $0 build WORK GIT_URL JOBS | run WORK" >&2
    exit 2
    ;;
esac
