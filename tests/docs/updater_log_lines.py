#!/usr/bin/env python3
"""The asset updater's log lines, as the script reference quotes them, are the ones its
sources write, every one of them.

  updater_log_lines.py ROOT REFERENCE

ROOT is the source tree, REFERENCE the generated script reference (script-api.md). The
reference quotes each line in backticks, `AssetsManager: ...`, with <words> where the line
holds a value; the sources write them with log("AssetsManager: ...") and printf formats.
"""
import glob
import os
import re
import sys

SOURCES = ("stage/extension/AssetsManager.cpp", "stage/extension/PackageInstall.cpp",
           "stage/extension/UpdateJournal.cpp", "stage/extension/UpdateLock.cpp")


def section(reference):
    text = open(reference, encoding="utf-8").read()
    start = text.index("### st.AssetsManager")
    end = text.index("\n### ", start + 1)
    return text[start:end]


def quoted_lines(reference):
    return set(re.findall(r"`(AssetsManager: [^`]*)`", section(reference)))


def source_formats(root):
    formats = set()
    for name in SOURCES:
        text = open(os.path.join(root, name), encoding="utf-8").read()
        for match in re.finditer(r'log\(\s*"(AssetsManager: (?:[^"\\]|\\.)*)"', text):
            formats.add(match.group(1).replace('\\"', '"'))
    return formats


def as_pattern(fmt):
    """A printf format as a pattern the reference's quotation of it matches."""
    parts = re.split(r"%[-0-9.]*(?:zu|zd|llu|lld|s|u|d)", fmt)
    return re.compile("^" + "<[^>]+>".join(re.escape(p) for p in parts) + "$")


def main():
    root, reference = sys.argv[1], sys.argv[2]
    quoted = quoted_lines(reference)
    formats = source_formats(root)
    failures = []
    if not formats:
        failures.append("no log lines found in the sources")
    for fmt in sorted(formats):
        pattern = as_pattern(fmt)
        if not any(pattern.match(line) for line in quoted):
            failures.append("the reference does not quote the log line %r" % fmt)
    for line in sorted(quoted):
        if not any(as_pattern(fmt).match(line) for fmt in formats):
            failures.append("the reference quotes %r, which no source writes" % line)
    for failure in failures:
        print(failure)
    print("%d log lines written, %d quoted" % (len(formats), len(quoted)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
