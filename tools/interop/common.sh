# shellcheck shell=bash
# Shared by the interop checks (which set $build first): a temporary folder,
# helper processes each in its own process group (ended with the script),
# free loopback ports, headless consoles.
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
wait_for_port() {
    for _ in $(seq 300); do
        (exec 9<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.1
    done
    echo "nothing listens on $1" >&2
    return 1
}
# Runs the command until it succeeds, for at most a minute.
wait_until() {
    for _ in $(seq 600); do
        "$@" && return 0
        sleep 0.1
    done
    echo "gave up waiting for: $*" >&2
    return 1
}
# A headless console on the folder $1, taking its commands on descriptor $2
# (further arguments are its own); its JSON events in $1/console.jsonl, its
# process group $console.
start_console() {
    local folder=$1 descriptor=$2
    shift 2
    mkfifo "$folder/commands"
    setsid "$build/src/app/dravnik" --headless --json --workdir "$folder" "$@" \
        <"$folder/commands" >"$folder/console.jsonl" 2>&1 &
    console=$!
    pids+=("$console")
    eval "exec $descriptor>\"\$folder/commands\""
}
# The desk on the data folder $1, commands on descriptor 3.
start_desk() {
    local folder=$1
    shift
    start_console "$folder" 3 --settings "$folder/settings.ini" "$@"
}
# Compares what was expected ($2) with what came ($3) under the name $1; a
# difference is shown and makes the script's exit status 1.
status=0
check() {
    if [ "$2" = "$3" ]; then
        echo "ok: $1"
    else
        echo "FAILED: $1"
        diff <(echo "$2") <(echo "$3") | head -20 || true
        status=1
    fi
}
