"""Every example of the README and of the manual pages, run as a user would
run it, against the output the document shows, byte for byte.

    /usr/bin/python3 tests/docs/examples_check.py SOURCE_DIR ORBPOS ORBPOS_TABLE \
        ORBPOS_IMPORT ORBPOS_FIT ORBPOS_SKY ORBPOS_EPOCH

An example is a command line beginning with "$ " in a code block: in the
README, a block indented by four spaces or fenced by ```; in a manual page,
an .EX/.EE block (its roff escapes turned into the characters they print).
Lines beginning with "> " after it continue the command, as a shell's
prompt shows them; the lines that follow, up to the next "$ " or the end of
the block, are what the command writes on its standard output and standard
error together, in the order written (as a terminal shows them). A block
without a "$ " line (a synopsis, an element file, the install steps) is no
example.

The markers of a shortened output, for what depends on the input (a
catalogue's edition) or is too long to show:

    ...            a line that is exactly three dots stands for any number
                   of lines, none included, of the output there;
    text ...       a line that ends in a blank and three dots stands for one
                   line that begins with text.

No other shortening is allowed: a document that shows part of a row cuts
it with cut(1) or awk(1) in the command itself.

Each document is one shell session (bash, no options set), its commands run
in their order, in a new temporary directory, so a later example may use
the files and the variables an earlier one made. Standard input is
/dev/null. The session starts with
  - PATH holding the built commands first (so "orbpos" is the built
    binary), and build-release/ in the directory holding them too, for the
    README's "build-release/orbpos";
  - elements/, a link to the source tree's element files, which also stand
    wherever a command names /usr/share/orbpos/elements;
  - kernel/, a link to the source tree's planetary kernel directory, and
    ORBPOS_KERNEL naming its kernel, which stands for the installed kernel
    that the commands find by themselves;
  - ASTRPATH unset, TZ=UTC, LC_ALL=C.UTF-8;
  - these input files, under the names the examples use:
      MPCORB.DAT        the Minor Planet Center's lines of (1) Ceres,
                        (2) Pallas, (3) Juno and (4) Vesta, epoch
                        2024-03-31, as published in MPCORB.DAT;
      MPCORB.DAT.gz     the same, compressed by gzip;
      mpcorb-lines.txt  the line of (1) Ceres alone;
      CometEls.txt      the lines of 2P/Encke, 1P/Halley, C/1995 O1
                        (Hale-Bopp) and C/2015 A2 (PANSTARRS), as published
                        in CometEls.txt;
      mars-2027.txt     Mars's heliocentric positions, JD x y z in au in the
                        ecliptic of J2000, one row a day from 2026-12-01 to
                        2028-01-31, from the shipped 2027 set (itself within
                        0.03" of the JPL DE431 ephemeris).
    The catalogue lines are those of tests/support/mpc_lines.hpp.

No example may depend on today's date: a "now" or a date(1) in a command is
refused. The check runs every document and shows each example whose
output differs, as a diff; it fails if there is any.
"""
import difflib
import gzip
import math
import os
import re
import subprocess
import sys
import tempfile


DOCUMENTS = ["README.md", "orbpos.1", "orbpos-table.1", "orbpos-import.1", "orbpos-fit.1", "orbpos-epoch.1",
             "orbpos-sky.1"]
COMMANDS = ["orbpos", "orbpos-table", "orbpos-import", "orbpos-fit", "orbpos-sky", "orbpos-epoch"]
SHORTENED = "..."
SHORTENED_LINE = " ..."
INSTALLED_ELEMENTS = "/usr/share/orbpos/elements"
KERNEL_NAME = "de431-1850-2150.bsp"
SESSION_SECONDS = 300

# The roff escapes the manual pages' examples use, and what they print.
ROFF_ESCAPES = {
    "\\-": "-", "\\e": "\\", "\\&": "", "\\(aq": "'", "\\(dq": '"', "\\(de": "\u00b0",
    "\\(*l": "\u03bb", "\\(*b": "\u03b2", "\\s-1": "", "\\s+1": "", "\\s0": "",
    "\\fI": "", "\\fB": "", "\\fR": "", "\\fP": "",
}


class Example:
    def __init__(self, document, line, command, expected):
        self.document = document
        self.line = line          # the line of its "$ " in the document
        self.command = command    # the shell text, lines joined by line feeds
        self.expected = expected  # the lines shown, each without its line feed


