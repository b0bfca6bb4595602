#!/usr/bin/env python3
"""Emits the C++ of the script binding modules from their tables.

Standard library only; CMake runs it at build time (see LuaBindings.cmake and README.md).

  generate.py --tables DIR --folder st --check
      reads and checks every table of the folder; exit status 1 with "table:line: message"
  generate.py --tables DIR --folder st --table node --out FILE.cpp
      the wrappers and registration functions of the classes in tables/st/node.txt
  generate.py --tables DIR --folder st --register --out FILE.cpp --header FILE.h
      the folder's entry point and the registrations of its types without a class table
  generate.py --tables DIR --reference FILE.md [--hand DIR ...] [--depfile FILE.d]
      the script API reference: every module, class and function of every folder, and the
      hand-bound functions of the tables (*.api) in each --hand folder, in Markdown; the
      arguments of the generated functions are named from the engine headers (below
      --source-root, the source tree by default), which --depfile lists for the build; a
      form whose arguments cannot be named is a warning "table:line: ..." and shows its words

One folder is one binding file; several folders may fill one script module. --folder is
a folder of DIR or a path elsewhere (a test's own folder), read with every folder of DIR
and its own sibling folders.

Only files whose text changed are written, so a table edit rebuilds only its own source.
"""

import argparse
import os
import re
import string
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The header reader beside this file, also when this file is loaded from elsewhere.
if HERE not in sys.path:
    sys.path.insert(0, HERE)
import declarations  # noqa: E402
# The source tree: the headers of types.txt and their include lines are relative to it.
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "..", ".."))


class TableError(Exception):
    pass


def fail(path, line, message):
    raise TableError("%s:%s: %s" % (path, line, message))


# ---- words ----

# Argument words: the holder in LuaWords.h that converts the script value.
ARG_WORDS = {
    "int": "lw::Int",
    "uint": "lw::Uint",
    "ushort": "lw::Ushort",
    "ubyte": "lw::Ubyte",
    "ssize": "lw::Ssize",
    "number": "lw::Number",
    "bool": "lw::Bool",
    "string": "lw::String",
    "Vec2": "lw::Vec2",
    "Vec3": "lw::Vec3",
    "Vec4": "lw::Vec4",
    "Size": "lw::Size",
    "Rect": "lw::Rect",
    "Color3B": "lw::Color3B",
    "Color4B": "lw::Color4B",
    "Color4F": "lw::Color4F",
    "AffineTransform": "lw::AffineTransform",
    "Mat4": "lw::Mat4",
    "FontDefinition": "lw::FontDefinition",
    "TTFConfig": "lw::TTFConfig",
    "ValueMap": "lw::ValueMap",
    "Value": "lw::Value",
    "ValueMapIntKey": "lw::ValueMapIntKey",
    "ValueVector": "lw::ValueVector",
    "string[]": "lw::StringVector",
    "int[]": "lw::IntVector",
    "number[]": "lw::NumberVector",
    "PhysicsMaterial": "lw::PhysicsMaterial",
    "BlendFunc": "lw::BlendFunc",
    "function": "lw::Callback",
    "value": "lw::Unread",
}

# Result words: the push (a function taking the script state and the engine's result).
RESULT_WORDS = {
    "int": "lw::pushNumber",
    "uint": "lw::pushNumber",
    "ushort": "lw::pushNumber",
    "ubyte": "lw::pushNumber",
    "ssize": "lw::pushNumber",
    "number": "lw::pushNumber",
    "bool": "lw::pushBool",
    "string": "lw::pushString",
    "Vec2": "lw::pushVec2",
    "Vec3": "lw::pushVec3",
    "Size": "lw::pushSize",
    "Rect": "lw::pushRect",
    "Color3B": "lw::pushColor3B",
    "Color4B": "lw::pushColor4B",
    "Color4F": "lw::pushColor4F",
    "AffineTransform": "affinetransform_to_luaval",
    "Mat4": "mat4_to_luaval",
    "TTFConfig": "ttfconfig_to_luaval",
    "Value": "lw::pushValue",
    "ValueMap": "stvaluemap_to_luaval",
    "ValueMapIntKey": "stvaluemapintkey_to_luaval",
    "ValueVector": "stvaluevector_to_luaval",
    "string[]": "stvector_std_string_to_luaval",
    "blendfunc": "blendfunc_to_luaval",
    "BlendFunc": "blendfunc_to_luaval",
    "mesh_vertex_attrib": "mesh_vertex_attrib_to_luaval",
    "PhysicsMaterial": "physics_material_to_luaval",
    "PhysicsContactData": "lw::pushContactData",
}

# 'st.T' an object, 'st.T!' one the engine needs, 'st.T[]' an array, 'st.T{}' a map with
# string keys (results only).
OBJECT_WORD = re.compile(r"^([a-z]+\.[A-Za-z_][A-Za-z0-9_]*)(\[\]|\{\})?(!)?$")
# An argument word may name the engine parameter it is meant for ('int:stage::Image::Format')
# when one word converts to several overloads equally.
PARAMETER_TYPE = re.compile(r"^[A-Za-z_][\w:<>* ]*$")


def split_parameter_type(word):
    """'int:stage::Image::Format' -> ('int', 'stage::Image::Format'); 'int' -> ('int', None).
    The enumeration an integer word carries ('int=editor::FrameType') is no part of either."""
    plain, colon, cpp = word.partition("=")[0].partition(":")
    return plain, (cpp if colon else None)


# An integer word may name the engine enumeration whose values a plain integer parameter
# or result carries, with the enumerators meant in brackets when only some are
# ('int=editor::FrameType(Move, Scale)'): the reference shows those values; the wrapper
# passes the integer as it is.
CARRIED = re.compile(r"^(?P<word>[^=:\s]+)=(?P<enum>(?:[A-Za-z_]\w*::)+[A-Za-z_]\w*)(?:\((?P<names>[^()]*)\))?$")


def carried_enumeration(word):
    """(enumeration, [enumerators] or None for all) an integer word carries, or None."""
    m = CARRIED.match(word)
    if not m:
        return None
    names = m.group("names")
    return m.group("enum"), (None if names is None else [n.strip() for n in names.split(",")])


# ---- tables ----

class ScriptType:
    def __init__(self, name, base, engine, header, line, extern=False):
        self.name = name  # "st.Node"
        self.short = name.split(".", 1)[1]
        self.base = base  # "" for none
        self.engine = engine  # "stage::Node"
        self.header = header  # None while the engine class is not built
        self.line = line
        self.extern = extern  # passed and returned, registered by no module


class Module:
    """One folder of tables: one binding file, which fills (part of) one script module."""

    def __init__(self, name, path):
        self.name = name
        self.path = path
        self.folder = os.path.basename(os.path.dirname(os.path.abspath(path)))
        self.register = None
        self.wrapper = None
        self.registration = None
        self.types = []  # registration order
        self.externs = []


class Form:
    def __init__(self, words, names=None):
        self.words = words  # argument words in order
        self.names = names or [None] * len(words)  # the names the table gives (None: none)


class Function:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.kind = "member"  # member, static, constructor
        self.groups = []  # lists of Forms of one count, in the table's order
        self.result = "none"
        self.note = ""
        self.calls = None  # engine method per count group (None: the script name)
        self.defaults = []  # C++ expressions for trailing parameters of shorter forms
        self.field = None  # ("get" | "set", member)
        self.manual = False
        self.guard = None  # C++ condition tested after the conversions
        self.result_carries = None  # the result word with the enumeration it carries ('int=E'), or None


class ClassBlock:
    def __init__(self, type_name, engine, base, count, line):
        self.type_name = type_name
        self.engine = engine
        self.base = base
        self.count = count
        self.line = line
        self.functions = []
        self.through_ref = False  # self taken from its stage::Ref with a dynamic_cast
        self.includes = []  # its table's include lines


class ClassTable:
    def __init__(self, path):
        self.path = path
        self.stem = os.path.splitext(os.path.basename(path))[0]
        self.includes = []
        self.classes = []


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            text = text.rstrip("\n")
            stripped = text.strip()
            if not stripped or stripped.startswith("#"):
                continue
            yield number, stripped


def read_types(path):
    module = Module(None, path)
    seen = {}
    for number, text in read_lines(path):
        words = text.split()
        key = words[0]
        if key in ("module", "register", "wrapper", "registration"):
            if len(words) != 2:
                fail(path, number, "'%s' takes one value" % key)
            setattr(module, "name" if key == "module" else key, words[1])
            continue
        extern = key == "extern"
        if extern:
            words = words[1:]
            if len(words) != 3:
                fail(path, number, "an extern line is: extern <script type> <engine class> <header or ->")
            name, engine, header = words
            base = "-"
        else:
            if len(words) != 4:
                fail(path, number, "a type line is: <script type> <base or -> <engine class> <header or ->")
            name, base, engine, header = words
        if not OBJECT_WORD.match(name) or name.endswith("[]") or name.endswith("!"):
            fail(path, number, "'%s' is not a script type name" % name)
        if name in seen:
            fail(path, number, "script type %s repeats (first on line %d)" % (name, seen[name].line))
        t = ScriptType(name, "" if base == "-" else base, engine, None if header == "-" else header, number, extern)
        seen[name] = t
        (module.externs if extern else module.types).append(t)
    for key in ("name", "register", "wrapper", "registration"):
        if not getattr(module, key):
            fail(path, 1, "the module's '%s' line is missing" % ("module" if key == "name" else key))
    return module


