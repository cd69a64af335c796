"""Operator seats on the desk's MQTT broker: how soon an acknowledgement at one
seat reaches the others, how soon a new seat has a long queue, and what
signed-in seats cost the desk under a report load."""

import contextlib
import json
import os
import shutil
import subprocess
import threading
import time

from driver.figures import (OPERATOR, OPERATOR_PASSWORD, Figure, Section, add_operator, console_run, loss_text,
                            median, ms, percentile, ratio, sim_line, us, verdict)
from driver.mqtt import HelperProcess, Mosquitto
from driver.peers import (NAT_SOURCE_CAP, BenchError, Console, free_port, prepare_workdir, run_sim, settings_file,
                          wait_until)

CONNECTED = "MQTT: підключено"
TELL_INTERVAL_MS = 100  # the desk tells a change at once after a quiet while this long, else at its end
LISTED = 1000  # the queue message lists this many alarms and counts the rest


class Seat(HelperProcess):
    """dravnik --seat, headless, under its own client id: commands go to its
    stdin; a thread reads its output and keeps each chunk with the time it came."""

    def __init__(self, program, broker, folder, name):
        self.name = name
        self.chunks = []  # (time.perf_counter() on arrival, complete lines)
        self.parsed = []  # (arrival time, event) of the chunks parsed so far
        self.parsed_chunks = 0
        self.err_path = folder / f"{name}.err"
        self.began = time.perf_counter()
        with open(self.err_path, "wb") as err:
            self.process = subprocess.Popen([str(program), "--seat", broker.url, "--headless", "--client-id", name,
                                             "--workdir", str(folder)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            stderr=err, start_new_session=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        # Whole chunks, parsed only when asked: under a report load the driver
        # must not take the CPU that the desk and the seats need.
        rest = b""
        while chunk := os.read(self.process.stdout.fileno(), 1 << 16):
            arrived = time.perf_counter()
            complete, _, rest = (rest + chunk).rpartition(b"\n")
            if complete:
                self.chunks.append((arrived, complete))

    def events(self):
        """(arrival time, event) of every line so far."""
        for arrived, lines in self.chunks[self.parsed_chunks:]:
            self.parsed_chunks += 1
            for line in lines.split(b"\n"):
                try:
                    self.parsed.append((arrived, json.loads(line)))
                except ValueError:
                    pass
        return self.parsed

    def send(self, command):
        """Writes a command; returns the time just before it was written."""
        written = time.perf_counter()
        self.process.stdin.write(f"{command}\n".encode())
        self.process.stdin.flush()
        return written

    def wait_for(self, matches, timeout, what, after=0.0):
        """(arrival time, event) of the first event at or after the time after
        that matches; an error the seat prints meanwhile ends the run."""
        def found():
            for arrived, event in self.events():
                if arrived < after:
                    continue
                if event.get("event") == "error":
                    raise BenchError(f"{self.name} said {event.get('text')!r} while waiting for {what}")
                if matches(event):
                    return arrived, event
            if self.process.poll() is not None:
                raise BenchError(f"{self.name} ended ({self.process.returncode}) while waiting for {what}: "
                                 + self.err_path.read_text(errors="replace")[-500:])
            return None

        return wait_until(found, timeout, f"{what} at {self.name}")

    def rows(self):
        """The rows of its table that events have filled so far."""
        return sorted({event["row"] for _, event in self.events() if event.get("event") == "row"})

    def __exit__(self, *exc):
        super().__exit__(*exc)
        self.reader.join()
        self.process.stdin.close()
        self.process.stdout.close()


def connected(event):
    return event.get("event") == "status" and event.get("text") == CONNECTED


def awaiting(count):
    return lambda event: event.get("event") == "awaiting" and event.get("count") == count


@contextlib.contextmanager
def signed_in_seats(tools, broker, folder, count):
    """count seats, each connected and signed in as the desk's operator."""
    folder.mkdir(parents=True, exist_ok=True)
    with contextlib.ExitStack() as stack:
        seats = [stack.enter_context(Seat(tools.console, broker, folder, f"seat-{n + 1}")) for n in range(count)]
        for seat in seats:
            seat.wait_for(connected, 30, "the broker's connection")
            seat.send(f"login {OPERATOR} {OPERATOR_PASSWORD}")
        # Each sign-in is a password check at the desk, deliberately dear.
        for seat in seats:
            seat.wait_for(lambda event: event.get("event") == "operator", 120, "the sign-in")
        yield seats


@contextlib.contextmanager
def desk(tools, folder):
    """A broker and a desk publishing to it, with an operator defined and its
    TCP input on a free port: (broker, port)."""
    workdir = prepare_workdir(folder / "desk")
    add_operator(tools, workdir)
    tcp_port = free_port("tcp")
    settings = settings_file(folder / "desk.ini", tcp_port, free_port("udp"), source_cap=NAT_SOURCE_CAP)
    with Mosquitto(folder / "broker") as broker, Console(tools.console, workdir, settings, ["--mqtt", broker.url]):
        yield broker, tcp_port


def send_alarms(tools, tcp_port, alarms, connections):
    """alarms reports of the simulator's (E130, a burglary alarm: each waits to be acknowledged)."""
    summary = run_sim(tools.sim, "tcp", f"127.0.0.1:{tcp_port}", alarms, connections)
    if summary["acknowledged"] != alarms:
        raise BenchError(f"the desk answered {summary['acknowledged']} of {alarms} alarms")


def acknowledgement_delays(tools, folder, seats, alarms):
    """seats signed in before alarms (from as many panels, so each has a line
    of its own) reach the desk; the first seat acknowledges them one by one.
    Returns, per acknowledgement and other seat, the seconds from the ack
    command being written to that seat printing the lower count, and the same
    for the acknowledging seat itself."""
    with desk(tools, folder) as (broker, tcp_port), signed_in_seats(tools, broker, folder / "seats", seats) as all_seats:
        send_alarms(tools, tcp_port, alarms, alarms)
        acking, others = all_seats[0], all_seats[1:]
        for seat in all_seats:
            seat.wait_for(awaiting(alarms), 30, f"{alarms} alarms waiting")
        wait_until(lambda: len(acking.rows()) == alarms, 30, f"{alarms} rows at {acking.name}")
        elsewhere, own = [], []
        for left, row in enumerate(acking.rows()):
            written = acking.send(f"ack {row}")
            still = alarms - left - 1
            for seat in others:
                elsewhere.append(seat.wait_for(awaiting(still), 30, f"{still} waiting", written)[0] - written)
            own.append(acking.wait_for(awaiting(still), 30, f"{still} waiting", written)[0] - written)
    shutil.rmtree(folder)
    return elsewhere, own


def new_seat_times(tools, folder, alarms, runs):
    """With alarms waiting at the desk, a seat with a client id the broker has
    never seen is started runs times; per run the seconds from the start of
    its process to its ready line, to its broker connection, and to its
    count of all the alarms."""
    with desk(tools, folder) as (broker, tcp_port):
        send_alarms(tools, tcp_port, alarms, 100)
        # The first seat is not counted: it finds the whole queue on the
        # broker for the others, and the program in the page cache.
        with Seat(tools.console, broker, folder, "seat-first") as first:
            first.wait_for(awaiting(alarms), 60, f"{alarms} alarms waiting")
        times = []
        for run in range(runs):
            with Seat(tools.console, broker, folder, f"seat-new-{run + 1}") as seat:
                stages = [seat.wait_for(lambda event: event.get("event") == "ready", 30, "the ready line")[0],
                          seat.wait_for(connected, 30, "the broker's connection")[0],
                          seat.wait_for(awaiting(alarms), 30, f"{alarms} alarms waiting")[0]]
                times.append([stage - seat.began for stage in stages])
    shutil.rmtree(folder)
    return times


def desk_cpu(tools, folder, reports, connections, seats):
    """The simulator's run into a desk publishing to Mosquitto, with an operator
    defined and seats signed in (none: nobody); the sim's summary with the
    desk's CPU per report."""
    with Mosquitto(folder.parent / f"{folder.name}-broker") as broker:
        return console_run(tools, folder, "tcp", reports, connections, console_args=["--mqtt", broker.url],
                           operators=True,
                           beside=lambda: signed_in_seats(tools, broker, folder.parent / f"{folder.name}-seats", seats))


def acknowledgement_figures(tools, section, seats, acks):
    elsewhere, own = acknowledgement_delays(tools, tools.temp / "seats-ack", seats, acks)
    p50, p99 = 1000 * median(elsewhere), 1000 * percentile(elsewhere, 0.99)
    section.details += [
        f"ack written at seat 1 -> new count at the other {seats - 1} ({len(elsewhere)} deliveries), ms: "
        f"median {p50:.1f}, p99 {p99:.1f}, max {1000 * max(elsewhere):.1f}; at seat 1 itself: median "
        f"{1000 * median(own):.1f}, p99 {1000 * percentile(own, 0.99):.1f}",
        f"The desk tells a change of the queue at once when it has told none for {TELL_INTERVAL_MS} ms, and "
        f"otherwise at the end of those {TELL_INTERVAL_MS} ms (a flood of alarms costs one message per "
        f"{TELL_INTERVAL_MS} ms): an acknowledgement after a quiet while is seen at once.",
    ]
    held = f"request, acknowledgement, queue to {seats - 1} seats"
    section.figures += [
        Figure(f"ack at one seat -> lower count at each of {seats - 1} others, p50", ms(p50), ratio=held),
        Figure(f"ack at one seat -> lower count at each of {seats - 1} others, p99", ms(p99), ratio=held,
               target="< 100 ms", verdict=verdict(p99 < 100)),
    ]


def new_seat_figures(tools, section, queued, runs):
    times = new_seat_times(tools, tools.temp / "seats-new", queued, runs)
    for run, (to_ready, to_broker, to_count) in enumerate(times, 1):
        section.details.append(f"new seat, run {run}, ms: ready line {1000 * to_ready:.1f}, connected "
                               f"{1000 * to_broker:.1f}, count of {queued:,} {1000 * to_count:.1f}")
    ready, connected_at, counted = (1000 * median([run[stage] for run in times]) for stage in range(3))
    section.figures.append(Figure(f"new seat: process start -> its count of {queued:,} waiting (median of {runs})",
                                  ms(counted), ratio=f"ready line {ms(ready)}, connected {ms(connected_at)}",
                                  target="< 1000 ms", verdict=verdict(counted < 1000)))


def desk_cpu_figures(tools, section, runs, seats, reports, connections):
    results = {count: [] for count in (0, seats)}
    for run in range(runs):
        for count in results:  # in turn, so the machine's other load falls on both alike
            summary = desk_cpu(tools, tools.temp / f"seats-cpu-{count}-{run}", reports, connections, count)
            results[count].append(summary)
            section.details.append(sim_line(f"{count} seats signed in, run {run + 1}", summary, loss_text(summary)))
    section.details.append(f"The reports are figure 10's: E130 burglary alarms, each of which waits to be "
                           f"acknowledged, so the desk's queue grows to {reports:,} alarms; it goes to the broker at "
                           f"most once per {TELL_INTERVAL_MS} ms and one at a time, its first {LISTED:,} listed and "
                           "all counted, and every seat takes every copy of it. The seats, the broker, the "
                           "simulator and the desk share the machine's cores.")
    alone, beside = (median([r.get("cpu_us") for r in results[count]]) for count in results)
    section.figures.append(Figure(f"desk CPU per report, {seats} seats signed in", us(beside), us(alone),
                                  f"{ratio(beside, alone):.2f}x", "<= 1.2x", verdict(beside <= 1.2 * alone)))
    lost = sum(r["unanswered"] + r["connections_failed"] + r["dropped"] for count in results for r in results[count])
    section.figures.append(Figure("unanswered or dropped (all runs)", str(lost), target="0", verdict=verdict(lost == 0)))


def operator_seats(tools, runs, seats, acks, queued, start_runs, reports, connections):
    section = Section(f"11. Operator seats: {seats} headless seats signed in, {acks} acknowledgements at one seat; "
                      f"a new seat and a queue of {queued:,}; the desk's CPU per report with {seats} seats and "
                      f"without ({reports:,} reports over {connections} connections, median of {runs})")
    acknowledgement_figures(tools, section, seats, acks)
    new_seat_figures(tools, section, queued, start_runs)
    desk_cpu_figures(tools, section, runs, seats, reports, connections)
    return section