def examples_of_block(document, block):
    """block: (line number, text) pairs of one code block."""
    found = []
    current = None
    for number, text in block:
        if text.startswith("$ ") or text == "$":
            current = Example(document, number, text[2:], [])
            found.append(current)
        elif text.startswith("> ") and current is not None and not current.expected:
            current.command += "\n" + text[2:]
        elif current is not None:
            current.expected.append(text)
        elif text.strip():
            # Text before the first prompt of a block that has prompts.
            if any(t.startswith("$ ") for _, t in block):
                raise SystemExit(f"{document}:{number}: output before the first '$ ' of its block")
    return found


def markdown_blocks(text):
    blocks, block, fenced = [], [], False
    for number, line in enumerate(text.split("\n"), 1):
        if line.startswith("```"):
            if fenced:
                blocks.append(block)
                block = []
            fenced = not fenced
            continue
        if fenced:
            block.append((number, line))
        elif line.startswith("    "):
            block.append((number, line[4:]))
        elif line.strip() == "" and block:
            block.append((number, ""))
        elif block:
            blocks.append(block)
            block = []
    if block:
        blocks.append(block)
    # Blank lines that end an indented block are not part of it.
    for block in blocks:
        while block and block[-1][1] == "":
            block.pop()
    return blocks


def roff_text(document, number, line):
    out, i = [], 0
    while i < len(line):
        if line[i] != "\\":
            out.append(line[i])
            i += 1
            continue
        match = re.match(r"\\\[u([0-9A-F]{4,5})\]", line[i:])
        if match:
            out.append(chr(int(match.group(1), 16)))
            i += len(match.group(0))
            continue
        for escape, printed in ROFF_ESCAPES.items():
            if line.startswith(escape, i):
                out.append(printed)
                i += len(escape)
                break
        else:
            raise SystemExit(f"{document}:{number}: an escape this check does not know: {line[i:i + 4]!r}")
    return "".join(out)


def manual_blocks(document, text):
    blocks, block = [], None
    for number, line in enumerate(text.split("\n"), 1):
        if line == ".EX":
            block = []
        elif line == ".EE":
            blocks.append(block)
            block = None
        elif block is not None:
            if line.startswith(".") or line.startswith("'"):
                raise SystemExit(f"{document}:{number}: a request inside an example: {line}")
            block.append((number, roff_text(document, number, line)))
    return blocks


def document_examples(source_dir, document):
    with open(os.path.join(source_dir, document), encoding="utf-8") as f:
        text = f.read()
    blocks = markdown_blocks(text) if document.endswith(".md") else manual_blocks(document, text)
    examples = [e for block in blocks for e in examples_of_block(document, block)]
    for e in examples:
        if re.search(r"\bnow\b|\$\(date|`date", e.command):
            raise SystemExit(f"{document}:{e.line}: the example depends on today's date")
    return examples


def catalogue_lines(source_dir):
    with open(os.path.join(source_dir, "tests/support/mpc_lines.hpp"), encoding="ascii") as f:
        header = f.read()
    lines = {}
    for name, body in re.findall(r'inline constexpr const char\* (\w+) =\s*((?:"[^"]*"\s*)+);', header):
        lines[name] = "".join(re.findall(r'"([^"]*)"', body))
    return lines


def make_fixtures(source_dir, directory, binaries):
    lines = catalogue_lines(source_dir)
    mpcorb = "".join(lines[n] + "\n" for n in
                     ["ceres_2024_line", "pallas_2024_line", "juno_2024_line", "vesta_2024_line"])
    comets = "".join(lines[n] + "\n" for n in
                     ["encke_2010_line", "halley_2026_line", "hale_bopp_line", "panstarrs_line"])
    with open(os.path.join(directory, "MPCORB.DAT"), "w", encoding="ascii") as f:
        f.write(mpcorb)
    with gzip.open(os.path.join(directory, "MPCORB.DAT.gz"), "wt", encoding="ascii") as f:
        f.write(mpcorb)
    with open(os.path.join(directory, "mpcorb-lines.txt"), "w", encoding="ascii") as f:
        f.write(lines["ceres_2024_line"] + "\n")
    with open(os.path.join(directory, "CometEls.txt"), "w", encoding="ascii") as f:
        f.write(comets)
    # Mars over 2027 and a month either side, from the shipped set: the
    # table's rows in the order orbpos-table writes them, turned to x y z.
    table = subprocess.run([binaries["orbpos-table"], "mars", "2026-12-01", "2028-01-31", "1"],
                           env={"ASTRPATH": os.path.join(source_dir, "elements", "2027")},
                           capture_output=True, text=True, check=True).stdout
    rows = []
    for row in table.splitlines()[1:]:
        jd, _, lon, lat, radius = row.split("\t")
        lon, lat, radius = math.radians(float(lon)), math.radians(float(lat)), float(radius)
        rows.append(f"{jd} {radius * math.cos(lat) * math.cos(lon)!r} "
                    f"{radius * math.cos(lat) * math.sin(lon)!r} {radius * math.sin(lat)!r}\n")
    with open(os.path.join(directory, "mars-2027.txt"), "w", encoding="ascii") as f:
        f.write("# JD x y z (au), Mars, heliocentric, ecliptic of J2000\n" + "".join(rows))