def check_base_order(registry, module):
    # A base is registered above its subclass in the same folder, or by another folder
    # (whose file the start-up registers earlier), or by none: a base named by an extern
    # line links the class to no base at all.
    position = {t.name: i for i, t in enumerate(module.types)}
    for i, t in enumerate(module.types):
        if t.base and t.base not in position:
            if t.base not in registry.types:
                fail(module.path, t.line, "the base %s of %s is no type of any folder (a base that no file "
                     "registers needs an extern line)" % (t.base, t.name))
            continue
        if t.base and position[t.base] > i:
            fail(module.path, t.line, "the base %s of %s stands below it (line %d): a base must come first"
                 % (t.base, t.name, module.types[position[t.base]].line))


HEADER = re.compile(
    r"^-?\s*\*\*(?P<type>[a-z]+\.\w+)\*\*: engine class `(?P<engine>[^`]+)`, "
    r"(?:base `(?P<base>[^`]+)`|no base), "
    r"(?:(?P<count>\d+) functions?|no functions of its own)\.?(?:\s*:\s*(?P<rest>.*))?$")
FUNCTION = re.compile(r"^-?\s*`?(?P<name>[A-Za-z_]\w*)`?\s+(?P<body>.*)$")


def split_directives(text):
    parts = text.split(" @")
    return parts[0], [p.strip() for p in parts[1:]]


def split_top(text, separator):
    """Splits at the separator outside brackets."""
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


# 'duration: number': the argument's name, then its word (a cast 'int:stage::X' has no space).
ARGUMENT_NAME = re.compile(r"^(?P<name>[A-Za-z_]\w*):\s+(?P<word>\S.*)$")


def split_argument_name(path, number, text):
    """'duration: number' -> ('duration', 'number'); 'number' -> (None, 'number')."""
    text = text.strip()
    m = ARGUMENT_NAME.match(text)
    if m:
        return m.group("name"), m.group("word").strip()
    if re.match(r"^[^:]*:\s", text):
        fail(path, number, "an argument's name is a word of letters, digits and '_': '%s'" % text)
    return None, text


def parse_forms(path, number, text):
    """'(a, b) | (c) / (d)' -> list of groups of Forms (one group per '|').

    Same-count overloads are separated by '/' between forms, or inside one form between
    the words of one argument ('(AffineTransform / st.Mat4)'); either way in trial order.
    An argument may be named before its word ('(duration: number, s: number)'); the name
    is for the reference only.
    """
    groups = []
    for group_text in split_top(text, "|"):
        group = []
        for form_text in split_top(group_text, "/"):
            form_text = form_text.strip()
            if not (form_text.startswith("(") and form_text.endswith(")")):
                fail(path, number, "a form is an argument list in brackets: '%s'" % form_text)
            inner = form_text[1:-1].strip()
            alternatives = [[]]
            for word in (split_top(inner, ",") if inner else []):
                choices = [split_argument_name(path, number, w) for w in split_top(word, "/")]
                # A name before the first alternative names the others too.
                choices = [(name or choices[0][0], w) for name, w in choices]
                alternatives = [a + [c] for a in alternatives for c in choices]
            group.extend(Form([w for _, w in a], [n for n, _ in a]) for a in alternatives)
        counts = {len(f.words) for f in group}
        if len(counts) != 1:
            fail(path, number, "overloads separated by '/' must have the same count: '%s'" % group_text.strip())
        groups.append(group)
    counts = [len(g[0].words) for g in groups]
    if len(set(counts)) != len(counts):
        fail(path, number, "two form groups have the same count; separate same-count overloads with '/'")
    return groups


def parse_function(path, number, text, shapes):
    m = FUNCTION.match(text)
    if not m:
        fail(path, number, "cannot read the function line")
    fn = Function(m.group("name"), number)
    body, directives = split_directives(m.group("body"))
    if " -> " not in body and not body.rstrip().endswith("->"):
        fail(path, number, "the function line lacks '-> result'")
    forms_text, result_text = body.split("->", 1)
    forms_text = forms_text.strip()
    for kind in ("static", "constructor"):
        if forms_text.startswith(kind + " ") or forms_text.startswith(kind + "("):
            fn.kind = kind
            forms_text = forms_text[len(kind):].strip()
    fn.groups = parse_forms(path, number, forms_text)
    result_text = result_text.strip()
    # The result word ends at the note (': ...', ' (...)' or '; ...'); an integer word may
    # name the enumeration it carries ('int=editor::FrameType(Move, Scale)').
    rm = re.match(r"^([A-Za-z_][\w.]*(?:\[\]|\{\})?(?:=(?:\w+::)+\w+(?:\([^()]*\))?)?)\s*(.*)$", result_text)
    if not rm:
        fail(path, number, "cannot read the result word")
    fn.result = rm.group(1).partition("=")[0]
    fn.result_carries = rm.group(1) if "=" in rm.group(1) else None
    fn.note = rm.group(2).lstrip(":; ").strip()
    for d in directives:
        key, _, value = d.partition(" ")
        value = value.strip()
        if key == "calls":
            fn.calls = [v.strip() for v in value.split("|")]
            if len(fn.calls) not in (1, len(fn.groups)):
                fail(path, number, "@calls names one method, or one per form count (%d)" % len(fn.groups))
        elif key == "defaults":
            # Commas inside brackets belong to one value ('stage::Size(2, -2)').
            fn.defaults = [v.strip() for v in split_top(value, ",")]
        elif key in ("get", "set"):
            fn.field = (key, value)
        elif key == "manual":
            fn.manual = True
        elif key == "guard":
            if not value:
                fail(path, number, "@guard needs a C++ condition")
            fn.guard = value
        else:
            fail(path, number, "unknown directive '@%s'" % key)
    if fn.kind == "constructor" and fn.name != "new":
        fail(path, number, "a constructor is bound under the name 'new'")
    return fn


def read_class_table(path):
    table = ClassTable(path)
    block = None
    shapes = {}
    shape = None
    for number, text in read_lines(path):
        if text.startswith("include "):
            table.includes.append(text.split(None, 1)[1].strip().strip('"'))
            continue
        if text.startswith("shape "):
            name = text.split(None, 1)[1].strip()
            if name in shapes:
                fail(path, number, "shape %s repeats" % name)
            shape = shapes[name] = []
            continue
        if text == "end":
            shape = None
            continue
        if text.startswith("use "):
            if shape is not None or block is None:
                fail(path, number, "'use' stands inside a class block")
            name = text.split(None, 1)[1].strip()
            if name not in shapes:
                fail(path, number, "unknown shape %s" % name)
            for shape_number, shape_text in shapes[name]:
                block.functions.append(parse_function(path, shape_number, shape_text.replace("self", block.type_name), shapes))
            continue
        if shape is not None:
            shape.append((number, text))
            continue
        header_text, header_directives = split_directives(text)
        h = HEADER.match(header_text) if text.lstrip("- ").startswith("**") else None
        if h and h.group("rest") and header_directives:
            # A one-line block: the directives belong to its function.
            h = HEADER.match(text)
            header_directives = []
        if h:
            count = int(h.group("count")) if h.group("count") else 0
            block = ClassBlock(h.group("type"), h.group("engine"), h.group("base") or "", count, number)
            block.includes = table.includes
            for d in header_directives:
                if d != "ref":
                    fail(path, number, "unknown class directive '@%s'" % d)
                block.through_ref = True
            table.classes.append(block)
            if h.group("rest"):
                block.functions.append(parse_function(path, number, h.group("rest"), shapes))
            continue
        if block is None:
            fail(path, number, "a function line before the first class block")
        block.functions.append(parse_function(path, number, text, shapes))
    return table


class Registry:
    """Every folder's types (object words may name types of other folders and modules).

    A script type is registered by one folder only; an extern line of another folder gives
    way to it."""

    def __init__(self, tables_dir, extra_folder=None):
        self.folders = {}
        self.types = {}
        def folders(root):
            return [os.path.join(root, entry) for entry in sorted(os.listdir(root))]
        directories = folders(tables_dir)
        if extra_folder:
            # A folder elsewhere is read with its sibling folders.
            parent = os.path.dirname(os.path.abspath(extra_folder))
            if parent != os.path.abspath(tables_dir):
                directories += folders(parent)
        externs = []
        for directory in directories:
            path = os.path.join(directory, "types.txt")
            if not os.path.isfile(path):
                continue
            module = read_types(path)
            if module.folder in self.folders:
                fail(path, 1, "a second table folder named %s" % module.folder)
            self.folders[module.folder] = (module, directory)
            for t in module.types:
                if t.name in self.types:
                    first = self.types[t.name]
                    fail(path, t.line, "script type %s is registered by two folders (first in %s:%d)"
                         % (t.name, os.path.relpath(first.path), first.line))
                t.path = path
                self.types[t.name] = t
            externs += module.externs
        for t in externs:
            self.types.setdefault(t.name, t)


