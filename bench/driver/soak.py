"""A long run at a steady rate with everything on: the window under Xvfb (or
the headless console), reports on TCP, UDP and DC-09, the retransmitter to a
station on a socat pty pair, publishing to a Mosquitto of its own. Samples the
console's memory, open descriptors and CPU per journaled line once a sample
period, and at the end checks that nothing went unanswered or missing."""

import json
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

from driver.figures import Figure, Section, mib, ratio, stop_group, us, verdict
from driver.mqtt import Mosquitto
from driver.peers import (NAT_SOURCE_CAP, BenchError, accepts_connections, count_lines, cpu_seconds, free_port,
                          prepare_workdir, program_under, settings_file, status_kib, wait_until)


@dataclass
class Sample:
    minute: float
    rss_kib: int
    descriptors: int
    cpu_s: float
    lines: int
    under_load: bool  # the senders were still sending when it was taken


def sample(pid, began, journal, lines_before, under_load):
    return Sample((time.monotonic() - began) / 60, status_kib(pid, "VmRSS"),
                  len(list(Path(f"/proc/{pid}/fd").iterdir())), cpu_seconds(pid), count_lines(journal) - lines_before,
                  under_load)


def start_console(tools, workdir, settings, extra, headless, temp):
    """The console's process (its pid) and the process to end at the end."""
    command = [str(tools.console), "--workdir", str(workdir), "--settings", str(settings), *extra]
    if headless:
        command.insert(1, "--headless")
    else:
        command = ["xvfb-run", "-a", "-s", "-screen 0 1366x768x24", *command]
    with open(temp / "console.out", "wb") as out, open(temp / "console.err", "wb") as err:
        wrapper = subprocess.Popen(command, stdin=subprocess.PIPE if headless else subprocess.DEVNULL, stdout=out,
                                   stderr=err, start_new_session=True)

    def console_pid():
        if wrapper.poll() is not None:
            raise BenchError(f"the console ended at start: {(temp / 'console.err').read_text()[-300:]}")
        return program_under(wrapper.pid, tools.console)

    return wait_until(console_pid, 30, "the console to start"), wrapper


def soak(tools, minutes, warm_up, rate, period_s, headless):
    temp = tools.temp
    workdir = prepare_workdir(temp / "soak")
    journal = workdir / "events.txt"
    tcp, udp, dc09 = free_port("tcp"), free_port("udp"), free_port("dc09")
    settings = settings_file(temp / "soak.ini", tcp, udp, dc09, source_cap=NAT_SOURCE_CAP)
    with open(settings, "a") as more:
        more.write("cbRetPort.ItemIndex=0\nCB_CON_RET.Checked=true\n")
    console_end, station_end = temp / "ret-console", temp / "ret-station"
    socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={console_end}", f"pty,raw,echo=0,link={station_end}"],
                             start_new_session=True)
    helpers = [socat]
    seconds = int(minutes * 60)
    try:
        wait_until(lambda: console_end.exists() and station_end.exists(), 10, "socat's pty pair")
        # Read first: the retransmitter starts with the console.
        station = subprocess.Popen([str(tools.sim), "station", str(station_end), "--json", "--duration",
                                    str(seconds + 120)], stdout=subprocess.PIPE, text=True, start_new_session=True)
        helpers.append(station)
        with Mosquitto(temp / "soak-broker") as broker:
            pid, wrapper = start_console(tools, workdir, settings,
                                         ["--serial-port", str(console_end), "--mqtt", broker.url], headless, temp)
            helpers.append(wrapper)
            wait_until(lambda: accepts_connections(tcp), 30, "the console to listen")
            lines_before = count_lines(journal)
            # The rate split over the inputs as a desk sees it: most by TCP, the rest by UDP and DC-09.
            # Periodic tests, openings and closings: an alarm waits for an operator, and a
            # queue nobody works grows by design.
            shares = {"tcp": (0.6, ["--connections", "10", "--event", "E602"]),
                      "udp": (0.2, ["--connections", "5", "--event", "R401"]),
                      "dc09": (0.2, ["--connections", "5", "--event", "E401"])}
            ports = {"tcp": tcp, "udp": udp, "dc09": dc09}
            sims = {}
            for mode, (share, extra) in shares.items():
                count = max(1, int(rate * share * seconds))
                sims[mode] = subprocess.Popen(
                    [str(tools.sim), mode, f"127.0.0.1:{ports[mode]}", "--count", str(count), "--rate",
                     str(rate * share), "--json", *extra], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                    start_new_session=True)
            helpers += list(sims.values())
            began = time.monotonic()
            samples = [sample(pid, began, journal, lines_before, True)]
            while any(process.poll() is None for process in sims.values()):
                time.sleep(min(period_s, max(0.0, began + len(samples) * period_s - time.monotonic())))
                sending = any(process.poll() is None for process in sims.values())
                samples.append(sample(pid, began, journal, lines_before, sending))
                latest = samples[-1]
                print(f"soak: {latest.minute:6.1f} min  RSS {latest.rss_kib / 1024:6.1f} MiB  "
                      f"descriptors {latest.descriptors}  lines {latest.lines}", flush=True)
            summaries = {mode: _summary(process) for mode, process in sims.items()}
            samples.append(sample(pid, began, journal, lines_before, False))
            stop_group(wrapper)
        stop_group(station)
        station_summary = _summary(station)
    finally:
        for process in reversed(helpers):  # socat, which the station reads, last
            stop_group(process)
    return report(samples, summaries, station_summary, minutes, warm_up, rate, headless)


