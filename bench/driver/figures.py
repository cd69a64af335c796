"""The measurements of bench/run. Each returns Figure rows for the table and
detail lines (every single run) for RESULTS.md."""

import contextlib
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import time
from dataclasses import dataclass, field
from pathlib import Path

from driver.peers import (NAT_SOURCE_CAP, BenchError, Console, Floor, IdleConnections, accepts_connections, count_lines,
                          free_port, peak_rss_kib, prepare_workdir, program_under, run_sim, settings_file, wait_until)


@dataclass
class Figure:
    name: str
    value: str
    floor: str = ""
    ratio: str = ""
    target: str = ""
    verdict: str = ""  # met, not met, skipped, or empty for a figure without a target


@dataclass
class Section:
    title: str
    figures: list = field(default_factory=list)
    details: list = field(default_factory=list)
    measured: dict = field(default_factory=dict)  # values other sections compare with


@dataclass
class Tools:
    console: Path
    sim: Path
    floors: Path
    retransmit: Path
    passwords: Path  # password_bench
    temp: Path   # tmpfs when the machine has one
    disk: Path   # a folder on a real disk, for the durable figures there


def median(values):
    """The median of the values present; NaN when a run gave none (no reply at all)."""
    present = [v for v in values if v is not None]
    return statistics.median(present) if present else float("nan")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, round(fraction * (len(ordered) - 1)))]


def ratio(a, b):
    return a / b if b else float("nan")


def verdict(ok):
    return "met" if ok else "not met"


def ms(value):
    return f"{value:.2f} ms"


def us(value):
    return f"{value:.1f} µs"


def per_second(value):
    return f"{value:,.0f}/s"


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def sim_line(label, summary, extra=""):
    latency = summary["latency_ms"]
    cpu = f", server CPU {summary['cpu_us']:.1f} µs/report" if "cpu_us" in summary else ""
    stopped = ", STOPPED after the time limit" if summary.get("stopped") else ""
    return (f"{label}: {summary['acknowledged']} acknowledged of {summary['sent']} sent, "
            f"{summary['unanswered']} unanswered, {summary['connections_failed']} connections failed, "
            f"{summary['replies_per_s']:,.0f}/s, p50 {latency['p50']} ms, p99 {latency['p99']} ms, "
            f"max {latency['max']} ms{cpu}{stopped}{extra}")


OPERATOR, OPERATOR_PASSWORD = "Черговий", "bench-password-1"


def add_operator(tools, workdir):
    """An administrator in the working folder, made as an installer would, with the command line."""
    subprocess.run([str(tools.console), "operators", "add", OPERATOR, "--role", "admin", "--workdir", str(workdir)],
                   input=f"{OPERATOR_PASSWORD}\n", text=True, check=True, capture_output=True, timeout=60)


def console_run(tools, folder, mode, reports, connections, prefilled=0, extra=(), keys=None, console_args=(),
                operators=False, beside=contextlib.nullcontext):
    """A fresh console on its own ports and working folder, one sim run against
    it, then the journal compared with what the sim saw acknowledged. With
    operators, one is defined (OPERATOR), and nobody signs in at the console.
    beside: gives a context entered once the console is ready and held while
    the sim runs (seats signed in, say)."""
    workdir = prepare_workdir(folder, prefilled)
    if keys:
        (workdir / "SiaKeys.txt").write_bytes(keys)
    if operators:
        add_operator(tools, workdir)
    tcp_port, udp_port, dc09_port = free_port("tcp"), free_port("udp"), free_port("dc09")
    settings = settings_file(folder.parent / f"{folder.name}.ini", tcp_port, udp_port, dc09_port,
                             source_cap=NAT_SOURCE_CAP)
    with Console(tools.console, workdir, settings, console_args) as console, beside():
        port = {"tcp": tcp_port, "udp": udp_port, "dc09": dc09_port}[mode]
        summary = run_sim(tools.sim, mode, f"127.0.0.1:{port}", reports, connections, console.pid, extra=extra)
        summary["peak_rss_kib"] = console.peak_rss_kib()
    journaled = count_lines(workdir / "events.txt") - prefilled
    answered = summary["acknowledged"] + summary["commands"]
    # Answered but not journaled is lost; journaled but unanswered shows in "unanswered".
    summary["dropped"] = max(0, answered - journaled)
    summary["journaled"] = journaled
    shutil.rmtree(folder)
    return summary