def check_module(registry, folder):
    folder = os.path.basename(os.path.normpath(folder))
    if folder not in registry.folders:
        raise TableError("no table folder %s with a types.txt" % folder)
    module, directory = registry.folders[folder]
    check_base_order(registry, module)
    tables = []
    for entry in sorted(os.listdir(directory)):
        if entry.endswith(".txt") and entry != "types.txt":
            tables.append(read_class_table(os.path.join(directory, entry)))
    own = {t.name: t for t in module.types}
    where = {}
    for table in tables:
        for block in table.classes:
            t = own.get(block.type_name)
            if t is None:
                fail(table.path, block.line, "%s is not a type of folder %s (types.txt)" % (block.type_name, module.folder))
            if block.type_name in where:
                fail(table.path, block.line, "class %s repeats (first in %s)" % (block.type_name, where[block.type_name]))
            where[block.type_name] = "%s:%d" % (table.path, block.line)
            if block.base != t.base:
                fail(table.path, block.line, "the base of %s is %s here but %s in types.txt"
                     % (block.type_name, block.base or "none", t.base or "none"))
            if block.engine != t.engine:
                fail(table.path, block.line, "the engine class of %s is %s here but %s in types.txt"
                     % (block.type_name, block.engine, t.engine))
            if t.header is None:
                fail(table.path, block.line, "the engine class of %s has no header in types.txt" % block.type_name)
            if len(block.functions) != block.count:
                fail(table.path, block.line, "%s lists %d functions but its header says %d"
                     % (block.type_name, len(block.functions), block.count))
            names = {}
            for fn in block.functions:
                if fn.name in names:
                    fail(table.path, fn.line, "function %s of %s repeats (first on line %d)"
                         % (fn.name, block.type_name, names[fn.name]))
                names[fn.name] = fn.line
                check_function(registry, table.path, block, fn)
    return module, tables


def check_word(registry, path, line, word, arg):
    words = ARG_WORDS if arg else RESULT_WORDS
    if "=" in word:
        carried = carried_enumeration(word)
        plain, cpp = split_parameter_type(word)
        if carried is None or plain not in INTEGER_WORDS or cpp is not None:
            fail(path, line, "an integer word names the enumeration whose values it carries as "
                             "int=namespace::Enumeration or int=namespace::Enumeration(A, B): '%s'" % word)
        if carried[1] is not None and not all(re.match(r"^[A-Za-z_]\w*$", n) for n in carried[1]):
            fail(path, line, "the brackets after an enumeration name some of its enumerators: '%s'" % word)
        return
    if arg:
        word, cpp = split_parameter_type(word)
        if cpp is not None and not PARAMETER_TYPE.match(cpp):
            fail(path, line, "'%s' is no C++ parameter type" % cpp)
    if word in words:
        return
    m = OBJECT_WORD.match(word)
    if m:
        if m.group(1) not in registry.types:
            fail(path, line, "%s is no script type of any module's types.txt" % m.group(1))
        if m.group(3) and (not arg or m.group(2)):
            fail(path, line, "'!' marks an object argument the engine needs: %s" % word)
        if arg and m.group(2) == "{}":
            fail(path, line, "a map of objects is a result word only: %s" % word)
        return
    fail(path, line, "unknown %s word '%s'" % ("argument" if arg else "result", word))


def check_function(registry, path, block, fn):
    if fn.result != "none":
        check_word(registry, path, fn.line, fn.result_carries or fn.result, False)
    longest = max(len(g[0].words) for g in fn.groups)
    for group in fn.groups:
        for form in group:
            for word in form.words:
                check_word(registry, path, fn.line, word, True)
        missing = longest - len(group[0].words)
        if missing > len(fn.defaults) and fn.defaults and len(group[0].words) > 0:
            fail(path, fn.line, "the %d-argument form needs %d defaults, @defaults gives %d"
                 % (len(group[0].words), missing, len(fn.defaults)))
    if fn.field and (fn.kind != "member" or len(fn.groups) != 1):
        fail(path, fn.line, "a field access is a member function with one form")


# ---- emission ----

def template(name):
    with open(os.path.join(HERE, "templates", name), encoding="utf-8") as f:
        return string.Template(f.read())


def wrapper_name(module, block_short, fn):
    suffix = "constructor" if fn.kind == "constructor" else fn.name
    return "%s%s_%s" % (module.wrapper, block_short, suffix)


def holder(registry, word, nil_accepted=False):
    """The holder class and type argument of an argument word; with `nil_accepted` an
    object the engine needs (`st.T!`) is only tested for its kind, so that nil and a
    destroyed object pass."""
    word = split_parameter_type(word)[0]
    if word in ARG_WORDS:
        return ARG_WORDS[word], None
    m = OBJECT_WORD.match(word)
    t = registry.types[m.group(1)]
    if m.group(2):
        return "lw::Objects<%s>" % t.engine, '"%s"' % t.name
    cls = "lw::Object<%s>" % t.engine if t.header or not t.extern else "lw::Opaque<%s>" % t.engine
    if m.group(3):
        cls = "lw::NeededKind" if nil_accepted else "lw::Needed<%s>" % cls
    return cls, '"%s"' % t.name


def needs_object(word):
    m = OBJECT_WORD.match(split_parameter_type(word)[0])
    return bool(m and m.group(3))


def refused_statement(fn):
    """What a refused call returns: one nil for a function with a result, nothing for one
    without (a call whose arguments match no form still returns nothing)."""
    if fn.kind == "constructor" or fn.result != "none":
        return "lua_pushnil(L); return 1;"
    return "return 0;"


def form_reads(registry, form, nil_accepted=False):
    """The holder declarations and the read conditions of a form's arguments."""
    decls = []
    reads = []
    for i, word in enumerate(form.words):
        cls, type_arg = holder(registry, word, nil_accepted)
        var = "a%d" % (i + 2)
        decls.append("%s %s;" % (cls, var))
        reads.append("%s.read(L, %d%s)" % (var, i + 2, ", " + type_arg if type_arg else ""))
    return decls, reads


def push_statement(registry, fn, expression):
    word = fn.result
    if word == "none":
        return "%s; return 0;" % expression
    if word in RESULT_WORDS:
        return "%s(L, %s); return 1;" % (RESULT_WORDS[word], expression)
    m = OBJECT_WORD.match(word)
    t = registry.types[m.group(1)]
    if m.group(2) == "[]":
        return "stvector_to_luaval(L, %s); return 1;" % expression
    if m.group(2) == "{}":
        return "stmap_string_key_to_luaval(L, %s); return 1;" % expression
    if t.header is None and t.extern:
        # No engine class to push: the result stays nil.
        return "(void)%s; lua_pushnil(L); return 1;" % expression
    return 'object_to_luaval(L, "%s", %s); return 1;' % (t.name, expression)


def emit_function(registry, module, block, fn):
    short = block.type_name.split(".", 1)[1]
    name = wrapper_name(module, short, fn)
    out = ["int %s(lua_State* L) {" % name]
    if fn.note:
        out.insert(0, "// %s" % fn.note)
    if fn.kind == "member":
        self_read = "selfThroughRef" if block.through_ref else "self"
        out.append('    auto* self = lw::%s<%s>(L, "%s");' % (self_read, block.engine, block.type_name))
        out.append("    if (!self) return 0;")
    out.append("    switch (lua_gettop(L) - 1) {")
    longest = max(len(g[0].words) for g in fn.groups)
    for index, group in enumerate(fn.groups):
        count = len(group[0].words)
        method = fn.name
        if fn.calls:
            method = fn.calls[0] if len(fn.calls) == 1 else fn.calls[index]
        out.append("    case %d:" % count)
        for form in group:
            decls, reads = form_reads(registry, form)
            args = []
            for i, word in enumerate(form.words):
                var = "a%d" % (i + 2)
                cpp = split_parameter_type(word)[1]
                args.append("static_cast<%s>(%s.get())" % (cpp, var) if cpp else "%s.get()" % var)
            missing = longest - count
            # An argument-less form calls the engine's own argument-less overload.
            if missing and fn.defaults and (count > 0 or missing <= len(fn.defaults)):
                args += fn.defaults[len(fn.defaults) - missing:]
            call_args = ", ".join(args)
            if fn.field:
                if fn.field[0] == "get":
                    expression = "self->%s" % fn.field[1]
                else:
                    expression = "self->%s = %s" % (fn.field[1], call_args)
            elif fn.kind == "member":
                expression = "self->%s(%s)" % (method, call_args)
            elif fn.kind == "static":
                expression = "%s::%s(%s)" % (block.engine, method, call_args)
            else:
                expression = "lw::construct<%s>(%s)" % (block.engine, call_args)
            condition = " && ".join(reads) if reads else "true"
            if fn.kind == "constructor":
                # Reference-counted: autoreleased; else owned by the script's collector.
                call = 'lw::pushNew(L, "%s", %s); return 1;' % (block.type_name, expression)
            else:
                call = push_statement(registry, fn, expression)
            guard = guard_expression(fn.guard, len(form.words)) if fn.guard else None
            if guard:
                call = "if (!(%s)) { %s } %s" % (guard, refused_statement(fn), call)
            body = "        { %s if (%s) { %s } }" % (" ".join(decls), condition, call)
            if not decls:
                body = "        { %s }" % call
            out.append(body)
        # No form took the arguments. Where only a nil (or a destroyed object) for an
        # object the engine needs kept a form from them, the call was refused rather than
        # mismatched: the nil is logged as a destroyed object is, and a function with a
        # result returns one nil (the forms above keep their order of trial).
        for form in group:
            needed = [str(i + 2) for i, word in enumerate(form.words) if needs_object(word)]
            if not needed:
                continue
            decls, reads = form_reads(registry, form, nil_accepted=True)
            out.append("        { %s if (%s) { lw::logNilObjects(L, {%s}); %s } }"
                       % (" ".join(decls), " && ".join(reads), ", ".join(needed), refused_statement(fn)))
        out.append("        break;")
    out.append("    }")
    out.append("    return 0;")
    out.append("}")
    return name, "\n".join(out)


