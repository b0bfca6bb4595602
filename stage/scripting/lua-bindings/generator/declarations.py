"""An index of the C++ declarations of engine classes, read from their headers.

Standard library only. The reference (generate.py --reference) takes the names of a
generated function's arguments from the declaration of the engine method it calls; this
module reads just enough C++ for that: namespaces, class bodies with their bases, the
member, static and constructor declarations with their parameters (type, name, default)
and result type, enumerations with their enumerators' values, `using Base::f;` and name
hiding. Headers are found from the header of each
engine class (types.txt) and the quoted #include lines of the headers read, so a base is
looked for where the compiler finds it. Function-like macros are not expanded: what a
macro declares is not seen.
"""

import copy
import os
import re

TOKEN = re.compile(r"""
    (?P<space>\s+)
  | (?P<text>"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')
  | (?P<name>[A-Za-z_]\w*)
  | (?P<number>\.?\d(?:[\w.]|'\d)*)
  | (?P<op>::|->|\.\.\.|<<|&&|\|\||[^\s])
""", re.X)  # '>' stands alone: '>>' closes two template argument lists
COMMENTS = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", re.S)
WORDY = re.compile(r"[\w\"']")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)

# Words of C++ that are types or parts of types, never a parameter's name.
TYPE_KEYWORDS = {"void", "bool", "char", "short", "int", "long", "float", "double", "signed", "unsigned",
                 "auto", "wchar_t", "char16_t", "char32_t", "size_t"}
QUALIFIERS = {"const", "volatile", "struct", "class", "enum", "typename", "mutable", "register"}
SPECIFIERS = {"static", "virtual", "inline", "explicit", "constexpr", "extern", "friend"}
NOT_NAMES = TYPE_KEYWORDS | QUALIFIERS | SPECIFIERS | {
    "operator", "decltype", "sizeof", "alignas", "noexcept", "template", "typedef", "using", "return", "new",
    "delete", "throw", "static_assert"}


class Token:
    __slots__ = ("text", "line")

    def __init__(self, text, line):
        self.text = text
        self.line = line

    def __repr__(self):
        return self.text


def strip_comments(text):
    """Comments become spaces (their newlines kept, for line numbers); literals stay."""
    def blank(m):
        s = m.group(0)
        return s if s[0] in "\"'" else re.sub(r"[^\n]", " ", s)
    return COMMENTS.sub(blank, text)


def tokens_of(text):
    """The tokens of a header without comments and preprocessor lines."""
    text = strip_comments(text)
    lines = text.split("\n")
    keep = []
    continued = False
    for line in lines:
        directive = continued or line.lstrip().startswith("#")
        continued = directive and line.rstrip().endswith("\\")
        keep.append("" if directive else line)
    out = []
    for number, line in enumerate(keep, 1):
        for m in TOKEN.finditer(line):
            if m.lastgroup == "space":
                continue
            out.append(Token(m.group(0), number))
    return out


class Parameter:
    def __init__(self, type_text, name, default):
        self.type = type_text  # "const stage::Vec2&"
        self.name = name  # None: unnamed
        self.default = default  # None: none

    def __repr__(self):
        text = self.type + (" " + self.name if self.name else "")
        return text + ("" if self.default is None else " = " + self.default)


class Declaration:
    """A function, static function or constructor of a class, as its header declares it."""

    def __init__(self, owner, name, parameters, kind, access, path, line, variadic=False, result=""):
        self.owner = owner  # the CppClass
        self.name = name
        self.parameters = parameters
        self.result = result  # the result type as written ("" for a constructor)
        self.kind = kind  # "member", "static" or "constructor"
        self.access = access  # "public", "protected" or "private"
        self.path = path
        self.line = line
        self.variadic = variadic

    def with_access(self, access):
        twin = copy.copy(self)
        twin.access = access
        return twin

    def where(self):
        return "%s:%d" % (self.path, self.line)

    def signature(self):
        return tuple(normal_type(p.type) for p in self.parameters)

    def takes(self, count):
        """Whether a call with `count` arguments reaches this declaration."""
        n = len(self.parameters)
        if count > n:
            return self.variadic
        return all(p.default is not None for p in self.parameters[count:])

    def __repr__(self):
        return "%s::%s(%s)" % (self.owner.qualified, self.name, ", ".join(map(repr, self.parameters)))


