#!/usr/bin/env bash
# A SIGTERM to a script's process group while demo_start_session starts a process: the
# script's EXIT trap runs once, in the script, never in a child that bash forked for the start
# (that would be a second stop beside the script's own); the script gets its traps back
# whole, so that the signal ends it; and its stop finds the process. A script that starts
# processes over and over is signalled at a random moment, many times.
#
#   demo_start_session_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
source "$source_dir/scripts/demo-process"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts `sleep` in sessions of its own until a SIGTERM ends it; its EXIT trap says which
# process ran it and ends the last one started.
cat >"$work/starter" <<'SCRIPT'
source "$1/scripts/demo-process"
out=$2
pid=""
trap 'echo "EXIT $BASHPID" >>"$out"; [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null' EXIT
trap "trap '' INT TERM HUP; exit 143" TERM
: >"$out.ready"
while :; do
  demo_start_session pid sleep 30
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
done
SCRIPT

rounds=200
for round in $(seq "$rounds"); do
  out=$work/out.$round
  # A process group of its own, which the signal goes to: the script and a child that has
  # yet to run setsid.
  setsid bash "$work/starter" "$source_dir" "$out" 2>"$out.errors" &
  starter=$!
  for _ in $(seq 500); do
    [ -e "$out.ready" ] && break
    sleep 0.01
  done
  [ -e "$out.ready" ] || fail "round $round: the script did not start"
  printf -v delay '0.%03d' $((RANDOM % 20))
  sleep "$delay"
  kill -TERM -- "-$starter"
  for _ in $(seq 500); do
    demo_running "$starter" || break
    sleep 0.01
  done
  if demo_running "$starter"; then
    kill -KILL -- "-$starter"
    cat "$out.errors" >&2
    fail "round $round: the script did not end on SIGTERM"
  fi
  wait "$starter" || true
  exits=$(cat "$out" 2>/dev/null || true)
  if [ "$exits" != "EXIT $starter" ]; then
    cat "$out.errors" >&2
    fail "round $round: the EXIT trap ran as '${exits//$'\n'/, }', not once in $starter"
  fi
done
echo "ok: $rounds rounds"
