#!/usr/bin/env python3
"""Every argument of every form in the script API reference has a name, and each name a
generated function shows is its engine declaration's; every argument and result the
engine declares with an enumeration type, or that its table says carries one, shows that
enumeration's values.

  reference_names_test.py TABLES_DIR HAND_DIRS REFERENCE.md SOURCE_ROOT

Reads the tables (class tables and the *.api files) and the engine headers below
SOURCE_ROOT with readers of this test's own, not the generator's. For each form of a
generated function the names shown must be those of the first parameters of one
declaration of the method the form calls (the function's name or its @calls), in the
engine class or a class it derives from (constructors: the class's own), that takes the
form's count plus the @defaults appended. Where no such declaration exists (a field, a
macro's function) or the function is hand-written (@manual), the names must be the
table's own. Unnamed arguments are listed one a line, the generated functions' and the
hand-bound ones' apart.

The enumeration rule: an integer argument of a generated function whose parameter in
those declarations has an enumeration type (through an alias too), or whose table word
casts to one where no declaration is seen, and an integer result whose declarations
return one, show the enumeration's values and enumerators in the header's order,
`int (0 FREE, 1 RELATIVE, 2 GROUPED)` (a 32-bit value above the int range negative through
`int`). A plain integer whose table word names the enumeration it carries (`int=stage::X`,
or `int=stage::X(A, B)` for some enumerators) shows those values; the enumeration must be
one no declaration already gives it, and the headers must declare it and the enumerators
named. Any other integer shows none. A hand-bound function's line is its table's line
with each enumeration named there (`int:stage::X`, or `int:stage::X(A, B)` for some
enumerators) replaced by those values. The values are evaluated here from the headers' text.
Prints "N passed, N failed".
"""

import collections
import os
import re
import sys

# The class tables' function lines and the *.api files' functions, by class or table.
from reference_test import Tally, function_lines, hand_table_lines, read_hand_tables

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
        self.words = []  # the same with the table's words ('int', 'int:stage::X' with a cast, 'int=stage::X')
        self.result = "none"  # the result word ('int=stage::X' naming the enumeration it carries)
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
    """[[form per alternative] per count], a form [(table name or None, word)]."""
    groups = []
    for group in plain_split(text, "|"):
        forms = []
        for form in plain_split(group, "/"):
            inner = form.strip()[1:-1].strip()
            expanded = [[]]
            for argument in (plain_split(inner, ",") if inner else []):
                choices = []
                for choice in plain_split(argument, "/"):
                    m = NAMED.match(choice.strip())
                    choices.append((m.group(1), m.group(2).strip()) if m else (None, choice.strip()))
                first = choices[0][0]
                expanded = [e + [(name or first, word)] for e in expanded for name, word in choices]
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
    pairs = parse_table_forms(forms)
    fn.groups = [[[name for name, _ in form] for form in group] for group in pairs]
    fn.words = [[[word for _, word in form] for form in group] for group in pairs]
    result = re.match(r"^\s*([^\s:=]+(?:=(?:\w+::)+\w+(?:\([^()]*\))?)?)", body.split("->", 1)[1]) \
        if "->" in body else None
    fn.result = result.group(1) if result else "none"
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
        self.functions = []  # Function tuples


# A declared function: its name, [Parameter], whether it is a constructor, and its result
# type as written ("" for a constructor).
Function = collections.namedtuple("Function", "name parameters constructor result")
# A parameter: its name (None: none), whether it has a default, and its type as written.
Parameter = collections.namedtuple("Parameter", "name default type")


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
    """The Parameter of one parameter's text."""
    pieces = split_outside(text, "=")
    declarator = re.sub(r"\[[^\]]*\]\s*$", "", pieces[0]).strip()
    words = re.findall(r"[A-Za-z_]\w*|::|[*&<>]", declarator)
    name = None
    if len(words) >= 2 and re.match(r"[A-Za-z_]", words[-1]) and words[-1] not in NOT_A_NAME \
            and words[-2] != "::" and any(w not in QUALIFIER_WORDS for w in words[:-1]):
        name = words[-1]
        declarator = declarator[:declarator.rindex(name)]
    return Parameter(name, len(pieces) > 1, declarator.strip())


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
        parameters = [p for p in parameters if p.type != "..."]
        result = " ".join(w for w in re.findall(r"[\w:]+|[*&<>,]", before) if w not in SPECIFIER_WORDS)
        cls.functions.append(Function(name, parameters, constructor, "" if constructor else result))
        return


