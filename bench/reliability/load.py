#!/usr/bin/env python3
"""The console under hostile load, in figures: a well-behaved panel (dravnik-sim)
reports at a steady rate while other peers flood the console with connections,
hold connections without a word, stream garbage or flood the UDP port with
datagrams of the wrong size. Then ten panels, each from an address of its own,
report while one other address floods the console: connections held, a
reconnect storm, DC-09 frames with bad CRCs, data files dated a day ahead, and
all of these together. For each case: what the panels saw (acknowledged,
unanswered, reply time p50/p99/max), what reached the journal, reports lost
(acknowledged but not journaled), connections left open, and the console's
resident memory (VmHWM; for the panels, also before the flood and after it).

Usage: load.py BUILD_DIR [--count N] [--rate R] [--only NAME] [--panels-only] [--results FILE]
--results writes the panels' table into that Markdown file (bench/RESULTS.md),
in place of the section an earlier run wrote there.
"""

import argparse
import multiprocessing
import os
import resource
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from driver.peers import (BenchError, Console, count_lines, cpu_seconds, free_port, prepare_workdir,  # noqa: E402
                          settings_file, wait_until)
from driver.table import PANELS_HEADING, write_panels_section  # noqa: E402

GARBAGE_BYTES = 100 * 1024 * 1024
FLOOD_CONNECTIONS = 1000
IDLE_CONNECTIONS = 250


def open_many(port, count):
    """count connections begun at once (non-blocking), then waited for."""
    sockets = []
    for _ in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        sockets.append(s)
    for s in sockets:
        s.setblocking(True)
        s.settimeout(10)
    return sockets


class Garbage(threading.Thread):
    """One connection that streams bytes that are no report, as fast as it can."""

    def __init__(self, port, total):
        super().__init__(daemon=True)
        self.port, self.total, self.sent, self.seconds, self.error = port, total, 0, 0.0, None

    def run(self):
        chunk = bytes((i * 37 + 11) % 256 for i in range(65536))
        started = time.monotonic()
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=30) as s:
                while self.sent < self.total:
                    s.sendall(chunk)
                    self.sent += len(chunk)
        except OSError as error:
            self.error = str(error)
        self.seconds = time.monotonic() - started