def floor_run(tools, sim_mode, reports, connections, *floor_mode):
    """One sim run against a fresh floor server."""
    with Floor(tools.floors, *floor_mode) as floor:
        return run_sim(tools.sim, sim_mode, floor.address, reports, connections, floor.pid)


def loss_text(summary):
    return f", journaled {summary['journaled']}, dropped {summary['dropped']}"


def tcp_intake(tools, runs, reports, connections):
    section = Section(f"1. TCP intake: {connections} connections, {reports:,} reports, "
                      f"working folder on {tools.temp.parent} (median of {runs})")
    console, bare, durable, guarded = [], [], [], []
    for run in range(runs):
        summary = console_run(tools, tools.temp / f"intake-{run}", "tcp", reports, connections)
        console.append(summary)
        section.details.append(sim_line(f"console run {run + 1}", summary, loss_text(summary)))
        guarded.append(console_run(tools, tools.temp / f"intake-operators-{run}", "tcp", reports, connections,
                                   operators=True))
        section.details.append(sim_line(f"console with an operator defined, nobody signed in, run {run + 1}",
                                        guarded[-1], loss_text(guarded[-1])))
        bare.append(floor_run(tools, "tcp", reports, connections, "tcp-ack"))
        section.details.append(sim_line(f"bare ACK floor run {run + 1}", bare[-1]))
        log = tools.temp / f"floor-{run}.txt"
        durable.append(floor_run(tools, "tcp", reports, connections, "tcp-fsync", log))
        log.unlink()
        section.details.append(sim_line(f"durable floor run {run + 1}", durable[-1]))

    def p(runs_, key):
        return median([r["latency_ms"][key] for r in runs_])

    def rate(runs_):
        return median([r["replies_per_s"] for r in runs_])

    p50, bare_p50, durable_p50 = p(console, "p50"), p(bare, "p50"), p(durable, "p50")
    section.figures += [
        Figure("accepted reports/s", per_second(rate(console)),
               f"{per_second(rate(durable))} durable, {per_second(rate(bare))} bare",
               f"{ratio(rate(console), rate(durable)):.2f} of durable"),
        Figure("ACK p50 vs durable floor", ms(p50), ms(durable_p50), f"{ratio(p50, durable_p50):.2f}x", "<= 3x",
               verdict(p50 <= 3 * durable_p50)),
        Figure("ACK p50 vs bare ACK server", ms(p50), ms(bare_p50), f"{ratio(p50, bare_p50):.2f}x"),
        Figure("ACK p99", ms(p(console, "p99")), f"{ms(p(durable, 'p99'))} durable, {ms(p(bare, 'p99'))} bare",
               f"{ratio(p(console, 'p99'), p(durable, 'p99')):.2f}x durable"),
    ]
    cpu, durable_cpu, bare_cpu = (median([r.get("cpu_us") for r in runs_]) for runs_ in (console, durable, bare))
    section.measured["cpu_us"] = cpu
    section.figures.append(Figure("server CPU per report", us(cpu), f"{us(durable_cpu)} durable, {us(bare_cpu)} bare",
                                  f"{ratio(cpu, durable_cpu):.1f}x durable"))
    # Below one core the console was waiting for the CPU, not using it up:
    # the machine's other load, not the console, then set its rate.
    section.figures.append(Figure("console's use of one core", f"{cpu * rate(console) / 1e6:.2f}"))
    # Operators only gate what operators do: intake must not notice them.
    guarded_p50 = p(guarded, "p50")
    section.figures += [
        Figure("with an operator defined, nobody signed in: reports/s", per_second(rate(guarded)),
               per_second(rate(console)), f"{ratio(rate(guarded), rate(console)):.2f}"),
        Figure("with an operator defined, nobody signed in: ACK p50", ms(guarded_p50), ms(p50),
               f"{ratio(guarded_p50, p50):.2f}x", "<= 1.25x", verdict(guarded_p50 <= 1.25 * p50)),
    ]
    unanswered = sum(r["unanswered"] + r["connections_failed"] for r in console + guarded)
    dropped = sum(r["dropped"] for r in console + guarded)
    section.figures += [
        Figure("unanswered reports (all runs)", str(unanswered), target="0", verdict=verdict(unanswered == 0)),
        Figure("dropped: acknowledged, not in events.txt", str(dropped), target="0", verdict=verdict(dropped == 0)),
        Figure(f"peak RSS after {reports:,} reports", mib(median([r["peak_rss_kib"] for r in console]))),
    ]
    section.figures += sign_in(tools)
    return section


