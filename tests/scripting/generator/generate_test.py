"""The binding generator refuses faulty tables with a message naming the file and line."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR = sys.argv.pop(1)  # generate.py
TABLES = os.path.join(os.path.dirname(GENERATOR), "tables")
MANUAL = os.path.join(os.path.dirname(GENERATOR), "..", "manual")  # the hand-bound tables (*.api)
# The cases of naming arguments from declarations: NameCases.h and its table.
NAME_CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tables", "names")
sys.path.insert(0, os.path.dirname(os.path.abspath(GENERATOR)))
import generate  # noqa: E402


class TablesCopy(unittest.TestCase):
    """Each test edits its own copy of the tables."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.tables = os.path.join(self.dir, "tables")
        shutil.copytree(TABLES, self.tables)

    def tearDown(self):
        shutil.rmtree(self.dir)


class GeneratorRefusesFaultyTables(TablesCopy):

    def edit(self, name, old, new):
        path = os.path.join(self.tables, "st", name)
        with open(path) as f:
            text = f.read()
        self.assertIn(old, text)
        with open(path, "w") as f:
            f.write(text.replace(old, new, 1))

    def run_generator(self, *extra):
        return subprocess.run([sys.executable, GENERATOR, "--tables", self.tables, "--module", "st"] + list(extra),
                              capture_output=True, text=True)

    def assertRefused(self, *fragments):
        result = self.run_generator("--check")
        self.assertEqual(result.returncode, 1, result.stderr)
        for fragment in fragments:
            self.assertIn(fragment, result.stderr)

    def test_the_tables_as_committed_pass(self):
        self.assertEqual(self.run_generator("--check").returncode, 0)

    def test_a_base_after_its_subclass(self):
        # st.Scene moved above st.Node, its base.
        path = os.path.join(self.tables, "st", "types.txt")
        with open(path) as f:
            lines = f.read().split("\n")
        node = next(i for i, l in enumerate(lines) if l.startswith("st.Node "))
        scene = next(i for i, l in enumerate(lines) if l.startswith("st.Scene "))
        lines.insert(node, lines.pop(scene))
        with open(path, "w") as f:
            f.write("\n".join(lines))
        self.assertRefused("types.txt:", "the base st.Node of st.Scene stands below it")

    def test_a_count_that_differs_from_the_block_header(self):
        self.edit("node.txt", "base `st.Ref`, 132 functions.", "base `st.Ref`, 131 functions.")
        self.assertRefused("node.txt:", "st.Node lists 132 functions but its header says 131")

    def test_a_repeated_function_name(self):
        self.edit("node.txt", "- `getTag` () -> int", "- `setTag` () -> int")
        self.assertRefused("node.txt:", "function setTag of st.Node repeats")

    def test_a_repeated_type(self):
        self.edit("types.txt", "st.Console ", "st.Node ")
        self.assertRefused("types.txt:", "script type st.Node repeats")

    def test_an_unknown_word(self):
        self.edit("node.txt", "- `getTag` () -> int", "- `getTag` () -> integer")
        self.assertRefused("node.txt:", "unknown result word 'integer'")


    def add_folder(self, name, types):
        os.makedirs(os.path.join(self.tables, name))
        with open(os.path.join(self.tables, name, "types.txt"), "w") as f:
            f.write("module stx\nregister register_all_stage_x\nwrapper lua_stage_x_\n"
                    "registration lua_register_stage_x_\n" + types)

    def check_folder(self, name):
        return subprocess.run([sys.executable, GENERATOR, "--tables", self.tables, "--folder", name, "--check"],
                              capture_output=True, text=True)

    def test_a_type_that_two_folders_register(self):
        self.add_folder("x", "st.Node  st.Ref  stage::Node  stage/scene/Node.h\n")
        result = self.check_folder("x")
        self.assertEqual(result.returncode, 1)
        self.assertIn("script type st.Node is registered by two folders", result.stderr)

    def test_an_extern_line_gives_way_to_the_folder_that_registers_the_type(self):
        # st's types.txt names st.FontAtlas extern.
        self.add_folder("x", "st.FontAtlas  st.Ref  stage::FontAtlas  stage/text/FontAtlas.h\n"
                             "stx.Thing  st.FontAtlas  stage::Thing  stage/Thing.h\n")
        self.assertEqual(self.check_folder("x").returncode, 0, self.check_folder("x").stderr)
        self.assertEqual(self.run_generator("--check").returncode, 0)

    def test_a_base_that_no_file_registers_needs_an_extern_line(self):
        self.add_folder("x", "stx.Thing  stx.Missing  stage::Thing  stage/Thing.h\n")
        result = self.check_folder("x")
        self.assertEqual(result.returncode, 1)
        self.assertIn("the base stx.Missing of stx.Thing is no type of any folder", result.stderr)
        shutil.rmtree(os.path.join(self.tables, "x"))
        self.add_folder("x", "stx.Thing  stx.Missing  stage::Thing  stage/Thing.h\n"
                             "extern stx.Missing  stage::Missing  -\n")
        self.assertEqual(self.check_folder("x").returncode, 0)

    def test_a_map_of_objects_is_no_argument(self):
        self.edit("node.txt", "- `getTag` () -> int", "- `getTag` (st.Node{}) -> st.Node{}")
        self.assertRefused("node.txt:", "a map of objects is a result word only: st.Node{}")


