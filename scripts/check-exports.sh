#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The exports of the component and of each stand-in, as the ELF loader sees
# them (nm -D --defined-only, demangled), against the list in docs/ABI.md
# ("What each library exports"). A name exported and not listed, or listed
# and not exported, fails. Usage: scripts/check-exports.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
list=$(mktemp)
trap 'rm -f "$list" "$list".*' EXIT

# The list: the lines of the block after the section's heading.
awk '/^## What each library exports/ { section = 1; next }
     section && /^## / { exit }
     section && /^```/ { inside = !inside; next }
     section && inside && NF { print }' docs/ABI.md | sort -u >"$list.listed"
if [ ! -s "$list.listed" ]; then
  echo "exports: no list in docs/ABI.md" >&2
  exit 1
fi

# Every library listed, and every library of ours built, listed or not.
libraries=$( (cut -d' ' -f1 "$list.listed"; cd "$build/bin" && ls libBaseMgrService.so libbasemgr-*.so 2>/dev/null) | sort -u)
for library in $libraries; do
  file="$build/bin/$library"
  if [ ! -f "$file" ]; then
    echo "exports: $file is missing (build it first)" >&2
    exit 1
  fi
  nm -D --defined-only --format=posix "$file" | cut -d' ' -f1 | c++filt |
    sed 's/std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >/std::string/g' |
    sed "s|^|$library |"
done | sort -u >"$list.built"

if ! diff -u --label "listed in docs/ABI.md" --label "exported by $build/bin" "$list.listed" "$list.built"; then
  echo "exports: the libraries' exports differ from docs/ABI.md" >&2
  exit 1
fi
echo "exports: $(wc -l <"$list.built") names in $(cut -d' ' -f1 "$list.built" | sort -u | wc -l) libraries, as docs/ABI.md lists"
