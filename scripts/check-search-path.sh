#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks the library search path of every ELF file given, or under the folders
# given:
# DT_RPATH only (DT_RUNPATH comes after LD_LIBRARY_PATH), and each entry
# absolute or under $ORIGIN (an empty or relative entry is the working folder).
# Prints each fault; exits 1 if there was one.
set -u
[ $# -gt 0 ] || { echo "usage: $0 FILE|FOLDER..." >&2; exit 2; }
faults=0
checked=0
# One file name a line (names with spaces kept whole).
IFS='
'
for folder in "$@"; do
  [ -e "$folder" ] || { echo "no file or folder $folder" >&2; exit 2; }
  for file in $(find "$folder" -type f); do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    checked=$((checked + 1))
    dynamic=$(LC_ALL=C readelf -d "$file") || { echo "$file: readelf failed"; faults=1; continue; }
    if printf '%s\n' "$dynamic" | grep -q '(RUNPATH)'; then
      echo "$file: DT_RUNPATH (searched after LD_LIBRARY_PATH)"
      faults=1
    fi
    printf '%s\n' "$dynamic" | grep -q '(R[UN]*PATH)' || continue
    paths=$(printf '%s\n' "$dynamic" | sed -n 's/.*(R[UN]*PATH).*Library r[un]*path: \[\(.*\)\]$/\1/p')
    # Each entry, an empty one included (leading, trailing or doubled colon).
    rest="$paths:"
    while [ -n "$rest" ]; do
      entry=${rest%%:*}
      rest=${rest#*:}
      case "$entry" in
        '$ORIGIN' | '$ORIGIN/'* | /*) ;;
        '') echo "$file: empty search path entry in [$paths] (the working folder)"; faults=1 ;;
        *) echo "$file: relative search path entry '$entry' in [$paths]"; faults=1 ;;
      esac
    done
  done
done
[ "$checked" -gt 0 ] || { echo "no ELF file under $*" >&2; exit 2; }
echo "search paths: $checked ELF files checked"
exit $faults
