#!/usr/bin/env python3
"""Every argument of every form in the script API reference has a name, and each name a
generated function shows is its engine declaration's.

  reference_names_test.py TABLES_DIR HAND_DIR REFERENCE.md SOURCE_ROOT

Reads the tables (class tables and the *.api files) and the engine headers below
SOURCE_ROOT with readers of this test's own, not the generator's. For each form of a
generated function the names shown must be those of the first parameters of one
declaration of the method the form calls (the function's name or its @calls), in the
engine class or a class it derives from (constructors: the class's own), that takes the
form's count plus the @defaults appended. Where no such declaration exists (a field, a
macro's function) or the function is hand-written (@manual), the names must be the
table's own. Unnamed arguments are listed one a line, the generated functions' and the
hand-bound ones' apart. Prints "N passed, N failed".
"""

import os
import re
import sys

# The class tables' function lines and the *.api files' functions, by class or table.
from reference_test import Tally, function_lines, read_hand_tables

ROOTS = ("stage", "classes", "plugin", "ComPlatfrom", "tests")
NAMED = re.compile(r"^([A-Za-z_]\w*):\s+(\S.*)$")
NOT_A_NAME = {"void", "bool", "char", "short", "int", "long", "float", "double", "signed", "unsigned", "const",
              "struct", "class", "enum", "typename", "volatile", "size_t", "auto"}


# ---- text with brackets ----

def split_outside(text, separator):
    """Splits C++ text at the separator where no bracket and no template argument list is open."""
    parts, depth, angle, start = [], 0, 0, 0
    for i, ch in enumerate(text):
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        elif ch == "<" and re.match(r"[\w:]", text[i - 1:i]) and text[i + 1:i + 2] != "<":
            angle += 1
        elif ch == ">" and angle and text[i - 1:i] != "-":
            angle -= 1
        elif ch == separator and depth == 0 and angle == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return parts


def matching(text, i):
    """The index of the bracket closing the one at i."""
    opening, closing = text[i], {"(": ")", "{": "}", "[": "]"}[text[i]]
    depth = 0
    for j in range(i, len(text)):
        if text[j] == opening:
            depth += 1
        elif text[j] == closing:
            depth -= 1
            if depth == 0:
                return j
    return len(text) - 1


def plain_split(text, separator):
    """Splits at the separator outside round brackets (the notation of forms)."""
    parts, depth, current = [], 0, ""
    for ch in text:
        depth += ch == "("
        depth -= ch == ")"
        if ch == separator and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += ch
    parts.append(current)
    return parts


# ---- the tables ----

class TableFunction:
    def __init__(self, type_name, name, path, line):
        self.type_name = type_name
        self.name = name
        self.where = "%s:%d" % (path, line)
        self.kind = "member"
        self.groups = []  # per count: [forms], a form a list of table names (None: none)
        self.calls = []
        self.defaults = 0
        self.manual = False
        self.field = False


def read_types(tables):
    """script type -> (engine class, header)."""
    types = {}
    for folder in sorted(os.listdir(tables)):
        path = os.path.join(tables, folder, "types.txt")
        if not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8") as f:
            for line in f:
                words = line.split()
                if not words or words[0].startswith("#") or words[0] in ("module", "register", "wrapper",
                                                                         "registration"):
                    continue
                if words[0] == "extern":
                    continue
                types[words[0]] = (words[2], None if words[3] == "-" else words[3])
    return types


def parse_table_forms(text):
    groups = []
    for group in plain_split(text, "|"):
        forms = []
        for form in plain_split(group, "/"):
            inner = form.strip()[1:-1].strip()
            expanded = [[]]
            for argument in (inner.split(",") if inner else []):
                choices = []
                for choice in argument.split("/"):
                    m = NAMED.match(choice.strip())
                    choices.append(m.group(1) if m else None)
                first = choices[0]
                expanded = [e + [c or first] for e in expanded for c in choices]
            forms += expanded
        groups.append(forms)
    return groups


