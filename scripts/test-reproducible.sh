#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Bit-identical packages, as the packages stage checks them:
#   test-reproducible.sh build WORK GIT_URL JOBS
#       a clone of GIT_URL in WORK/src, and README's package commands run in
#       it (the three SDK presets, built side by side, and CPack) into WORK/out
#   test-reproducible.sh compare REFERENCE WORK
#       every package of the folder REFERENCE (made from another folder,
#       earlier) byte for byte against its namesake in WORK/out; for a
#       difference, which member differs (diffoscope where it is installed);
#       and nothing of the builder's user in them
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
  echo "test-reproducible: $*" >&2
  exit 1
}

# The members of a package that differ from its namesake's, one a line.
differing_members() {
  local a=$1 b=$2 scratch=$3
  rm -rf "$scratch"
  mkdir -p "$scratch/a" "$scratch/b"
  case "$a" in
    *.deb)
      for side in a b; do
        local package=$a
        [ $side = b ] && package=$b
        dpkg-deb -R "$package" "$scratch/$side/tree"
        (cd "$scratch/$side" && ar x "$package" && tar tvf data.tar.* >data-list.txt && rm -f data.tar.* control.tar.*)
      done
      ;;
    *.zip)
      (cd "$scratch/a" && cmake -E tar xf "$a" && unzip -Z -l "$a" | tail -n +3 >zip-list.txt)
      (cd "$scratch/b" && cmake -E tar xf "$b" && unzip -Z -l "$b" | tail -n +3 >zip-list.txt)
      ;;
  esac
  diff -rq "$scratch/a" "$scratch/b" | sed "s|$scratch/[ab]/||g" || true
}

case "${1:-}" in
  build)
    work=$2 url=$3 jobs=$4
    rm -rf "$work"
    mkdir -p "$work/out"
    git clone -q "$url" "$work/src"
    cd "$work/src"
    pids=()
    for preset in sdk sdk-windows-x86_64 sdk-windows-i686; do
      (cmake --preset $preset >/dev/null && cmake --build --preset $preset -j"$jobs" >/dev/null) &
      pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || fail "a build of the clone in $work/src failed"; done
    (cd build-sdk && cpack -G DEB -B "$work/out" >/dev/null)
    (cd build-sdk-win && cpack -G ZIP -B "$work/out" >/dev/null)
    (cd build-sdk-win32 && cpack -G ZIP -B "$work/out" >/dev/null)
    ;;
  compare)
    reference=$2 work=$3
    mapfile -t packages < <(cd "$reference" && ls -- *.deb *.zip)
    [ ${#packages[@]} -eq 6 ] || fail "expected 6 packages in $reference, found: ${packages[*]}"
    different=0
    for package in "${packages[@]}"; do
      [ -f "$work/out/$package" ] || fail "the second build made no $package"
      # Nothing of the builder's user: root in the .deb, no owner in a .zip.
      case "$package" in
        *.zip) ! zipinfo -v "$reference/$package" | grep 'Unix UID/GID' >/dev/null ||
          fail "$package records its builder's user and group" ;;
        *.deb) [ -z "$(dpkg-deb -c "$reference/$package" | awk '$2 != "root/root"')" ] ||
          fail "$package has files not owned by root" ;;
      esac
      if cmp -s "$reference/$package" "$work/out/$package"; then
        echo "identical: $package"
        continue
      fi
      different=1
      echo "DIFFERENT: $package; the members that differ:"
      differing_members "$reference/$package" "$work/out/$package" "$work/members" | sed 's/^/  /'
      if command -v diffoscope >/dev/null; then
        diffoscope --no-progress --max-report-size 200000 --text - "$reference/$package" "$work/out/$package" |
          head -200 || true
      fi
    done
    [ $different -eq 0 ] || fail "two builds of one commit in two folders gave different packages"
    ;;
  *)
    echo "usage: $0 build WORK GIT_URL JOBS | compare REFERENCE WORK" >&2
    exit 2
    ;;
esac
