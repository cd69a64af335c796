"""The results as Markdown: printed, and written to bench/RESULTS.md."""

HEADER = ("Figure", "Measured", "Floor", "Ratio", "Target", "Result")


def _row(cells):
    return "| " + " | ".join(cell.replace("|", "\\|") for cell in cells) + " |"


def summary_table(sections):
    lines = [_row(HEADER), _row(["---"] * len(HEADER))]
    for section in sections:
        lines.append(_row([f"**{section.title}**", "", "", "", "", ""]))
        for f in section.figures:
            lines.append(_row([f.name, f.value, f.floor, f.ratio, f.target, f.verdict]))
    return lines


def document(machine, sections, notes, elapsed_s):
    lines = ["# Benchmark results", "",
             "Written by `bench/run` (see bench/README.md); every run overwrites this file.", ""]
    lines += [f"- {name}: {value}" for name, value in machine]
    lines += [f"- Whole run: {elapsed_s:.0f} s", ""]
    lines += summary_table(sections)
    if notes:
        lines += ["", "## Notes", ""] + [f"- {note}" for note in notes]
    lines += ["", "## Every run", ""]
    for section in sections:
        lines += [f"### {section.title}", ""] + [f"- {detail}" for detail in section.details] + [""]
    return "\n".join(lines).rstrip() + "\n"