class UdpFlood(threading.Thread):
    """Datagrams of every wrong size but 16, as fast as one sender can, until stopped."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.port, self.sent, self.stop = port, 0, threading.Event()

    def run(self):
        sizes = [0, 1, 15, 17, 64, 1400]
        payloads = [bytes(range(256))[:n] if n <= 256 else bytes(n) for n in sizes]
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            while not self.stop.is_set():
                for payload in payloads:
                    try:
                        s.sendto(payload, ("127.0.0.1", self.port))
                        self.sent += 1
                    except OSError:
                        pass


FAIR_PANELS = 10
FAIR_RATE = 100
FAIR_SECONDS = 10
FAIR_FLOOD_PER_SECOND = 200
FAIR_TARGET_P99_MS = 100
STORM_HELD = 800
BAD_CRC_CONNECTIONS = 50
FUTURE_OBJECTS = 60_000
FUTURE_NETWORKS = 20_000


class SourcePanel(threading.Thread):
    """A panel with a source address of its own (all of 127.0.0.0/8 is loopback):
    one report every 1/rate s on one connection, each waiting for its answer
    (5 s at most); a closed connection is opened again and counted."""

    def __init__(self, port, source, account, rate, seconds):
        super().__init__(daemon=True)
        self.port, self.source, self.rate, self.seconds = port, source, rate, seconds
        self.report = f"5010 18{account}E13001001\x14".encode()
        self.sent, self.acked, self.reconnects, self.latencies = 0, 0, 0, []

    def connect(self):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind((self.source, 0))
        s.settimeout(5)
        s.connect(("127.0.0.1", self.port))
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return s

    def run(self):
        s = self.connect()
        started = time.monotonic()
        for n in range(self.rate * self.seconds):
            delay = started + n / self.rate - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            self.sent += 1
            try:
                sent_at = time.monotonic()
                s.sendall(self.report)
                answer = s.recv(16)
                if answer:
                    self.acked += 1
                    self.latencies.append((time.monotonic() - sent_at) * 1000)
                    continue
            except OSError:
                pass
            s.close()
            self.reconnects += 1
            s = self.connect()
        s.close()


class PacedFlood(threading.Thread):
    """count connections from one address, per_second of them each second, all held open."""

    def __init__(self, port, source, count, per_second):
        super().__init__(daemon=True)
        self.port, self.source, self.count, self.per_second = port, source, count, per_second
        self.sockets, self.failed = [], 0

    def run(self):
        started = time.monotonic()
        for n in range(self.count):
            delay = started + n / self.per_second - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            try:
                s.bind((self.source, 0))
                s.settimeout(5)
                s.connect(("127.0.0.1", self.port))
            except OSError:
                self.failed += 1
            self.sockets.append(s)


def storm_process(port, source, stop, counts):
    """Connects from one address as fast as it can, keeping the newest
    STORM_HELD connections and dropping the oldest with a reset. counts[0]:
    connections begun."""
    ring = []
    begun = 0
    linger = struct.pack("ii", 1, 0)
    while not stop.is_set():
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, linger)
        try:
            s.bind((source, 0))
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", port))
        except OSError:
            s.close()
            continue
        ring.append(s)
        begun += 1
        if len(ring) > STORM_HELD:
            ring.pop(0).close()
        if begun % 256 == 0:
            counts[0] = begun
    counts[0] = begun
    for s in ring:
        s.close()


def bad_crc_frame():
    """A DC-09 frame whose CRC is wrong: it never passes."""
    body = b'"ADM-CID"0001L0#1234[#1234|1130 01 003]'
    return b"\n0000" + f"{len(body):04X}".encode() + body + b"\r"


def bad_crc_process(port, source, stop, counts):
    """BAD_CRC_CONNECTIONS connections from one address that send DC-09 frames
    with bad CRCs without pause, read what comes back, and connect again when
    closed. counts[0]: frames sent, counts[1]: connections closed."""
    import selectors
    frame = bad_crc_frame()
    chunk = frame * 64
    selector = selectors.DefaultSelector()

    def connect():
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind((source, 0))
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        selector.register(s, selectors.EVENT_READ | selectors.EVENT_WRITE)

    for _ in range(BAD_CRC_CONNECTIONS):
        connect()
    sent = closed = 0
    while not stop.is_set():
        for key, events in selector.select(0.1):
            s = key.fileobj
            try:
                if events & selectors.EVENT_READ and not s.recv(65536):
                    raise ConnectionResetError
                if events & selectors.EVENT_WRITE:
                    sent += s.send(chunk) // len(frame)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                selector.unregister(s)
                s.close()
                closed += 1
                time.sleep(0.01)
                connect()
        counts[0], counts[1] = sent, closed
    for key in list(selector.get_map().values()):
        key.fileobj.close()


class SpawnedFlood:
    """A flood in a process of its own, so it never holds up the panels' threads
    (Python runs one thread of a process at a time)."""

    def __init__(self, target, port, source, describe):
        # Spawned, not forked: a fork of this many-threaded process could
        # inherit a lock some thread held.
        context = multiprocessing.get_context("spawn")
        self.stop = context.Event()
        self.counts = context.Array("q", 2)
        self.process = context.Process(target=target, args=(port, source, self.stop, self.counts), daemon=True)
        self.describe = describe
        self.started = 0.0

    def start(self):
        self.started = time.monotonic()
        self.process.start()

    def finish(self):
        self.stop.set()
        self.process.join(10)
        return self.describe(list(self.counts), time.monotonic() - self.started)


def reconnect_storm(port, source):
    return SpawnedFlood(storm_process, port, source,
                        lambda counts, seconds: f"{counts[0] / seconds:,.0f} connections/s from {source}")


def bad_crc_stream(port, source):
    return SpawnedFlood(bad_crc_process, port, source,
                        lambda counts, seconds: f"{counts[0]:,} bad-CRC frames on {BAD_CRC_CONNECTIONS} connections, "
                                                f"closed {counts[1]} times")


def future_dated_files(workdir, accounts):
    """Objects.txt of FUTURE_OBJECTS lines and Allowed.txt of FUTURE_NETWORKS
    networks (the panels' addresses among them), both dated a day ahead."""
    lines = [f"@{n:04d}  вул. Садова {n}" for n in range(FUTURE_OBJECTS - len(accounts))]
    lines += [f"@{account:04d}  вул. Садова {account - 999}" for account in accounts]
    (workdir / "Objects.txt").write_bytes(("\r\n".join(lines) + "\r\n").encode("cp1251"))
    networks = [f"10.{n >> 8 & 255}.{n & 255}.0/24" for n in range(FUTURE_NETWORKS - 2)] + ["127.0.0.0/24", "::1"]
    (workdir / "Allowed.txt").write_text("\r\n".join(networks) + "\r\n")
    a_day_ahead = time.time() + 86400
    for name in ("Objects.txt", "Allowed.txt"):
        os.utime(workdir / name, (a_day_ahead, a_day_ahead))


def rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))] if ordered else float("nan")


FLOODS = {
    "alone": (),
    f"{FLOOD_CONNECTIONS} connections held from one address": ("held",),
    "reconnect storm from one address": ("storm",),
    f"{BAD_CRC_CONNECTIONS} DC-09 connections of bad CRCs": ("bad-crc",),
    "data files dated a day ahead": ("future",),
    "all of these together": ("held", "storm", "bad-crc", "future"),
}