GUARD_ARGUMENT = re.compile(r"\ba(\d+)\b")


def guard_expression(guard, count):
    """The guard with each converted argument a2, a3, ... read from its holder; None for
    a form that lacks an argument the guard names (the guard does not apply to it)."""
    if any(not 2 <= int(n) < count + 2 for n in GUARD_ARGUMENT.findall(guard)):
        return None
    return GUARD_ARGUMENT.sub(lambda m: "a%s.get()" % m.group(1), guard)


def registration_call(module, t, methods, collected=False):
    runtime = "typeid(%s).name()" % t.engine if t.header else "nullptr"
    collector = ", stage::lua_words::collectorOf<%s>()" % t.engine if collected else ""
    return ('    stage::lua_words::registerClass(L, "%s", "%s", "%s", %s, %s%s);\n    return 1;'
            % (t.short, t.name, t.base, runtime, methods, collector))


def emit_table(registry, module, table):
    own = {t.name: t for t in module.types}
    includes = list(table.includes)
    wrappers = []
    declarations = []
    registrations = []
    object_types = set()
    for block in table.classes:
        t = own[block.type_name]
        if t.header not in includes:
            includes.append(t.header)
        entries = []
        for fn in block.functions:
            short = t.short
            for group in fn.groups:
                for form in group:
                    for word in form.words + [fn.result]:
                        m = OBJECT_WORD.match(split_parameter_type(word)[0])
                        if m and registry.types[m.group(1)].header:
                            object_types.add(registry.types[m.group(1)].header)
            if fn.manual:
                name = wrapper_name(module, short, fn)
                declarations.append("int %s(lua_State* L);  // hand-written" % name)
            else:
                name, code = emit_function(registry, module, block, fn)
                wrappers.append(code)
            entries.append('        {"%s", %s},' % (fn.name, name))
        entries.append("        {nullptr, nullptr},")
        registrations.append(
            "int %s%s(lua_State* L) {\n    static const luaL_Reg functions[] = {\n%s\n    };\n%s\n}"
            % (module.registration, t.short, "\n".join(entries),
               registration_call(module, t, "functions", any(fn.kind == "constructor" for fn in block.functions))))
    for header in sorted(object_types):
        if header not in includes:
            includes.append(header)
    forward = sorted({registry.types[m.group(1)].engine
                      for block in table.classes for fn in block.functions
                      for g in fn.groups for f in g
                      for m in [OBJECT_WORD.match(split_parameter_type(w)[0]) for w in f.words + [fn.result]]
                      if m and not registry.types[m.group(1)].header})
    return template("table.cpp.in").substitute(
        source=os.path.relpath(table.path, os.path.dirname(HERE)),
        includes="\n".join('#include "%s"' % h for h in includes),
        forward="\n".join(forward_declaration(e) for e in forward),
        declarations="\n".join(declarations),
        wrappers="\n\n".join(wrappers),
        registrations="\n\n".join(registrations))


def forward_declaration(engine):
    parts = engine.split("::")
    text = "class %s;" % parts[-1]
    for ns in reversed(parts[:-1]):
        text = "namespace %s { %s }" % (ns, text)
    return text


def emit_register(module, tables):
    tabled = {block.type_name for table in tables for block in table.classes}
    declarations = []
    definitions = []
    includes = []
    calls = []
    for t in module.types:
        fn = "%s%s" % (module.registration, t.short)
        calls.append("        %s," % fn)
        if t.name in tabled:
            declarations.append("int %s(lua_State* L);" % fn)
            continue
        if t.header and t.header not in includes:
            includes.append(t.header)
        definitions.append("int %s(lua_State* L) {\n%s\n}" % (fn, registration_call(module, t, "nullptr")))
    return template("register.cpp.in").substitute(
        source=os.path.relpath(module.path, os.path.dirname(HERE)),
        module=module.name,
        folder=module.folder,
        register=module.register,
        includes="\n".join('#include "%s"' % h for h in includes),
        declarations="\n".join(declarations),
        definitions="\n\n".join(definitions),
        calls="\n".join(calls))


def emit_header(module):
    return template("register.h.in").substitute(module=module.name, register=module.register)


# ---- hand-bound functions ----
#
# Functions whose wrappers are written by hand (lua-bindings/manual) are described by a
# table kept beside their source, `<Source>.api`, read here only for the reference:
#
#   class st.Node                       functions added to (or replacing those of) a class of the tables
#   class st.GLNode base st.Node engine GLNode   a class registered by hand ('base -' for none)
#   table gl                            a table of functions; '_G' holds the global ones
#   - `name` [static | field | readonly] (forms) -> results: one line of meaning

# Words only hand-written wrappers take: `any` any value, `table` a table the meaning
# describes, `...` any number of further values of the word before it, `Vec2[]` an
# array of points, `Margin` {left, top, right, bottom}; `function(words -> word)` a
# script function, with the values it receives and what it returns.
HAND_ARG_WORDS = {"any", "table", "Vec2[]", "Margin", "userdata"}
HAND_RESULT_WORDS = {"any", "table", "Margin", "int[]", "number[]", "Vec2[]", "FontDefinition", "userdata"}
HAND_KINDS = ("static", "constructor", "field", "readonly")
HAND_FUNCTION_WORD = re.compile(r"^function\((?P<inner>.*)\)$")
# Every argument of a form is named, `name: word` (`name: word / word` for alternatives);
# the name is one a script could use for it, so no Lua keyword.
HAND_ARG_NAME = re.compile(r"^[A-Za-z_]\w*$")
HAND_LUA_KEYWORDS = {"and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in",
                     "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"}
# A result word, an integer word perhaps naming its enumeration ('int:stage::X(A, B)').
HAND_RESULT = r"[A-Za-z_][\w.]*(?:\[\]|\{\})?(?::(?:[A-Za-z_]\w*::)+[A-Za-z_]\w*(?:\([^()]*\))?)?"
HAND_RESULTS = re.compile(r"^(?P<results>%s(?:\s*,\s*%s)*)\s*:\s*(?P<note>\S.*)$" % (HAND_RESULT, HAND_RESULT))
HAND_TABLE_NAME = re.compile(r"^(?:_G|[A-Za-z_]\w*(?:\.[A-Za-z_]\w*)*)$")


class HandFunction:
    def __init__(self, name, kind, forms, results, note, path, line):
        self.name = name
        self.kind = kind  # member, static, field (read and written), readonly (read only)
        self.forms = forms  # the forms as written; "" for a field
        self.results = results  # result words, in order
        self.note = note
        self.path = path
        self.line = line
        self.headers = []  # the file's 'include' lines: headers of the enumerations its words name


class HandBlock:
    def __init__(self, kind, name, base, engine, path, line):
        self.kind = kind  # "class" or "table"
        self.name = name
        self.base = base  # None: a class of the tables; "" for none
        self.engine = engine
        self.path = path
        self.line = line
        self.functions = []
        self.notes = []  # paragraphs the reference prints under the header ('note' lines)


def split_arrow(text):
    """'(a, function(b -> c)) -> d: note' -> ('(a, function(b -> c))', 'd: note'), at the
    first '->' outside brackets; None when there is none."""
    depth = 0
    for i, ch in enumerate(text):
        depth += ch == "("
        depth -= ch == ")"
        if depth == 0 and text.startswith("->", i):
            return text[:i], text[i + 2:]
    return None


def read_hand_table(path):
    blocks, block, headers = [], None, []
    for number, text in read_lines(path):
        words = text.split()
        if words[0] == "include":
            if len(words) != 2:
                fail(path, number, "an include line names one header: include stage/scene/Director.h")
            headers.append(words[1])
            continue
        if words[0] in ("class", "table"):
            if len(words) < 2:
                fail(path, number, "'%s' names a %s" % (words[0], words[0]))
            name, options = words[1], words[2:]
            if words[0] == "table":
                if options or not HAND_TABLE_NAME.match(name):
                    fail(path, number, "a table line is: table <name> ('_G' for the global functions)")
                block = HandBlock("table", name, None, None, path, number)
            else:
                if not OBJECT_WORD.match(name) and not re.match(r"^[A-Za-z_]\w*$", name) or name.endswith(("[]", "!")):
                    fail(path, number, "'%s' is not a script type name" % name)
                if len(options) % 2 or any(k not in ("base", "engine") for k in options[::2]):
                    fail(path, number, "a class line is: class <type> [base <type or ->] [engine <engine class>]")
                given = dict(zip(options[::2], options[1::2]))
                if "engine" in given and "base" not in given:
                    fail(path, number, "a class registered by hand names its base ('base -' for none)")
                base = given.get("base")
                block = HandBlock("class", name, None if base is None else ("" if base == "-" else base),
                                  given.get("engine"), path, number)
            blocks.append(block)
            continue
        if words[0] == "note":
            if block is None or len(words) < 2:
                fail(path, number, "a note line follows a class or table line: note <one paragraph>")
            block.notes.append(text[len("note"):].strip())
            continue
        if block is None:
            fail(path, number, "a function line before the first 'class' or 'table' line")
        block.functions.append(parse_hand_function(path, number, text))
    for b in blocks:
        for fn in b.functions:
            fn.headers = headers
    return blocks


