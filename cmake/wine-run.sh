#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program under Wine, quietly and in the given prefix (the
# build folder's own, never the user's).
# Usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
WINEPREFIX=$1
shift
export WINEPREFIX
# No Mono or Gecko: nothing here needs them, and their installers want a display.
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
# Unless scripts/test-windows.sh has booted the prefix already, boot it here,
# away from our output: Wine's own services, started by the first program,
# would otherwise keep CTest's output pipe open and CTest would wait for them.
if [ -z "${BASEMGR_WINE_BOOTED:-}" ]; then
  wineboot </dev/null >/dev/null 2>&1
fi
# Without address-space randomization (setarch -R, inherited by every child
# the program starts): with it, Wine 8.0 now and then fails a process's start
# ("failed to map the shared user data", CreateProcess ERROR_INTERNAL_ERROR)
# or a library's load, about once in 10,000 processes; none did in 33,000
# without it.
#
# A test program's listing has no effects: Wine has once failed to start one
# (exit 1, no output), so a listing that fails is asked for again.
case " $* " in
  *" --gtest_list_tests "*)
    for attempt in 1 2 3; do
      status=0
      listing=$(setarch -R wine "$@") || status=$?
      [ "$status" -eq 0 ] && break
      sleep "$attempt"
    done
    printf '%s\n' "$listing"
    exit "$status"
    ;;
esac
exec setarch -R wine "$@"