PROBE_TYPES = """
st.Probe   st.Ref   stage::Probe   stage/Probe.h
st.Iface   -        stage::Iface   stage/Iface.h
"""
# Named by the module's own types.txt once an "st" table takes widgets.
PROBE_WIDGET = "extern stui.Widget  stage::ui::Widget  stage/ui/Widget.h\n"

PROBE_TABLE = """
**st.Probe**: engine class `stage::Probe`, base `st.Ref`, 7 functions.
- `at` () | (int) | (int, bool) -> none @guard a2 >= 0 && a2 < self->count() @defaults 0, true
- `get` (int) -> st.Node @guard a2 >= 0
- `find` (st.Node!, int) / (string, int) -> st.Node
- `saveToFile` (string, int:stage::Image::Format) / (string, bool) -> bool
- `setBlendFunc` (BlendFunc) -> none
- `create` static (stui.Widget, stui.Widget!) -> st.Probe
- `attach` (st.Node!) -> none
**st.Iface**: engine class `stage::Iface`, no base, 1 function. @ref
- `getFrameSize` () -> Size
"""


class GeneratorEmitsDirectives(TablesCopy):
    """The directives and words the tables use become the C++ they stand for."""

    def setUp(self):
        super().setUp()
        types = os.path.join(self.tables, "st", "types.txt")
        with open(types) as f:
            named = "extern stui.Widget" in f.read()
        with open(types, "a") as f:
            f.write(PROBE_TYPES + ("" if named else PROBE_WIDGET))

    def emit(self, table):
        with open(os.path.join(self.tables, "st", "probe.txt"), "w") as f:
            f.write(table)
        out = os.path.join(self.dir, "probe.cpp")
        result = subprocess.run([sys.executable, GENERATOR, "--tables", self.tables, "--module", "st",
                                 "--table", "probe", "--out", out], capture_output=True, text=True)
        if result.returncode != 0:
            return None, result.stderr
        with open(out) as f:
            return f.read(), result.stderr

    def wrapper(self, code, name):
        start = code.index("int lua_stage_%s(lua_State* L) {" % name)
        return code[start:code.index("\n}\n", start)]

    def test_a_guard_is_tested_after_the_conversions_of_the_forms_that_name_its_arguments(self):
        code, _ = self.emit(PROBE_TABLE)
        at = self.wrapper(code, "Probe_at")
        guard = "if (!(a2.get() >= 0 && a2.get() < self->count())) { return 0; }"
        self.assertEqual(at.count(guard), 2, at)
        # The argument-less form has no a2: the guard does not apply to it.
        self.assertIn("case 0:\n        { self->at(0, true); return 0; }", at)
        self.assertLess(at.index("a2.read(L, 2)"), at.index(guard))

    def test_a_refused_call_gives_one_nil_when_the_function_has_a_result(self):
        code, _ = self.emit(PROBE_TABLE)
        get = self.wrapper(code, "Probe_get")
        self.assertIn("if (!(a2.get() >= 0)) { lua_pushnil(L); return 1; }", get)
        # A nil for the needed node: refused, and logged, once both forms of the count have
        # been tried.
        find = self.wrapper(code, "Probe_find")
        fallback = ('{ lw::NeededKind a2; lw::Int a3; if (a2.read(L, 2, "st.Node") && a3.read(L, 3)) '
                    '{ lw::logNilObjects(L, {2}); lua_pushnil(L); return 1; } }')
        self.assertEqual(find.count(fallback), 1, find)
        self.assertIn("lw::Needed<lw::Object<stage::Node>> a2;", find)
        self.assertLess(find.rindex("self->find(a2.get(), a3.get())"), find.index(fallback))
        # A function without a result gives nothing when refused; a static one with a
        # needed object and a result gives one nil.
        self.assertNotIn("lua_pushnil", self.wrapper(code, "Probe_at"))
        self.assertIn('{ lw::NeededKind a2; if (a2.read(L, 2, "st.Node")) { lw::logNilObjects(L, {2}); return 0; } }',
                      self.wrapper(code, "Probe_attach"))
        self.assertIn("lw::logNilObjects(L, {3}); lua_pushnil(L); return 1;", self.wrapper(code, "Probe_create"))

    def test_a_default_value_may_hold_commas_inside_brackets(self):
        table = PROBE_TABLE.replace("@defaults 0, true", "@defaults stage::Vec2(1, -2), f(a, b)")
        at = self.wrapper(self.emit(table)[0], "Probe_at")
        self.assertIn("case 0:\n        { self->at(stage::Vec2(1, -2), f(a, b)); return 0; }", at)
        self.assertIn("self->at(a2.get(), f(a, b))", at)

    def test_a_parameter_type_casts_the_argument_for_its_overload(self):
        code, _ = self.emit(PROBE_TABLE)
        save = self.wrapper(code, "Probe_saveToFile")
        self.assertIn("lw::Int a3;", save)
        self.assertIn("self->saveToFile(a2.get(), static_cast<stage::Image::Format>(a3.get()))", save)
        self.assertIn("self->saveToFile(a2.get(), a3.get())", save)

    def test_the_blend_function_word_and_an_object_word_of_another_module(self):
        code, _ = self.emit(PROBE_TABLE)
        self.assertIn("lw::BlendFunc a2; if (a2.read(L, 2))", self.wrapper(code, "Probe_setBlendFunc"))
        create = self.wrapper(code, "Probe_create")
        self.assertIn('lw::Object<stage::ui::Widget> a2;', create)
        self.assertIn('lw::Needed<lw::Object<stage::ui::Widget>> a3;', create)
        self.assertIn('a3.read(L, 3, "stui.Widget")', create)
        self.assertIn('#include "stage/ui/Widget.h"', code)

    def test_a_class_marked_ref_takes_its_self_through_the_ref(self):
        code, _ = self.emit(PROBE_TABLE)
        self.assertIn('lw::selfThroughRef<stage::Iface>(L, "st.Iface")', self.wrapper(code, "Iface_getFrameSize"))
        self.assertIn('lw::self<stage::Probe>(L, "st.Probe")', self.wrapper(code, "Probe_at"))

    def assertSameCode(self, edits, plain):
        """The probe table with the edits (old, new) emits the code `plain` does; returns it."""
        table = PROBE_TABLE
        for old, new in edits:
            self.assertIn(old, table)
            table = table.replace(old, new)
        code, stderr = self.emit(table)
        self.assertIsNotNone(code, stderr)
        self.assertEqual(code, self.emit(plain)[0])
        return code

    def test_argument_names_leave_the_wrappers_as_they_are(self):
        code = self.assertSameCode([
            ("() | (int) | (int, bool) -> none @guard", "() | (index: int) | (index: int, wrap: bool) -> none @guard"),
            ("(st.Node!, int) / (string, int)", "(node: st.Node!, depth: int) / (name: string, depth: int)"),
            ("(string, int:stage::Image::Format) / (string, bool)",
             "(path: string, format: int:stage::Image::Format) / (path: string, flipped: bool)"),
            ("(BlendFunc)", "(blendFunc: BlendFunc)"),
            ("(stui.Widget, stui.Widget!)", "(parent: stui.Widget / st.Node, child: stui.Widget!)"),
        ], PROBE_TABLE.replace("(stui.Widget, stui.Widget!)", "(stui.Widget / st.Node, stui.Widget!)"))
        self.assertIn("static_cast<stage::Image::Format>(a3.get())", code)

    def test_the_enumeration_a_plain_integer_carries_leaves_the_wrapper_as_it_is(self):
        code = self.assertSameCode([
            ("() | (int) | (int, bool) -> none @guard",
             "() | (int=stage::Image::Format(PNG, JPG)) | (index: int=stage::Image::Format, bool) -> none @guard"),
            ("(st.Node!, int) / (string, int)", "(st.Node!, int) / (string, uint=stage::Image::Format)"),
            ("- `get` (int) -> st.Node", "- `get` (int=stage::Image::Format(PNG, JPG)) -> st.Node"),
        ], PROBE_TABLE.replace("(string, int)", "(string, uint)"))
        self.assertIn("self->at(a2.get(), a3.get())", self.wrapper(code, "Probe_at"))
        # A result word too: the integer is pushed as it is.
        table = PROBE_TABLE.replace("- `setBlendFunc` (BlendFunc) -> none",
                                    "- `setBlendFunc` (BlendFunc) -> int=stage::Image::Format(PNG): a note")
        code, stderr = self.emit(table)
        self.assertIsNotNone(code, stderr)
        self.assertIn("lw::pushNumber(L, self->setBlendFunc(a2.get())); return 1;",
                      self.wrapper(code, "Probe_setBlendFunc"))
        self.assertIn("// a note\n", code)

    def test_faulty_directives_are_refused(self):
        for table, message in [
            (PROBE_TABLE.replace(" @ref", " @interface"), "unknown class directive '@interface'"),
            (PROBE_TABLE.replace("@guard a2 >= 0 && a2 < self->count()", "@guard"), "@guard needs a C++ condition"),
            (PROBE_TABLE.replace("int:stage::Image::Format", "int:Format;"), "'Format;' is no C++ parameter type"),
            (PROBE_TABLE.replace("(BlendFunc)", "(blend func: BlendFunc)"),
             "an argument's name is a word of letters, digits and '_': 'blend func: BlendFunc'"),
            (PROBE_TABLE.replace("(BlendFunc)", "(: BlendFunc)"), "an argument's name is a word"),
        ]:
            code, stderr = self.emit(table)
            self.assertIsNone(code, message)
            self.assertIn("probe.txt:", stderr)
            self.assertIn(message, stderr)


