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
#   display_program_test.sh SOURCE_DIR PHASE TEST_PROGRAM [PROGRAM_DIR] [--group NAME GROUP...]
#
# With PROGRAM_DIR, the test program finds the program folder there (ORMIDON_PROGRAM_DIR).
# With --group, the phase's tests are shared out among GROUPs, each NAME=REGEX: a test
# belongs to the first group whose extended regular expression matches its full name
# (Suite.Test/Param), or else to the one group whose REGEX is empty, which takes the rest. Only
# the tests of group NAME run. A test that belongs to no group fails the run, as does a group
# that holds none: no test is left out unseen. Every test of the program must belong to a
# phase as well.
# ORMIDON_DISPLAY_TEST_FILTER narrows the tests run further (an extended regular expression
# over the full names, ANDed); the phase passes when it leaves none.
# The test program's lines show as they come, so a phase that runs out of time shows the test
# that was running.
set -euo pipefail
source "$1/scripts/demo-display"
# The display, its window manager and their end may take a while on a machine busy with ten
# times its cores of other work.
demo_display_wait_tenths=300
phase=$2
program=$3
shift 3
if [ $# -ge 1 ] && [ "$1" != --group ]; then
  export ORMIDON_PROGRAM_DIR=$1
  shift
fi
group=""
groups=()
if [ $# -ge 1 ]; then
  if [ "$1" != --group ] || [ $# -lt 3 ]; then
    echo "FAIL: after the program (and its folder) come --group NAME and its groups" >&2
    exit 2
  fi
  group=$2
  groups=("${@:3}")
fi
case $phase in
  openbox | metacity) tests='*.WithAWindowManager*' ;;
  no_wm) tests='*.WithoutAWindowManager*' ;;
  *)
    echo "FAIL: no phase $phase: openbox, no_wm or metacity" >&2
    exit 2
    ;;
esac

# The full names of the program's tests that match the gtest filter $1, one a line.
test_names() {
  "$program" --gtest_list_tests --gtest_filter="$1" |
    awk '/^[^ ]/ {suite=$1; next} {print suite $1}'
}

# Every test of the program runs in a phase: one named for neither would run in none.
unphased=$(test_names "*-*.WithAWindowManager*:*.WithoutAWindowManager*") || {
  echo "FAIL: $program cannot list its tests" >&2
  exit 1
}
if [ -n "$unphased" ]; then
  echo "FAIL: these tests run in no phase (their names have neither WithAWindowManager nor" \
    "WithoutAWindowManager):" >&2
  echo "$unphased" >&2
  exit 1
fi

# The names of the phase's tests ($1, full names one a line) that belong to group $group.
group_of_phase() {
  local name spec owner rest="" found=0
  for spec in "${groups[@]}"; do
    [ -n "${spec#*=}" ] || rest=${spec%%=*}
  done
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    owner=$rest
    for spec in "${groups[@]}"; do
      if [ -n "${spec#*=}" ] && [[ $name =~ ${spec#*=} ]]; then
        owner=${spec%%=*}
        break
      fi
    done
    if [ -z "$owner" ]; then
      echo "FAIL: $name belongs to no group: ${groups[*]}" >&2
      return 1
    fi
    if [ "$owner" = "$group" ]; then
      printf '%s\n' "$name"
      found=1
    fi
  done <<<"$1"
  if [ "$found" = 0 ]; then
    echo "FAIL: group $group holds no test of the $phase phase: ${groups[*]}" >&2
    return 1
  fi
}

run_dir=$(mktemp -d)
trap 'demo_display_stop; rm -rf "$run_dir"' EXIT

# Runs the program's tests that match $1 (and the group, and the filter); some must match.
run() {
  local filter=$1 log=$run_dir/program.log names
  if [ -n "$group" ] || [ -n "${ORMIDON_DISPLAY_TEST_FILTER:-}" ]; then
    # The test names go to gtest one by one: its filter has no AND.
    names=$(test_names "$1") || {
      echo "FAIL: $program cannot list its tests" >&2
      exit 1
    }
    if [ -n "$group" ]; then
      names=$(group_of_phase "$names") || exit 1
    fi
    if [ -n "${ORMIDON_DISPLAY_TEST_FILTER:-}" ]; then
      names=$(grep -E -- "$ORMIDON_DISPLAY_TEST_FILTER" <<<"$names") || return 0
    fi
    filter=$(paste -sd: - <<<"$names")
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
echo "== $phase: $(basename "$program") $tests${group:+ (group $group)} on $DISPLAY"
run "$tests"
# Metacity logs a request for the keyboard that comes without the time of the user's press
# that it answers: a stricter window manager may refuse it.
if [ "$phase" = metacity ] && grep -F "timestamp of 0" "$run_dir/wm.log" >&2; then
  echo "FAIL: metacity was asked for the keyboard without a time (above)" >&2
  exit 1
fi
