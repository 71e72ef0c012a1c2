#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Microsoft-ABI host: built by clang in MSVC mode with no C runtime, for
# x64 (run under Wine against the mingw-w64 build's BaseMgrService.dll) and for
# x86 (run under 32-bit Wine in the userland of scripts/userland-i686.sh
# against the i686 build's). Reuses the Windows builds of
# scripts/test-windows.sh and scripts/test-windows-i686.sh when they exist.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows i686 msvc
build=${BUILD_DIR:-build-win}
build32=${BUILD_DIR_I686:-build-win32}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset windows-x86_64 -B "$build" >/dev/null
fi
if [ ! -f "$build32/CMakeCache.txt" ]; then
  cmake --preset windows-i686 -B "$build32" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target BaseMgrService
cmake --build "$build32" -j"$(nproc)" --target BaseMgrService
out="$build/msvc-host"
rm -rf "$out"
tests/msvc-host/build.sh x86_64 "$out/x64"
tests/msvc-host/build.sh i686 "$out/x86"

# Each must be a console program of its machine that imports kernel32 alone,
# by plain names (a decorated name would mean a mismatched calling convention).
readobj=$(command -v llvm-readobj || command -v llvm-readobj-14)
check_image() {
  local exe=$1 machine=$2 headers imports
  headers=$("$readobj" --file-headers "$exe")
  imports=$("$readobj" --coff-imports "$exe")
  grep -q "Machine: $machine" <<<"$headers" || { echo "$exe: not $machine" >&2; exit 1; }
  if [ "$(grep -c 'Name: ' <<<"$imports")" -ne 1 ] || ! grep -q 'Name: kernel32.dll' <<<"$imports"; then
    echo "$exe: imports more than kernel32.dll:" >&2; echo "$imports" >&2; exit 1
  fi
  if grep -q 'Symbol: .*@' <<<"$imports"; then
    echo "$exe: decorated imports:" >&2; echo "$imports" >&2; exit 1
  fi
}
check_image "$out/x64/msvc-host.exe" IMAGE_FILE_MACHINE_AMD64
check_image "$out/x86/msvc-host.exe" IMAGE_FILE_MACHINE_I386
# Every call takes the same slot, with `this` in ecx, under the component's
# compiler and under a host's; and the host calls every slot.
python3 tests/msvc-host/x86slots.py

# The same prefix as scripts/test-windows.sh; booted once more if needed.
. scripts/wine-session.sh
start_wine_session "$build/wineprefix" "$out/wineboot.log"
echo "x64 host:"
python3 tests/msvc-host/run.py "$out/x64" "$build/bin/BaseMgrService.dll"
wineserver -k >/dev/null 2>&1 || true

# The x86 host in the 32-bit userland, with a fresh copy of its booted prefix.
echo "x86 host:"
scripts/userland-i686.sh --prefix "$build32/wineprefix" \
  python3 tests/msvc-host/run.py "$out/x86" "$build32/bin/BaseMgrService.dll"
