#!/usr/bin/env python3
"""Every command shown in the README and in docs/ works, or is run by CI.

  check_commands.py ROOT TREE

Commands are the lines of the fenced `sh` blocks of README.md and docs/*.md. Each must be
one this file knows: the cheap ones run here, on the programs of the built tree TREE
(`./run.sh` with STAGE_RUN_TREE=TREE, so it skips its own build; `build/<tree>/` in a
program's path becomes TREE), in a scratch folder that sees the repository's examples/;
the others name the CTest test or the line of .ci/run that runs them. A command shown but
not known here, or known here but no longer shown, fails the check: then a changed page
cannot leave an untried command behind. The README's first game must be the text of
examples/hello/src/main.lua. Prints "N passed, N failed".
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngcheck import distinct_colours  # noqa: E402

# command -> how it is exercised:
#   ("run", checks...)  run here; checks: ("png", FILE) the file is a picture of more than
#                       one colour, ("out", TEXT) the output holds TEXT, ("file", PATH)
#   ("ci", LINE)        .ci/run runs LINE (a line of it holds the text)
#   ("test", NAME)      the CTest test NAME runs the same program (its add_test is checked)
#   ("by hand", SCRIPT) a developer's check that takes minutes (no test or CI step runs it):
#                       the executable SCRIPT of the repository must be there
KNOWN = {
    "./run.sh": ("run", ("out", "stage-game: 120 frames")),
    "./run.sh --headless --frames 60 --screenshot shot.png": ("run", ("png", "shot.png")),
    "./test.sh": ("ci", "./test.sh"),
    "./run.sh --game examples/hello": ("run", ("out", "stage-game: 120 frames")),
    "./run.sh --game examples/hello --headless --frames 60 --screenshot hello.png": ("run", ("png", "hello.png")),
    "build/release/tools/stagecrypt/stagecrypt --build-key examples/hello hello-shipped":
        ("run", ("file", "hello-shipped/src/main.lua"), ("file", "hello-shipped/res/hero.png")),
    "build/release/linux/stage-game --game hello-shipped": ("run", ("out", "stage: start: ran src/main.lua")),
    "build/release/tools/stagecrypt/stagecrypt --build-key --mirror examples/hello hello-shipped":
        ("run", ("out", "0 scripts enciphered, 0 files copied, 2 unchanged, 0 removed")),
    "build/test/tools/stagelua/stagelua -e \"io.write(_VERSION, '\\n')\"": ("run", ("out", "Lua 5.1")),
    # ./test.sh passes its arguments to ctest; CI runs it with none, which runs these too.
    "./test.sh -L scripting": ("ci", "./test.sh"),
    "./test.sh -R docs.commands": ("ci", "./test.sh"),
    "build/release-test/bench/bench_startup --runs 20": ("test", "bench.startup_smoke"),
    "cmake --build build/release-test --target lua-bunnymark": ("test", "lua.bunnymark_smoke"),
    "scripts/fuzz --list": ("test", "fuzz.image_png"),
    "scripts/fuzz image_png 60": ("test", "fuzz.image_png"),
    "scripts/tsan-tests": ("ci", "scripts/tsan-tests"),
    # scripts/tsan-tests passes its arguments to ctest, like ./test.sh.
    "scripts/tsan-tests -R Console": ("ci", "scripts/tsan-tests"),
    "scripts/stress-tests build/test 5": ("by hand", "scripts/stress-tests"),
    "scripts/stress-tests build/release-test 5": ("by hand", "scripts/stress-tests"),
}


def documented(root):
    pages = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    pages += sorted(os.path.join(docs, f) for f in os.listdir(docs) if f.endswith(".md"))
    commands = []
    for page in pages:
        inside = False
        with open(page, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                stripped = line.strip()
                if stripped.startswith("```"):
                    inside = not inside and stripped == "```sh"
                    continue
                if inside and stripped:
                    # A comment after two spaces is no part of the command.
                    command = re.split(r"\s{2,}#", stripped)[0].strip()
                    commands.append((os.path.relpath(page, root), number, command))
    return commands


def added_tests(root):
    """The names of the tests the CMake files add (fuzz.NAME for each fuzz target, lua.NAME
    for each script suite)."""
    names = set()
    for folder, _, files in os.walk(root):
        if "/build" in folder[len(root):] or "/.git" in folder[len(root):]:
            continue
        for name in files:
            if name == "CMakeLists.txt":
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    text = f.read()
                    names.update(re.findall(r"add_test\(NAME ([\w.]+)[\s)]", text))
                    names.update("fuzz." + n for n in re.findall(r"stage_fuzz_target\(NAME (\w+)", text))
                    names.update("lua." + n for n in re.findall(r"stage_lua_test\(NAME ([\w.]+)[\s)]", text))
    return names


def run(root, tree, command, scratch):
    argv_text = command
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env.update({"STAGE_RUN_TREE": tree, "LP_NUM_THREADS": "0", "ALSOFT_DRIVERS": "null",
                "XDG_DATA_HOME": os.path.join(scratch, "data"), "XDG_CACHE_HOME": os.path.join(scratch, "cache")})
    if argv_text.startswith("./run.sh"):
        argv_text = os.path.join(root, "run.sh") + argv_text[len("./run.sh"):]
    argv_text = re.sub(r"^build/[\w-]+/", tree.rstrip("/") + "/", argv_text)
    result = subprocess.run(["bash", "-c", argv_text], cwd=scratch, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=600)
    output = result.stdout.decode("utf-8", "replace")
    return result.returncode, output


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    root, tree = (os.path.abspath(a) for a in argv)
    with open(os.path.join(root, ".ci", "run"), encoding="utf-8") as f:
        ci_lines = [line.strip() for line in f if not line.lstrip().startswith("#")]
    tests = added_tests(root)
    commands = documented(root)
    passed = failed = 0

    def result(ok, where, command, why=""):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            print("FAILED %s: %s%s" % (where, command, (": " + why) if why else ""))

    # The README's first game is the example's own text, not a copy that can drift.
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        blocks = re.findall(r"^```lua\n(.*?)^```", f.read(), re.M | re.S)
    with open(os.path.join(root, "examples", "hello", "src", "main.lua"), encoding="utf-8") as f:
        example = f.read()
    result(len(blocks) == 1 and blocks[0] == example, "README.md", "the lua block",
           "differs from examples/hello/src/main.lua")
    lines = len(example.splitlines())
    result(lines <= 11, "examples/hello/src/main.lua", "%d lines" % lines, "a first game of about ten lines")

    shown = {c for _, _, c in commands}
    for command in sorted(set(KNOWN) - shown):
        result(False, "check_commands.py", command, "known here but shown nowhere: update KNOWN")
    scratch = tempfile.mkdtemp(prefix="doc-commands-")
    try:
        os.symlink(os.path.join(root, "examples"), os.path.join(scratch, "examples"))
        for page, number, command in commands:
            where = "%s:%d" % (page, number)
            how = KNOWN.get(command)
            if how is None:
                result(False, where, command, "not known to tests/docs/check_commands.py: add how it is tried")
            elif how[0] == "ci":
                result(any(how[1] in line for line in ci_lines), where, command, ".ci/run does not run " + how[1])
            elif how[0] == "test":
                result(how[1] in tests, where, command, "no test " + how[1])
            elif how[0] == "by hand":
                script = os.path.join(root, how[1])
                result(os.path.isfile(script) and os.access(script, os.X_OK), where, command, "no script " + how[1])
            else:
                status, output = run(root, tree, command, scratch)
                why = "" if status == 0 else "exit status %d\n%s" % (status, output[-3000:])
                for kind, value in how[1:]:
                    if why:
                        break
                    if kind == "out" and value not in output:
                        why = "the output lacks %r\n%s" % (value, output[-3000:])
                    elif kind == "file" and not os.path.isfile(os.path.join(scratch, value)):
                        why = "no file " + value
                    elif kind == "png":
                        colours = distinct_colours(os.path.join(scratch, value))
                        if colours < 2:
                            why = "%s is not a picture of more than one colour (%d)" % (value, colours)
                result(not why, where, command, why)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
