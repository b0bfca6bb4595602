"""What the local peers print for their tests, a line at a time."""
import os
import sys
import threading

# The text stream is not safe for threads: lines written at once by a peer's threads
# could be lost or run together.
_LOCK = threading.Lock()


def say(line):
    """Writes one line to the test at once; the peer ends quietly when the test is gone."""
    try:
        with _LOCK:
            sys.stdout.write(line + "\n")
            sys.stdout.flush()
    except (OSError, ValueError):
        os._exit(0)  # the test is gone