SPECIFIER_WORDS = {"explicit", "inline", "constexpr", "virtual", "static", "friend", "extern"}


def read_header(path, relative, classes, enums):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = clean(f.read())
    stack = []  # (the names it adds to the scope, the HeaderClass of a class body or None)
    statement, i = "", 0
    unnamed = None  # the scope and enumerators of a 'typedef enum {...}' until its name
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
            scope = [n for names, _ in stack for n in names]
            if unnamed:
                # 'enum {...};' declares its enumerators only, under no name scripts meet.
                name = statement.split()[-1] if statement.split() else "(anonymous %d)" % len(enums.written)
                enums.add(unnamed[0], name, unnamed[1], unnamed[2])
                unnamed = None
            elif re.match(r"^\s*(?:using|typedef)\b", statement):
                enums.alias(scope, statement)
            elif cls:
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
        elif re.match(r'^\s*extern\s+"C(?:\+\+)?"\s*$', statement):
            stack.append(([], None))
        elif head and "(" not in (head.group(3) or ""):
            bases = [re.sub(r"<.*>", "", re.sub(r"\b(public|protected|private|virtual)\b", "", b)).strip()
                     for b in split_outside(head.group(3) or "", ",")]
            qualified = "::".join(scope + [head.group(2)])
            new = HeaderClass(qualified, relative, [b for b in bases if b])
            classes.setdefault(qualified, new)
            stack.append((head.group(2).split("::"), new))
        else:
            # A function body, an enumeration, an initializer: nothing inside is a member.
            enum = re.match(r"^\s*(typedef\s+)?enum\s*(class\s+|struct\s+)?([A-Za-z_]\w*)?\s*(?::[\w\s:]*)?$",
                            statement)
            if cls and "(" in statement:
                function_of(statement, cls)
            end = matching(text, m.start())
            i = end + 1
            if enum and enum.group(3) and not enum.group(1):
                enums.add(scope, enum.group(3), bool(enum.group(2)), text[m.start() + 1:end])
            elif enum:
                unnamed = (scope, bool(enum.group(2)), text[m.start() + 1:end])
        statement = ""


def read_headers(root):
    """The classes (qualified name -> HeaderClass) and the Enumerations of every header."""
    classes, enums = {}, Enumerations()
    for top in ROOTS:
        for directory, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith(".h"):
                    path = os.path.join(directory, name)
                    read_header(path, os.path.relpath(path, root), classes, enums)
    enums.evaluate()
    return classes, enums


# ---- enumerations ----

