"""The binding generator refuses faulty tables with a message naming the file and line."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR = sys.argv.pop(1)  # generate.py
TABLES = os.path.join(os.path.dirname(GENERATOR), "tables")


class GeneratorRefusesFaultyTables(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.tables = os.path.join(self.dir, "tables")
        shutil.copytree(TABLES, self.tables)

    def tearDown(self):
        shutil.rmtree(self.dir)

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


if __name__ == "__main__":
    unittest.main()
