#!/usr/bin/env bash
# One phase of a test program on the display that scripts/demo makes on a computer without
# one, each phase on a display of its own:
#
#   openbox   its tests named '*.WithAWindowManager*' with the demo's window manager;
#   no_wm     its tests named '*.WithoutAWindowManager*' once openbox ended there, on the
#             display as openbox left it (a window manager that ends may leave the keyboard
#             with nobody);
#   metacity  the first ones again with metacity, started once openbox ended, whose focus
#             and stacking rules are stricter, and which must log no request for the keyboard
#             without a time.
#
#   display_program_test.sh SOURCE_DIR PHASE TEST_PROGRAM [PROGRAM_DIR]
#
# With PROGRAM_DIR, the test program finds the program folder there (ORMIDON_PROGRAM_DIR).
# ORMIDON_DISPLAY_TEST_FILTER narrows the tests run (a --gtest_filter pattern, ANDed).
# The test program's lines show as they come, so a phase that runs out of time shows the test
# that was running.
set -euo pipefail
source "$1/scripts/demo-display"
phase=$2
program=$3
if [ $# -ge 4 ]; then
  export ORMIDON_PROGRAM_DIR=$4
fi
case $phase in
  openbox | metacity) tests='*.WithAWindowManager*' ;;
  no_wm) tests='*.WithoutAWindowManager*' ;;
  *)
    echo "FAIL: no phase $phase: openbox, no_wm or metacity" >&2
    exit 2
    ;;
esac

run_dir=$(mktemp -d)
trap 'demo_display_stop; rm -rf "$run_dir"' EXIT

# Runs the program's tests that match $1; some must match.
run() {
  local filter=$1 log=$run_dir/program.log
  if [ -n "${ORMIDON_DISPLAY_TEST_FILTER:-}" ]; then
    # Both must match: gtest has no AND, so the narrower filter goes through the test names.
    filter=$("$program" --gtest_list_tests --gtest_filter="$1" | awk '
      /^[^ ]/ {suite=$1; next} {print suite $1}' | grep -E -- "$ORMIDON_DISPLAY_TEST_FILTER" |
      paste -sd: -) || true
    [ -n "$filter" ] || return 0
  fi
  # Into a file, shown as it grows until the program ends: a process it started and left
  # behind with its output (a player that a failed test did not end) does not hold the phase.
  local pid status=0
  : >"$log"
  "$program" --gtest_filter="$filter" >>"$log" 2>&1 &
  pid=$!
  tail -n +1 -f --pid="$pid" "$log" &
  wait "$pid" || status=$?
  wait $! || true
  [ "$status" -eq 0 ] || exit 1
  grep -q '^\[  PASSED  \] [1-9][0-9]* test' "$log" || {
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
if [ "$phase" != openbox ]; then
  demo_display_end_wm || {
    echo "FAIL: openbox did not leave the display: the $phase tests cannot run" >&2
    exit 1
  }
fi
if [ "$phase" = metacity ]; then
  demo_display_start_wm "$run_dir" metacity
fi
echo "== $phase: $(basename "$program") $tests on $DISPLAY"
run "$tests"
# Metacity logs a request for the keyboard that comes without the time of the user's press
# that it answers: a stricter window manager may refuse it.
if [ "$phase" = metacity ] && grep -F "timestamp of 0" "$run_dir/wm.log" >&2; then
  echo "FAIL: metacity was asked for the keyboard without a time (above)" >&2
  exit 1
fi
