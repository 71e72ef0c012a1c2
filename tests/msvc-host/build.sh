#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Microsoft-ABI host: clang in MSVC mode, lld-link, an import
# library for kernel32 from llvm-dlltool, no C runtime and no Windows SDK.
# Usage: tests/msvc-host/build.sh x86_64|i686 OUTPUT-FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
arch=${1:?x86_64 or i686}
out=${2:?output folder}
mkdir -p "$out"

tool() {  # the plain name, or Debian's versioned one
  command -v "$1" || command -v "$1-14" || { echo "build.sh: $1 not found" >&2; exit 1; }
}
clang=$(tool clang)
lld_link=$(tool lld-link)
dlltool=$(tool llvm-dlltool)

case "$arch" in
  x86_64)
    target=x86_64-pc-windows-msvc machine=i386:x86-64 link_machine=x64
    # No decoration on x64: the names without @N.
    sed 's/@[0-9]*$//' "$here/kernel32.def" >"$out/kernel32.def"
    ;;
  i686)
    target=i686-pc-windows-msvc machine=i386 link_machine=x86
    cp "$here/kernel32.def" "$out/kernel32.def"
    ;;
  *) echo "build.sh: unknown architecture '$arch'" >&2; exit 2 ;;
esac

# -fno-rtti: type information would need the runtime's type_info table.
# No stack probes, no stack protector, no exceptions: all runtime services.
flags=(--target="$target" -std=c++17 -O2 -ffreestanding -fno-exceptions -fno-rtti -fno-stack-protector
       -mno-stack-arg-probe -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror
       -I "$root/include" -I "$here")
for source in MsvcHost Freestanding; do
  "$clang" "${flags[@]}" -c "$here/$source.cpp" -o "$out/$source.obj"
done
"$dlltool" -m "$machine" -d "$out/kernel32.def" -l "$out/kernel32.lib" -k
"$lld_link" /nologo /machine:"$link_machine" /subsystem:console /entry:HostMain /nodefaultlib \
  /out:"$out/msvc-host.exe" "$out/MsvcHost.obj" "$out/Freestanding.obj" "$out/kernel32.lib"
echo "built $out/msvc-host.exe ($target)"