def parse_hand_function(path, number, text):
    m = FUNCTION.match(text)
    if not m:
        fail(path, number, "cannot read the function line")
    body = m.group("body").strip()
    kind = "member"
    for k in HAND_KINDS:
        if body.startswith(k + " ") or body.startswith(k + "("):
            kind, body = k, body[len(k):].strip()
    parts = split_arrow(body)
    if parts is None:
        fail(path, number, "the function line lacks '-> result'")
    forms, rest = parts[0].strip(), parts[1].strip()
    r = HAND_RESULTS.match(rest)
    if not r:
        fail(path, number, "after '->' come the result words, then ': ' and one line of meaning")
    if kind in ("field", "readonly") and forms:
        fail(path, number, "a field has no argument forms: `name` field -> word: meaning")
    if kind not in ("field", "readonly") and not forms:
        fail(path, number, "a function line gives its forms: `name` (words) -> result: meaning")
    results = [w.strip() for w in split_top(r.group("results"), ",")]
    return HandFunction(m.group("name"), kind, forms, results, r.group("note").strip(), path, number)


def check_hand_word(known, path, line, word, arg):
    """An argument word (arg) or a result word of a hand-bound function."""
    e = HAND_ENUM_WORD.match(word)
    if e:
        if e.group("names") is not None and not [n for n in e.group("names").split(",") if n.strip()]:
            fail(path, line, "the brackets after an enumeration name some of its enumerators: %s" % word)
        return
    f = HAND_FUNCTION_WORD.match(word)
    if f:
        if not arg:
            fail(path, line, "a script function is an argument word: %s" % word)
        parts = split_arrow(f.group("inner"))
        receives, returns = (f.group("inner"), None) if parts is None else parts
        for w in (split_top(receives, ",") if receives.strip() else []):
            check_hand_word(known, path, line, w.strip(), False)
        if returns is not None:
            check_hand_word(known, path, line, returns.strip(), True)
        return
    words = (ARG_WORDS.keys() | HAND_ARG_WORDS) if arg else (RESULT_WORDS.keys() | HAND_RESULT_WORDS | {"none"})
    if word in words:
        return
    m = OBJECT_WORD.match(word) or re.match(r"^([A-Z][A-Za-z]+)(\[\])?$", word)
    if m and m.group(1) in known:
        return
    fail(path, line, "unknown %s word '%s'" % ("argument" if arg else "result", word))


def check_hand_forms(known, path, line, forms):
    def split_argument(text):
        """'name: word' -> (name, word), refusing an argument without a name or a name
        that is no identifier."""
        parts = split_top(text, ":")
        if len(parts) == 1:
            fail(path, line, "the argument '%s' has no name: write it 'name: %s'" % (text, text))
        name, word = parts[0].strip(), ":".join(parts[1:]).strip()
        if word == "...":
            fail(path, line, "'...' takes no name: '%s'" % text)
        if not HAND_ARG_NAME.match(name) or name in HAND_LUA_KEYWORDS:
            fail(path, line, "the argument name '%s' is not an identifier" % name)
        if not word:
            fail(path, line, "the argument '%s' has no word after its name" % name)
        return name, word

    counts = []
    for group in (split_top(forms, "|") if forms else []):
        group_counts = set()
        for form in split_top(group, "/"):
            form = form.strip()
            if not (form.startswith("(") and form.endswith(")")):
                fail(path, line, "a form is an argument list in brackets: '%s'" % form)
            words = [w.strip() for w in split_top(form[1:-1], ",")] if form[1:-1].strip() else []
            group_counts.add(len(words))
            names = set()
            for i, word in enumerate(words):
                if word == "...":
                    if i == 0 or i != len(words) - 1:
                        fail(path, line, "'...' stands last, after the word it repeats")
                    continue
                name, word = split_argument(word)
                if name in names:
                    fail(path, line, "the name '%s' stands twice in the form %s" % (name, form))
                names.add(name)
                for choice in split_top(word, "/"):
                    choice = choice.strip()
                    if split_top(choice, ":")[1:] and not HAND_ENUM_WORD.match(choice):
                        fail(path, line, "one name stands before the alternatives of an argument "
                                         "('name: word / word'): '%s'" % word)
                    check_hand_word(known, path, line, choice, True)
        if len(group_counts) != 1:
            fail(path, line, "overloads separated by '/' must have the same count: '%s'" % group.strip())
        counts.append(group_counts.pop())
    if len(set(counts)) != len(counts):
        fail(path, line, "two form groups have the same count; separate same-count overloads with '/'")


def read_hand_tables(registry, directories):
    """The hand-bound classes and tables of every '*.api' file of the directories, checked
    against the registry: name -> HandBlock (functions of one name merged)."""
    blocks = []
    for directory in directories:
        for entry in sorted(os.listdir(directory)):
            if entry.endswith(".api"):
                blocks += read_hand_table(os.path.join(directory, entry))
    tabled = {name for name, t in registry.types.items() if not t.extern}
    merged = {}
    for b in blocks:  # classes registered by hand first: other files may add to them
        if b.kind == "class" and b.base is not None:
            if b.name in tabled:
                fail(b.path, b.line, "%s is registered by the tables (types.txt): drop 'base' and 'engine'" % b.name)
            if b.name in merged:
                fail(b.path, b.line, "class %s is registered by hand twice (first in %s:%d)"
                     % (b.name, merged[b.name].path, merged[b.name].line))
            merged[b.name] = HandBlock("class", b.name, b.base, b.engine, b.path, b.line)
    known = set(registry.types) | set(merged)
    for b in blocks:
        if b.kind == "class" and b.base is None and b.name not in tabled and b.name not in merged:
            fail(b.path, b.line, "%s is no class of the tables; a class registered by hand names its base" % b.name)
        if b.kind == "class" and b.base and b.base not in known:
            fail(b.path, b.line, "the base %s of %s is no script type" % (b.base, b.name))
        target = merged.get(b.name)
        if target is None:
            target = merged[b.name] = HandBlock(b.kind, b.name, None, None, b.path, b.line)
        elif target.kind != b.kind:
            fail(b.path, b.line, "%s is a class in %s:%d" % (b.name, target.path, target.line))
        target.notes += b.notes
        for fn in b.functions:
            twin = next((f for f in target.functions if f.name == fn.name), None)
            if twin:
                fail(fn.path, fn.line, "function %s of %s repeats (first in %s:%d)"
                     % (fn.name, b.name, twin.path, twin.line))
            check_hand_forms(known, fn.path, fn.line, fn.forms)
            for word in fn.results:
                check_hand_word(known, fn.path, fn.line, word, False)
            target.functions.append(fn)
    return merged


HAND_ENUM_IN_TEXT = re.compile(r"\b(?P<word>int|uint|ushort|ubyte|ssize):(?P<enum>(?:[A-Za-z_]\w*::)+[A-Za-z_]\w*)"
                               r"(?:\((?P<names>[^()]*)\))?")


def hand_reference_function(fn, names=None, owner=None):
    """The function's line as written, each enumeration its words name shown with the values
    of the enumerators meant (read from the headers through `names`, an ArgumentNames;
    without it the words stand alone)."""
    def values(m):
        if names is None:
            return m.group("word")
        enum = m.group("enum")
        meant = None if m.group("names") is None else [n.strip() for n in m.group("names").split(",")]
        named_enumeration(names.index, enum, meant, names.hand_headers(fn.headers, owner), fn.path, fn.line)
        return "%s %s" % (m.group("word"), enumeration_values(names.index, enum, m.group("word"), meant))
    kind = "" if fn.kind == "member" else fn.kind + " "
    forms = HAND_ENUM_IN_TEXT.sub(values, fn.forms) + " " if fn.forms else ""
    results = ", ".join(HAND_ENUM_IN_TEXT.sub(values, r) for r in fn.results)
    return "- `%s` %s%s-> %s: %s" % (fn.name, kind, forms, results, fn.note)


# ---- argument names ----
#
# The reference names every argument of a generated function: the table's name where it
# gives one, else the name of the parameter in the declaration of the engine method the
# form calls (declarations.py reads the headers). A form's declarations are those of the
# called name visible in the engine class (its own hide its bases'; `using` brings them
# back), of the kind the wrapper calls (static, member, constructor), public, taking the
# form's count plus the defaults appended, and whose parameter types fit the words.

INTEGER_TYPE = re.compile(r"^(?:(?:unsigned|signed) )?(?:char|short|int|long|long long|long int|short int)$|"
                          r"^(?:unsigned|signed)$|^(?:std::)?u?int(?:8|16|32|64|ptr)_t$|^(?:std::)?s?size_t$|"
                          r"^GL(?:int|uint|enum|sizei|ubyte|ushort|short|byte|bitfield)$|^ptrdiff_t$")
FLOAT_TYPE = re.compile(r"^(?:float|double|long double|GLfloat|GLclampf|GLdouble)$")
STRING_TYPE = re.compile(r"^(?:std::)?(?:string|string_view)$|^(?:char|GLchar)\*$")
# Argument words that are one engine value type each; a parameter of that type fits.
VALUE_WORDS = {"Vec2", "Vec3", "Vec4", "Size", "Rect", "Color3B", "Color4B", "Color4F", "AffineTransform", "Mat4",
               "FontDefinition", "ValueMap", "Value", "ValueMapIntKey", "ValueVector", "PhysicsMaterial",
               "BlendFunc"}