class CppClass:
    def __init__(self, qualified, namespace, path, line):
        self.qualified = qualified  # "stage::ui::Widget"
        self.namespace = namespace  # the scopes the class stands in, outermost first
        self.path = path
        self.line = line
        self.bases = []  # as written ("ui::Widget", "Ref")
        self.functions = {}  # name -> [Declaration] (any access)
        self.usings = {}  # name -> [(base as written, access of the 'using')]

    @property
    def name(self):
        return self.qualified.rsplit("::", 1)[-1]


def strip_template_arguments(text):
    out, depth = "", 0
    for ch in text:
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif depth == 0:
            out += ch
    return out


def normal_type(text):
    """The type without qualifiers, references, spaces or a leading '::'."""
    words = [w for w in re.findall(r"[A-Za-z_]\w*|::|[*&<>,()\[\]]|\d+", text) if w not in ("const", "volatile")]
    t = " ".join(words)
    t = t.replace(" :: ", "::").replace(":: ", "::").replace(" ::", "::").replace("&", "").strip()
    t = re.sub(r"\s+", " ", t).replace(" *", "*").replace(" <", "<").replace("< ", "<").replace(" >", ">")
    t = t.replace(" ,", ",")
    return t.lstrip(":").strip()


def split_top(tokens, separator):
    """Splits a token list at the separator outside brackets (and template arguments)."""
    parts, current, depth, angle = [], [], 0, 0
    for t in tokens:
        s = t.text
        if s in "([{":
            depth += 1
        elif s in ")]}":
            depth -= 1
        elif s == "<" and depth == 0:
            angle += 1
        elif s == ">" and depth == 0 and angle:
            angle -= 1
        if s == separator and depth == 0 and angle == 0:
            parts.append(current)
            current = []
        else:
            current.append(t)
    parts.append(current)
    return parts


def closing(tokens, i):
    """The index of the bracket that closes tokens[i]."""
    pairs = {"(": ")", "[": "]", "{": "}", "<": ">"}
    open_, close = tokens[i].text, pairs[tokens[i].text]
    depth = 0
    for j in range(i, len(tokens)):
        s = tokens[j].text
        if s == open_:
            depth += 1
        elif s == close:
            depth -= 1
            if depth == 0:
                return j
    return len(tokens) - 1


def text_of(tokens):
    """The tokens as C++ text: a space between two words, and after a comma."""
    out, previous = "", None
    for t in tokens:
        s = t.text
        if previous is not None and (WORDY.match(previous[-1]) and WORDY.match(s[0]) or previous == ","):
            out += " "
        out += s
        previous = s
    return out


def parse_parameter(tokens):
    """A parameter's type, name and default from its tokens."""
    parts = split_top(tokens, "=")
    declarator, default = parts[0], None
    if len(parts) > 1:
        default = text_of([t for p in parts[1:] for t in p])
    # 'float m[16]': the name stands before the array brackets.
    while declarator and declarator[-1].text == "]":
        opening = max(i for i, t in enumerate(declarator) if t.text == "[")
        declarator = declarator[:opening]
    # 'void (*callback)(int)': the name stands inside the first brackets.
    for i, t in enumerate(declarator):
        if t.text == "(" and i + 2 < len(declarator) and declarator[i + 1].text in ("*", "&"):
            inner = declarator[i + 2:closing(declarator, i)]
            if inner and re.match(r"^[A-Za-z_]\w*$", inner[-1].text):
                name = inner[-1].text
                return Parameter(text_of(declarator[:i]) + " (*)" + text_of(declarator[closing(declarator, i) + 1:]),
                                 name, default)
            return Parameter(text_of(declarator), None, default)
    name = None
    if len(declarator) >= 2:
        last, before = declarator[-1].text, declarator[-2].text
        meaningful = [t.text for t in declarator[:-1] if t.text not in QUALIFIERS]
        if (re.match(r"^[A-Za-z_]\w*$", last) and last not in NOT_NAMES and before != "::"
                and meaningful and (before not in QUALIFIERS)):
            name = last
            declarator = declarator[:-1]
    return Parameter(text_of(declarator), name, default)


