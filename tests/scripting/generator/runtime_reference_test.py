#!/usr/bin/env python3
"""The script API reference lists exactly what scripts can call.

  runtime_reference_test.py STAGELUA REFERENCE.md

Runs script_api_names.lua in stagelua, which lists every class table, plain table of
functions, function and property reachable from the global table through the engine's
bindings, and compares that with the reference the build wrote. For each class, what it
inherits through its bases counts too: a function callable on a class must be listed for
it or for one of its bases, and every function the reference lists for a class or its
bases must be callable on it. Each difference is named. Prints "N passed, N failed".
"""

import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# Tables that hold functions of a library besides the engine's: only what the reference
# lists for them is checked.
PARTIAL = {"tolua"}

HEADER_BASE = re.compile(r"(?:base `([^`]+)`( \(a class scripts do not see)?|no base)")


def read_reference(path):
    """name -> {"kind": "class" | "table", "base": str, "functions": set, "fields": {name: rw}}"""
    sections, current = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("### "):
                current = {"kind": None, "base": "-", "functions": set(), "fields": {}}
                sections[line[4:].strip()] = current
            elif line.startswith("## "):
                current = None
            elif current is None:
                continue
            elif current["kind"] is None and line:
                if line.startswith(("A table of functions", "Global functions")):
                    current["kind"] = "table"
                else:
                    current["kind"] = "class"
                    m = HEADER_BASE.search(line)
                    base = m.group(1) if m else None
                    # A base scripts do not see links the class to none.
                    current["base"] = base if base and not m.group(2) else "-"
            elif line.startswith("- `"):
                name = line[3:line.index("`", 3)]
                kind = line[line.index("`", 3) + 1:].split()[0]
                if kind in ("field", "readonly"):
                    current["fields"][name] = "rw" if kind == "field" else "ro"
                else:
                    current["functions"].add(name)
    return sections


def read_run_time(stagelua):
    env = dict(os.environ, LP_NUM_THREADS=os.environ.get("LP_NUM_THREADS", "0"))
    result = subprocess.run([stagelua, os.path.join(HERE, "script_api_names.lua")], capture_output=True,
                            text=True, env=env, timeout=300)
    if result.returncode != 0:
        sys.exit("stagelua failed (%d): %s" % (result.returncode, result.stderr))
    entries = {}
    for line in result.stdout.splitlines():
        words = line.split()
        if not words or words[0] not in ("class", "table", "function", "field"):
            continue  # the engine's log lines
        if words[0] in ("class", "table"):
            entry = entries.setdefault(words[1], {"functions": set(), "fields": {}})
            entry["kind"], entry["base"] = words[0], words[2] if words[0] == "class" else "-"
        elif words[0] == "function":
            entries.setdefault(words[1], {"kind": "table", "base": "-", "functions": set(), "fields": {}})
            entries[words[1]]["functions"].add(words[2])
        else:
            entries[words[1]]["fields"][words[2]] = words[3]
    return entries


def chain(entries, name):
    """The class and its bases, nearest first (a base missing from entries ends it)."""
    names = []
    while name in entries and name not in names:
        names.append(name)
        name = entries[name]["base"]
    return names


def inherited(entries, name):
    """function name -> the class in the chain that defines it (the nearest)."""
    found = {}
    for owner in reversed(chain(entries, name)):
        for function in entries[owner]["functions"]:
            found[function] = owner
    return found


def main(argv):
    stagelua, reference = argv
    listed = read_reference(reference)
    run = read_run_time(stagelua)
    passed, failed = 0, 0
    problems = []

    def check(ok, message):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            problems.append(message)

    check(len(run) > 100 and "st.Node" in run, "stagelua lists the engine's classes (%d found)" % len(run))
    for name in sorted(set(run) | set(listed)):
        if name not in listed:
            if run[name]["kind"] == "table" and not run[name]["functions"]:
                continue  # a module table holding only classes and tables
            check(False, "%s is callable at run time (a %s) but has no section in the reference" % (name, run[name]["kind"]))
            continue
        if name not in run:
            check(False, "%s is in the reference but does not exist at run time" % name)
            continue
        r, l = run[name], listed[name]
        check(r["kind"] == l["kind"], "%s is a %s at run time but a %s in the reference" % (name, r["kind"], l["kind"]))
        check(r["base"] == l["base"], "%s has base %s at run time but %s in the reference" % (name, r["base"], l["base"]))
        check(r["fields"] == l["fields"], "%s has the fields %s at run time but %s in the reference"
              % (name, sorted(r["fields"].items()), sorted(l["fields"].items())))
    # Functions, with what each class inherits; each difference named once, at the class
    # that defines (or lists) the function.
    missing, extra = set(), set()
    for name in sorted(set(run) & set(listed)):
        callable_ = inherited(run, name)
        documented = inherited(listed, name)
        for function, owner in callable_.items():
            if function not in documented and not (owner in PARTIAL):
                missing.add((owner, function))
        for function, owner in documented.items():
            if function not in callable_:
                extra.add((owner, function))
        passed += len(callable_)
    for owner, function in sorted(missing):
        check(False, "%s.%s is callable at run time but not in the reference" % (owner, function))
    for owner, function in sorted(extra):
        check(False, "%s.%s is in the reference but not callable at run time" % (owner, function))
    for message in problems:
        print("FAILED " + message)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
