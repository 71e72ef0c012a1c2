#!/bin/sh
# Runs a Windows program under Wine, quietly and in the given prefix (the
# build folder's own, never the user's).
# Usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
WINEPREFIX=$1
shift
export WINEPREFIX
# No Mono or Gecko: nothing here needs them, and their installers want a display.
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
