#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that a purpose needs, only those missing.
# Usage: install-deps.sh build|test|windows|i686|i686-guest|packages|fuzz|bench|format|abi|msvc ...
set -euo pipefail

packages=()
for purpose in "$@"; do
  case "$purpose" in
    build)   packages+=(cmake make g++ pkg-config) ;;
    test)    packages+=(cmake make g++ libgtest-dev python3 sip-tester sipsak) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix wine64 wine googletest) ;;
    # The i686 build, and what makes and enters its 32-bit userland
    # (scripts/userland-i686.sh): mmdebstrap, the probe of the kernel's 32-bit
    # support (binutils), unshare and flock (util-linux), ip (iproute2).
    i686)    packages+=(g++-mingw-w64-i686-posix googletest mmdebstrap binutils util-linux iproute2) ;;
    # Where the kernel runs no 32-bit programs: the userland booted under QEMU.
    i686-guest) packages+=(qemu-system-x86 e2fsprogs) ;;
    packages) packages+=(dpkg-dev file g++-mingw-w64-i686-posix help2man lintian man-db gdb gdb-mingw-w64 git unzip python3) ;;
    fuzz)    packages+=(clang libclang-rt-14-dev) ;;
    bench)   packages+=(libbenchmark-dev libuv1-dev gnuplot-nox) ;;
    format)  packages+=(clang-format) ;;
    abi)     packages+=(abigail-tools g++ python3) ;;
    # clang in MSVC mode, lld-link and llvm-dlltool, for the Microsoft-ABI host;
    # the x86 GCC to compare its calls with.
    msvc)    packages+=(clang lld llvm g++-mingw-w64-i686-posix python3) ;;
    *) echo "install-deps.sh: unknown purpose '$purpose'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh: run as root to install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq || true
apt-get install -y -qq "${missing[@]}" >/dev/null
