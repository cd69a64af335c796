#!/usr/bin/env bash
# Prints the floors of this machine: dravnik-sim against bare loopback servers
# that only answer (TCP 0x06, TCP with a durable append per report, UDP "OK").
# The console's own figures are meaningful next to these.
#
#   bench/bare_servers.sh [BUILD_DIR]     (default: build)
#   COUNT=20000 CONNECTIONS="1 10 100" bench/bare_servers.sh build-bench
set -euo pipefail

build=${1:-build}
sim="$build/tools/dravnik-sim"
servers="$build/bench/bare_servers"
count=${COUNT:-20000}
fsync_count=${FSYNC_COUNT:-2000}
connections=${CONNECTIONS:-"1 10 100"}
for tool in "$sim" "$servers"; do
  [ -x "$tool" ] || { echo "bare_servers.sh: $tool is not built (ninja -C $build dravnik-sim bare_servers)" >&2; exit 2; }
done

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Starts one floor and sets $address from its "listening" line.
start_server() {
  "$servers" "$@" > "$work/listening" &
  server_pid=$!
  for _ in $(seq 100); do
    address=$(sed -n 's/^listening //p' "$work/listening")
    [ -n "$address" ] && return 0
    sleep 0.05
  done
  echo "bare_servers.sh: $* did not start" >&2
  exit 1
}

stop_server() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# One line per run: the floor, the load and the sim's JSON summary.
measure() {
  local floor=$1 mode=$2 reports=$3 conns=$4
  local json
  json=$("$sim" "$mode" "$address" --count "$reports" --connections "$conns" --json | tail -n 1)
  printf '%-10s connections=%-4s %s\n' "$floor" "$conns" "$json"
}

echo "# dravnik-sim against bare single-threaded Qt servers on loopback ($(nproc) cores)"
start_server tcp-ack
for c in $connections; do measure tcp-ack tcp "$count" "$c"; done
stop_server

start_server tcp-fsync "$work/journal.txt"
for c in $connections; do measure tcp-fsync tcp "$fsync_count" "$c"; done
stop_server

start_server udp-ok
for c in $connections; do measure udp-ok udp "$count" "$c"; done
stop_server