class Index:
    """The classes of the headers read so far, by qualified name.

    `root` is the source root the include lines and types.txt paths are relative to."""

    def __init__(self, root, headers=None):
        self.root = root
        self.headers = dict(headers or {})  # qualified engine class -> header (root-relative)
        self.classes = {}  # qualified -> CppClass
        self.enums = set()  # qualified names of enumerations (and aliases of integer types)
        self.enumerators = {}  # qualified enumeration -> [(enumerator, value or None)], in declaration order
        self.constants = {}  # qualified enumerator -> value (an unscoped one also in its enumeration's scope)
        self.aliases = {}  # qualified alias -> the type it names (as written)
        self.includes = {}  # header path -> [included header paths]
        self.read = []  # header paths in the order read (for the build's depfile)
        self.types_found = {}  # (class, type name) -> qualified name or None

    # ---- reading ----

    def resolve_include(self, including, name):
        for base in (os.path.dirname(including), ""):
            path = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(os.path.join(self.root, path)):
                return path
        return None

    def load(self, path):
        """Reads a header (root-relative path) once; its classes enter the index."""
        path = os.path.normpath(path)
        if path in self.includes:
            return
        full = os.path.join(self.root, path)
        try:
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            self.includes[path] = []
            return
        self.read.append(path)
        self.includes[path] = [p for p in (self.resolve_include(path, n) for n in INCLUDE.findall(text)) if p]
        Reader(self, path, tokens_of(text)).scope(0, [], None)

    def find_class(self, qualified, header=None):
        """The class of a qualified name, reading its header (given, or from types.txt)."""
        qualified = qualified.lstrip(":")
        if qualified not in self.classes:
            for h in (header, self.headers.get(qualified)):
                if h:
                    self.load(h)
                    if qualified in self.classes:
                        break
            if qualified not in self.classes and header:
                self.search_includes(header, [qualified])
        return self.classes.get(qualified)

    def search_includes(self, header, candidates, known=None):
        """Reads the headers the header includes, nearest first, until a candidate name is
        known (a class of the index, or what `known` accepts); returns that name or None."""
        known = known or (lambda c: c in self.classes)
        queue, seen = [os.path.normpath(header)], set()
        while queue:
            path = queue.pop(0)
            if path in seen:
                continue
            seen.add(path)
            self.load(path)
            for c in candidates:
                if known(c):
                    return c
            queue += self.includes.get(path, [])
        return None

    def scope_candidates(self, scope, name):
        """'ui::Widget' seen from scope a::b: a::b::ui::Widget, a::ui::Widget, ui::Widget."""
        name = strip_template_arguments(name).strip()
        if name.startswith("::"):
            return [name[2:]]
        return ["::".join(scope[:i] + [name]) for i in range(len(scope), -1, -1)]

    def class_named(self, cls, written):
        """The class a name written in cls (a base, a 'using') stands for, or None."""
        candidates = self.scope_candidates(cls.namespace, written)
        found = next((c for c in candidates if c in self.classes), None)
        if found is None:
            for c in candidates:
                if c in self.headers:
                    self.find_class(c)
            found = next((c for c in candidates if c in self.classes), None)
        if found is None:
            found = self.search_includes(cls.path, candidates)
        return self.classes.get(found) if found else None

    def base_classes(self, cls):
        return [b for b in (self.class_named(cls, w) for w in cls.bases) if b is not None]

    # ---- enumerations ----

    def evaluate(self, tokens, scope, own):
        """The value of an enumerator's constant expression written in scope: integers,
        characters, the enumerators before it (`own`) and those of the headers read,
        arithmetic and casts; None for anything else."""
        out, i = [], 0
        while i < len(tokens):
            s = tokens[i].text
            following = tokens[i + 1].text if i + 1 < len(tokens) else None
            if s in ("static_cast", "int", "unsigned", "long", "short", "char") and following in ("<", "("):
                i = closing(tokens, i + 1) + 1 if following == "<" else i + 1  # a cast keeps its brackets
                continue
            if re.match(r"^[A-Za-z_]\w*$", s) or s == "::":
                j = i
                while j + 1 < len(tokens) and (tokens[j + 1].text == "::" or
                                               tokens[j].text == "::" and re.match(r"^[A-Za-z_]", tokens[j + 1].text)):
                    j += 1
                written = "".join(t.text for t in tokens[i:j + 1])
                value = own.get(written)
                if value is None:
                    value = next((self.constants[c] for c in self.scope_candidates(scope, written)
                                  if self.constants.get(c) is not None), None)
                if value is None:
                    return None
                out.append("(%d)" % value)
                i = j + 1
                continue
            if s[0].isdigit() or s[0] == ".":
                digits = re.sub(r"[uUlL]+$", "", s.replace("'", ""))
                try:
                    out.append(str(int(digits, 8) if re.match(r"^0[0-7]+$", digits) else int(digits, 0)))
                except ValueError:
                    return None
            elif s[0] == "'" and len(s) == 3:
                out.append(str(ord(s[1])))
            elif s == ">" and following == ">":
                out.append(">>")
                i += 1
            elif s == "/":
                out.append("//")
            elif s in ("+", "-", "*", "%", "<<", "|", "&", "^", "~", "(", ")"):
                out.append(s)
            else:
                return None
            i += 1
        try:
            return int(eval(" ".join(out), {"__builtins__": {}}))  # digits and operators only
        except Exception:
            return None

    def enumeration(self, cls, type_text):
        """The qualified name of the enumeration a type written in cls names (an alias
        followed), or None: a pointer, a class, an integer type."""
        text = normal_type(type_text)
        for _ in range(4):
            if text.endswith("*"):
                return None
            found = self.find_type(cls, text)
            if found is None or found[0] == "class":
                return None
            if found[0] == "enum":
                return found[1] if found[1] in self.enumerators else None
            target = normal_type(found[1])
            if target == text:
                return None
            text = target
        return None

    def enumeration_named(self, qualified, headers=()):
        """[(enumerator, value)] of an enumeration by its qualified name, or None: looked for
        in the header of the class it is nested in (a class of the index's headers), then in
        the headers given, with what they include."""
        qualified = normal_type(qualified)
        parts = qualified.split("::")
        for end in range(len(parts) - 1, 0, -1):
            if qualified in self.enumerators:
                break
            if "::".join(parts[:end]) in self.headers:
                self.find_class("::".join(parts[:end]))
        for header in headers:
            if qualified in self.enumerators:
                break
            self.search_includes(header, [qualified], lambda c: c in self.enumerators)
        return self.enumerators.get(qualified)

    # ---- lookup ----

    def lookup(self, cls, name, seen=None):
        """The declarations a call `object->name(...)` on the class may reach: the class's
        own when it declares the name (they hide the bases'), with those a `using` brings
        in; else those of its bases."""
        seen = seen or set()
        if cls.qualified in seen:
            return []
        seen = seen | {cls.qualified}
        own = list(cls.functions.get(name, []))
        if own or name in cls.usings:
            brought = []
            for written, access in cls.usings.get(name, []):
                base = self.class_named(cls, written)
                if base is not None:
                    # What a 'using' brings in has the access of the 'using'.
                    brought += [d.with_access(access) for d in self.lookup(base, name, seen)]
            signatures = {d.signature() for d in own}
            return own + [d for d in brought if d.signature() not in signatures]
        out = []
        for base in self.base_classes(cls):
            found = self.lookup(base, name, seen)
            signatures = {d.signature() for d in out}
            out += [d for d in found if d.signature() not in signatures]
        return out

    def constructors(self, cls):
        return list(cls.functions.get(cls.name, []))

    def type_names(self, cls, name, seen=None):
        """The qualified names a type name written in cls may stand for: its own scope
        outwards, then its bases' scopes."""
        seen = seen or set()
        seen.add(cls.qualified)
        out = self.scope_candidates(cls.qualified.split("::"), name)
        for base in self.base_classes(cls):
            if base.qualified not in seen:
                out += [c for c in self.type_names(base, name, seen) if c not in out]
        return out

    def find_type(self, cls, type_text):
        """What a type written in cls names: ("enum", qualified), ("alias", target as
        written) or ("class", qualified); None when no header read says."""
        name = normal_type(type_text).rstrip("*").strip()
        if not re.match(r"^[A-Za-z_][\w:]*$", name) or name.startswith("std::") or name in TYPE_KEYWORDS:
            return None
        key = (cls.qualified, name)
        if key not in self.types_found:
            candidates = self.type_names(cls, name)
            def known(c):
                return c in self.enums or c in self.aliases or c in self.classes
            found = next((c for c in candidates if known(c)), None)
            if found is None:
                found = self.search_includes(cls.path, candidates, known)
            self.types_found[key] = found
        found = self.types_found[key]
        if found is None:
            return None
        if found in self.enums:
            return "enum", found
        if found in self.aliases:
            return "alias", self.aliases[found]
        return "class", found


