#!/usr/bin/env python3
"""The script API reference the build writes lists every class of the five script
modules, each with the functions its class table declares, and every function of the
hand-bound tables beside the hand-written sources.

  reference_test.py TABLES_DIR HAND_DIRS REFERENCE.md

HAND_DIRS: the folders of the *.api files, separated by ':'.

The tables are read here with a parser of this test's own (type lines of every
types.txt, the function names of the class blocks, the class and function lines of
the *.api files), not with the generator's. A hand-bound function of the same name as a
table's takes its place in the reference. Prints "N passed, N failed".
"""

import os
import re
import sys

MODULES = ("st", "stui", "sted", "sp", "stexp")
# The game host's native modules, each a table of its own in the hand-bound tables.
HOST_MODULES = ("net", "protobufl", "utils", "lfs", "c_bridge")
KEYWORDS = ("module", "register", "wrapper", "registration", "extern")
BLOCK = re.compile(r"^-?\s*\*\*([a-z]+\.\w+)\*\*: engine class `[^`]+`, [^,]+, "
                   r"(?:(\d+) functions?|no functions of its own)\.?(?::\s*(.*))?$")
FUNCTION = re.compile(r"^-?\s*`?([A-Za-z_]\w*)`?\s+(?:static|constructor|field|readonly|\()")


def function_name(text):
    m = FUNCTION.match(text)
    return m.group(1) if m else None


def function_lines(path):
    """(script type, line number, function line) of each function of a class table, those a
    shape adds included ('self' in them standing for the type), and (script type, line
    number, None) for each class block."""
    shapes, shape, block = {}, None, None
    with open(path, encoding="utf-8") as f:
        lines = [(number, line.strip()) for number, line in enumerate(f, 1)]
    for number, text in lines:
        if not text or text.startswith("#") or text.startswith("include "):
            continue
        if text.startswith("shape "):
            shape = shapes.setdefault(text.split()[1], [])
            continue
        if text == "end":
            shape = None
            continue
        if shape is not None:
            shape.append((number, text))
            continue
        m = BLOCK.match(text.split(" @")[0]) or BLOCK.match(text)
        if m:
            block = m.group(1)
            yield block, number, None
            if m.group(3):
                yield block, number, m.group(3)
        elif text.startswith("use "):
            for shape_number, shape_text in shapes[text.split()[1]]:
                yield block, shape_number, shape_text.replace("self", block)
        elif block is not None:
            yield block, number, text


def read_class_table(path, names):
    """Adds the function names of each class block of the table to names[type]."""
    for type_name, _, text in function_lines(path):
        block = names.setdefault(type_name, [])
        if text is not None and function_name(text):
            block.append(function_name(text))


def hand_table_lines(directories):
    """(type or table, None, line) of each class and table line of the *.api files of the
    folders (one or several, separated by ':'), and (type or table, function name, line) of
    each function line."""
    current = None
    paths = [os.path.join(directory, entry) for directory in directories.split(os.pathsep)
             for entry in sorted(os.listdir(directory)) if entry.endswith(".api")]
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                text = line.strip()
                if not text or text.startswith("#"):
                    continue
                words = text.split()
                if words[0] == "note":
                    continue
                if words[0] in ("class", "table"):
                    current = words[1]
                    yield current, None, text
                elif current is not None and function_name(text):
                    yield current, function_name(text), text


def read_hand_tables(directory):
    """type or table -> function names of the *.api files."""
    names = {}
    for owner, function, _ in hand_table_lines(directory):
        names.setdefault(owner, []).extend([function] if function else [])
    return names


class Tally:
    """Counts checks; a failed one is printed at once."""

    def __init__(self):
        self.passed = self.failed = 0

    def check(self, ok, message):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print("FAILED " + message)

    def report(self):
        """Prints "N passed, N failed"; the exit status."""
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0


def main(argv):
    tables, hand_dir, reference = argv
    types, tabled = {}, {}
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
        for name in sorted(os.listdir(os.path.join(tables, folder))):
            if name != "types.txt" and name.endswith(".txt"):
                read_class_table(os.path.join(tables, folder, name), tabled)
    hand = read_hand_tables(hand_dir)

    with open(reference, encoding="utf-8") as f:
        text = f.read()
    functions, current = {}, None
    modules = set(re.findall(r"^## Module (\w+)$", text, re.M))
    for line in text.splitlines():
        if line.startswith("### "):
            current = line[4:].strip()
            functions[current] = []
        elif line.startswith("## "):
            current = None
        elif current and line.startswith("- `"):
            functions[current].append(line[3:line.index("`", 3)])

    tally = Tally()
    check = tally.check

    check(set(MODULES) <= set(types), "the tables define the five modules: %s" % sorted(types))
    check(len(hand) > 10, "the hand-bound tables are read: %d classes and tables" % len(hand))
    for module in MODULES:
        check(module in modules, "the reference has a section for module %s" % module)
        for name in types.get(module, []):
            check(name in functions, "the reference lists %s" % name)
    for module in HOST_MODULES:
        check(module in modules and module in hand, "the reference has a section for module %s, from a "
              "hand-bound table of that name" % module)
    for name in sorted(set(tabled) | set(hand)):
        expected = list(tabled.get(name, []))
        expected += [f for f in hand.get(name, []) if f not in expected]
        check(name in functions, "the reference lists %s" % name)
        got = functions.get(name, [])
        check(set(got) == set(expected), "%s: missing from the reference %s, in the reference but in no table %s"
              % (name, sorted(set(expected) - set(got)), sorted(set(got) - set(expected))))
        check(len(got) == len(set(got)), "%s lists each function once" % name)
    return tally.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