def panels_under_flood(program, name, kinds):
    """Ten panels from 127.0.0.10-19 at FAIR_RATE/s each for FAIR_SECONDS,
    while the floods of `kinds` come from 127.0.0.2, begun a second in."""
    accounts = [2000 + i for i in range(FAIR_PANELS)]
    notes = []
    with tempfile.TemporaryDirectory(prefix="dravnik-load-") as folder:
        workdir = prepare_workdir(Path(folder) / "work", accounts=accounts)
        if "future" in kinds:
            future_dated_files(workdir, accounts)
        tcp_port, udp_port, dc09_port = free_port("tcp"), free_port("udp"), free_port("dc09")
        settings = settings_file(Path(folder) / "s.ini", tcp_port, udp_port, dc09_port)
        with Console(program, workdir, settings) as console:
            wait_until(lambda: console.get("ButtonConnect.Enabled") is False, 10, "the servers")
            rss_before = rss_kib(console.pid)
            cpu_before, started = cpu_seconds(console.pid), time.monotonic()
            panels = [SourcePanel(tcp_port, f"127.0.0.{10 + i}", account, FAIR_RATE, FAIR_SECONDS)
                      for i, account in enumerate(accounts)]
            for panel in panels:
                panel.start()
            floods = []
            if "held" in kinds:
                floods.append(PacedFlood(tcp_port, "127.0.0.2", FLOOD_CONNECTIONS, FAIR_FLOOD_PER_SECOND))
            if "storm" in kinds:
                floods.append(reconnect_storm(tcp_port, "127.0.0.2"))
            if "bad-crc" in kinds:
                floods.append(bad_crc_stream(dc09_port, "127.0.0.2"))
            time.sleep(1)
            for flood in floods:
                flood.start()
            for panel in panels:
                panel.join(FAIR_SECONDS + 120)
            notes.append(f"console {(cpu_seconds(console.pid) - cpu_before) / (time.monotonic() - started):.0%} "
                         "of a core")
            for flood in floods:
                if isinstance(flood, PacedFlood):
                    flood.join(60)
                    notes.append(f"{len(flood.sockets) - flood.failed} of {FLOOD_CONNECTIONS} held connections "
                                 "made")
                else:
                    notes.append(flood.finish())
            open_now = console.get("ConnectionCount")
            peak = console.peak_rss_kib()
            for flood in floods:
                for s in getattr(flood, "sockets", []):
                    s.close()
            time.sleep(3)
            rss_after = rss_kib(console.pid)
            journaled = count_lines(workdir / "events.txt")
    sent = sum(p.sent for p in panels)
    acked = sum(p.acked for p in panels)
    latencies = [v for p in panels for v in p.latencies]
    return {
        "case": name, "sent": sent, "acked": acked, "unanswered": sent - acked, "journaled": journaled,
        "lost": max(0, acked - journaled), "reconnects": sum(p.reconnects for p in panels),
        "p50": percentile(latencies, 0.5), "p99": percentile(latencies, 0.99), "max": max(latencies, default=0),
        "open": open_now, "rss": (rss_before / 1024, peak / 1024, rss_after / 1024), "notes": "; ".join(notes),
    }


