#!/usr/bin/env python3
"""An error in a scheduled function, with and without __G__TRACKBACK__.

  scheduled_error_test.py STAGELUA SCRIPT

Without the handler the error is logged once, as "stage: lua: error: " and its message
followed by the traceback; with it, nothing is logged and the handler sees it once; a
handler that raises in turn is called once, and the error is logged once, with its
message, its traceback and what the handler raised. Each way later frames call the function again
and stagelua exits 0.
"""

import subprocess
import sys

REPORT = "stage: lua: error: "


def run(stagelua, script, mode):
    result = subprocess.run([stagelua, "--view", "64x64", script, mode], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=300)
    return result.returncode, result.stdout


def calls(output):
    for line in output.splitlines():
        if line.startswith("scheduled calls="):
            words = dict(word.split("=") for word in line.split()[1:])
            return int(words["calls"]), int(words["handled"])
    return None


def report_lines(lines, at):
    """The report's lines: up to the next log line or the script's own count."""
    end = at + 1
    while end < len(lines) and not lines[end].startswith(("stage: ", "scheduled calls=")):
        end += 1
    return lines[at:end]


def main():
    stagelua, script = sys.argv[1], sys.argv[2]
    failures = []

    status, output = run(stagelua, script, "bare")
    outputs = [output]
    lines = output.splitlines()
    reports = [i for i, line in enumerate(lines) if line.startswith(REPORT)]
    if status != 0:
        failures.append("bare: exit status %d" % status)
    if len(reports) != 1:
        failures.append("bare: %d error reports, not 1" % len(reports))
    else:
        at = reports[0]
        traceback = lines[at + 1:at + 6]
        if "scheduled failure at call 2" not in lines[at]:
            failures.append("bare: the report lacks the message: " + lines[at])
        if not traceback or traceback[0] != "stack traceback:":
            failures.append("bare: no traceback after the report")
        elif not any("scheduled_error.lua:" in line and "in function 'raise'" in line for line in traceback):
            failures.append("bare: the traceback does not name the raising function")
    counted = calls(output)
    if not counted or counted[0] <= 2 or counted[1] != 0:
        failures.append("bare: later frames did not call the function: %s" % (counted,))

    status, output = run(stagelua, script, "handled")
    outputs.append(output)
    if status != 0:
        failures.append("handled: exit status %d" % status)
    if REPORT in output:
        failures.append("handled: the error was logged besides the handler")
    counted = calls(output)
    if not counted or counted[0] <= 2 or counted[1] != 1:
        failures.append("handled: calls and handled errors: %s" % (counted,))

    status, output = run(stagelua, script, "broken")
    outputs.append(output)
    lines = output.splitlines()
    reports = [i for i, line in enumerate(lines) if line.startswith(REPORT)]
    if status != 0:
        failures.append("broken: exit status %d" % status)
    if len(reports) != 1:
        failures.append("broken: %d error reports, not 1" % len(reports))
    else:
        report = "\n".join(report_lines(lines, reports[0]))
        for part in ("scheduled failure at call 2", "\nstack traceback:\n",
                     "\n(and __G__TRACKBACK__ raised: ", "the handler broke)"):
            if report.count(part) != 1:
                failures.append("broken: %r is in the report %d times, not once:\n%s"
                                % (part, report.count(part), report))
    counted = calls(output)
    if not counted or counted[0] <= 2 or counted[1] != 1:
        failures.append("broken: calls and handler calls: %s" % (counted,))

    for failure in failures:
        print(failure)
    if failures:
        print("\n".join(outputs))
        return 1
    print("scheduled errors: logged once without a handler or with a broken one, not with one")
    return 0


if __name__ == "__main__":
    sys.exit(main())