def _summary(process):
    out = process.communicate(timeout=120)[0]
    lines = [line for line in (out or "").splitlines() if line.startswith("{")]
    return json.loads(lines[-1]) if lines else {}


def cpu_per_line(samples):
    first, last = samples[0], samples[-1]
    lines = last.lines - first.lines
    return (last.cpu_s - first.cpu_s) / lines * 1e6 if lines > 0 else float("nan")


def report(samples, summaries, station, minutes, warm_up, rate, headless):
    seat = "headless console" if headless else "window under Xvfb"
    section = Section(f"Soak: {minutes:g} minutes at {rate:g} reports/s with the {seat}, TCP, UDP and DC-09, "
                      f"the retransmitter and MQTT on; sampled after a {warm_up:g}-minute warm-up")
    # A sample after the senders stopped would flatter descriptors and memory.
    steady = [s for s in samples if s.minute >= warm_up and s.under_load]
    if len(steady) < 4:
        raise BenchError("too few samples after the warm-up: run longer or sample more often")
    start, end = steady[0], steady[-1]
    growth = ratio(end.rss_kib - start.rss_kib, start.rss_kib)
    early, late = cpu_per_line(steady[:4]), cpu_per_line(steady[-4:])
    # Connections come and go under load: a leak shows as a higher top, not as one more at an instant.
    first_fds, last_fds = max(s.descriptors for s in steady[:4]), max(s.descriptors for s in steady[-4:])
    sent = sum(s.get("sent", 0) for s in summaries.values())
    answered = sum(s.get("acknowledged", 0) + s.get("commands", 0) for s in summaries.values())
    unanswered = sum(s.get("unanswered", 0) + s.get("connections_failed", 0) for s in summaries.values())
    dropped = max(0, answered - samples[-1].lines)
    section.figures += [
        Figure(f"RSS at {start.minute:.0f} and {end.minute:.0f} min", f"{mib(start.rss_kib)} / {mib(end.rss_kib)}",
               ratio=f"{growth:+.1%}", target="< +5 %", verdict=verdict(growth < 0.05)),
        Figure("open descriptors, most in the first and the last four samples", f"{first_fds} / {last_fds}",
               target="no growth", verdict=verdict(last_fds <= first_fds)),
        Figure("CPU per journaled line, first and last samples", f"{us(early)} / {us(late)}",
               ratio=f"{ratio(late, early):.2f}", target="within 10 %", verdict=verdict(abs(late / early - 1) <= 0.10)),
        Figure("reports sent / answered / unanswered", f"{sent:,} / {answered:,} / {unanswered}", target="0 unanswered",
               verdict=verdict(unanswered == 0)),
        Figure("dropped: answered, not in events.txt", str(dropped), target="0", verdict=verdict(dropped == 0)),
        Figure("lines at the station (retransmitter)", f"{station.get('lines', 0):,} of {samples[-1].lines:,}"),
    ]
    section.details += [f"{s.minute:.1f} min: RSS {mib(s.rss_kib)}, {s.descriptors} descriptors, "
                        f"{s.lines:,} lines, CPU {s.cpu_s:.1f} s" for s in samples]
    section.details += [f"{mode}: {summary}" for mode, summary in summaries.items()]
    return section
