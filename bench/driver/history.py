"""History search over a generated year: dravnik history against grep -c of
the same account over the same files, in the same run; then dravnik report
over the whole year."""

import datetime
import os
import random
import shutil
import subprocess
import tempfile
import time

from driver.figures import Figure, Section, median, mib, ratio, verdict
from driver.peers import BenchError, objects_file

ACCOUNTS = range(1000, 1300)
SEARCHED = 1234
KEYS = ["E130", "R130", "E602", "E602", "E602", "E401", "R401", "E301", "R301", "E570", "E110", "1130", "3130"]
TAGS = ["TCP", "TCP", "COM", "GRF", "TST"]


def write_year(folder, days, lines_per_day):
    """History/dd.mm.yy.txt for each day, each holding the lines from the noon
    before to its own noon, as the noon move writes them (Windows-1251, CR LF,
    one empty line at the end), an empty events.txt and an Objects.txt."""
    history = folder / "History"
    history.mkdir(parents=True)
    rng = random.Random(17)
    step = 86400 / lines_per_day
    closed = datetime.datetime(2025, 1, 1, 12, 0, 0)
    for _ in range(days):
        start = closed - datetime.timedelta(days=1)
        lines = []
        for i in range(lines_per_day):
            at = start + datetime.timedelta(seconds=int(i * step))
            lines.append(f"{at:%d.%m.%y %H:%M:%S} {rng.choice(TAGS)}: {rng.choice(ACCOUNTS)}->{rng.choice(KEYS)}"
                         f"->0{rng.randint(0, 9)}->{rng.randint(0, 999):03d}\r\n")
        (history / f"{closed:%d.%m.%y}.txt").write_bytes(("".join(lines) + "\r\n").encode("cp1251"))
        closed += datetime.timedelta(days=1)
    (folder / "events.txt").write_bytes(b"")
    (folder / "Objects.txt").write_bytes(objects_file(ACCOUNTS))


def timed(command, stdout):
    """Wall time in seconds and peak resident memory in KiB of one run. The
    peak is GNU time's: a direct child of this Python process keeps the
    process's own peak as its maximum across its exec, while time's child
    starts from time's small one."""
    with tempfile.NamedTemporaryFile() as report:
        began = time.perf_counter()
        process = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *command], stdout=stdout,
                                 stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - began
        if process.returncode not in (0, 1):  # grep -c says 1 when a file has no match
            raise BenchError(f"{command[0]} ended with {process.returncode}: {process.stderr.decode()[:300]}")
        return elapsed, int(report.read().split()[-1])


def history_search(tools, runs, days=365, lines_per_day=10_000):
    section = Section(f"8. History search and report: a generated year ({days} files of {lines_per_day:,} lines), "
                      f"one object against grep -c in the same run, every object in a PDF report (median of {runs})")
    folder = tools.temp / "history-year"
    began = time.monotonic()
    write_year(folder, days, lines_per_day)
    files = sorted(str(p) for p in (folder / "History").iterdir()) + [str(folder / "events.txt")]
    size = sum(os.path.getsize(f) for f in files)
    section.details.append(f"generated {days * lines_per_day:,} lines, {size / 2**20:.0f} MiB, in "
                           f"{time.monotonic() - began:.0f} s")
    search = [str(tools.console), "history", "--workdir", str(folder), "--object", str(SEARCHED), "--format", "csv"]
    grep = ["grep", "-c", "-F", "--", f" {SEARCHED}->", *files]
    try:
        found = subprocess.run(search, capture_output=True, check=True).stdout.count(b"\r\n") - 1
        counted = sum(int(line.rsplit(b":", 1)[1])
                      for line in subprocess.run(grep, capture_output=True).stdout.splitlines())
        if found != counted:
            raise BenchError(f"dravnik history found {found} events of {SEARCHED}, grep -c counted {counted}")
        # Into a file, never /dev/null: GNU grep stops at the first match when
        # its output goes nowhere.
        output = tools.temp / "history-output"
        ours, theirs, memory = [], [], []
        for _ in range(runs):  # in turn, so both see the same page cache and the same load
            with open(output, "wb") as sink:
                seconds, peak = timed(search, sink)
                ours.append(seconds)
                memory.append(peak)
            with open(output, "wb") as sink:
                theirs.append(timed(grep, sink)[0])
        day = ["--from", "2025-07-01", "--to", "2025-07-01"]
        with open(output, "wb") as sink:
            one_day = median([timed(search + day, sink)[0] for _ in range(runs)])
        # The report over every object of the year, as a manager asks for it: a PDF with its charts.
        pdf = tools.temp / "history-year.pdf"
        report = [str(tools.console), "report", "--workdir", str(folder), "--output", str(pdf)]
        reports = [timed(report, subprocess.DEVNULL) for _ in range(runs)]
        if not pdf.read_bytes().startswith(b"%PDF-"):
            raise BenchError("dravnik report wrote no PDF over the year")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        (tools.temp / "history-output").unlink(missing_ok=True)
        (tools.temp / "history-year.pdf").unlink(missing_ok=True)
    section.details.append(f"dravnik history, s: {' '.join(f'{t:.3f}' for t in ours)}; "
                           f"peak RSS, MiB: {' '.join(f'{m / 1024:.1f}' for m in memory)}")
    section.details.append(f"grep -c, s: {' '.join(f'{t:.3f}' for t in theirs)}; {found:,} matching lines")
    section.details.append(f"dravnik report, s: {' '.join(f'{t:.2f}' for t, _ in reports)}; "
                           f"peak RSS, MiB: {' '.join(f'{m / 1024:.1f}' for _, m in reports)}")
    t, floor, peak = median(ours), median(theirs), max(memory)
    report_time, report_peak = median([t for t, _ in reports]), max(m for _, m in reports)
    section.figures += [
        Figure(f"one object over the year ({found:,} events)", f"{t * 1000:.0f} ms", f"{floor * 1000:.0f} ms grep -c",
               f"{ratio(t, floor):.2f}x", "<= 3x", verdict(ratio(t, floor) <= 3)),
        Figure("peak RSS of the search", mib(peak), target="< 64 MiB", verdict=verdict(peak < 64 * 1024)),
        Figure("one day of the year (--from = --to)", f"{one_day * 1000:.0f} ms"),
        Figure("report over the year, every object, PDF", f"{report_time:.1f} s", target="< 10 s",
               verdict=verdict(report_time < 10)),
        Figure("peak RSS of the report", mib(report_peak), target="< 200 MiB",
               verdict=verdict(report_peak < 200 * 1024)),
    ]
    return section