# The names each function of tables/names/cases.txt gets from NameCases.h, as the forms
# show them ('-': none), and a fragment of the problem reported (None: every argument named).
NAMING_CASES = [
    # Overloads told apart by count; a static function.
    ("stnames.Base", "create", "(duration) | (duration, fileName)", None),
    ("stnames.Base", "setScale", "(scale) | (scaleX, scaleY)", None),
    # Parameters left out by shorter forms have defaults in the declaration.
    ("stnames.Base", "count", "(total) | (total, label) | (total, label, loud)", None),
    # Same-count overloads told apart by type.
    ("stnames.Base", "pick", "(index) / (name)", None),
    ("stnames.Derived", "paint", "(color) / (colorName)", None),
    ("stnames.Derived", "tint", "(amount)", None),
    ("stnames.Derived", "tintOn", "(on)", None),
    # Integer words reach enumerations, through an alias too; an object word a pointer.
    ("stnames.Derived", "setMode", "(mode)", None),
    ("stnames.Derived", "setLevel", "(level)", None),
    ("stnames.Derived", "setNode", "(node)", None),
    # An int fits an enumeration better than a bool; a cast picks the bool.
    ("stnames.Derived", "cast", "(mode)", None),
    ("stnames.Derived", "castFlag", "(enabled)", None),
    # Protected in its class; made public by a 'using' in the subclass.
    ("stnames.Base", "guarded", "(-)", "no public declaration of stage::namecases::Base::guarded takes 1 argument"),
    ("stnames.Derived", "guarded", "(value)", None),
    # A subclass's setScale hides every setScale of its base; its 'using' keeps Base's move.
    ("stnames.Derived", "setScale", "(factor) | (-, -)",
     "no public declaration of stage::namecases::Derived::setScale takes 2 arguments"),
    ("stnames.Derived", "move", "(offset) / (offset) | (dx, dy)", None),
    ("stnames.Derived", "rename", "(title)", None),
    # Constructors, one with a default.
    ("stnames.Derived", "new", "(capacity) / (fileName) | (fileName, capacity)", None),
    # Two declarations fit equally and disagree; a table name picks one.
    ("stnames.Derived", "choose", "(-)", "declarations fit and name the arguments differently: "
     "stage::namecases::Derived::choose(int first) at tests/scripting/generator/tables/names/NameCases.h:"),
    ("stnames.Derived", "chooseFirst", "(first)", None),
    # Unnamed parameters are reported with their declaration; a table may name them.
    ("stnames.Derived", "unnamed", "(-)", "argument 1 has no name in stage::namecases::Derived::unnamed(float)"),
    ("stnames.Derived", "halfNamed", "(position, -)", "argument 2 has no name in "
     "stage::namecases::Derived::halfNamed(const Vec2& position, float) at "
     "tests/scripting/generator/tables/names/NameCases.h:"),
    ("stnames.Derived", "unnamedNamed", "(amount)", None),
    # A table name the declaration contradicts.
    ("stnames.Derived", "renamed", "(total)", "the table names (total) but stage::namecases::Derived::renamed(int "
     "count) at tests/scripting/generator/tables/names/NameCases.h:"),
    # @defaults appended: the one-argument form calls reach(a2, 5).
    ("stnames.Derived", "span", "(from) | (from, to) | (from, to, step)", None),
    ("stnames.Derived", "reach", "(target) | (target, speed)", None),
    ("stnames.Derived", "reachAlone", "(distance)", None),
    # Fields and hand-written wrappers: the table names them.
    ("stnames.Derived", "setRaw", "(-)", "name its arguments in the table (a field has no declaration)"),
    ("stnames.Derived", "setRawNamed", "(raw)", None),
    ("stnames.Derived", "pickManual", "(slot)", None),
    ("stnames.Derived", "pickByHand", "(index)", None),
    ("stnames.Derived", "nowhere", "(-)", "no public declaration of stage::namecases::Derived::nowhere takes 1 argument"),
    # A class a macro declares is not seen: the table names its arguments.
    ("stnames.MacroKind", "make", "(-)", "the engine class is not declared in its header (a macro's?)"),
    ("stnames.MacroKind", "makeNamed", "(speed)", None),
    # Enumerations (their values: ENUMERATION_CASES).
    ("stnames.Derived", "setKind", "(kind)", None),
    ("stnames.Derived", "getKind", "()", None),
    ("stnames.Derived", "setFlags", "(flags)", None),
    ("stnames.Derived", "setFlagsSigned", "(flags)", None),
    ("stnames.Derived", "setOld", "(old)", None),
    ("stnames.Derived", "getLevel", "()", None),
    ("stnames.Derived", "getCount", "()", None),
    # Plain integers the table says carry an enumeration's values (ENUMERATION_CASES).
    ("stnames.Derived", "setStyle", "(style)", None),
    ("stnames.Derived", "setStyleSome", "(style)", None),
    ("stnames.Derived", "getStyle", "()", None),
    ("stnames.Derived", "setEase", "(style)", None),
]

