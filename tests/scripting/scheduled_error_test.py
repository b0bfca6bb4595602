#!/usr/bin/env python3
"""An error in a scheduled function, with and without __G__TRACKBACK__.

  scheduled_error_test.py STAGELUA SCRIPT

Without the handler the error is logged once, as "stage: lua: error: " and its message
followed by the traceback; with it, nothing is logged and the handler sees it once; a
handler that raises in turn is called once, and the error is logged once, with its
message, its traceback and what the handler raised (an error of its own or of an engine
call with a wrong argument). Each way later frames call the function again and stagelua
exits 0.

Errors raised inside error handlers, under either interpreter: an engine call with a wrong
argument in an xpcall inside __G__TRACKBACK__ reaches that xpcall's handler; one raised by
a script listener of an event that __G__TRACKBACK__, or a script's own xpcall handler,
dispatches reaches __G__TRACKBACK__; neither is logged, and no call ends in "error in
error handling". A __G__TRACKBACK__ whose every call raises another error ends, logged
once.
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

    # The handler's own error, or its engine call's, after the scheduled one.
    for mode, raised in (("broken", "the handler broke)"),
                         ("broken-call", "error in function 'kmGLTranslatef'.")):
        status, output = run(stagelua, script, mode)
        outputs.append(output)
        lines = output.splitlines()
        reports = [i for i, line in enumerate(lines) if line.startswith(REPORT)]
        if status != 0:
            failures.append("%s: exit status %d" % (mode, status))
        if len(reports) != 1:
            failures.append("%s: %d error reports, not 1" % (mode, len(reports)))
        else:
            report = "\n".join(report_lines(lines, reports[0]))
            for part in ("scheduled failure at call 2", "\nstack traceback:\n",
                         "\n(and __G__TRACKBACK__ raised: ", raised):
                if report.count(part) != 1:
                    failures.append("%s: %r is in the report %d times, not once:\n%s"
                                    % (mode, part, report.count(part), report))
        counted = calls(output)
        if not counted or counted[0] <= 2 or counted[1] != 1:
            failures.append("%s: calls and handler calls: %s" % (mode, counted))

    # Errors inside handlers: the lines "handled: " and "inner: " the run must write, in
    # order, each with the text given, and the number of __G__TRACKBACK__ calls.
    wrong_call = "error in function 'kmGLTranslatef'."
    for mode, expected, handler_calls in (
            ("nested", [("handled", "scheduled failure at call 2"),
                        ("inner", wrong_call),
                        ("handled", wrong_call)], 2),
            ("own", [("handled", wrong_call),
                     ("inner", "own handler: "), ], 1)):
        status, output = run(stagelua, script, mode)
        outputs.append(output)
        written = [line.split(": ", 1) for line in output.splitlines()
                   if line.startswith(("handled: ", "inner: "))]
        if status != 0:
            failures.append("%s: exit status %d" % (mode, status))
        if REPORT in output or "error in error handling" in output:
            failures.append("%s: an error was logged or lost in error handling" % mode)
        if len(written) != len(expected) or any(
                label != want_label or want not in text
                for (label, text), (want_label, want) in zip(written, expected)):
            failures.append("%s: the handlers received %s, not %s" % (mode, written, expected))
        counted = calls(output)
        if not counted or counted[0] <= 2 or counted[1] != handler_calls:
            failures.append("%s: calls and handler calls: %s" % (mode, counted))

    # A chain of errors raised from inside __G__TRACKBACK__ ends at the interpreter's limit.
    status, output = run(stagelua, script, "deep")
    outputs.append(output)
    reports = [line for line in output.splitlines() if line.startswith(REPORT)]
    if status != 0:
        failures.append("deep: exit status %d" % status)
    if len(reports) != 1:
        failures.append("deep: %d error reports, not 1" % len(reports))
    counted = calls(output)
    if not counted or counted[0] <= 2 or counted[1] < 2:
        failures.append("deep: calls and handler calls: %s" % (counted,))

    for failure in failures:
        print(failure)
    if failures:
        print("\n".join(outputs))
        return 1
    print("scheduled errors: logged once without a handler or with a broken one, not with one;"
          " errors inside handlers reach a handler")
    return 0


if __name__ == "__main__":
    sys.exit(main())
