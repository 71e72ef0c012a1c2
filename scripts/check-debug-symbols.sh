#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The debug packages as a developer with a crash in the field uses them.
# Usage: check-debug-symbols.sh WORK DEB DBGSYM_DEB ZIP DEBUG_ZIP [ZIP DEBUG_ZIP]...
# - Linux, with only the two packages unpacked: every ELF file of the .deb
#   is stripped and has a build id, and its debug file
#   usr/lib/debug/.build-id/xx/yyyy.debug of the debug package has the same
#   build id; gdb resolves GetBaseMgrService to its source file and line, and
#   a host's OnTimer breakpoint on the component's timer thread shows the
#   component's frame that calls it at its file and line (none of which it
#   can without the debug package).
# - Windows, each .zip unpacked with its debug .zip over it: every DLL and
#   program is stripped, has its debug file beside it with the same CodeView
#   signature, and is linked to it by .gnu_debuglink, both without a PE time
#   stamp; the cross gdb resolves
#   the same two places through the stripped DLL (and not without the file).
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
  echo "check-debug-symbols: $*" >&2
  exit 1
}
work=$1 deb=$2 dbgsym=$3
shift 3
rm -rf "$work"
mkdir -p "$work"
# Where the two places are in the sources.
entry_line=$(grep -n '^extern "C" OS_EXPORT IBaseMgrService\* GetBaseMgrService()' src/BaseMgr/BaseMgrServiceImpl.cpp | cut -d: -f1)
call_line=$(grep -n 'callback_->OnTimer(total, id);' src/BaseMgr/TimerTable.cpp | cut -d: -f1)
[ -n "$entry_line" ] && [ -n "$call_line" ] || fail "GetBaseMgrService or the OnTimer call not found in the sources"
# Its first line or the one after (where the code after the prologue begins).
entry="^Line ($entry_line|$((entry_line + 1))) of \"src/BaseMgr/BaseMgrServiceImpl.cpp\" starts at address .*<GetBaseMgrService"
call="src/BaseMgr/TimerTable.cpp:$call_line"