# The reference lines of functions taking or returning an enumeration of NameCases.h: the
# values as the declarations give them, carried by the word.
ENUMERATION_CASES = [
    # Nested in the class; implicit increments and expressions, another enumeration's value.
    ("setKind", "- `setKind` (kind: int (3 KindFirst, 4 KindSecond, 13 KindThird, 14 KindLast)) -> none"),
    ("getKind", "- `getKind` () -> int (3 KindFirst, 4 KindSecond, 13 KindThird, 14 KindLast)"),
    # Flags: a value above the int range as uint carries it, and as int does.
    ("setFlags", "- `setFlags` (flags: uint (0 None, 1 Left, 2 Right, 3 Both, 2147483648 High)) -> none"),
    ("setFlagsSigned", "- `setFlagsSigned` (flags: int (0 None, 1 Left, 2 Right, 3 Both, -2147483648 High)) -> none"),
    # 'typedef enum {...} Name;', a character value; a result through an alias.
    ("setOld", "- `setOld` (old: int (2 OldFirst, 3 OldSecond, 65 OldLast)) -> none"),
    ("getLevel", "- `getLevel` () -> int (0 Slow, 1 Fast)"),
    ("setMode", "- `setMode` (mode: int (0 Slow, 1 Fast)) -> none"),
    # No enumeration: the word alone.
    ("getCount", "- `getCount` () -> int"),
    ("choose", "- `choose` (int) -> none"),
    # A plain integer that carries an enumeration's values: all of them, those named (in
    # the enumeration's order, as the word carries them), one of another header that the
    # table's include line names.
    ("setStyle", "- `setStyle` (style: int (3 KindFirst, 4 KindSecond, 13 KindThird, 14 KindLast)) -> none"),
    ("setStyleSome", "- `setStyleSome` (style: uint (3 KindFirst, 13 KindThird)) -> none"),
    ("getStyle", "- `getStyle` () -> int (0 None, -2147483648 High): the flags"),
    ("setEase", "- `setEase` (style: int (-1 CUSTOM_EASING, 25 Back_EaseIn)) -> none"),
]