class Enumerations:
    """The enumerations of the headers with their enumerators' values, and the type aliases."""

    def __init__(self):
        self.written = {}  # qualified enumeration -> (its scope, scoped, [(enumerator, expression or None)])
        self.values = {}  # qualified enumeration -> [(enumerator, value or None)], once evaluated
        self.aliases = {}  # qualified alias -> (its scope, the type as written)

    def add(self, scope, name, scoped, body):
        enumerators = []
        for item in split_outside(body, ","):
            m = re.match(r"^\s*([A-Za-z_]\w*)\s*(?:=\s*(.*?))?\s*$", item, re.S)
            if m:
                enumerators.append((m.group(1), m.group(2)))
        self.written.setdefault("::".join(scope + [name]), (scope, scoped, enumerators))

    def alias(self, scope, statement):
        using = re.match(r"^\s*using\s+(\w+)\s*=\s*(.+?)\s*$", statement, re.S)
        typedef = re.match(r"^\s*typedef\s+([^()]+?)\s+(\w+)\s*$", statement, re.S)
        if using:
            self.aliases["::".join(scope + [using.group(1)])] = (scope, using.group(2))
        elif typedef:
            self.aliases["::".join(scope + [typedef.group(2)])] = (scope, typedef.group(1))

    def evaluate(self):
        """Gives every enumerator its value: an expression of numbers and enumerators (any
        header's, in any order), or one more than the enumerator before it; None when no
        header read gives it."""
        constants, pending = {}, dict(self.written)
        while pending:
            found = {q: self.enumerator_values(q, w, constants) for q, w in pending.items()}
            done = [q for q, values in found.items() if all(v is not None for _, v in values)] or list(found)
            for qualified in done:
                scope, scoped, _ = pending.pop(qualified)
                self.values[qualified] = found[qualified]
                for name, value in found[qualified]:
                    constants[qualified + "::" + name] = value
                    if not scoped:
                        constants["::".join(scope + [name])] = value

    def enumerator_values(self, qualified, written, constants):
        scope, _, enumerators = written
        own, values, previous = {}, [], -1
        for name, expression in enumerators:
            if expression is None:
                value = None if previous is None else previous + 1
            else:
                value = self.value(expression, scope + [qualified.split("::")[-1]], own, constants)
            own[name] = previous = value
            values.append((name, value))
        return values

    @staticmethod
    def value(expression, scope, own, constants):
        """The value of a constant expression, or None."""
        def known(m):
            written = m.group(0)
            if written in own and own[written] is not None:
                return "(%d)" % own[written]
            for i in range(len(scope), -1, -1):
                candidate = "::".join(scope[:i] + [written.lstrip(":")])
                if constants.get(candidate) is not None:
                    return "(%d)" % constants[candidate]
            raise KeyError(written)

        def number(m):
            digits = re.sub(r"[uUlL]+$", "", m.group(0).replace("'", ""))
            if digits[:2] in ("0x", "0X"):
                return str(int(digits, 16))
            return str(int(digits, 8) if len(digits) > 1 and digits[0] == "0" else int(digits))

        text = re.sub(r"static_cast\s*<[^>]*>|\b(?:int|unsigned|long|short|char|u?int\d+_t)\s*(?=\()", "", expression)
        try:
            text = re.sub(r"(?<![\w'])(?:::)?[A-Za-z_]\w*(?:::[A-Za-z_]\w*)*", known, text)
        except KeyError:
            return None
        text = re.sub(r"'(.)'", lambda m: str(ord(m.group(1))), text)
        text = re.sub(r"(?<!\w)\d[\w']*", number, text).replace("/", "//")
        if not re.match(r"^[\d\s()+\-*/%<>|&^~]*$", text):
            return None
        try:
            return int(eval(text, {"__builtins__": {}}))
        except Exception:
            return None

    def of_type(self, type_text, scopes, depth=0):
        """The qualified enumeration a type written in one of the scopes names (aliases
        followed), or None."""
        t = re.sub(r"\b(?:const|volatile|typename|enum|struct|class)\b|&", "", type_text)
        t = re.sub(r"\s+", "", t).lstrip(":")
        if not t or "*" in t or "<" in t or depth > 4:
            return None
        for scope in scopes:
            for i in range(len(scope), -1, -1):
                candidate = "::".join(scope[:i] + [t])
                if candidate in self.values:
                    return candidate
                if candidate in self.aliases:
                    alias_scope, target = self.aliases[candidate]
                    return self.of_type(target, [alias_scope], depth + 1)
        return None

    def shown(self, enum, word, names=None):
        """The values of the enumeration (those named) as the reference shows them after the
        word: a 32-bit value above the int range reads negative through `int`, one below 0
        as its unsigned twin through `uint`."""
        def carried(value):
            if value is not None and word == "int" and value >= 2 ** 31:
                return value - 2 ** 32
            if value is not None and word == "uint" and value < 0:
                return value + 2 ** 32
            return value
        return "(%s)" % ", ".join("%s %s" % (carried(v), n) for n, v in self.values[enum]
                                  if names is None or n in names)


def class_scopes(classes, cls, seen=None):
    """The scopes a type written in the class is looked for in: the class's own outwards,
    then its bases'."""
    seen = seen or set()
    seen.add(cls.qualified)
    out = [cls.qualified.split("::")]
    for written in cls.bases:
        base = find_class(classes, cls.scope, written)
        if base is not None and base.qualified not in seen:
            out += class_scopes(classes, base, seen)
    return out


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
    """(section, function name, forms text, result text, line) of every function line."""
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
                result = rest[end + 2:].strip()
                depth = 0
                for i, ch in enumerate(result):  # the result words end at the note's ':'
                    depth += ch == "("
                    depth -= ch == ")"
                    if depth == 0 and ch == ":":
                        result = result[:i]
                        break
                out.append((section, name, forms, result.strip(), line))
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


