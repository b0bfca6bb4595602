"""What the local peers print for their tests, a line at a time."""
import os
import sys


def say(line):
    """Writes one line to the test at once; the peer ends quietly when the test is gone."""
    try:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()
    except (OSError, ValueError):
        os._exit(0)  # the test is gone