class Reader:
    """Reads one header's tokens into the index."""

    def __init__(self, index, path, tokens):
        self.index = index
        self.path = path
        self.tokens = tokens
        self.enum_body = None  # the enumerators of the enumeration whose braces were read last

    def enumerators(self, body, scope, name, scoped):
        """[(enumerator, value or None)] of an enumeration's braces; each enters the index's
        constants (an unscoped one also in the enumeration's own scope)."""
        out, own, previous = [], {}, -1
        for part in split_top(self.tokens[body[0] + 1:body[1]], ","):
            if not part or not re.match(r"^[A-Za-z_]\w*$", part[0].text):
                continue
            enumerator = part[0].text
            if len(part) > 2 and part[1].text == "=":
                value = self.index.evaluate(part[2:], scope + ([name] if name else []), own)
            else:
                value = None if previous is None else previous + 1
            own[enumerator] = previous = value
            out.append((enumerator, value))
            if name:
                self.index.constants["::".join(scope + [name, enumerator])] = value
            if not scoped:
                self.index.constants["::".join(scope + [enumerator])] = value
        return out

    def scope(self, i, namespace, cls, access="public"):
        """Reads statements from i to the closing brace of the scope; returns the index after it."""
        toks = self.tokens
        statement = []
        depth = 0  # brackets open in the statement: braces there are a default's or a lambda's
        while i < len(toks):
            s = toks[i].text
            if depth and s == "{":
                end = closing(toks, i)
                statement += toks[i:end + 1]
                i = end + 1
                continue
            depth += s in "(["
            depth -= s in ")]" and depth > 0
            if s == "}":
                if statement:
                    self.statement(statement, namespace, cls, access, None)
                return i + 1
            if s == ";":
                self.statement(statement, namespace, cls, access, None)
                statement = []
                i += 1
                continue
            if s in ("public", "protected", "private") and not statement and i + 1 < len(toks) \
                    and toks[i + 1].text == ":":
                access = s
                i += 2
                continue
            if s == "{":
                end = closing(toks, i)
                kind = self.statement(statement, namespace, cls, access, (i, end))
                if kind == "scope":
                    i = self.scope(i + 1, self.namespace_of(statement, namespace), cls, access)
                    statement = []
                    continue
                if kind == "class":
                    i = end + 1
                    statement = [Token("class-body", toks[i - 1].line)]  # a trailing ';' or declarator
                    continue
                if kind == "function":
                    i = end + 1
                    statement = []
                    continue
                statement.append(Token("{}", toks[i].line))
                i = end + 1
                continue
            statement.append(toks[i])
            i += 1
        return i

    def namespace_of(self, statement, namespace):
        words = [t.text for t in statement if t.text not in ("inline", "namespace")]
        names = [w for w in words if w != "::"]
        if statement and statement[0].text == "extern":
            return namespace
        return namespace + names

    def statement(self, tokens, namespace, cls, access, body):
        """Handles one statement; with `body` (the indexes of its braces) says what the
        braces are: "scope", "class", "function" or None (an initializer)."""
        if not tokens:
            return None
        words = [t.text for t in tokens]
        if words[0] == "namespace" or words[:2] == ["inline", "namespace"]:
            return "scope" if body else None
        if words[:2] == ["extern", '"C"'] or words[:2] == ["extern", '"C++"']:
            return "scope" if body else None
        if words[0] == "template":
            tokens = tokens[closing(tokens, 1) + 1:] if len(tokens) > 1 and words[1] == "<" else tokens[1:]
            words = words[len(words) - len(tokens):]
            if not tokens:
                return None
        if words[0] == "enum" or words[:2] == ["typedef", "enum"]:
            # 'enum class Name : int {', or 'typedef enum {...} Name;' once its braces are read.
            name = [w for w in words[1:] if re.match(r"^[A-Za-z_]\w*$", w) and w not in ("class", "struct", "enum")]
            scope = self.scope_names(namespace, cls)
            if body:
                scoped = len(words) > 1 and words[1] in ("class", "struct")
                self.enum_body = self.enumerators(body, scope, name[0] if name else None, scoped)
            if name:
                qualified = "::".join(scope + [name[0]])
                self.index.enums.add(qualified)
                if self.enum_body is not None:
                    self.index.enumerators.setdefault(qualified, self.enum_body)
                    if not body:  # 'typedef enum {...} Name;': its enumerators take the name now
                        for enumerator, value in self.enum_body:
                            self.index.constants.setdefault(qualified + "::" + enumerator, value)
            if not body:
                self.enum_body = None
            return "enum" if body else None
        if words[0] in ("typedef", "using"):
            self.alias(tokens, namespace, cls, access)
            return None
        if words[0] == "friend" or words[0] == "static_assert":
            return "function" if body else None
        if words[0] in ("class", "struct", "union") and "(" not in self.top_level(words):
            if body:
                self.class_definition(tokens, namespace, cls, body, words[0])
                return "class"
            return None
        if words[0] == "class-body":
            return None
        return self.function(tokens, namespace, cls, access, body)

    @staticmethod
    def top_level(words):
        out, angle = [], 0
        for w in words:
            if w == "<":
                angle += 1
            elif w == ">" and angle:
                angle -= 1
            elif angle == 0:
                out.append(w)
        return out

    @staticmethod
    def scope_names(namespace, cls):
        return cls.qualified.split("::") if cls else list(namespace)

    def alias(self, tokens, namespace, cls, access):
        words = [t.text for t in tokens]
        scope = self.scope_names(namespace, cls)
        if words[0] == "using" and len(words) >= 4 and words[2] == "=":
            target = text_of(tokens[3:])
            self.index.aliases["::".join(scope + [words[1]])] = target
        elif words[0] == "using" and cls is not None and "::" in words:
            # 'using Base::name;' brings the base's overloads of name into the class.
            name = words[-1]
            base = "".join(words[1:-2])
            if name == base.rsplit("::", 1)[-1]:
                return  # inherited constructors: not used by the tables
            cls.usings.setdefault(name, []).append((base, access))
        elif words[0] == "typedef" and len(words) >= 3 and "(" not in words:
            self.index.aliases["::".join(scope + [words[-1]])] = text_of(tokens[1:-1])

    def class_definition(self, tokens, namespace, outer, body, keyword):
        words = [t.text for t in tokens]
        # class [MACRO] Name [final] [: bases]
        head = words[1:]
        colon = None
        angle = 0
        for k, w in enumerate(head):
            if w == "<":
                angle += 1
            elif w == ">":
                angle -= 1
            elif w == ":" and angle == 0:
                colon = k
                break
        written = head if colon is None else head[:colon]
        while written and written[-1] == "final":
            written = written[:-1]
        # The last word, with the 'Outer::' before it ('class Outer::Inner' defines a class
        # of Outer); a macro in capitals may stand before it.
        if not written or not re.match(r"^[A-Za-z_]\w*$", written[-1]):
            return  # an unnamed struct
        start = len(written) - 1
        while start >= 2 and written[start - 1] == "::":
            start -= 2
        names = [w for w in written[start:] if w != "::"]
        scope = self.scope_names(namespace, outer) + names[:-1]
        cls = CppClass("::".join(scope + [names[-1]]), scope, self.path, tokens[0].line)
        if colon is not None:
            for part in split_top(tokens[1 + colon + 1:], ","):
                base = [t.text for t in part if t.text not in ("public", "protected", "private", "virtual")]
                if base:
                    cls.bases.append(strip_template_arguments("".join(base)))
        self.index.classes.setdefault(cls.qualified, cls)
        self.scope(body[0] + 1, namespace, cls, "private" if keyword == "class" else "public")

    def function(self, tokens, namespace, cls, access, body):
        """A function declaration or definition; in a class body it enters the class."""
        words = [t.text for t in tokens]
        # The declarator's brackets: the first top-level '(' after a name (skipping a
        # macro call in capitals before the declaration, as an attribute macro).
        start = 0
        while True:
            paren = self.first_paren(words, start)
            if paren is None or paren == 0:
                return None
            before = words[paren - 1]
            end = closing(tokens, paren)
            if re.match(r"^[A-Z][A-Z0-9_]+$", before) and paren == start + 1 and end + 1 < len(words) \
                    and "(" in words[end + 1:]:
                start = end + 1
                continue
            break
        name = words[paren - 1]
        prefix = words[start:paren - 1]
        if not re.match(r"^[A-Za-z_]\w*$", name) or name in NOT_NAMES or "operator" in prefix:
            return "function" if body else None
        if prefix and prefix[-1] == "~":
            return "function" if body else None
        if cls is None:
            return "function" if body else None
        if "=" in self.top_level(prefix) or "friend" in prefix:
            return "function" if body else None
        after = words[end + 1:]
        if after[:2] == ["=", "delete"]:
            return "function" if body else None
        constructor = name == cls.name and not [w for w in prefix if w not in ("explicit", "inline", "constexpr")]
        if not constructor and not [w for w in prefix if w not in SPECIFIERS]:
            return "function" if body else None  # a macro call: no return type
        kind = "constructor" if constructor else ("static" if "static" in prefix else "member")
        inner = tokens[paren + 1:end]
        parameters, variadic = [], False
        parts = split_top(inner, ",") if inner else []
        if len(parts) == 1 and [t.text for t in parts[0]] == ["void"]:
            parts = []
        for part in parts:
            if [t.text for t in part] == ["..."]:
                variadic = True
                continue
            parameters.append(parse_parameter(part))
        result = "" if constructor else text_of([t for t in tokens[start:paren - 1] if t.text not in SPECIFIERS])
        cls.functions.setdefault(name, []).append(
            Declaration(cls, name, parameters, kind, access, self.path, tokens[paren - 1].line, variadic, result))
        return "function" if body else None

    @staticmethod
    def first_paren(words, start):
        angle = 0
        for k in range(start, len(words)):
            w = words[k]
            if w == "<" and k > 0 and re.match(r"^[\w:]+$", words[k - 1]) and words[k - 1] != "operator":
                angle += 1
            elif w == ">" and angle:
                angle -= 1
            elif w == "(" and angle == 0:
                return k
            elif w == "=" and angle == 0:
                return None
        return None