def sign_in(tools):
    """The password check of a sign-in (Argon2id at the console's cost), median of password_bench's repetitions."""
    done = subprocess.run([str(tools.passwords), "--benchmark_filter=checkPasswordAtSignIn",
                           "--benchmark_format=json"], capture_output=True, text=True, check=True, timeout=300)
    runs = [b for b in json.loads(done.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    check_ms = median([b["real_time"] for b in runs])
    peak = max(b.get("peak_rss_MiB", 0) for b in runs)
    return [Figure("sign-in: password check (Argon2id, 64 MiB)", ms(check_ms), target="< 1000 ms",
                   verdict=verdict(check_ms < 1000)),
            Figure("sign-in: peak RSS of the check", f"{peak:.1f} MiB")]


def group_commit(tools, reports, connections, floor_reports, lone_reports):
    """The console with its working folder on a real disk, where every sync costs what the disk makes
    it cost, against the durable floor (one sync per report) and the group-commit floor (one sync per
    turn of a bare epoll loop) on the same disk."""
    section = Section(f"2. Group commit on a real disk ({tools.disk.parent}): {connections} connections, "
                      f"{reports:,} reports; one connection, {lone_reports:,} reports")
    log = tools.disk / "floor.txt"

    def floor_on_disk(count, conns, mode):
        try:
            return floor_run(tools, "tcp", count, conns, mode, log)
        finally:
            log.unlink(missing_ok=True)

    many = console_run(tools, tools.disk / "intake", "tcp", reports, connections)
    floor = floor_on_disk(floor_reports, connections, "tcp-fsync")
    group = floor_on_disk(reports, connections, "tcp-group")
    lone = console_run(tools, tools.disk / "lone", "tcp", lone_reports, 1)
    lone_floor = floor_on_disk(lone_reports, 1, "tcp-fsync")
    lone_group = floor_on_disk(lone_reports, 1, "tcp-group")
    section.details += [sim_line("console, many", many, loss_text(many)),
                        sim_line(f"durable floor, many ({floor_reports:,} reports: one sync each)", floor),
                        sim_line("group-commit floor, many", group),
                        sim_line("console, one connection", lone, loss_text(lone)),
                        sim_line("durable floor, one connection", lone_floor),
                        sim_line("group-commit floor, one connection", lone_group)]
    rate, floor_rate, group_rate = many["replies_per_s"], floor["replies_per_s"], group["replies_per_s"]
    p50, floor_p50, group_p50 = (r["latency_ms"]["p50"] for r in (lone, lone_floor, lone_group))
    lost = many["unanswered"] + many["connections_failed"] + lone["unanswered"] + lone["connections_failed"]
    dropped = many["dropped"] + lone["dropped"]
    section.figures += [
        Figure("accepted reports/s", per_second(rate), per_second(floor_rate), f"{ratio(rate, floor_rate):.1f}x",
               ">= 5x", verdict(rate >= 5 * floor_rate)),
        Figure("accepted reports/s vs group-commit floor", per_second(rate), per_second(group_rate),
               f"{ratio(rate, group_rate):.2f}x", ">= 0.5x", verdict(rate >= 0.5 * group_rate)),
        Figure("ACK p50 with 300 connections", ms(many["latency_ms"]["p50"]), ms(floor["latency_ms"]["p50"]),
               f"{ratio(many['latency_ms']['p50'], floor['latency_ms']['p50']):.2f}x"),
        Figure("one connection: ACK p50", ms(p50), ms(floor_p50), f"{ratio(p50, floor_p50):.2f}x", "<= 1.5x",
               verdict(p50 <= 1.5 * floor_p50)),
        Figure("one connection: ACK p50 vs group-commit floor", ms(p50), ms(group_p50), f"{ratio(p50, group_p50):.2f}x",
               "<= 1.2x", verdict(p50 <= 1.2 * group_p50)),
        Figure("console CPU per report, 300 connections", us(many.get("cpu_us")), us(group.get("cpu_us")),
               f"{ratio(many.get('cpu_us'), group.get('cpu_us')):.1f}x"),
        Figure("unanswered (both runs)", str(lost), target="0", verdict=verdict(lost == 0)),
        Figure("dropped: acknowledged, not in events.txt", str(dropped), target="0", verdict=verdict(dropped == 0)),
    ]
    return section


def journal_growth(tools, runs, reports, connections, prefilled):
    section = Section(f"3. Journal growth: {reports:,} reports over {connections} connections with events.txt "
                      f"of 0 and {prefilled:,} lines at start (median of {runs})")
    results = {0: [], prefilled: []}
    for run in range(runs):
        for lines in results:
            summary = console_run(tools, tools.temp / f"growth-{lines}-{run}", "tcp", reports, connections, lines)
            results[lines].append(summary)
            section.details.append(sim_line(f"{lines} lines at start, run {run + 1}", summary, loss_text(summary)))
    empty, full = (median([r["replies_per_s"] for r in results[lines]]) for lines in (0, prefilled))
    empty_cpu, full_cpu = (median([r.get("cpu_us") for r in results[lines]]) for lines in (0, prefilled))
    section.figures += [
        Figure("reports/s, empty journal", per_second(empty)),
        Figure(f"reports/s, {prefilled:,} lines", per_second(full), ratio=f"{ratio(full, empty):.2f}", target=">= 0.85",
               verdict=verdict(ratio(full, empty) >= 0.85)),
        Figure(f"console CPU per report, empty / {prefilled:,} lines", f"{us(empty_cpu)} / {us(full_cpu)}",
               ratio=f"{ratio(full_cpu, empty_cpu):.2f}"),
    ]
    return section


def hold_idle_connections(console, port, count):
    """count silent panels connected until the console's tick has counted them."""
    # All from one address: the console paces each address's new connections
    # to its cap a second, and the sim's run has just used this second's.
    time.sleep(1.5)
    idle = IdleConnections(port, count)
    wait_until(lambda: console.get("ConnectionCount") >= count, 15, f"{count} connections counted")
    return idle


def headless_memory(tools, rows, connections):
    section = Section(f"4. Memory and the window: peak RSS (VmHWM) after {rows:,} shown rows and {connections} open "
                      "connections; the window's pace against the headless console's")
    folder = tools.temp / "memory"
    workdir = prepare_workdir(folder)
    tcp_port, udp_port = free_port("tcp"), free_port("udp")
    settings = settings_file(tools.temp / "memory.ini", tcp_port, udp_port,
                             source_cap=NAT_SOURCE_CAP)
    with Console(tools.console, workdir, settings) as console:
        summary = run_sim(tools.sim, "tcp", f"127.0.0.1:{tcp_port}", rows, connections)
        shown = console.get("SG.RowCount") - 2
        with hold_idle_connections(console, tcp_port, connections):
            peak = console.peak_rss_kib()
    shutil.rmtree(folder)
    section.details.append(sim_line("rows", summary, f", table rows shown {shown}"))
    section.figures.append(Figure("headless console", mib(peak), target="<= 64 MiB", verdict=verdict(peak <= 64 * 1024)))
    return section, summary


def window_memory(tools, rows, connections, headless, storm):
    """The window under Xvfb, when this build has one; (figures, detail lines). headless: the
    headless console's run of the same rows, for the window's pace; storm: reports of a second
    run that must all be answered and journaled with the window open."""
    if shutil.which("xvfb-run") is None:
        return [Figure("window under Xvfb", "skipped: no xvfb-run", target="<= 150 MiB", verdict="skipped")], []
    folder = tools.temp / "window"
    workdir = prepare_workdir(folder)
    tcp_port, udp_port = free_port("tcp"), free_port("udp")
    settings = settings_file(tools.temp / "window.ini", tcp_port, udp_port,
                             source_cap=NAT_SOURCE_CAP)
    out, err = tools.temp / "window.out", tools.temp / "window.err"
    with open(out, "wb") as out_file, open(err, "wb") as err_file:
        wrapper = subprocess.Popen(["xvfb-run", "-a", str(tools.console), "--workdir", str(workdir), "--settings",
                                    str(settings)], stdin=subprocess.DEVNULL, stdout=out_file, stderr=err_file,
                                   start_new_session=True)
    try:
        def started():
            if b"no window available" in err.read_bytes() or b'"event":"ready"' in out.read_bytes():
                return "headless"
            if wrapper.poll() is not None:
                return "ended"
            return "window" if accepts_connections(tcp_port) else None

        state = wait_until(started, 30, "the window to listen")
        if state != "window":
            if state == "ended":
                return [Figure("window under Xvfb", "skipped: the window ended at start", target="<= 150 MiB",
                               verdict="skipped")], ["window: " + err.read_text(errors="replace").strip()[-300:]]
            return [Figure("window under Xvfb", "skipped: no window build", target="<= 150 MiB",
                           verdict="skipped")], []
        pid = program_under(wrapper.pid, tools.console)
        if pid is None:
            raise BenchError("the window's process was not found under xvfb-run")
        summary = run_sim(tools.sim, "tcp", f"127.0.0.1:{tcp_port}", rows, connections)
        with IdleConnections(tcp_port, connections):
            time.sleep(2)  # two ticks of the window's clock with every connection held
            peak = peak_rss_kib(pid)
        before = count_lines(workdir / "events.txt")
        flood = run_sim(tools.sim, "tcp", f"127.0.0.1:{tcp_port}", storm, connections, pid)
        answered = flood["acknowledged"] + flood["commands"]
        dropped = max(0, answered - (count_lines(workdir / "events.txt") - before))
        unanswered = flood["unanswered"] + flood["connections_failed"]
        rate, p50 = summary["replies_per_s"], summary["latency_ms"]["p50"]
        bare_rate, bare_p50 = headless["replies_per_s"], headless["latency_ms"]["p50"]
        figures = [
            Figure("window under Xvfb", mib(peak), target="<= 150 MiB", verdict=verdict(peak <= 150 * 1024)),
            Figure(f"window: reports/s while filling {rows:,} rows", per_second(rate), f"{per_second(bare_rate)} headless",
                   f"{ratio(rate, bare_rate):.2f}x", ">= 0.5x", verdict(rate >= 0.5 * bare_rate)),
            Figure(f"window: ACK p50 while filling {rows:,} rows", ms(p50), f"{ms(bare_p50)} headless",
                   f"{ratio(p50, bare_p50):.2f}x", "<= 2x", verdict(p50 <= 2 * bare_p50)),
            Figure(f"window, {storm:,} reports: unanswered / dropped", f"{unanswered} / {dropped}", target="0 / 0",
                   verdict=verdict(unanswered == 0 and dropped == 0)),
        ]
        return figures, [sim_line("window rows", summary), sim_line(f"window, {storm:,} reports", flood)]
    finally:
        stop_group(wrapper)
        shutil.rmtree(folder)


def stop_group(process):
    """Ends a process started in a session of its own, with everything it started (Xvfb too)."""
    for stop, wait in ((signal.SIGTERM, 10), (signal.SIGKILL, None)):
        try:
            os.killpg(process.pid, stop)
        except ProcessLookupError:
            break
        try:
            process.wait(wait)
            break
        except subprocess.TimeoutExpired:
            continue


def start_up_ms(tools, folder, prefilled):
    """exec to the ready line, in ms, with both servers connecting at start."""
    workdir = prepare_workdir(folder, prefilled)
    settings = settings_file(folder.parent / f"{folder.name}.ini", free_port("tcp"), free_port("udp"),
                             source_cap=NAT_SOURCE_CAP)
    began = time.perf_counter()
    process = subprocess.Popen([str(tools.console), "--headless", "--workdir", str(workdir), "--settings",
                                str(settings)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    try:
        for line in process.stdout:
            if b'"event":"ready"' in line:
                return (time.perf_counter() - began) * 1000
        raise BenchError("the console ended before its ready line")
    finally:
        process.terminate()
        process.wait()
        process.stdout.close()
        process.stdin.close()
        shutil.rmtree(folder)


def start_up(tools, runs, prefilled):
    section = Section(f"5. Start-up: exec to the ready line, servers connecting at start (median of {runs})")
    empty = [start_up_ms(tools, tools.temp / f"start-{run}", 0) for run in range(runs)]
    full = [start_up_ms(tools, tools.temp / f"start-full-{run}", prefilled) for run in range(runs)]
    section.details.append("empty journal, ms: " + " ".join(f"{t:.1f}" for t in empty))
    section.details.append(f"{prefilled:,} lines, ms: " + " ".join(f"{t:.1f}" for t in full))
    section.figures += [
        Figure("start-up, empty journal", ms(median(empty)), target="<= 150 ms", verdict=verdict(median(empty) <= 150)),
        Figure(f"start-up, {prefilled:,}-line journal", ms(median(full))),
    ]
    return section


def udp(tools, runs, datagrams, sockets, tcp_cpu_us):
    section = Section(f"6. UDP: {datagrams:,} datagrams from {sockets} sockets (median of {runs})")
    console, floor_runs = [], []
    for run in range(runs):
        summary = console_run(tools, tools.temp / f"udp-{run}", "udp", datagrams, sockets)
        console.append(summary)
        section.details.append(sim_line(f"console run {run + 1}", summary, loss_text(summary)))
        floor_runs.append(floor_run(tools, "udp", datagrams, sockets, "udp-ok"))
        section.details.append(sim_line(f"UDP OK floor run {run + 1}", floor_runs[-1]))
    rate, floor_rate = median([r["replies_per_s"] for r in console]), median([r["replies_per_s"] for r in floor_runs])
    p50 = median([r["latency_ms"]["p50"] for r in console])
    floor_p50 = median([r["latency_ms"]["p50"] for r in floor_runs])
    cpu = median([r.get("cpu_us") for r in console])
    floor_cpu = median([r.get("cpu_us") for r in floor_runs])
    lost = sum(r["unanswered"] + r["dropped"] for r in console)
    section.figures += [
        Figure("datagrams/s answered", per_second(rate), per_second(floor_rate), f"{ratio(rate, floor_rate):.2f}"),
        Figure("answer p50", ms(p50), ms(floor_p50), f"{ratio(p50, floor_p50):.1f}x"),
        Figure("server CPU per datagram", us(cpu), us(floor_cpu), f"{ratio(cpu, floor_cpu):.1f}x"),
        Figure("CPU per datagram vs a TCP report (1.)", us(cpu), us(tcp_cpu_us), f"{ratio(cpu, tcp_cpu_us):.2f}x",
               "<= 2x", verdict(cpu <= 2 * tcp_cpu_us)),
        Figure("unanswered or dropped (all runs)", str(lost)),
    ]
    return section


DC09_KEY = "603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4"  # AES-256, the dearest


def dc09(tools, runs, messages, connections):
    """DC-09 communicators on persistent connections against the Sur-Gard TCP input
    under the same load, each on a fresh console."""
    section = Section(f"9. SIA DC-09: {messages:,} messages over {connections} persistent connections, "
                      f"next to Sur-Gard TCP reports under the same load (median of {runs})")
    keys = f"* {DC09_KEY}\r\n".encode()
    loads = [
        ("Sur-Gard TCP reports", "tcp", ()),
        ("DC-09 ADM-CID, TCP", "dc09", ()),
        ("DC-09 *ADM-CID (AES-256), TCP", "dc09", ("--key", DC09_KEY)),
        ("DC-09 *SIA-DCS (AES-256), UDP", "dc09", ("--udp", "--token", "SIA-DCS", "--key", DC09_KEY)),
        ("DC-09 *NULL link tests (AES-256), TCP", "dc09", ("--token", "NULL", "--key", DC09_KEY)),
    ]
    results = {name: [] for name, _, _ in loads}
    for run in range(runs):
        for index, (name, mode, extra) in enumerate(loads):
            summary = console_run(tools, tools.temp / f"dc09-{index}-{run}", mode, messages, connections,
                                  extra=extra, keys=keys)
            results[name].append(summary)
            section.details.append(sim_line(f"{name}, run {run + 1}", summary, loss_text(summary)))
    base_cpu = median([r.get("cpu_us") for r in results[loads[0][0]]])
    for name, mode, extra in loads:
        rate = median([r["replies_per_s"] for r in results[name]])
        p50 = median([r["latency_ms"]["p50"] for r in results[name]])
        cpu = median([r.get("cpu_us") for r in results[name]])
        link_tests = "NULL" in extra
        # A link test is answered without a journal line: nothing of it can be dropped.
        lost = sum(r["unanswered"] + r["connections_failed"] + (0 if link_tests else r["dropped"])
                   for r in results[name])
        journaled = sum(r["journaled"] for r in results[name])
        if name == loads[0][0]:
            section.figures.append(Figure(f"{name}: messages/s, ACK p50, CPU per message",
                                          f"{per_second(rate)}, {ms(p50)}, {us(cpu)}"))
            continue
        section.figures.append(Figure(f"{name}: messages/s, ACK p50, CPU per message",
                                      f"{per_second(rate)}, {ms(p50)}, {us(cpu)}", us(base_cpu),
                                      f"{ratio(cpu, base_cpu):.2f}x", "CPU <= 1.5x",
                                      verdict(ratio(cpu, base_cpu) <= 1.5)))
        expected_lines = "0 (link tests are not journaled)" if link_tests else "as many as acknowledged"
        ok = lost == 0 and (journaled == 0 or not link_tests)
        section.figures.append(Figure(f"{name}: unanswered or dropped, journal lines {expected_lines}",
                                      f"{lost}, {journaled} lines", target="0", verdict=verdict(ok)))
    return section


def retransmit(tools, lines):
    section = Section(f"7. Forwarding to the station (retransmit_latency {lines}, socat pty pair at 115200 bit/s)")
    finished = subprocess.run([str(tools.retransmit), str(lines)], capture_output=True, text=True, timeout=300)
    output = finished.stdout.strip()
    section.details += output.splitlines() or [f"retransmit_latency failed: {finished.stderr.strip()[-300:]}"]
    latency = re.search(r"median ([\d.]+) ms, p90 ([\d.]+) ms", output)
    rate = re.search(r"([\d.]+) lines/s", output)
    if latency:
        section.figures.append(Figure("journaled -> station, median", f"{latency.group(1)} ms",
                                      ratio=f"p90 {latency.group(2)} ms"))
    if rate:
        section.figures.append(Figure("backlog forwarding rate", f"{rate.group(1)} lines/s"))
    return section