class GeneratorNamesArguments(unittest.TestCase):
    """The reference names each argument from the engine declaration the form calls."""

    @classmethod
    def setUpClass(cls):
        registry = generate.Registry(TABLES, NAME_CASES)
        _, tables = generate.check_module(registry, NAME_CASES)
        names = generate.ArgumentNames(registry, generate.ROOT)
        cls.results = {}
        for table in tables:
            for block in table.classes:
                for fn in block.functions:
                    named, problems = generate.name_forms(registry, names.index, block, fn, "cases.txt")
                    shown = " | ".join(" / ".join("(%s)" % ", ".join(n or "-" for n in form.names) for form in group)
                                       for group in named)
                    cls.results[(block.type_name, fn.name)] = (shown, problems)

    def test_each_case_names_its_arguments_or_reports_its_problem(self):
        for type_name, function, shown, problem in NAMING_CASES:
            with self.subTest(function="%s.%s" % (type_name, function)):
                got, problems = self.results[(type_name, function)]
                self.assertEqual(got, shown)
                if problem is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn("cases.txt:", problems[0])
                    self.assertIn(problem, problems[0])

    def test_every_function_of_the_cases_table_is_a_case(self):
        self.assertEqual(sorted(self.results), sorted((t, f) for t, f, _, _ in NAMING_CASES))

    def derived(self):
        registry = generate.Registry(TABLES, NAME_CASES)
        _, tables = generate.check_module(registry, NAME_CASES)
        names = generate.ArgumentNames(registry, generate.ROOT)
        derived = next(b for t in tables for b in t.classes if b.type_name == "stnames.Derived")
        return registry, names, derived

    def test_enumeration_arguments_and_results_show_the_declared_values(self):
        _, names, derived = self.derived()
        functions = {fn.name: fn for fn in derived.functions}
        for function, line in ENUMERATION_CASES:
            with self.subTest(function=function):
                named, result = names.add("cases.txt", derived, functions[function])
                self.assertEqual(generate.reference_function(functions[function], named, result, names.index), line)

    def test_a_faulty_enumeration_of_a_plain_integer_is_refused(self):
        registry, names, derived = self.derived()
        for line, message in [
            ("- `setStyle` (int=stage::namecases::Nowhere) -> none",
             "no header read declares the enumeration stage::namecases::Nowhere: name its header in an 'include' line"),
            ("- `setStyle` (int=stage::namecases::Mode(Slow, Medium)) -> none",
             "stage::namecases::Mode has no enumerator Medium"),
            ("- `getStyle` () -> int=stage::namecases::Mode(Fastest)",
             "stage::namecases::Mode has no enumerator Fastest"),
            # The engine declares it with an enumeration already: its values show anyway.
            ("- `setMode` (int=stage::namecases::Mode) -> none",
             "argument 1 is declared with the enumeration stage::namecases::Mode"),
            ("- `getKind` () -> int=stage::namecases::Derived::Kind",
             "the result is declared with the enumeration stage::namecases::Derived::Kind"),
            # Only an integer word carries an enumeration, without a cast, by its qualified name.
            ("- `tint` (number=stage::namecases::Mode) -> none", "an integer word names the enumeration"),
            ("- `cast` (int:bool=stage::namecases::Mode) -> none", "an integer word names the enumeration"),
            ("- `setMode` (int=Mode) -> none", "an integer word names the enumeration"),
            ("- `getCount` () -> bool=stage::namecases::Mode", "an integer word names the enumeration"),
            ("- `setStyle` (int=stage::namecases::Mode()) -> none", "the brackets after an enumeration name some"),
        ]:
            with self.subTest(line=line):
                with self.assertRaises(generate.TableError) as caught:
                    fn = generate.parse_function("cases.txt", 9, line, {})
                    generate.check_function(registry, "cases.txt", derived, fn)
                    names.add("cases.txt", derived, fn)
                self.assertIn("cases.txt:9: ", str(caught.exception))
                self.assertIn(message, str(caught.exception))


