#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that no ELF library given resolves a name it defines itself through
# the process's symbol scope: a dynamic relocation against one of its own
# symbols (its own address taken, a call through the PLT, a vtable slot)
# could be taken over by another library of the same names that came first,
# such as a host's own copy. Prints each one; exits 1 if there was one.
set -u
[ $# -gt 0 ] || { echo "usage: $0 LIBRARY..." >&2; exit 2; }
own=$(mktemp)
trap 'rm -f "$own"' EXIT
faults=0
for file in "$@"; do
  [ -f "$file" ] || { echo "no file $file" >&2; exit 2; }
  # Its defined dynamic symbols (section index not UND).
  LC_ALL=C readelf -W --dyn-syms "$file" |
    awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && NF >= 8 { name = $8; sub(/@.*/, "", name); print name }' >"$own" ||
    { echo "$file: readelf failed"; faults=1; continue; }
  # The relocations that name one of them.
  found=$(LC_ALL=C readelf -W -r "$file" |
    awk -v own="$own" 'BEGIN { while ((getline name < own) > 0) mine[name] = 1 }
         $1 ~ /^[0-9a-f]+$/ && NF >= 5 { name = $5; sub(/@.*/, "", name); if (name in mine) print $3, name }')
  if [ -n "$found" ]; then
    printf '%s\n' "$found" | c++filt | sed "s|^|$file: bound through the process's scope: |"
    faults=1
  fi
done
[ $faults -ne 0 ] || echo "own bindings: $# libraries bind every name they define to themselves"
exit $faults
