# SPDX-License-Identifier: MIT
# Sourced by the stages that run Windows programs: one Wine server and a
# booted prefix for the whole stage, killed when the stage ends.
# Usage: start_wine_session PREFIX LOG (the prefix folder is made if missing)
start_wine_session() {
  WINEPREFIX=$(mkdir -p "$1" && cd "$1" && pwd)
  export WINEPREFIX WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  trap 'exit 130' INT TERM
  # Booted before the first program: otherwise each one waits seconds for the
  # server to come and go.
  wineserver -p
  wineboot -i >"$2" 2>&1
}
