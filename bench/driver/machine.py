"""What the figures were measured on: they mean little without it."""

import datetime
import os
import platform
import subprocess
import time
from pathlib import Path


def _cpu_model():
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return platform.processor() or "unknown"


def _memory():
    for line in Path("/proc/meminfo").read_text().splitlines():
        if line.startswith("MemTotal:"):
            return f"{int(line.split()[1]) / 1024 / 1024:.1f} GiB"
    return "unknown"


def _qt_version():
    try:
        return subprocess.run(["qtpaths6", "--qt-version"], capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def _cpu_times():
    fields = [int(v) for v in Path("/proc/stat").read_text().splitlines()[0].split()[1:]]
    idle = fields[3] + fields[4]  # idle and iowait
    return idle, sum(fields)


def idle_share(seconds=2.0):
    """The share of all cores that stood idle over the next seconds."""
    idle_before, total_before = _cpu_times()
    time.sleep(seconds)
    idle_after, total_after = _cpu_times()
    return (idle_after - idle_before) / max(1, total_after - total_before)


def wait_for_quiet(limit_s, wanted=0.75):
    """Waits (at most limit_s) until the machine is mostly idle; returns the
    idle share last seen. Other builds on a shared machine starve the console."""
    deadline = time.monotonic() + limit_s
    share = idle_share()
    while share < wanted and time.monotonic() < deadline:
        share = idle_share()
    return share


def load_average():
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


def describe(temp_kind):
    return [
        ("Date", datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z")),
        ("CPU", _cpu_model()),
        ("Cores", str(os.cpu_count())),
        ("Memory", _memory()),
        ("Kernel", platform.release()),
        ("Qt", _qt_version()),
        ("Temporary folders", temp_kind),
    ]


def build(root, folder, targets):
    """The bench's programs, built in Release without the tests."""
    subprocess.run(["cmake", "-S", str(root), "-B", str(folder), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DDRAVNIK_BUILD_BENCH=ON", "-DDRAVNIK_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", str(folder), "-j2", *targets], check=True, stdout=subprocess.DEVNULL)