# ---- the enumeration rule ----

INTEGER_WORDS = {"int", "uint", "ushort", "ubyte", "ssize"}
# 'int:stage::X' or 'int:stage::X(A, B)' in a hand-bound table.
HAND_ENUM = re.compile(r"\b(int|uint|ushort|ubyte|ssize):((?:[A-Za-z_]\w*::)+[A-Za-z_]\w*)(?:\(([^()]*)\))?")
# 'int=stage::X' or 'int=stage::X(A, B)' in a class table: the enumeration a plain integer carries.
CARRIED = re.compile(r"^(\w+)=((?:[A-Za-z_]\w*::)+[A-Za-z_]\w*)(?:\(([^()]*)\))?$")


def carried(word):
    """(the word, (enumeration, [enumerators] or None for all) or None) of a class table's word."""
    m = CARRIED.match(word)
    if not m:
        return word, None
    return m.group(1), (m.group(2), None if m.group(3) is None else [n.strip() for n in m.group(3).split(",")])


def split_values(word):
    """'int (0 A, 1 B)' -> ('int', '(0 A, 1 B)'); 'int' -> ('int', None)."""
    m = re.match(r"^(\S+) (\(.*\))$", word)
    return (m.group(1), m.group(2)) if m else (word, None)


def nearest(found):
    """The declarations of the class nearest the engine class among those found (a class's
    own hide its bases')."""
    return [(c, f) for c, f in found if c is found[0][0]] if found else []


def enumeration_of(enums, classes, found, type_of, what):
    """The enumeration the declarations found agree on (None: none) and a problem."""
    kinds = {enums.of_type(type_of(f), class_scopes(classes, c)) for c, f in found}
    if len(kinds) > 1:
        return None, "%s: the declarations disagree on the type (%s)" % (what, ", ".join(
            "%s:%s" % (c.path, f.name) for c, f in found))
    return (kinds.pop() if kinds else None), None


class ValueRule:
    """Every integer argument and result whose engine type is an enumeration shows the
    enumeration's values as its declaration gives them, and no other shows values."""

    def __init__(self, tally, enums, classes):
        self.tally, self.enums, self.classes = tally, enums, classes
        self.checked = 0

    def check(self, what, shown, enum, problem=None, names=None, source="declared"):
        """`source`: where the enumeration comes from ("declared", or "the table names" for
        an integer the table says carries it)."""
        word, values = split_values(shown)
        if problem:
            self.tally.check(False, problem)
            return
        expected = self.enums.shown(enum, word, names) if enum and word in INTEGER_WORDS else None
        self.checked += expected is not None
        if expected is None:
            self.tally.check(values is None, "%s: the reference shows the values %s, but no declaration gives "
                                             "the %s an enumeration type" % (what, values, word))
        else:
            self.tally.check(values == expected, "%s: %s %s %s, the reference shows %s" % (
                what, source, enum, expected, values or "no values"))

    def hand_line(self, line):
        """The reference line a hand-bound table's line gives: each enumeration its words name
        shown with the values of its enumerators (those named); a problem for an unknown one."""
        problems = []

        def values(m):
            word, enum, names = m.group(1), m.group(2), m.group(3)
            if enum not in self.enums.values:
                problems.append("no header declares the enumeration %s" % enum)
                return m.group(0)
            meant = [n.strip() for n in names.split(",")] if names is not None else None
            unknown = [n for n in meant or [] if n not in dict(self.enums.values[enum])]
            if unknown:
                problems.append("%s has no enumerator %s" % (enum, ", ".join(unknown)))
            self.checked += 1
            return "%s %s" % (word, self.enums.shown(enum, word, meant))
        return HAND_ENUM.sub(values, line), problems

    def carried(self, what, declared, carry):
        """The enumeration and enumerators a table word says a plain integer carries, and a
        problem: an enumeration no header declares, an enumerator it lacks, or an integer the
        engine already declares with an enumeration."""
        enum, names = carry
        if declared:
            return None, None, "%s: declared with the enumeration %s, but the table names %s" % (what, declared, enum)
        if enum not in self.enums.values:
            return None, None, "%s: no header declares the enumeration %s" % (what, enum)
        unknown = [n for n in names or [] if n not in dict(self.enums.values[enum])]
        if unknown:
            return None, None, "%s: %s has no enumerator %s" % (what, enum, ", ".join(unknown))
        return enum, names, None