class GeneratorReadsHandTables(TablesCopy):
    """The tables of the hand-bound functions enter the reference, or are refused with a
    message naming the file and line."""

    def setUp(self):
        super().setUp()
        self.hand = os.path.join(self.dir, "manual")
        os.makedirs(self.hand)
        for name in os.listdir(MANUAL):
            if name.endswith(".api"):
                shutil.copy(os.path.join(MANUAL, name), self.hand)

    def reference(self, *extra):
        out = os.path.join(self.dir, "script-api.md")
        result = subprocess.run([sys.executable, GENERATOR, "--tables", self.tables, "--reference", out,
                                 "--hand", self.hand] + list(extra), capture_output=True, text=True)
        if result.returncode != 0:
            return None, result.stderr
        with open(out) as f:
            return f.read(), result.stderr

    def section(self, text, name):
        start = text.index("\n### %s\n" % name)
        end = text.find("\n### ", start + 1)
        return text[start:end if end >= 0 else len(text)]

    def test_the_hand_tables_as_committed_enter_the_reference(self):
        text, stderr = self.reference()
        self.assertIsNotNone(text, stderr)
        self.assertIn("- `create` static (action: st.FiniteTimeAction, ...) | (actions: st.FiniteTimeAction[]) "
                      "-> st.Sequence: ", self.section(text, "st.Sequence"))
        # The hand-written listener takes the place of the table's line of the same name.
        widget = self.section(text, "stui.Widget")
        self.assertEqual(widget.count("- `addTouchEventListener` "), 1, widget)
        self.assertIn("- `addTouchEventListener` (callback: function(stui.Widget, int (0 BEGAN, 1 MOVED, 2 ENDED, "
                      "3 CANCELED))) -> none: ", widget)
        # Classes and tables registered by hand, with their bases.
        self.assertIn("Registered by hand: engine class `GLNode`, base `st.Node`.", self.section(text, "st.GLNode"))
        self.assertIn("## Module gl", text)
        self.assertIn("- `clear` (mask: uint) -> none: ", self.section(text, "gl"))
        self.assertIn("- `status` readonly -> int: ", self.section(text, "st.XMLHttpRequest"))

    def write_hand_table(self, table):
        with open(os.path.join(self.hand, "zz.api"), "w") as f:
            f.write("# a table of this test\n" + table)

    def assertHandTableRefused(self, table, message):
        self.write_hand_table(table)
        text, stderr = self.reference()
        self.assertTrue(text is None, "accepted: " + table)
        self.assertIn("zz.api:3: ", stderr, message)  # the function line
        self.assertIn(message, stderr)

    def test_named_forms_enter_the_reference_as_written(self):
        line = ("- `probeNamed` (source: string / st.Texture2D, rect: Rect) | (source: string / st.Texture2D) / "
                "(handler: function(st.Node, int -> bool)) | (first: int, second: int, ...) -> none: "
                "reads source, then rect")
        self.write_hand_table("class st.Node\n" + line + "\n")
        text, stderr = self.reference()
        self.assertIsNotNone(text, stderr)
        self.assertIn("\n" + line + "\n", self.section(text, "st.Node"))

    def test_enumerations_a_hand_table_names_show_their_declared_values(self):
        self.write_hand_table("include stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h\nclass st.Node\n"
                              "- `probeKinds` (kind: int:stage::ScriptHandlerMgr::HandlerType(WEBSOCKET_ERROR, "
                              "NODE_EVENT), handler: function(int:stage::TransitionScene::Orientation)) -> "
                              "int, int:stage::TMXTileFlags_(TileFlipHorizontal): reads kind\n")
        text, stderr = self.reference()
        self.assertIsNotNone(text, stderr)
        # The enumerators named, in the enumeration's order; a flag above the int range as
        # int carries it.
        self.assertIn("\n- `probeKinds` (kind: int (0 NODE_EVENT, 19 WEBSOCKET_ERROR), handler: function(int (0 FIRST, "
                      "1 SECOND))) -> int, int (-2147483648 TileFlipHorizontal): reads kind\n", self.section(text, "st.Node"))
        for line, message in [
            ("- `x` (kind: int:stage::Nowhere::Kind) -> none: m\n",
             "no header read declares the enumeration stage::Nowhere::Kind: name its header in an 'include' line"),
            ("- `x` () -> int:stage::TextHAlignment(LEFT, MIDDLE): m\n", "stage::TextHAlignment has no enumerator MIDDLE"),
            ("- `x` (kind: int:stage::TextHAlignment()) -> none: m\n",
             "the brackets after an enumeration name some of its enumerators"),
        ]:
            self.write_hand_table("class st.Node\n" + line)
            text, stderr = self.reference()
            self.assertIsNone(text, line)
            self.assertIn("zz.api:3: ", stderr)
            self.assertIn(message, stderr)

    def test_unnamed_and_misnamed_arguments_are_refused(self):
        for forms, message in [
            ("(int)", "the argument 'int' has no name: write it 'name: int'"),
            ("(count: int, string)", "the argument 'string' has no name"),
            ("(function(st.Node))", "the argument 'function(st.Node)' has no name"),
            ("(string / st.Texture2D)", "the argument 'string / st.Texture2D' has no name"),
            ("(2d: int)", "the argument name '2d' is not an identifier"),
            ("(first-value: int)", "the argument name 'first-value' is not an identifier"),
            ("(st.node: st.Node)", "the argument name 'st.node' is not an identifier"),
            ("(: int)", "the argument name '' is not an identifier"),
            ("(end: st.Node)", "the argument name 'end' is not an identifier"),
            ("(function: function)", "the argument name 'function' is not an identifier"),
            ("(x:)", "the argument 'x' has no word after its name"),
            ("(more: ...)", "'...' takes no name: 'more: ...'"),
            ("(first: int, rest: ...)", "'...' takes no name"),
            ("(source: string / image: st.Texture2D)",
             "one name stands before the alternatives of an argument ('name: word / word')"),
            ("(a: int, b: string, a: bool)", "the name 'a' stands twice in the form (a: int, b: string, a: bool)"),
            ("() | (node: st.Node, node: st.Node)", "the name 'node' stands twice"),
            ("(a: int) / (b: string, b: string)", "the name 'b' stands twice"),
            ("(handler: function(event: string))", "unknown result word 'event: string'"),
        ]:
            self.assertHandTableRefused("class st.Node\n- `x` %s -> none: m\n" % forms, message)

    def test_the_reference_names_the_arguments_from_the_headers_it_lists(self):
        depfile = os.path.join(self.dir, "script-api.md.d")
        text, stderr = self.reference("--depfile", depfile)
        self.assertIsNotNone(text, stderr)
        self.assertIn("- `create` static (duration: number, s: number) | (duration: number, sx: number, sy: number) | "
                      "(duration: number, sx: number, sy: number, sz: number) -> st.ScaleTo",
                      self.section(text, "st.ScaleTo"))
        node = self.section(text, "st.Node")
        self.assertIn("- `setPosition` (position: Vec2) | (x: number, y: number) -> none", node)
        self.assertIn("- `setAdditionalTransform` (additionalTransform: AffineTransform) / "
                      "(additionalTransform: st.Mat4) -> none", node)
        with open(depfile) as f:
            rule = f.read()
        target, _, headers = rule.partition(":")
        self.assertEqual(target, os.path.abspath(os.path.join(self.dir, "script-api.md")))
        headers = headers.replace("\\\n", " ").split()
        root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(GENERATOR)), "..", "..", "..", ".."))
        for header in ("stage/actions/Scale.h", "stage/actions/ActionInterval.h", "stage/scene/Node.h"):
            self.assertIn(os.path.join(root, header), headers)
        self.assertTrue(all(h.endswith(".h") and os.path.isfile(h) for h in headers), headers)

    def test_a_form_whose_arguments_cannot_be_named_is_reported_and_shows_its_words(self):
        path = os.path.join(self.tables, "st", "interval.txt")
        with open(path) as f:
            text = f.read()
        old = "`create` static (number, number) | (number, number, number) | (number, number, number, number)"
        self.assertIn(old, text)
        for new, shown, message in [
            ("`create` static (time: number, number) | (number, number, number) | (number, number, number, number)",
             "(time: number, number) | (duration: number, sx: number, sy: number) |",
             "interval.txt:14: `create` (number, number) of st.ScaleTo: the table names (time, -) but "
             "stage::ScaleTo::create(float duration, float s) at stage/actions/Scale.h:"),
            ("`created` static (number, number) | (number, number, number) | (number, number, number, number)",
             "- `created` static (number, number) | (number, number, number) | (number, number, number, number)",
             "interval.txt:14: `created` (number, number) of st.ScaleTo: no public declaration of "
             "stage::ScaleTo::created takes 2 arguments"),
        ]:
            with open(path, "w") as f:
                f.write(text.replace(old, new, 1))
            result, stderr = self.reference()
            self.assertIsNotNone(result, stderr)
            self.assertIn(shown, self.section(result, "st.ScaleTo"))
            self.assertIn("binding generator: warning: ", stderr)
            self.assertIn(message, stderr)

    def test_notes_and_the_host_modules_enter_the_reference(self):
        self.write_hand_table("table net\nnote First paragraph.\n- `create` () -> net.Net: a net\n"
                              "note Second paragraph.\nclass net.Net base -\nnote What create returns.\n"
                              "- `loop_once` () -> string: one pass\nclass st.Node\nnote About nodes.\n")
        text, stderr = self.reference()
        self.assertIsNotNone(text, stderr)
        # A table named as a host module is a module of its own, with the classes of its name.
        self.assertIn("- [`net`](#module-net): 1 class, 1 table of functions; the game's TCP client", text)
        module = text[text.index("\n## Module net\n"):]
        self.assertIn("[net](#net), [Net](#netnet)", module)
        self.assertIn("`net.name(...)`, one marked `static` `net:name(...)`.\n\nFirst paragraph.\n\n"
                      "Second paragraph.\n\n- `create` () -> net.Net: a net\n", self.section(text, "net"))
        self.assertIn("Registered by hand: no base.\n\nWhat create returns.\n\n- `loop_once` () -> string: one pass",
                      self.section(text, "net.Net"))
        # A note joins a class of the tables too, before its functions.
        node = self.section(text, "st.Node")
        self.assertIn("Engine class `stage::Node`, base `st.Ref`.\n\nAbout nodes.\n\n- `", node)
        self.assertNotIn("## Module net", text[:text.index("## Global names")].split("## Module gl")[0])

    def test_faulty_hand_tables_are_refused(self):
        for table, message in [
            ("class st.Node\n- `x` (value: int) -> none\n", "then ': ' and one line of meaning"),
            ("class st.Node\n- `x` (count: integer) -> none: m\n", "unknown argument word 'integer'"),
            ("class st.Node\n- `x` (handler: function(st.Touch -> boolean)) -> none: m\n",
             "unknown argument word 'boolean'"),
            ("class st.Node\n- `x` () -> st.Nowhere: m\n", "unknown result word 'st.Nowhere'"),
            ("class st.Node\n- `x` (..., count: int) -> none: m\n", "'...' stands last"),
            ("class st.Node\n- `x` (a: int) | (b: string) -> none: m\n", "two form groups have the same count"),
            ("class st.Node\n- `getPosition` () -> none: m\n", "function getPosition of st.Node repeats"),
            ("class st.Nowhere\n- `x` () -> none: m\n", "st.Nowhere is no class of the tables"),
            ("class st.Node base st.Ref\n", "st.Node is registered by the tables"),
            ("class st.Thing base st.Nowhere\n", "the base st.Nowhere of st.Thing is no script type"),
            ("- `x` () -> none: m\n", "a function line before the first 'class' or 'table' line"),
            ("table gl\n- `x` field () -> int: m\n", "a field has no argument forms"),
            ("note Before any class.\n- `x` () -> none: m\n", "a note line follows a class or table line"),
        ]:
            self.write_hand_table(table)
            text, stderr = self.reference()
            self.assertIsNone(text, message)
            self.assertIn("zz.api:", stderr, message)
            self.assertIn(message, stderr)


if __name__ == "__main__":
    unittest.main()