def parse_table_function(type_name, text, path, line):
    m = re.match(r"^-?\s*`?([A-Za-z_]\w*)`?\s+(.*)$", text)
    fn = TableFunction(type_name, m.group(1), path, line)
    body, *directives = m.group(2).split(" @")
    forms = body.split("->", 1)[0].strip()
    for kind in ("static", "constructor"):
        if re.match(r"^%s\b" % kind, forms):
            fn.kind, forms = kind, forms[len(kind):].strip()
    fn.groups = parse_table_forms(forms)
    for d in directives:
        key, _, value = d.strip().partition(" ")
        if key == "calls":
            fn.calls = [v.strip() for v in value.split("|")]
        elif key == "defaults":
            fn.defaults = len(split_outside(value, ","))
        elif key == "manual":
            fn.manual = True
        elif key in ("get", "set"):
            fn.field = True
    return fn


def read_class_tables(tables):
    """(script type, function name) -> TableFunction."""
    functions = {}
    for folder in sorted(os.listdir(tables)):
        directory = os.path.join(tables, folder)
        for entry in sorted(os.listdir(directory)):
            if not entry.endswith(".txt") or entry == "types.txt":
                continue
            path = os.path.join(directory, entry)
            for block, number, text in function_lines(path):
                if text is not None:
                    fn = parse_table_function(block, text, path, number)
                    functions[(block, fn.name)] = fn
    return functions


# ---- the headers ----

class HeaderClass:
    def __init__(self, qualified, path, bases):
        self.qualified = qualified
        self.scope = qualified.split("::")[:-1]
        self.name = qualified.split("::")[-1]
        self.path = path
        self.bases = bases
        self.functions = []  # (name, [(parameter name or None, has a default)], constructor, line)


