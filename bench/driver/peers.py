"""The processes a benchmark talks to: the headless console, the bare floor
servers and dravnik-sim, plus the files of a console's working folder."""

import json
import os
import signal
import socket
import subprocess
import time
from pathlib import Path

AUTO_CONNECT_FAILED = "Не вийшло автоматично підключитися"


class BenchError(RuntimeError):
    """A peer did not behave as a measurement needs; the run cannot go on."""


def free_port(kind):
    """A port the system has just handed out as free (TCP on loopback, UDP on any
    address, or "dc09": free for TCP and UDP at once)."""
    if kind == "dc09":
        while True:
            port = free_port("tcp")
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
                try:
                    probe.bind(("0.0.0.0", port))
                    return port
                except OSError:
                    continue
    if kind == "tcp":
        probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        address = ("127.0.0.1", 0)
    else:
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        address = ("0.0.0.0", 0)
    with probe:
        probe.bind(address)
        return probe.getsockname()[1]


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.01)
    raise BenchError(f"gave up after {timeout} s waiting for {what}")


def status_kib(pid, field):
    """A memory field of a process's status, in KiB: VmRSS (resident now) or
    VmHWM (the most resident it has been so far)."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(f"{field}:"):
            return int(line.split()[1])
    raise BenchError(f"no {field} for process {pid}")


def peak_rss_kib(pid):
    return status_kib(pid, "VmHWM")


def accepts_connections(port):
    """Whether something on loopback takes a TCP connection on port now."""
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


def cpu_seconds(pid):
    """CPU time all threads of a process have used so far, in nanoseconds'
    precision (the scheduler's own account, not clock ticks)."""
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            total += int((task / "schedstat").read_text().split()[0])
        except (OSError, IndexError, ValueError):
            pass  # a thread that has just ended
    return total / 1e9


def count_lines(path):
    with open(path, "rb") as journal:
        return sum(chunk.count(b"\n") for chunk in iter(lambda: journal.read(1 << 20), b""))


def journal_lines(count):
    """count journal lines as the console writes them (Windows-1251, CR LF)."""
    line = b"11.12.25 18:30:05 TCP: 1000->E130->01->003\r\n"
    return line * count


def objects_file(accounts):
    """An object file that gives every simulated panel an address."""
    lines = [f"@{account:04d}  вул. Садова {account - 999}" for account in accounts]
    return ("\r\n".join(lines) + "\r\n").encode("cp1251")


def prepare_workdir(folder, prefilled_lines=0, accounts=range(1000, 1300)):
    """A working folder with events.txt (prefilled_lines lines) and Objects.txt.
    There is no History folder, so a run that spans noon keeps its journal."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "events.txt").write_bytes(journal_lines(prefilled_lines))
    objects = folder / "Objects.txt"
    objects.write_bytes(objects_file(accounts))
    # The console reads a file changed in the last two seconds again at every
    # one-second tick, lest an edit within the same second go unseen; a
    # desk's object file is older than that.
    an_hour_ago = time.time() - 3600
    os.utime(objects, (an_hour_ago, an_hour_ago))
    return folder


# The simulator's panels all come from 127.0.0.1, as panels behind a NAT do:
# the figures raise the cap per address for them as an installer does for a
# NAT; the hostile loads keep the default.
NAT_SOURCE_CAP = 300


def settings_file(path, tcp_port=None, udp_port=None, dc09_port=None, source_cap=None):
    """Settings that connect the servers at start on the given ports (the DC-09
    input on a free one unless given); without ports, the first-start
    defaults (nothing connects). source_cap: the connections one address may
    hold, when not the console's default."""
    lines = ["[General]"]
    if tcp_port is not None:
        lines += [
            "AdvMaskEdit_IP_ADR.Text=127.0.0.1",
            f"AdvEdit_PortServer.Text={tcp_port}",
            f"EDIT_PORT_UDP.Text={udp_port}",
            f"EDIT_PORT_DC09.Text={dc09_port or free_port('dc09')}",
            "CB_CON_TCP.Checked=true",
        ]
    if source_cap is not None:
        lines.append(f"EDIT_SOURCE_CAP.Text={source_cap}")
    Path(path).write_text("\n".join(lines) + "\n")
    return Path(path)


class OutputFile:
    """Reads the JSON lines a process appends to a file, from a remembered offset."""

    def __init__(self, path):
        self.path = Path(path)
        self.offset = 0

    def skip_to_end(self):
        self.offset = self.path.stat().st_size

    def new_events(self):
        with open(self.path, "rb") as stream:
            stream.seek(self.offset)
            data = stream.read()
        complete = data.rfind(b"\n") + 1
        self.offset += complete
        events = []
        for line in data[:complete].splitlines():
            try:
                events.append(json.loads(line))
            except ValueError:
                pass
        return events


class Console:
    """dravnik --headless in its own working folder and session. Its stdout goes
    to a file in the same temporary folder, so no reader process competes for
    the CPU."""

    def __init__(self, program, workdir, settings, extra_args=()):
        self.workdir = Path(workdir)
        self.out_path = self.workdir.parent / f"{self.workdir.name}.out"
        self.err_path = self.workdir.parent / f"{self.workdir.name}.err"
        self.output = OutputFile(self.out_path)
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.process = subprocess.Popen(
                [str(program), "--headless", "--workdir", str(self.workdir), "--settings", str(Path(settings).resolve()),
                 *extra_args],
                stdin=subprocess.PIPE, stdout=out, stderr=err, start_new_session=True)
        try:
            self.wait_for(lambda e: e.get("event") == "ready", 20, "the console's ready line")
        except BaseException:
            self.stop()  # in a session of its own, nothing else would end it
            raise

    @property
    def pid(self):
        return self.process.pid

    def wait_for(self, matches, timeout, what):
        seen = []

        def found():
            if self.process.poll() is not None:
                raise BenchError(f"the console ended ({self.process.returncode}) while waiting for {what}: "
                                 + self.err_path.read_text(errors="replace")[-500:])
            for event in self.output.new_events():
                seen.append(event)
                if event.get("event") == "message" and AUTO_CONNECT_FAILED in event.get("text", ""):
                    raise BenchError("the console could not start its servers: "
                                     + self.err_path.read_text(errors="replace")[-500:])
                if matches(event):
                    return event
            return None

        return wait_until(found, timeout, what)

    def get(self, name, timeout=10):
        self.output.skip_to_end()
        self.process.stdin.write(f"get {name}\n".encode())
        self.process.stdin.flush()
        event = self.wait_for(lambda e: e.get("event") == "value" and e.get("name") == name, timeout, f"get {name}")
        return event["value"]

    def peak_rss_kib(self):
        return peak_rss_kib(self.pid)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdin.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Floor:
    """One of bench/bare_servers: tcp-ack, tcp-fsync FILE, tcp-group FILE or udp-ok."""

    def __init__(self, program, *mode):
        self.process = subprocess.Popen([str(program), *map(str, mode)], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("listening "):
            self.process.kill()
            raise BenchError(f"bare_servers {' '.join(map(str, mode))} did not start: {self.process.stderr.read()}")
        self.address = line.split()[1]
        self.pid = self.process.pid

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


def run_sim(program, mode, address, count, connections, server_pid=None, limit_s=120, extra=()):
    """One dravnik-sim run; returns its JSON summary, with "stopped" set when the
    run had to be ended after limit_s (a peer that stops answering would
    otherwise cost a reply time-out per report). What it had counted then stays.
    With server_pid, "cpu_us" is the server's CPU time per answered report."""
    cpu_before = cpu_seconds(server_pid) if server_pid else 0
    sim = subprocess.Popen([str(program), mode, address, "--count", str(count), "--connections", str(connections),
                            "--json", *extra], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           start_new_session=True)
    stopped = False
    try:
        out, err = sim.communicate(timeout=limit_s)
    except subprocess.TimeoutExpired:
        stopped = True
        sim.send_signal(signal.SIGINT)
        out, err = sim.communicate(timeout=30)
    lines = out.strip().splitlines()
    if not lines:
        raise BenchError(f"dravnik-sim {mode} {address} printed nothing: {err[-500:]}")
    summary = json.loads(lines[-1])
    summary["stopped"] = stopped
    answered = summary["acknowledged"] + summary["commands"]
    if server_pid and answered:
        summary["cpu_us"] = (cpu_seconds(server_pid) - cpu_before) * 1e6 / answered
    summary["errors"] = err.strip().splitlines()[:3]
    return summary


class IdleConnections:
    """Panels that connect and stay silent, to hold connections open."""

    def __init__(self, port, count):
        self.sockets = []
        for _ in range(count):
            self.sockets.append(socket.create_connection(("127.0.0.1", port), timeout=10))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for s in self.sockets:
            s.close()


def process_tree(pid):
    """pid and every descendant of it (for a program started through a wrapper)."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                fields = Path(f"/proc/{entry}/stat").read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue
            children.setdefault(int(fields[1]), []).append(int(entry))
    found, pending = [], [pid]
    while pending:
        current = pending.pop()
        found.append(current)
        pending += children.get(current, [])
    return found


def program_under(wrapper_pid, program):
    """The pid of program among wrapper_pid and its descendants (a console
    started through xvfb-run), or None while it has not started."""
    for pid in process_tree(wrapper_pid):
        try:
            if Path(f"/proc/{pid}/exe").resolve(strict=True) == Path(program).resolve():
                return pid
        except OSError:
            pass  # a step of the wrapper, gone meanwhile
    return None
