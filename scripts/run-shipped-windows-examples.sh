#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The packages stage's Windows runs for one architecture, under the Wine of
# the caller's session (the host's, or the 32-bit userland's): each shipped
# example folder, run from another, finds the component beside itself; the
# first build's own example, given the unpacked .zip's DLL, finds that DLL's
# imports beside it; and the .zip's basemgr-host.exe says the versions.
# Usage: run-shipped-windows-examples.sh WORK UNPACKED VERSIONS BUILD...
#   UNPACKED: the .zip's folder under WORK (win64, win32); BUILD: an example
#   build, with its folders example-BUILD and example-BUILD-shipped in WORK.
set -u
if [ $# -lt 4 ]; then
  sed -n 's/^# \{0,1\}//; 3,10p' "$0" >&2
  exit 2
fi
work=$1 unpacked=$2 versions=$3
shift 3
fail() {
  echo "test-packages: $*" >&2
  exit 1
}
for build in "$@"; do
  (cd "$work" && wine "example-$build-shipped/minimal-host.exe" >"$work/example-$build-wine.txt" 2>&1) ||
    fail "the shipped minimal-host.exe ($build) under Wine: $(cat "$work/example-$build-wine.txt")"
  tr -d '\r' <"$work/example-$build-wine.txt" | tail -1
done
dll=$(winepath -w "$(echo "$work/$unpacked"/*/bin/BaseMgrService.dll)")
(cd "$work/example-$1" && wine ./minimal-host.exe "$dll" >"$work/example-$1-wine-dll.txt" 2>&1) ||
  fail "minimal-host.exe ($1) under Wine: $(cat "$work/example-$1-wine-dll.txt")"
shown=$(wine "$(echo "$work/$unpacked"/*/bin/basemgr-host.exe)" --version | tr -d '\r') ||
  fail "basemgr-host.exe ($unpacked) --version: $shown"
[ "$shown" = "$versions" ] || fail "basemgr-host.exe ($unpacked) --version: $shown"