VALUE_TYPE_NAMES = {"TTFConfig": {"TTFConfig", "_ttfConfig"}}
VECTOR_ELEMENTS = {"string[]": STRING_TYPE, "int[]": INTEGER_TYPE, "number[]": FLOAT_TYPE}


def type_parts(index, param_type, cls):
    """(the type's last name, pointer depth, whole normal text, an enumeration?), aliases
    followed."""
    t = declarations.normal_type(param_type)
    enum = False
    for _ in range(4):
        found = index.find_type(cls, t)
        if found is None or found[0] == "class":
            break
        if found[0] == "enum":
            enum = True
            break
        target = declarations.normal_type(found[1]) + "*" * (len(t) - len(t.rstrip("*")))
        if target == t:
            break
        t = target
    pointers = len(t) - len(t.rstrip("*"))
    bare = t.rstrip("*").strip()
    last = declarations.strip_template_arguments(bare).rsplit("::", 1)[-1].strip()
    if INTEGER_TYPE.match(bare) or FLOAT_TYPE.match(bare) or bare == "char":
        last = bare
    return last, pointers, t, enum and not pointers


def word_fit(registry, index, word, parameter, cls):
    """How well an argument word fits a parameter of a declaration of cls: 2 its own type,
    1 converted, 0 not at all."""
    plain, cpp = split_parameter_type(word)
    raw = declarations.normal_type(parameter.type)
    raw_last = declarations.strip_template_arguments(raw.rstrip("*")).rsplit("::", 1)[-1]
    last, pointers, whole, enum = type_parts(index, parameter.type, cls)
    if cpp is not None:
        wanted = declarations.normal_type(cpp).rsplit("::", 1)[-1]
        return 2 if wanted in (raw_last, last) and not pointers else 0
    if plain in ("value", "function"):
        # Any script value, or an empty one of whatever the parameter is.
        if plain == "function" and not pointers and ("function<" in whole or last.endswith(("Callback", "Handler"))):
            return 2
        return 1
    integer = bool(INTEGER_TYPE.match(last)) and not pointers
    floating = bool(FLOAT_TYPE.match(last)) and not pointers
    boolean = last == "bool" and not pointers
    if plain == "number":
        return 2 if floating else 1 if integer or boolean else 0
    if plain in ("int", "uint", "ushort", "ubyte", "ssize"):
        if integer or enum:
            return 2
        return 1 if floating or boolean else 0
    if plain == "bool":
        return 2 if boolean else 1 if integer or floating else 0
    if plain == "string":
        return 2 if STRING_TYPE.match(whole) or STRING_TYPE.match(last + "*" * pointers) else 0
    if plain in VALUE_WORDS or plain in VALUE_TYPE_NAMES:
        names = VALUE_TYPE_NAMES.get(plain, {plain})
        return 2 if not pointers and (raw_last in names or last in names) else 0
    if plain in VECTOR_ELEMENTS:
        m = re.match(r"^(?:std::)?vector<(.*)>$", whole)
        return 2 if m and VECTOR_ELEMENTS[plain].match(declarations.normal_type(m.group(1))) else 0
    m = OBJECT_WORD.match(plain)
    if m and m.group(2) == "[]":
        return 2 if re.match(r"^(?:stage::|std::)?(?:Vector|vector)<.*\*>$", whole) else 0
    if m:
        if pointers != 1:
            return 0
        engine = registry.types[m.group(1)].engine.rsplit("::", 1)[-1]
        return 2 if last == engine else 1
    return 0


class Naming:
    """The names of one form's arguments and where they come from."""

    def __init__(self, names, sources, found=None):
        self.names = names  # one per argument (None: unnamed)
        self.sources = sources  # "table" or "declaration", one per argument (None: unnamed)
        self.found = found or []  # the declarations that gave the names
        # The values each argument shows: (enumeration, enumerators meant or None for all), or None.
        self.enums = [None] * len(names)


def form_candidates(index, cls, fn, method):
    if fn.kind == "constructor":
        found = index.constructors(cls)
    else:
        found = index.lookup(cls, method)
        found = [d for d in found if d.kind in (("static",) if fn.kind == "static" else ("member", "static"))]
    return [d for d in found if d.access == "public"]


def call_count(fn, count, longest):
    """The arguments the engine receives: the form's and the defaults appended."""
    missing = longest - count
    if missing and fn.defaults and (count > 0 or missing <= len(fn.defaults)):
        return count + len(fn.defaults[len(fn.defaults) - missing:])
    return count


def form_calls(fn):
    """(group, engine method, arguments the engine receives) of each form count."""
    longest = max(len(g[0].words) for g in fn.groups)
    for number, group in enumerate(fn.groups):
        method = fn.name
        if fn.calls:
            method = fn.calls[0] if len(fn.calls) == 1 else fn.calls[number]
        yield group, method, call_count(fn, len(group[0].words), longest)


def engine_class(registry, index, block):
    engine = registry.types[block.type_name]
    return index.find_class(engine.engine, engine.header) if engine.header else None


def name_forms(registry, index, block, fn, where):
    """[[Naming per form] per group] and the problems found ("table:line: message"). Each
    Naming also gives the enumeration each argument takes (see argument_enumerations)."""
    problems = []
    cls = engine_class(registry, index, block)
    out = []
    for group, method, arity in form_calls(fn):
        named = []
        for form in group:
            naming, problem = name_form(registry, index, cls, fn, method, arity, form)
            naming.enums, mixed = argument_enumerations(index, block, fn, form, naming.found, cls, where)
            named.append(naming)
            for message in ([problem] if problem else []) + mixed:
                shown = "(%s)" % ", ".join(form.words)
                problems.append("%s:%d: `%s` %s of %s: %s" % (where, fn.line, fn.name, shown, block.type_name, message))
        out.append(named)
    return out, problems


def fitting_declarations(registry, index, cls, fn, method, arity, form):
    """The declarations a form's call may reach (public, of its kind, taking `arity`
    arguments), and [(score, declaration)] of those whose parameters fit its words."""
    candidates = [d for d in form_candidates(index, cls, fn, method) if d.takes(arity)]
    fitting = []
    for d in candidates:
        fits = [word_fit(registry, index, w, d.parameters[i], d.owner)
                if i < len(d.parameters) else 1 for i, w in enumerate(form.words)]
        if all(fits):
            fitting.append((sum(fits), d))
    return candidates, fitting


def name_form(registry, index, cls, fn, method, arity, form):
    """The Naming of one form and a problem (None when every argument is named)."""
    count = len(form.words)
    given = form.names
    table_only = Naming(list(given), ["table" if n else None for n in given])
    if count == 0:
        return table_only, None
    complete = all(given)
    if fn.field or (fn.manual and complete):
        # No call, or a hand-written wrapper the table names: the table's names stand.
        if complete:
            return table_only, None
        return table_only, "name its arguments in the table (%s)" % ("a field has no declaration" if fn.field
                                                                     else "a hand-written wrapper")
    if cls is None:
        if complete:
            return table_only, None
        return table_only, ("the engine class is not declared in its header (a macro's?): name the arguments "
                            "in the table")
    candidates, fitting = fitting_declarations(registry, index, cls, fn, method, arity, form)
    if not fitting:
        if complete:
            return table_only, None
        what = "no public declaration of %s::%s takes %d argument%s" % (
            cls.qualified, method, arity, "" if arity == 1 else "s")
        if candidates:
            what = "no declaration of %s::%s fits the words (%s)" % (
                cls.qualified, method, "; ".join("%s at %s" % (d, d.where()) for d in candidates))
        return table_only, what + ": name the arguments in the table or correct the words"
    def names_of(d):
        return [d.parameters[i].name if i < len(d.parameters) else None for i in range(count)]
    agreeing = [(score, d) for score, d in fitting
                if all(g is None or n is None or g == n for g, n in zip(given, names_of(d)))]
    if not agreeing:
        d = fitting[0][1]
        return table_only, "the table names (%s) but %s at %s names (%s)" % (
            ", ".join(n or "-" for n in given), d, d.where(), ", ".join(n or "-" for n in names_of(d)))
    tuples = {tuple(names_of(d)) for _, d in agreeing}
    if len(tuples) > 1:
        best = max(score for score, _ in agreeing)
        agreeing = [(score, d) for score, d in agreeing if score == best]
        tuples = {tuple(names_of(d)) for _, d in agreeing}
    chosen = [d for _, d in agreeing]
    if len(tuples) > 1:
        return table_only, "declarations fit and name the arguments differently: %s; name them in the table " \
            "or use a better-typed word" % "; ".join("%s at %s" % (d, d.where()) for d in chosen)
    names = list(next(iter(tuples)))
    final, sources, unnamed = [], [], []
    for i, (g, n) in enumerate(zip(given, names)):
        if g:
            final.append(g)
            sources.append("table")
        elif n:
            final.append(n)
            sources.append("declaration")
        else:
            final.append(None)
            sources.append(None)
            unnamed.append(i + 1)
    if unnamed:
        return Naming(final, sources, chosen), "argument%s %s %s no name in %s" % (
            "s" if len(unnamed) > 1 else "", ", ".join(map(str, unnamed)), "have" if len(unnamed) > 1 else "has",
            "; ".join("%s at %s" % (d, d.where()) for d in chosen))
    return Naming(final, sources, chosen), None


