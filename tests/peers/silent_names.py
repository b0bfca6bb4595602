#!/usr/bin/python3
"""Runs a program in a network of its own, for the tests of name lookups that never end.

  silent_names.py ASKED PROGRAM ARGS...

Makes a user, mount and network namespace (root in it, its loopback up and nothing else),
puts a resolver configuration naming 127.0.0.1 in place of /etc/resolv.conf, and takes
every query there (UDP port 53) without ever answering; the resolver waits for the answer
as long as it waits at most. Creates the file ASKED once the first query has come. Exits
with the program's status (126 when a signal ended it), or 77 without running it where the
system makes no such namespace.
"""
import ctypes
import fcntl
import os
import select
import socket
import struct
import subprocess
import sys

CLONE_NEWNS = 0x00020000
CLONE_NEWUSER = 0x10000000
CLONE_NEWNET = 0x40000000
MS_BIND = 4096
MS_REC = 16384
MS_PRIVATE = 1 << 18
SIOCGIFFLAGS = 0x8913
SIOCSIFFLAGS = 0x8914
IFF_UP = 1
NO_NAMESPACE = 77


def enter_private_network(conf):
    libc = ctypes.CDLL(None, use_errno=True)
    uid, gid = os.getuid(), os.getgid()
    if libc.unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0:
        return False
    try:
        for path, text in (("/proc/self/setgroups", "deny"), ("/proc/self/uid_map", "0 %d 1" % uid),
                           ("/proc/self/gid_map", "0 %d 1" % gid)):
            with open(path, "w") as f:
                f.write(text)
        if libc.mount(None, b"/", None, MS_REC | MS_PRIVATE, None) != 0:
            return False
        if libc.mount(conf.encode(), b"/etc/resolv.conf", None, MS_BIND, None) != 0:
            return False
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            flags = struct.unpack("16sH14x", fcntl.ioctl(s, SIOCGIFFLAGS, struct.pack("16sH14x", b"lo", 0)))[1]
            fcntl.ioctl(s, SIOCSIFFLAGS, struct.pack("16sH14x", b"lo", flags | IFF_UP))
    except OSError:
        return False
    return True


def main():
    asked_path, program = sys.argv[1], sys.argv[2:]
    conf = asked_path + ".resolv.conf"
    with open(conf, "w") as f:
        f.write("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n")
    if not enter_private_network(conf):
        sys.exit(NO_NAMESPACE)
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        server.bind(("127.0.0.1", 53))
    except OSError:
        sys.exit(NO_NAMESPACE)
    sys.stdout.flush()
    host = subprocess.Popen(program)
    while host.poll() is None:
        readable, _, _ = select.select([server], [], [], 0.01)
        if readable:
            open(asked_path, "w").close()
            break
    host.wait()
    sys.exit(host.returncode if host.returncode >= 0 else 126)


if __name__ == "__main__":
    main()