def panels_table(args):
    """Every flood in turn (or those whose name holds --only); the Markdown lines."""
    lines = [PANELS_HEADING, "",
             f"Ten panels from addresses of their own (127.0.0.10-19), {FAIR_RATE} reports/s each for {FAIR_SECONDS} s "
             f"on TCP, each waiting for its answer; the flood from 127.0.0.2, begun a second in. Target: the panels' "
             f"ACK p99 under {FAIR_TARGET_P99_MS} ms, nothing unanswered or lost. Memory: the console's resident "
             "memory before the flood, its peak, and 3 s after the flood.", "",
             "| flood | acked / sent | unanswered | lost | panels reconnected | reply p50 / p99 / max ms "
             "| p99 target | open at end | memory before / peak / after MiB | the flood |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    for line in lines:
        print(line, flush=True)
    for name, kinds in FLOODS.items():
        if args.only and args.only not in name:
            continue
        r = panels_under_flood(args.program, name, kinds)
        met = r["p99"] < FAIR_TARGET_P99_MS and r["unanswered"] == 0 and r["lost"] == 0
        row = (f"| {r['case']} | {r['acked']} / {r['sent']} | {r['unanswered']} | {r['lost']} | {r['reconnects']} "
               f"| {r['p50']:.2f} / {r['p99']:.2f} / {r['max']:.2f} | {'met' if met else 'not met'} | {r['open']} "
               f"| {r['rss'][0]:.1f} / {r['rss'][1]:.1f} / {r['rss'][2]:.1f} | {r['notes']} |")
        print(row, flush=True)
        lines.append(row)
    return lines


def run_panel(sim, port, count, rate):
    out = subprocess.run([str(sim), "tcp", f"127.0.0.1:{port}", "--count", str(count), "--rate", str(rate), "--json"],
                         capture_output=True, text=True, timeout=count / rate + 120)
    lines = out.stdout.strip().splitlines()
    if not lines:
        raise BenchError("dravnik-sim printed nothing: " + out.stderr[-500:])
    import json
    return json.loads(lines[-1])


def case(name, program, sim, count, rate, flood=False, idle=False, garbage=False, udp=False):
    with tempfile.TemporaryDirectory(prefix="dravnik-load-") as folder:
        workdir = prepare_workdir(Path(folder) / "work", accounts=[1000])
        tcp_port, udp_port = free_port("tcp"), free_port("udp")
        settings = settings_file(Path(folder) / "s.ini", tcp_port, udp_port)
        notes = []
        with Console(program, workdir, settings) as console:
            wait_until(lambda: console.get("ButtonConnect.Enabled") is False, 10, "the servers")
            held = []
            if flood:
                started = time.monotonic()
                held += open_many(tcp_port, FLOOD_CONNECTIONS)
                # The limit looks at the count of the last one-second tick.
                time.sleep(2.5)
                notes.append(f"{FLOOD_CONNECTIONS} connected in {time.monotonic() - started - 2.5:.2f} s, "
                             f"{console.get('ConnectionCount')} left open")
            if idle:
                held += open_many(tcp_port, IDLE_CONNECTIONS)
                notes.append(f"{IDLE_CONNECTIONS} silent connections")
            streamer = Garbage(tcp_port, GARBAGE_BYTES) if garbage else None
            flooder = UdpFlood(udp_port) if udp else None
            for peer in (streamer, flooder):
                if peer:
                    peer.start()
            panel = run_panel(sim, tcp_port, count, rate)
            if streamer:
                streamer.join(600)
                rate_mb = streamer.sent / 1048576 / max(streamer.seconds, 1e-9)
                notes.append(f"{streamer.sent // 1048576} MB garbage at {rate_mb:.0f} MB/s"
                             + (f" ({streamer.error})" if streamer.error else ""))
            if flooder:
                flooder.stop.set()
                flooder.join(10)
                notes.append(f"{flooder.sent} wrong-size datagrams")
            open_now = console.get("ConnectionCount")
            journaled = count_lines(workdir / "events.txt")
            peak = console.peak_rss_kib()
            for s in held:
                s.close()
        acked = panel["acknowledged"]
        latency = panel["latency_ms"]
        return {
            "case": name,
            "sent": count,
            "acked": acked,
            "unanswered": count - acked - panel.get("commands", 0),
            "journaled": journaled,
            "lost": max(0, acked - journaled),
            "p50": latency["p50"], "p99": latency["p99"], "max": latency["max"],
            "open": open_now,
            "peak_mb": peak / 1024,
            "notes": "; ".join(notes),
        }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--rate", type=int, default=100)
    parser.add_argument("--only")
    parser.add_argument("--panels-only", action="store_true", help="only the ten panels, alone and under each flood")
    parser.add_argument("--results", help="write the panels' table into this Markdown file (bench/RESULTS.md)")
    args = parser.parse_args()
    build = Path(args.build)
    program, sim = build / "src/app/dravnik", build / "tools/dravnik-sim"
    args.program = program
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    if not args.panels_only:
        single_panel(program, sim, args)
        print()
    lines = panels_table(args)
    if args.results:
        write_panels_section(args.results, lines)


def single_panel(program, sim, args):
    cases = [
        ("panel alone", {}),
        ("1000 connections at once", {"flood": True}),
        ("250 silent connections", {"idle": True}),
        ("100 MB garbage stream", {"garbage": True}),
        ("UDP flood, wrong sizes", {"udp": True}),
        ("all of these together", {"flood": True, "idle": True, "garbage": True, "udp": True}),
    ]
    print(f"Well-behaved panel: {args.count} reports at {args.rate}/s on one connection (dravnik-sim)\n")
    print("| case | acked / sent | unanswered | journaled | lost | reply p50 / p99 / max ms | open at end "
          "| peak RSS MB | notes |")
    print("|---|---|---|---|---|---|---|---|---|")
    for name, options in cases:
        if args.only and args.only not in name:
            continue
        r = case(name, program, sim, args.count, args.rate, **options)
        print(f"| {r['case']} | {r['acked']} / {r['sent']} | {r['unanswered']} | {r['journaled']} | {r['lost']} "
              f"| {r['p50']:.2f} / {r['p99']:.2f} / {r['max']:.2f} | {r['open']} | {r['peak_mb']:.1f} "
              f"| {r['notes']} |", flush=True)


if __name__ == "__main__":
    main()