build_id() { LC_ALL=C readelf -n "$1" 2>/dev/null | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p'; }

# Linux.
root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$dbgsym" "$root"
binaries=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  binaries=$((binaries + 1))
  LC_ALL=C file "$file" | grep ', stripped' >/dev/null || fail "$file is not stripped"
  id=$(build_id "$file")
  [ -n "$id" ] || fail "$file has no build id"
  debug=$root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  [ -f "$debug" ] || fail "$file: no debug file .build-id/${id:0:2}/${id:2}.debug"
  [ "$(build_id "$debug")" = "$id" ] || fail "$debug: build id $(build_id "$debug"), not $id"
done < <(find "$root/usr/bin" "$root/usr/lib" -path "$root/usr/lib/debug" -prune -o -type f -print0)
[ "$binaries" -eq 9 ] || fail "expected 9 ELF files in the .deb, found $binaries"
component=$(find "$root/usr/lib" -path "$root/usr/lib/debug" -prune -o -name libBaseMgrService.so -print)
[ -f "$component" ] || fail "no libBaseMgrService.so in $deb"
gdb_batch() { gdb -batch -nx -iex 'set debuginfod enabled off' -iex "set debug-file-directory $1" "${@:2}" 2>&1; }
gdb_batch "$work/none" -ex 'info line GetBaseMgrService' "$component" >"$work/gdb-stripped.txt"
! grep -Eq "$entry" "$work/gdb-stripped.txt" || fail "the stripped component alone has line information"
gdb_batch "$root/usr/lib/debug" -ex 'info line GetBaseMgrService' "$component" >"$work/gdb-entry.txt"
grep -Eq "$entry" "$work/gdb-entry.txt" || fail "gdb: GetBaseMgrService is not $entry: $(cat "$work/gdb-entry.txt")"
# A live timer thread: the installed host program's OnTimer breakpoint, and
# the component's frame below it.
gdb_batch "$root/usr/lib/debug" -ex 'set breakpoint pending on' -ex 'break TimerReports::OnTimer' \
  -ex 'run' -ex 'bt' -ex 'kill' \
  --args "$root/usr/bin/basemgr-host" --seconds 3 --settings "$work/gdb.ini" >"$work/gdb-timer.txt"
grep -Eq "TimerTable::Report.* at $call\$" "$work/gdb-timer.txt" ||
  fail "gdb: no frame at $call on the timer thread: $(cat "$work/gdb-timer.txt")"
echo "linux: $binaries stripped files with their debug files by build id; gdb: GetBaseMgrService at" \
  "$(grep -Eo 'Line [0-9]+ of "[^"]*"' "$work/gdb-entry.txt"), the timer thread at $call"

# Windows.
while [ $# -gt 0 ]; do
  zip=$1 debug_zip=$2
  shift 2
  unpacked=$work/$(basename "$zip" .zip)
  mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$zip")
  bin=$(echo "$unpacked"/*/bin)
  arch=$(LC_ALL=C x86_64-w64-mingw32-objdump -f "$bin/BaseMgrService.dll" | sed -n 's/.*file format pei-\(.*\)/\1/p')
  [ "$arch" = x86-64 ] && gdb=x86_64-w64-mingw32-gdb || gdb=i686-w64-mingw32-gdb
  $gdb -batch -nx -ex 'info line GetBaseMgrService' "$bin/BaseMgrService.dll" >"$work/win-stripped.txt" 2>&1
  ! grep -Eq "$entry" "$work/win-stripped.txt" || fail "$zip: the stripped DLL alone has line information"
  (cd "$unpacked" && cmake -E tar xf "$debug_zip")
  count=0
  for file in "$bin"/*.dll "$bin"/*.exe; do
    count=$((count + 1))
    headers=$(LC_ALL=C x86_64-w64-mingw32-objdump -h "$file")
    ! grep -q ' \.debug_info ' <<<"$headers" || fail "$file is not stripped"
    grep -q ' \.gnu_debuglink ' <<<"$headers" || fail "$file has no .gnu_debuglink"
    for image in "$file" "$file.debug"; do
      stamp=$(TZ=UTC LC_ALL=C x86_64-w64-mingw32-objdump -p "$image" | grep '^Time/Date[[:space:]]')
      grep -Eq '^Time/Date[[:space:]]+Thu Jan  1 00:00:00 1970$' <<<"$stamp" || fail "$image has a PE time stamp: $stamp"
    done
    [ -f "$file.debug" ] || fail "$file: no debug file beside it in $debug_zip"
    signature=$(LC_ALL=C x86_64-w64-mingw32-objdump -p "$file" | grep -o 'RSDS signature [0-9a-f]*' || true)
    [ -n "$signature" ] || fail "$file has no CodeView signature"
    [ "$(LC_ALL=C x86_64-w64-mingw32-objdump -p "$file.debug" | grep -o 'RSDS signature [0-9a-f]*')" = "$signature" ] ||
      fail "$file.debug: not the same $signature"
  done
  $gdb -batch -nx -ex 'info line GetBaseMgrService' -ex "info line $call" "$bin/BaseMgrService.dll" >"$work/win-gdb.txt" 2>&1
  grep -Eq "$entry" "$work/win-gdb.txt" || fail "$gdb: GetBaseMgrService is not $entry: $(cat "$work/win-gdb.txt")"
  grep -Eq "^Line $call_line of \"src/BaseMgr/TimerTable.cpp\" starts at address .*TimerTable.*Report" "$work/win-gdb.txt" ||
    fail "$gdb: $call is not in TimerTable::Report: $(cat "$work/win-gdb.txt")"
  echo "$(basename "$zip"): $count stripped files, each with its debug file; $gdb: GetBaseMgrService at" \
    "$(grep -Eo 'Line [0-9]+ of "[^"]*BaseMgrServiceImpl.cpp"' "$work/win-gdb.txt"), $call in TimerTable::Report"
done