def clean(text):
    text = re.sub(r"//[^\n]*|/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    out, continued = [], False
    for line in text.split("\n"):
        skip = continued or line.lstrip().startswith("#")
        continued = skip and line.rstrip().endswith("\\")
        out.append("" if skip else line)
    text = "\n".join(out)
    # Macro calls (a name in capitals and its brackets) declare nothing this reader sees.
    return re.sub(r"\b[A-Z][A-Z0-9_]{2,}\s*\((?:[^()]|\([^()]*\))*\)", " ", text)


QUALIFIER_WORDS = {"const", "volatile", "struct", "class", "enum", "typename"}


def parameter(text):
    """(name or None, has a default) of one parameter's text."""
    pieces = split_outside(text, "=")
    declarator = re.sub(r"\[[^\]]*\]\s*$", "", pieces[0]).strip()
    words = re.findall(r"[A-Za-z_]\w*|::|[*&<>]", declarator)
    name = None
    if len(words) >= 2 and re.match(r"[A-Za-z_]", words[-1]) and words[-1] not in NOT_A_NAME \
            and words[-2] != "::" and any(w not in QUALIFIER_WORDS for w in words[:-1]):
        name = words[-1]
    return name, len(pieces) > 1


def function_of(statement, cls):
    """Adds the function a member statement declares, if it declares one."""
    statement = re.sub(r"^\s*template\s*<[^;{]*?>\s*(?=[A-Za-z_~])", "", statement, flags=re.S)
    if re.match(r"^\s*(?:friend|typedef|using|enum|static_assert)\b", statement):
        return
    for m in re.finditer(r"(~?[A-Za-z_]\w*)\s*\(", statement):
        before = statement[:m.start()]
        if "=" in before or before.count("<") > before.count(">") + before.count("->"):
            if "=" in before:
                return
            continue
        name = m.group(1)
        if name.startswith("~") or name == "operator" or "operator" in before.split():
            return
        open_at = m.end() - 1
        close_at = matching(statement, open_at)
        after = statement[close_at + 1:].strip()
        if re.match(r"^=\s*delete\b", after):
            return
        words = [w for w in re.findall(r"[A-Za-z_]\w*", before) if w not in ("explicit", "inline", "constexpr",
                                                                               "virtual", "static")]
        constructor = name == cls.name and not words
        if not constructor and not words:
            return
        inner = statement[open_at + 1:close_at].strip()
        parameters = [] if inner in ("", "void") else [parameter(p) for p in split_outside(inner, ",")]
        parameters = [p for p in parameters if p != ("...", False)]
        cls.functions.append((name, parameters, constructor))
        return


def read_header(path, relative, classes):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = clean(f.read())
    stack = []  # (the names it adds to the scope, the HeaderClass of a class body or None)
    statement, i = "", 0
    while i < len(text):
        m = re.compile(r"[{};]").search(text, i)
        if not m:
            break
        statement += text[i:m.start()]
        ch = m.group(0)
        i = m.end()
        cls = stack[-1][1] if stack else None
        statement = re.sub(r"^\s*(?:(?:public|protected|private)\s*:\s*)+", "", statement)
        if ch == ";":
            if cls:
                function_of(statement, cls)
            statement = ""
            continue
        if ch == "}":
            if stack:
                stack.pop()
            statement = ""
            continue
        scope = [n for names, _ in stack for n in names]
        ns = re.search(r"\bnamespace\s*([\w:]*)\s*$", statement)
        head = re.match(r"^\s*(?:template\s*<.*>\s*)?(class|struct)\s+((?:\w+::)*\w+)(?:\s+final)?\s*"
                        r"(?::(?!:)\s*([^{]*))?$", statement, re.S)
        if ns and not cls:
            stack.append(([n for n in ns.group(1).split("::") if n], None))
        elif head and "(" not in (head.group(3) or ""):
            bases = [re.sub(r"<.*>", "", re.sub(r"\b(public|protected|private|virtual)\b", "", b)).strip()
                     for b in split_outside(head.group(3) or "", ",")]
            qualified = "::".join(scope + [head.group(2)])
            new = HeaderClass(qualified, relative, [b for b in bases if b])
            classes.setdefault(qualified, new)
            stack.append((head.group(2).split("::"), new))
        else:
            # A function body, an enumeration, an initializer: nothing inside is a member.
            if cls and "(" in statement:
                function_of(statement, cls)
            end = matching(text, m.start())
            i = end + 1
        statement = ""


def read_headers(root):
    classes = {}
    for top in ROOTS:
        for directory, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith(".h"):
                    path = os.path.join(directory, name)
                    read_header(path, os.path.relpath(path, root), classes)
    return classes


def find_class(classes, scope, written):
    written = written.lstrip(":")
    for i in range(len(scope), -1, -1):
        candidate = "::".join(scope[:i] + [written])
        if candidate in classes:
            return classes[candidate]
    return None


def declarations_of(classes, cls, method, constructor):
    if constructor:
        return [(cls, f) for f in cls.functions if f[2]]
    out, queue, seen = [], [cls], set()
    while queue:
        c = queue.pop(0)
        if c.qualified in seen:
            continue
        seen.add(c.qualified)
        out += [(c, f) for f in c.functions if f[0] == method and not f[2]]
        queue += [b for b in (find_class(classes, c.scope, w) for w in c.bases) if b]
    return out


# ---- the reference ----

def reference_lines(path):
    """(section, function name, forms text) of every function line."""
    out, section = [], None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("### "):
                section = line[4:].strip()
            elif line.startswith("## "):
                section = None
            elif section and line.startswith("- `"):
                name = line[3:line.index("`", 3)]
                rest = line[line.index("`", 3) + 1:].strip()
                depth, end = 0, len(rest)
                for i, ch in enumerate(rest):
                    depth += ch == "("
                    depth -= ch == ")"
                    if depth == 0 and rest.startswith("->", i):
                        end = i
                        break
                forms = re.sub(r"^(?:static|constructor|field|readonly)\b", "", rest[:end]).strip()
                out.append((section, name, forms))
    return out


def reference_forms(text):
    """[[arguments per form] per group]; an argument is (name or None, word)."""
    groups = []
    for group in (plain_split(text, "|") if text else []):
        forms = []
        for form in plain_split(group, "/"):
            inner = form.strip()[1:-1].strip()
            arguments = []
            for argument in (plain_split(inner, ",") if inner else []):
                argument = argument.strip()
                m = NAMED.match(argument)
                arguments.append((m.group(1), m.group(2)) if m else (None, argument))
            forms.append(arguments)
        groups.append(forms)
    return groups


def main(argv):
    tables, hand_dir, reference, root = argv
    types = read_types(tables)
    table_functions = read_class_tables(tables)
    hand = {(owner, fn) for owner, functions in read_hand_tables(hand_dir).items() for fn in functions}
    classes = read_headers(root)
    tally = Tally()
    check = tally.check
    unnamed = {"generated": {}, "hand-bound": {}}
    hand_named = 0
    generated_arguments = declared = agreeing = tabled = 0

    lines = reference_lines(reference)
    check(len(lines) > 3000, "the reference lists its functions: %d lines" % len(lines))
    for section, name, forms_text in lines:
        part = "hand-bound" if (section, name) in hand else "generated"
        groups = reference_forms(forms_text)
        for group in groups:
            for form in group:
                for i, (arg, word) in enumerate(form):
                    if word == "..." or arg:
                        hand_named += bool(arg) and part == "hand-bound"
                        continue
                    unnamed[part].setdefault(section, []).append(
                        "`%s` (%s): argument %d, %s" % (name, ", ".join(w for _, w in form), i + 1, word))
        if part != "generated":
            continue
        fn = table_functions.get((section, name))
        check(fn is not None, "%s.%s of the reference is in a class table" % (section, name))
        if fn is None:
            continue
        check([len(g) for g in groups] == [len(g) for g in fn.groups],
              "%s.%s: the reference shows the table's forms" % (section, name))
        engine, _ = types[section]
        cls = classes.get(engine)
        longest = max(len(g[0]) for g in fn.groups)
        for index, (group, table_group) in enumerate(zip(groups, fn.groups)):
            count = len(table_group[0])
            method = fn.calls[0 if len(fn.calls) == 1 else index] if fn.calls else fn.name
            arity = count + (min(longest - count, fn.defaults) if fn.defaults and (
                count > 0 or longest - count <= fn.defaults) else 0)
            found = declarations_of(classes, cls, method, fn.kind == "constructor") if cls and not fn.field else []
            fitting = [(c, f) for c, f in found
                       if len(f[1]) >= arity and all(default for _, default in f[1][arity:])]
            for form, given in zip(group, table_group):
                shown = [arg for arg, _ in form]
                if None in shown or not shown:
                    continue
                generated_arguments += len(shown)
                what = "%s.%s (%s)" % (section, name, ", ".join(w for _, w in form))
                check(all(g is None or g == s for g, s in zip(given, shown)),
                      "%s: the reference shows (%s), the table names (%s)" % (
                          what, ", ".join(shown), ", ".join(g or "-" for g in given)))
                if fn.manual and all(given):
                    tabled += len(shown)
                    continue
                match = [(c, f) for c, f in fitting if [p for p, _ in f[1][:count]] == shown]
                if match:
                    declared += sum(1 for g in given if g is None)
                    agreeing += sum(1 for g in given if g is not None)
                    tally.passed += 1
                    continue
                if not fitting and all(given):
                    tabled += len(shown)
                    tally.passed += 1
                    continue
                check(False, "%s: the reference shows (%s), but %s" % (what, ", ".join(shown), "; ".join(
                    "%s:%s names (%s)" % (c.path, f[0], ", ".join(p or "-" for p, _ in f[1][:count]))
                    for c, f in fitting) or "no declaration of %s::%s takes %d arguments and the table does "
                                             "not name them" % (engine, method, arity)))
    for part in ("generated", "hand-bound"):
        total = sum(len(v) for v in unnamed[part].values())
        check(total == 0, "%s functions: %d arguments without a name%s" % (
            part, total, ", one a line by class:" if total else ""))
        for section in sorted(unnamed[part]):
            print("  " + section)
            for line in unnamed[part][section]:
                print("    " + line)
    print("generated functions: %d named arguments: %d from declarations, %d from the tables where a "
          "declaration agrees, %d from the tables alone" % (generated_arguments, declared, agreeing, tabled))
    print("hand-bound functions: %d named arguments" % hand_named)
    return tally.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
