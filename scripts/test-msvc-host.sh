#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Microsoft-ABI host: built by clang in MSVC mode with no C runtime, for
# x64 (run under Wine against the mingw-w64 build's BaseMgrService.dll) and for
# x86 (built and checked only: this machine's kernel runs no 32-bit programs).
# Reuses the Windows build of scripts/test-windows.sh when it exists.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows msvc
build=${BUILD_DIR:-build-win}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset windows-x86_64 -B "$build" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target BaseMgrService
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
# What running the x86 host would show first: every call takes the same slot,
# with `this` in ecx, under the component's compiler and under a host's.
python3 tests/msvc-host/x86slots.py
echo "x86 host: built and checked, not run (no 32-bit support in this kernel)"

# The same prefix as scripts/test-windows.sh; booted once more if needed.
. scripts/wine-session.sh
start_wine_session "$build/wineprefix" "$out/wineboot.log"
# The host runs from its own folder, away from the DLLs, as hosts do.
component=$(winepath -w "$(cd "$build/bin" && pwd)/BaseMgrService.dll")
settings=$(winepath -w "$(cd "$out" && pwd)/msvc-host.ini")
# The settings' SIP port, 5071, is held meanwhile (or already taken): the host
# checks that GetUAPort reports the later port the user agent bound.
python3 - "$out/x64" "$component" "$settings" <<'EOF'
import socket, subprocess, sys
holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
try:
    holder.bind(("0.0.0.0", 5071))
except OSError:
    pass  # taken by another process: just as good
folder, component, settings = sys.argv[1:]
sys.exit(subprocess.run(["wine", "./msvc-host.exe", component, settings], cwd=folder, timeout=120).returncode)
EOF
