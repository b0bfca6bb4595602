#!/usr/bin/env python3
"""Every sample file of docs/formats.md loads through the engine, and the page's log lines
are the engine's.

  formats_samples.py STAGELUA ROOT FOLDER

Runs tests/docs/formats_test.lua in STAGELUA with a headless view over docs/formats/ (the
samples' folder) and FOLDER as its scratch folder. The script loads every sample and the
files the page says the engine cannot read, and raises an error when one of them gives
anything else than the page says. This check then asks for:

  - the script's exit status 0;
  - every `<!-- log: TEXT -->` of the page in a line of the script's output;
  - no line of the engine's log between the script's "formats: quiet: WHAT" and its next
    "formats: loud" (what the page says gives no line);
  - every file of docs/formats/ named by the page, and by the script or by another sample
    that the script loads (a sample nobody loads proves nothing; one the page does not
    name helps nobody).
"""

import os
import re
import subprocess
import sys

LOG = re.compile(r"<!-- log: ([^\n]*?) -->")


def quiet_failures(lines):
    """The engine's log lines between a "formats: quiet: WHAT" line and the next "formats: loud"."""
    failures, what = [], None
    for line in lines:
        if line.startswith("formats: quiet: "):
            what = line[len("formats: quiet: "):]
        elif line == "formats: loud":
            what = None
        elif what is not None and line.startswith("stage: "):
            failures.append("%s logs %r" % (what, line))
    return failures


def main():
    stagelua, root, folder = (os.path.abspath(a) for a in sys.argv[1:4])
    page_path = os.path.join(root, "docs", "formats.md")
    script_path = os.path.join(root, "tests", "docs", "formats_test.lua")
    samples = os.path.join(root, "docs", "formats")
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    with open(script_path, encoding="utf-8") as f:
        script = f.read()

    names = sorted(name for name in os.listdir(samples) if name != "make_samples.py")
    texts = {}
    for name in names:
        with open(os.path.join(samples, name), "rb") as f:
            texts[name] = f.read()
    failures = []
    for name in names:
        if name not in page:
            failures.append("docs/formats.md does not name the sample %s" % name)
        loaded = '"%s"' % name in script
        named = any(name.encode() in text for other, text in texts.items() if other != name and '"%s"' % other in script)
        if not loaded and not named:
            failures.append("neither formats_test.lua nor a sample it loads names the sample %s" % name)

    os.makedirs(folder, exist_ok=True)
    run = subprocess.run([stagelua, "--view", "480x320", "--root", samples, script_path, folder],
                         cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    output = run.stdout.decode("utf-8", "replace")
    if run.returncode != 0:
        failures.append("formats_test.lua exited with %d" % run.returncode)
    lines = output.splitlines()
    logs = LOG.findall(page)
    if not logs:
        failures.append("docs/formats.md quotes no log line")
    for text in logs:
        if not any(text in line for line in lines):
            failures.append("no line of the output holds %r" % text)

    failures += quiet_failures(lines)

    if failures:
        sys.stdout.write(output[-6000:])
        for failure in failures:
            print("FAIL: " + failure)
        return 1
    print("%d log lines, %d samples" % (len(logs), len(os.listdir(samples))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
