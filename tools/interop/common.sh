# Shared by the interop checks: a temporary folder, helper processes each in
# its own process group (ended with the script), free loopback ports.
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
# A headless console on the data folder $1 (further arguments are its own),
# its JSON events in $1/console.jsonl; commands go to it on descriptor 3.
start_desk() {
    local folder=$1
    shift
    mkfifo "$work/commands"
    setsid "$build/src/app/dravnik" --headless --json --workdir "$folder" --settings "$folder/settings.ini" "$@" \
        <"$work/commands" >"$folder/console.jsonl" 2>&1 &
    pids+=($!)
    exec 3>"$work/commands"
}