# ---- enumerations ----
#
# An integer word that reaches an enumeration parameter or comes from an enumeration
# result shows the enumeration's values as its declaration gives them:
# `type: int (0 FREE, 1 RELATIVE, 2 GROUPED)`. A hand-bound table names the enumeration
# after the word, `int:stage::Director::Projection`, or some of its enumerators,
# `int:stage::ScriptHandlerMgr::HandlerType(LISTENER_KEY_PRESSED, LISTENER_KEY_RELEASED)`.

INTEGER_WORDS = {"int", "uint", "ushort", "ubyte", "ssize"}
# 'int:stage::X' or 'int:stage::X(A, B)' in a hand-bound table: the enumeration (a
# qualified name) and the enumerators meant (all when no brackets).
HAND_ENUM_WORD = re.compile(r"^(?P<word>int|uint|ushort|ubyte|ssize):(?P<enum>(?:[A-Za-z_]\w*::)+[A-Za-z_]\w*)"
                            r"(?:\((?P<names>[^()]*)\))?$")


def named_enumeration(index, enum, meant, headers, path, line):
    """The enumerators of an enumeration a table names (looked for as Index.enumeration_named
    does, in the headers given); one that no header read declares, or that lacks one of the
    enumerators meant, fails the table."""
    enumerators = index.enumeration_named(enum, headers)
    if enumerators is None:
        fail(path, line, "no header read declares the enumeration %s: name its header in an 'include' line of "
                         "the file" % enum)
    unknown = [n for n in meant or [] if n not in dict(enumerators)]
    if unknown:
        fail(path, line, "%s has no enumerator %s" % (enum, ", ".join(unknown)))
    return enumerators


def carried_values(index, block, fn, word, where):
    """(enumeration, enumerators meant or None for all) of the enumeration an integer word
    of the table says it carries ('int=editor::FrameType'), None when it names none. The
    enumeration is looked for in the header of the class it is nested in, in the table's
    include lines and in the header of the block's engine class, with what they include;
    one that no header read declares, or an enumerator it lacks, fails the table."""
    carried = carried_enumeration(word)
    if carried is None:
        return None
    enum, names = carried
    engine_header = index.headers.get(block.engine)
    named_enumeration(index, enum, names, list(block.includes) + ([engine_header] if engine_header else []),
                      where, fn.line)
    return declarations.normal_type(enum), names


def refuse_needless_carry(found, kinds, where, fn, what):
    """A table names the enumeration of an integer only where the engine declares it plain."""
    declared = sorted(k for k in kinds if k)
    if declared:
        fail(where, fn.line, "%s is declared with the enumeration %s (%s): its values show without '=' in the "
                             "table" % (what, declared[0], "; ".join("%s at %s" % (d, d.where()) for d in found)))


def argument_enumerations(index, block, fn, form, found, cls, where):
    """The values each integer argument of a form shows, (enumeration, enumerators meant or
    None for all) or None: those of the enumeration its parameter takes in the declarations
    found, of the one its cast names where none was found (a macro's function), or of the
    one the table says a plain integer carries; and a message for each argument the
    declarations disagree on. `cls` is the engine class (None when its header does not
    declare it)."""
    enums, problems = [], []
    header = index.headers.get(block.engine)
    for i, word in enumerate(form.words):
        kinds = set()
        plain, cpp = split_parameter_type(word)
        if plain in INTEGER_WORDS and found:
            kinds = {index.enumeration(d.owner, d.parameters[i].type) for d in found if i < len(d.parameters)}
        elif plain in INTEGER_WORDS and cpp:
            if cls is not None:
                kinds = {index.enumeration(cls, cpp)}
            elif index.enumeration_named(cpp, [header] if header else []) is not None:
                kinds = {declarations.normal_type(cpp)}
        carried = carried_values(index, block, fn, word, where)
        if carried:
            refuse_needless_carry(found, kinds, where, fn, "argument %d" % (i + 1))
            enums.append(carried)
            continue
        if len(kinds) > 1:
            problems.append("argument %d is an enumeration in some declarations and not in others: %s" % (
                i + 1, "; ".join("%s at %s" % (d, d.where()) for d in found)))
            kinds = set()
        kind = kinds.pop() if kinds else None
        enums.append((kind, None) if kind else None)
    return enums, problems


def result_enumeration(registry, index, block, fn, where):
    """The values an integer result shows, (enumeration, enumerators meant or None for all)
    or None: those of the enumeration the declarations the function's forms call (those
    fitting best) return, or of the one the table says a plain integer result carries; and
    the problems found."""
    if fn.result not in INTEGER_WORDS or fn.field or fn.kind == "constructor":
        return (carried_values(index, block, fn, fn.result_carries, where) if fn.result_carries else None), []
    cls = engine_class(registry, index, block)
    found = []
    for group, method, arity in (form_calls(fn) if cls is not None else []):
        for form in group:
            fitting = fitting_declarations(registry, index, cls, fn, method, arity, form)[1]
            best = max((score for score, _ in fitting), default=None)
            found += [d for score, d in fitting if score == best and d not in found]
    kinds = {index.enumeration(d.owner, d.result) for d in found}
    if fn.result_carries:
        refuse_needless_carry(found, kinds, where, fn, "the result")
        return carried_values(index, block, fn, fn.result_carries, where), []
    if len(kinds) > 1:
        return None, ["%s:%d: `%s` of %s: the result is an enumeration in some declarations and not in others: %s"
                      % (where, fn.line, fn.name, block.type_name,
                         "; ".join("%s at %s" % (d, d.where()) for d in found))]
    kind = kinds.pop() if kinds else None
    return ((kind, None) if kind else None), []


def word_value(word, value):
    """An enumerator's value as the script passes or receives it through the word: a 32-bit
    flag above the int range reads negative through `int` (0x80000000 is -2147483648)."""
    if word == "int" and 2 ** 31 <= value < 2 ** 32:
        return value - 2 ** 32
    if word == "uint" and -2 ** 31 <= value < 0:
        return value + 2 ** 32
    return value


def enumeration_values(index, enum, word, names=None):
    """'(0 FREE, 1 RELATIVE)': the enumerators of the enumeration (those named, in the
    enumeration's order) with their values as the word carries them."""
    return "(%s)" % ", ".join("%d %s" % (word_value(word, value), name) for name, value in index.enumerators[enum]
                              if names is None or name in names)


def shown_word(index, word, values):
    """An integer word as the reference shows it: with the values of its enumeration,
    `values` (enumeration, enumerators meant or None for all), or alone for None."""
    word = split_parameter_type(word)[0]
    return "%s %s" % (word, enumeration_values(index, values[0], word, values[1])) if values else word


class ArgumentNames:
    """The names of every generated function's arguments, from the tables and the engine
    headers below `root`; `problems` lists each form some argument of which has no name."""

    def __init__(self, registry, root):
        headers = {t.engine: t.header for t in registry.types.values() if t.header}
        self.index = declarations.Index(root, headers)
        self.registry = registry
        self.forms = {}  # (type name, function name) -> [[Naming]]
        self.problems = []

    def add(self, table_path, block, fn):
        """[[Naming per form] per group] and the enumeration of the result (None: none)."""
        named, problems = name_forms(self.registry, self.index, block, fn, table_path)
        result, result_problems = result_enumeration(self.registry, self.index, block, fn, table_path)
        self.forms[(block.type_name, fn.name)] = named
        self.problems += problems + result_problems
        return named, result

    def hand_headers(self, headers, owner=None):
        """Where the enumerations a hand-bound table names are looked for (besides the header
        of the class each is nested in): the file's include lines and the header of the
        owner's engine class (types.txt), with what they include."""
        t = self.registry.types.get(owner)
        return list(headers) + ([t.header] if t is not None and t.header else [])

    def headers_read(self):
        return [os.path.join(self.index.root, p) for p in self.index.read]


# The script modules in the order a reader meets them, with what each holds.
REFERENCE_MODULES = [
    ("st", "the engine: nodes, scenes, sprites, actions, the director, events, textures, labels, "
           "particles, tile maps, physics, audio, 3D models, the extension controls, HTTP requests "
           "and WebSockets"),
    ("stui", "the widgets: buttons, texts, images, sliders, layouts, scroll, list and page views"),
    ("sted", "the visual editor's files: armatures, UI files, scenes, components and action timelines"),
    ("sp", "skeletal animation nodes"),
    ("stexp", "the fast tile map and the video player"),
    ("gl", "OpenGL ES 2.0 calls for the draw functions of `st.GLNode`"),
    # The game host's native modules (stage-game opens them; so does stagelua, lfs on require).
    ("net", "the game's TCP client: a net object, its dials and connections, requests with "
            "replies, notifies and pushes in the game packet"),
    ("protobufl", "the protobuf codec: descriptor sets, messages read and written, patterns and "
                  "decoding into tables"),
    ("utils", "the host's small services: MD5 of a file, a folder, a zip entry, UTF-8 steps, the "
              "build mode (not `st.utils`, the engine's helpers)"),
    ("lfs", "the file system: folders, their listing and file attributes"),
    ("c_bridge", "calls into the host's platform glue classes, and their action events"),
]
# Plain tables that stand as modules of their own (the others' names have a dot).
TABLE_MODULES = {"gl", "net", "protobufl", "utils", "lfs", "c_bridge"}
GLOBALS = "global names"


def reference_anchor(name):
    return name.replace(".", "").lower()


def reference_argument(word, name):
    word = split_parameter_type(word)[0]
    return "%s: %s" % (name, word) if name else word


