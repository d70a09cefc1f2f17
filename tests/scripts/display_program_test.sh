#!/usr/bin/env bash
# A test program on the display that scripts/demo makes on a computer without one: its tests
# named '*.WithAWindowManager*' run there with the demo's window manager (openbox), its tests
# named '*.WithoutAWindowManager*' once that ended, and the first ones again with metacity,
# whose focus and stacking rules are stricter, and which must log no request for the keyboard
# without a time.
#
#   display_program_test.sh SOURCE_DIR TEST_PROGRAM [PROGRAM_DIR]
#
# With PROGRAM_DIR, the test program finds the program folder there (ORMIDON_PROGRAM_DIR).
# ORMIDON_DISPLAY_TEST_FILTER narrows the tests run (a --gtest_filter pattern, ANDed).
set -euo pipefail
source "$1/scripts/demo-display"
program=$2
if [ $# -ge 3 ]; then
  export ORMIDON_PROGRAM_DIR=$3
fi

run_dir=$(mktemp -d)
trap 'demo_display_stop; rm -rf "$run_dir"' EXIT

# Runs the program's tests that match $1; some must match.
run() {
  local output filter=$1
  if [ -n "${ORMIDON_DISPLAY_TEST_FILTER:-}" ]; then
    # Both must match: gtest has no AND, so the narrower filter goes through the test names.
    filter=$("$program" --gtest_list_tests --gtest_filter="$1" | awk '
      /^[^ ]/ {suite=$1; next} {print suite $1}' | grep -E -- "$ORMIDON_DISPLAY_TEST_FILTER" |
      paste -sd: -) || true
    [ -n "$filter" ] || return 0
  fi
  output=$("$program" --gtest_filter="$filter" 2>&1) || {
    echo "$output"
    exit 1
  }
  echo "$output"
  grep -q '^\[  PASSED  \] [1-9][0-9]* test' <<<"$output" || {
    echo "FAIL: no test matched $1" >&2
    exit 1
  }
}

# As on a computer without a display: whatever this one has is not used. The window
# manager and the programs keep what they write in the test's folder, not in the home folder.
unset DISPLAY WAYLAND_DISPLAY
export XDG_CACHE_HOME=$run_dir/cache XDG_CONFIG_HOME=$run_dir/config
export XDG_DATA_HOME=$run_dir/data XDG_STATE_HOME=$run_dir/state
demo_display_start "$run_dir"
# The window manager's log, which the tests may read for its warnings about their windows.
export ORMIDON_WM_LOG=$run_dir/wm.log
echo "== with openbox"
run '*.WithAWindowManager*'

# The same display without its window manager.
demo_display_end_wm || {
  echo "FAIL: openbox did not leave the display: the tests without a window manager" \
    "cannot run" >&2
  exit 1
}
echo "== without a window manager"
run '*.WithoutAWindowManager*'

# A window manager that ends may leave the keyboard with nobody: the tests without one come
# first, on the display as openbox left it.
demo_display_start_wm "$run_dir" metacity
echo "== with metacity"
run '*.WithAWindowManager*'
# Metacity logs a request for the keyboard that comes without the time of the user's press
# that it answers: a stricter window manager may refuse it.
if grep -F "timestamp of 0" "$run_dir/wm.log" >&2; then
  echo "FAIL: metacity was asked for the keyboard without a time (above)" >&2
  exit 1
fi
