"""What the figures were measured on: they mean little without it."""

import datetime
import os
import platform
import subprocess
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
