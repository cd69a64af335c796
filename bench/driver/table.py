"""The results as Markdown: printed, and written to bench/RESULTS.md."""

import re
from pathlib import Path

HEADER = ("Figure", "Measured", "Floor", "Ratio", "Target", "Result")

# The section bench/reliability/run writes into RESULTS.md; bench/run keeps it.
PANELS_HEADING = "## Ten panels under floods (bench/reliability/run --panels-only)"


def panels_section(text):
    """The reliability section of a RESULTS.md text, up to the next section; empty without one."""
    start = text.find(PANELS_HEADING)
    if start < 0:
        return ""
    end = text.find("\n## ", start + len(PANELS_HEADING))
    return text[start:end + 1 if end >= 0 else len(text)].rstrip() + "\n"


def write_panels_section(path, lines):
    """The reliability section in place of the one an earlier run wrote, else at the end."""
    path = Path(path)
    text = path.read_text() if path.exists() else ""
    old = panels_section(text)
    if old:
        text = re.sub(r"\n{3,}", "\n\n", text.replace(old, ""))
    path.write_text(text.rstrip() + "\n\n" + "\n".join(lines) + "\n")


def _row(cells):
    return "| " + " | ".join(cell.replace("|", "\\|") for cell in cells) + " |"


def summary_table(sections):
    lines = [_row(HEADER), _row(["---"] * len(HEADER))]
    for section in sections:
        lines.append(_row([f"**{section.title}**", "", "", "", "", ""]))
        for f in section.figures:
            lines.append(_row([f.name, f.value, f.floor, f.ratio, f.target, f.verdict]))
    return lines


def document(machine, sections, notes, elapsed_s, kept="", title="Benchmark results", writer="bench/run"):
    """kept: a section another runner wrote (panels_section), carried over at the end."""
    lines = [f"# {title}", "", f"Written by `{writer}` (see bench/README.md); every run overwrites this file.", ""]
    lines += [f"- {name}: {value}" for name, value in machine]
    lines += [f"- Whole run: {elapsed_s:.0f} s", ""]
    lines += summary_table(sections)
    if notes:
        lines += ["", "## Notes", ""] + [f"- {note}" for note in notes]
    lines += ["", "## Every run", ""]
    for section in sections:
        lines += [f"### {section.title}", ""] + [f"- {detail}" for detail in section.details] + [""]
    text = "\n".join(lines).rstrip() + "\n"
    return text + ("\n" + kept if kept else "")
