#!/usr/bin/env python3
"""An error in a scheduled function, with and without __G__TRACKBACK__.

  scheduled_error_test.py STAGELUA SCRIPT

Without the handler the error is logged once, as "stage: lua: error: " and its message
followed by the traceback; with it, nothing is logged and the handler sees it once; a
handler that raises in turn is logged once. Each way later frames call the function again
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
    reports = [line for line in output.splitlines() if line.startswith(REPORT)]
    if status != 0:
        failures.append("broken: exit status %d" % status)
    if len(reports) != 1 or "__G__TRACKBACK__ raised an error while handling one" not in reports[0]:
        failures.append("broken: the reports are %s" % reports)
    counted = calls(output)
    if not counted or counted[0] <= 2:
        failures.append("broken: later frames did not call the function: %s" % (counted,))

    for failure in failures:
        print(failure)
    if failures:
        print("\n".join(outputs))
        return 1
    print("scheduled errors: logged once without a handler or with a broken one, not with one")
    return 0


if __name__ == "__main__":
    sys.exit(main())