def main(argv):
    tables, hand_dir, reference, root = argv
    types = read_types(tables)
    table_functions = read_class_tables(tables)
    hand = {(owner, fn) for owner, functions in read_hand_tables(hand_dir).items() for fn in functions}
    hand_lines = {(owner, fn): text for owner, fn, text in hand_table_lines(hand_dir) if fn}
    classes, enums = read_headers(root)
    tally = Tally()
    check = tally.check
    rule = ValueRule(tally, enums, classes)
    unnamed = {"generated": {}, "hand-bound": {}}
    hand_named = 0
    generated_arguments = declared = agreeing = tabled = 0

    lines = reference_lines(reference)
    check(len(lines) > 3000, "the reference lists its functions: %d lines" % len(lines))
    for section, name, forms_text, result_text, line in lines:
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
            expected, problems = rule.hand_line(hand_lines[(section, name)])
            check(not problems and " ".join(expected.split()) == " ".join(line.split()),
                  "%s.%s: %s" % (section, name, "; ".join(problems) or
                                 "the reference shows\n  %s\nbut its hand-bound table gives\n  %s" % (line, expected)))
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
        results = []  # the declarations the forms call, for the result's type
        for index, (group, table_group, table_words) in enumerate(zip(groups, fn.groups, fn.words)):
            count = len(table_group[0])
            method = fn.calls[0 if len(fn.calls) == 1 else index] if fn.calls else fn.name
            arity = count + (min(longest - count, fn.defaults) if fn.defaults and (
                count > 0 or longest - count <= fn.defaults) else 0)
            found = declarations_of(classes, cls, method, fn.kind == "constructor") if cls and not fn.field else []
            fitting = [(c, f) for c, f in found
                       if len(f.parameters) >= arity and all(p.default for p in f.parameters[arity:])]
            for form, given, words in zip(group, table_group, table_words):
                shown = [arg for arg, _ in form]
                match = nearest([(c, f) for c, f in fitting if [p.name for p in f.parameters[:count]] == shown])
                called = [] if fn.manual and all(given) else match
                results += called if count else nearest(fitting)
                for i, ((arg, word), table_word) in enumerate(zip(form, words)):
                    what = "%s.%s (%s) argument %d" % (section, name, ", ".join(w for _, w in form), i + 1)
                    enum, problem = enumeration_of(enums, classes, called, lambda f: f.parameters[i].type, what)
                    table_word, carry = carried(table_word)
                    cast = table_word.partition(":")[2]
                    if not called and cast:
                        enum = enums.of_type(cast, class_scopes(classes, cls) if cls else [[]])
                    names = None
                    if carry and not problem:
                        enum, names, problem = rule.carried(what, enum, carry)
                    rule.check(what, word, enum, problem, names, "the table names" if carry else "declared")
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
                    "%s:%s names (%s)" % (c.path, f.name, ", ".join(p.name or "-" for p in f.parameters[:count]))
                    for c, f in fitting) or "no declaration of %s::%s takes %d arguments and the table does "
                                             "not name them" % (engine, method, arity)))
        what = "%s.%s result" % (section, name)
        enum, problem = None, None
        if not (fn.field or fn.kind == "constructor"):
            unique = [(c, f) for k, (c, f) in enumerate(results) if all(f is not g for _, g in results[:k])]
            enum, problem = enumeration_of(enums, classes, unique, lambda f: f.result, what)
        _, carry = carried(fn.result)
        names = None
        if carry and not problem:
            enum, names, problem = rule.carried(what, enum, carry)
        rule.check(what, result_text, enum, problem, names, "the table names" if carry else "declared")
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
    print("enumerations: %d arguments and results show their enumeration's values" % rule.checked)
    return tally.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