def reference_function(fn, named=None, result=None, index=None):
    """The function's line; `named` gives each form's Naming (else the table's names),
    with the enumerations of its arguments, and `result` the result's enumeration (their
    values are read from `index`)."""
    def arguments(gi, fi, form):
        naming = named[gi][fi] if named else None
        names = naming.names if naming else form.names
        enums = naming.enums if naming else [None] * len(form.words)
        return ", ".join(reference_argument(shown_word(index, w, e), n) for w, n, e in zip(form.words, names, enums))
    forms = " | ".join(" / ".join("(%s)" % arguments(gi, fi, form) for fi, form in enumerate(group))
                       for gi, group in enumerate(fn.groups))
    kind = "" if fn.kind == "member" else fn.kind + " "
    line = "- `%s` %s%s -> %s" % (fn.name, kind, forms, shown_word(index, fn.result, result))
    return line + (": " + fn.note if fn.note else "")


def reference_module(name):
    """The module a class or table belongs to; GLOBALS for global names."""
    return name.split(".", 1)[0] if "." in name or name in TABLE_MODULES else GLOBALS


class ReferenceEntry:
    """One section of the reference: a class (of the tables or registered by hand) or a table."""

    def __init__(self, name, kind, engine=None, base="", base_seen=True):
        self.name = name
        self.kind = kind  # "class", "hand class" or "table"
        self.engine = engine
        self.base = base
        self.base_seen = base_seen  # False: the base is registered by no module
        self.lines = []  # (function name, reference line)
        self.notes = []  # paragraphs under the header

    def add(self, name, line):
        for i, (existing, _) in enumerate(self.lines):
            if existing == name:  # a hand-written function in place of the generated one
                self.lines[i] = (name, line)
                return
        self.lines.append((name, line))


def reference_entries(registry, hand, names=None):
    entries = {}
    for folder in sorted(registry.folders):
        module, tables = check_module(registry, folder)
        blocks = {b.type_name: (table, b) for table in tables for b in table.classes}
        for t in module.types:
            registered = t.base in registry.types and not registry.types[t.base].extern
            entry = entries[t.name] = ReferenceEntry(t.name, "class", t.engine, t.base, not t.base or registered)
            table, block = blocks.get(t.name, (None, None))
            for fn in (block.functions if block else []):
                named, result = names.add(table.path, block, fn) if names else (None, None)
                entry.add(fn.name, reference_function(fn, named, result, names.index if names else None))
    for name, block in hand.items():
        entry = entries.get(name)
        if entry is None:
            kind = "table" if block.kind == "table" else "hand class"
            entry = entries[name] = ReferenceEntry(name, kind, block.engine, block.base or "")
        entry.notes += block.notes
        for fn in block.functions:
            entry.add(fn.name, hand_reference_function(fn, names, name))
    return entries


def reference_header(entry):
    if entry.kind == "table":
        if entry.name == "_G":
            return "Global functions, called by name alone."
        return ("A table of functions, not a class: a function is called `%s.name(...)`, one marked `static` "
                "`%s:name(...)`." % (entry.name, entry.name))
    base = "no base"
    if entry.base:
        base = "base `%s`" % entry.base
        if not entry.base_seen:
            base += " (a class scripts do not see: nothing is inherited from it)"
    if entry.kind == "hand class":
        engine = "engine class `%s`, " % entry.engine if entry.engine else ""
        return "Registered by hand: %s%s." % (engine, base)
    return "Engine class `%s`, %s." % (entry.engine, base)


def emit_reference(registry, hand=None, names=None):
    """The script API as Markdown: per module, its classes and tables in alphabetical order.
    With `names` (ArgumentNames) every argument of a generated function is named."""
    modules = {}
    for entry in reference_entries(registry, hand or {}, names).values():
        modules.setdefault(reference_module(entry.name), []).append(entry)
    order = [name for name, _ in REFERENCE_MODULES if name in modules]
    order += sorted(name for name in modules if name not in order and name != GLOBALS)
    order += [GLOBALS] if GLOBALS in modules else []
    what = dict(REFERENCE_MODULES)
    what[GLOBALS] = ("the names the bindings add to the global table: the platform class bridge, the "
                     "script handler registry, and the deprecated classes and matrix functions")
    out = ["# Script API reference", "",
           "Written by the build from the binding tables (stage/scripting/lua-bindings/generator/tables) "
           "and, for the functions bound by hand, from the table beside each hand-written source "
           "(stage/scripting/lua-bindings/manual/*.api, and for the game host's native modules "
           "classes/*/binding/*.api and linux/GameModules.api); do not edit. Each class lists its engine class, "
           "its base and its functions, with the arguments of each form as `name: word` (`|` separates "
           "forms by argument count, `/` overloads of one count) and the result word after `->`; a "
           "generated function's argument names are its engine declaration's (or its table's where no "
           "declaration gives them). An integer the engine declares with an enumeration type, or reads as one, "
           "is followed by the enumeration's values and names, from its header: "
           "`type: int (0 FREE, 1 RELATIVE, 2 GROUPED)`. "
           "The words are explained in docs/values.md, and docs/guide.md shows them at work. An argument "
           "`name: function(a, b -> c)` is a script function, which receives a and b and returns c; "
           "`...` stands for any number of further "
           "values of the word before it. `static` functions are called on the class table "
           "(`st.Sprite:create(...)`), the others on an object; a `field` is read and written as "
           "`object.name`, a `readonly` one only read.", ""]
    for name in order:
        classes = sum(1 for e in modules[name] if e.kind != "table")
        tables = len(modules[name]) - classes
        parts = ["%d class%s" % (classes, "es" if classes != 1 else "")] if classes else []
        parts += ["%d table%s of functions" % (tables, "s" if tables != 1 else "")] if tables else []
        counts = ", ".join(parts)
        out.append("- [%s](#%s): %s; %s" % ("`%s`" % name if name != GLOBALS else "Global names",
                                             "module-" + name if name != GLOBALS else "global-names",
                                             counts, what.get(name, "")))
    for name in order:
        out += ["", "## Module %s" % name if name != GLOBALS else "## Global names", ""]
        if name in what:
            out += ["Holds %s." % what[name], ""]
        entries = sorted(modules[name], key=lambda e: e.name.lower())
        out.append(", ".join("[%s](#%s)" % (e.name.split(".", 1)[-1] if e.name != name else e.name,
                                            reference_anchor(e.name)) for e in entries))
        out.append("")
        for e in entries:
            out += ["### %s" % e.name, "", reference_header(e)]
            for note in e.notes:
                out += ["", note]
            if e.lines:
                out.append("")
                out += [line for _, line in e.lines]
            else:
                out += ["", "No functions of its own."]
            out.append("")
    return "\n".join(out).rstrip() + "\n"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def write_depfile(path, target, headers):
    """A make rule: the reference depends on the headers its names were read from."""
    def escape(p):
        return os.path.abspath(p).replace("\\", "/").replace(" ", "\\ ").replace("$", "$$").replace("#", "\\#")
    lines = ["%s: \\" % escape(target)] + ["  %s \\" % escape(h) for h in headers] + [""]
    write_if_changed(path, "\n".join(lines) + "\n")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tables", required=True, help="the tables folder (one subfolder per module)")
    parser.add_argument("--folder", "--module", dest="folder",
                        help="the table folder: a folder of --tables, or a path to one elsewhere")
    parser.add_argument("--check", action="store_true", help="only read and check the tables")
    parser.add_argument("--table", help="stem of the class table to emit")
    parser.add_argument("--register", action="store_true", help="emit the module's entry point")
    parser.add_argument("--out", help="the C++ source to write")
    parser.add_argument("--header", help="the header of the entry point to write (with --register)")
    parser.add_argument("--reference", help="write the script API reference of every folder (Markdown) here")
    parser.add_argument("--hand", action="append", default=[],
                        help="with --reference: a folder of hand-bound function tables (*.api)")
    parser.add_argument("--source-root", default=ROOT,
                        help="with --reference: the source tree the engine headers of types.txt are in")
    parser.add_argument("--depfile", help="with --reference: write the headers read here, as a make rule")
    args = parser.parse_args(argv)
    if not args.reference and not args.folder:
        parser.error("--folder is required")
    try:
        if args.reference:
            registry = Registry(args.tables)
            names = ArgumentNames(registry, args.source_root)
            text = emit_reference(registry, read_hand_tables(registry, args.hand), names)
            # A form the reference cannot name shows its words alone (the test of the
            # reference's names fails on it) and is reported here with its table line.
            for problem in names.problems:
                sys.stderr.write("binding generator: warning: %s\n" % problem)
            write_if_changed(args.reference, text)
            if args.depfile:
                write_depfile(args.depfile, args.reference, names.headers_read())
            return 0
        extra = args.folder if os.path.isdir(args.folder) and os.sep in args.folder else None
        registry = Registry(args.tables, extra)
        module, tables = check_module(registry, args.folder)
        if args.check:
            return 0
        if args.register:
            write_if_changed(args.out, emit_register(module, tables))
            if args.header:
                write_if_changed(args.header, emit_header(module))
        elif args.table:
            found = [t for t in tables if t.stem == args.table]
            if not found:
                raise TableError("folder %s has no table %s.txt" % (module.folder, args.table))
            write_if_changed(args.out, emit_table(registry, module, found[0]))
        return 0
    except TableError as error:
        sys.stderr.write("binding generator: error: %s\n" % error)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
