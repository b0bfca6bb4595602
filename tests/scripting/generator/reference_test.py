#!/usr/bin/env python3
"""The script API reference the build writes lists every class of the five script
modules, each with as many functions as its class table declares.

  reference_test.py TABLES_DIR REFERENCE.md

The tables are read here with a parser of this test's own (type lines of every
types.txt, the function counts of the class block headers), not with the generator's.
Prints "N passed, N failed".
"""

import os
import re
import sys

MODULES = ("st", "stui", "sted", "sp", "stexp")
KEYWORDS = ("module", "register", "wrapper", "registration", "extern")
BLOCK = re.compile(r"\*\*([a-z]+\.\w+)\*\*: engine class `[^`]+`, [^,]+, (?:(\d+) functions?|no functions of its own)")


def main(argv):
    tables, reference = argv
    types, counts = {}, {}
    for folder in sorted(os.listdir(tables)):
        module = None
        with open(os.path.join(tables, folder, "types.txt"), encoding="utf-8") as f:
            for line in f:
                words = line.split()
                if not words or words[0].startswith("#"):
                    continue
                if words[0] == "module":
                    module = words[1]
                elif words[0] not in KEYWORDS:
                    types.setdefault(module, []).append(words[0])
        for name in os.listdir(os.path.join(tables, folder)):
            if name != "types.txt" and name.endswith(".txt"):
                with open(os.path.join(tables, folder, name), encoding="utf-8") as f:
                    for m in BLOCK.finditer(f.read()):
                        counts[m.group(1)] = int(m.group(2) or 0)

    with open(reference, encoding="utf-8") as f:
        text = f.read()
    sections, functions, current = set(), {}, None
    modules = set(re.findall(r"^## Module (\w+)$", text, re.M))
    for line in text.splitlines():
        if line.startswith("### "):
            current = line[4:].strip()
            sections.add(current)
            functions[current] = 0
        elif line.startswith("## "):
            current = None
        elif current and line.startswith("- `"):
            functions[current] += 1

    passed = failed = 0

    def check(ok, message):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            print("FAILED " + message)

    check(set(MODULES) <= set(types), "the tables define the five modules: %s" % sorted(types))
    for module in MODULES:
        check(module in modules, "the reference has a section for module %s" % module)
        for name in types.get(module, []):
            check(name in sections, "the reference lists %s" % name)
            if name in sections and name in counts:
                check(functions[name] == counts[name], "%s has %d functions in the reference, %d in its table"
                      % (name, functions[name], counts[name]))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