def session_script(examples, directory, elements):
    parts = ["cd " + shquote(directory) + "\n"]
    for k, e in enumerate(examples):
        command = e.command.replace(INSTALLED_ELEMENTS, elements)
        parts.append(f"{{ {command}\n}} >{shquote(os.path.join(directory, '.out', str(k)))} 2>&1 </dev/null\n"
                     "__status=$?; (exit $__status)\n")
    return "".join(parts)


def shquote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def matches(expected, actual):
    """expected: lines, SHORTENED among them; actual: lines."""
    if not expected:
        return not actual
    if expected[0] == SHORTENED:
        return any(matches(expected[1:], actual[k:]) for k in range(len(actual) + 1))
    if not actual:
        return False
    if expected[0].endswith(SHORTENED_LINE):
        same_line = actual[0].startswith(expected[0][:-len(SHORTENED_LINE)])
    else:
        same_line = expected[0] == actual[0]
    return same_line and matches(expected[1:], actual[1:])


def run_document(source_dir, document, binaries):
    examples = document_examples(source_dir, document)
    if not examples:
        return [f"{document}: no example found"]
    with tempfile.TemporaryDirectory(prefix="orbpos-doc-") as directory:
        bin_dir = os.path.join(directory, ".bin")
        os.makedirs(os.path.join(bin_dir, "build-release"))
        os.makedirs(os.path.join(directory, ".out"))
        for name, path in binaries.items():
            os.symlink(path, os.path.join(bin_dir, name))
            os.symlink(path, os.path.join(bin_dir, "build-release", name))
        os.symlink(os.path.join(bin_dir, "build-release"), os.path.join(directory, "build-release"))
        elements = os.path.join(source_dir, "elements")
        os.symlink(elements, os.path.join(directory, "elements"))
        kernel = os.path.join(source_dir, "kernel")
        os.symlink(kernel, os.path.join(directory, "kernel"))
        make_fixtures(source_dir, directory, binaries)
        env = {"PATH": bin_dir + ":/usr/bin:/bin", "HOME": directory, "TZ": "UTC",
               "LC_ALL": "C.UTF-8", "ORBPOS_KERNEL": os.path.join(kernel, KERNEL_NAME)}
        subprocess.run(["bash", "-c", session_script(examples, directory, elements)], env=env,
                       cwd=directory, stdin=subprocess.DEVNULL, timeout=SESSION_SECONDS, check=False)
        faults = []
        for k, e in enumerate(examples):
            with open(os.path.join(directory, ".out", str(k)), "rb") as f:
                actual_bytes = f.read()
            expected_text = "".join(line + "\n" for line in e.expected)
            if not any(line == SHORTENED or line.endswith(SHORTENED_LINE) for line in e.expected):
                same = actual_bytes == expected_text.encode("utf-8")
            else:
                # Every line of the output must end with its line feed.
                same = (actual_bytes == b"" or actual_bytes.endswith(b"\n")) and matches(
                    e.expected, actual_bytes.decode("utf-8", "backslashreplace").split("\n")[:-1])
            if not same:
                actual_text = actual_bytes.decode("utf-8", "backslashreplace")
                diff = "".join(difflib.unified_diff(
                    expected_text.splitlines(True), actual_text.splitlines(True),
                    "as the document shows it", "as the command writes it"))
                if not diff:
                    diff = f"  shown:   {expected_text.encode('utf-8')!r}\n  written: {actual_bytes!r}\n"
                faults.append(f"{document}:{e.line}: $ {e.command}\n{diff}")
        return faults


def main():
    if len(sys.argv) != 2 + len(COMMANDS):
        raise SystemExit(__doc__)
    source_dir = os.path.abspath(sys.argv[1])
    binaries = {name: os.path.abspath(path) for name, path in zip(COMMANDS, sys.argv[2:])}
    faults = []
    for document in DOCUMENTS:
        faults += run_document(source_dir, document, binaries)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} examples differ from what their document shows")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
