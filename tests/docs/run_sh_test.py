#!/usr/bin/env python3
"""./run.sh --game DIR on source folders, good and bad, as the README promises.

  run_sh_test.py ROOT TREE

run.sh runs with STAGE_RUN_TREE=TREE (the built test tree), so it skips its own build.
Prints "N passed, N failed".
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngcheck import distinct_colours  # noqa: E402

MAIN = "local scene = st.Scene:create()\nscene:addChild(st.LayerColor:create({ r = %d, g = 40, b = 40, a = 255 }))\n" \
       "st.Director:getInstance():runWithScene(scene)\n" \
       "io.write(select(2, pcall(require, 'src/nothere')), '\\n')\n"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def main(argv):
    root, tree = (os.path.abspath(a) for a in argv)
    scratch = tempfile.mkdtemp(prefix="run-sh-")
    env = dict(os.environ, STAGE_RUN_TREE=tree, LP_NUM_THREADS="0", XDG_DATA_HOME=os.path.join(scratch, "data"),
               XDG_CACHE_HOME=os.path.join(scratch, "cache"))
    passed = failed = 0

    def run(*args):
        r = subprocess.run([os.path.join(root, "run.sh")] + list(args), cwd=scratch, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        return r.returncode, r.stdout.decode("utf-8", "replace")

    def packed_copy(source):
        # run.sh's copy of a source folder: named after it and the checksum of its full path.
        checksum = subprocess.run(["cksum"], input=os.path.realpath(source).encode(), stdout=subprocess.PIPE,
                                  check=True).stdout.split()[0].decode()
        return os.path.join(tree, "games", os.path.basename(source) + "-" + checksum)

    def check(ok, what, output=""):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            print("FAILED %s\n%s" % (what, output[-3000:]))

    try:
        shot = os.path.join(scratch, "shot.png")
        headless = ["--headless", "--frames", "2", "--screenshot", shot]
        # Folders that hold no game: refused before anything is built or started.
        write(os.path.join(scratch, "nomain", "src", "other.lua"), "return 1\n")
        for folder, expected in (("missing", "run.sh: no game folder missing"),
                                 ("nomain", "run.sh: nomain has no src/main.lua")):
            status, output = run("--game", folder, *headless)
            check(status == 2 and expected in output and "stage-game" not in output, folder, output)

        # Scripts the loader would refuse: the file and line are printed, the host does not start.
        for name, files, expected in (
                ("syntax", {"src/main.lua": "local x = 1\nx = = 2\n"}, "stagecrypt: src/main.lua:2: unexpected symbol near '='"),
                ("latin1", {"src/main.lua": "require('util')\n", "src/util.lua": b"-- caf\xe9\n"},
                 "stagecrypt: src/util.lua:1: not UTF-8 text")):
            for path, text in files.items():
                write(os.path.join(scratch, name, path), text)
            status, output = run("--game", name, *headless)
            check(status == 1 and expected in output and "the game was not started" in output
                  and not os.path.exists(shot), name, output)

        # A res/ that is a link to a folder is packed like the game's own; a loop of links
        # is named and the host does not start.
        linked = os.path.join(scratch, "linked")
        write(os.path.join(scratch, "pictures", "hero.png"), b"not read")
        write(os.path.join(linked, "src", "main.lua"),
              "io.write('hero found: ', tostring(st.FileUtils:getInstance():isFileExist('res/hero.png')), '\\n')\n")
        os.symlink(os.path.join(scratch, "pictures"), os.path.join(linked, "res"))
        status, output = run("--game", "linked", *headless)
        check(status == 0 and "hero found: true" in output, "a res/ linked to a folder is packed", output)
        os.symlink("..", os.path.join(scratch, "pictures", "up"))
        status, output = run("--game", "linked", *headless)
        check(status == 1 and os.path.join(os.path.realpath(linked), "res", "up") + ": a loop of links" in output
              and "the game was not started" in output, "a loop of links is refused by name", output)
        shutil.rmtree(packed_copy(linked), ignore_errors=True)

        # A good folder runs; an edit shows at the next run, which rewrites only the edited script.
        game = os.path.join(scratch, "good")
        write(os.path.join(game, "src", "main.lua"), MAIN % 200)
        write(os.path.join(game, "src", "extra.lua"), "return {}\n")
        os.makedirs(os.path.join(game, "res"))
        shutil.copy(os.path.join(root, "examples", "hello", "res", "hero.png"), os.path.join(game, "res", "hero.png"))
        status, output = run("--game", "good", *headless)
        check(status == 0 and distinct_colours(shot) >= 1, "a good folder runs", output)
        # The copy is named after the folder and the checksum of its full path; a missing
        # module's error names the copy.
        folder = packed_copy(game)
        check(os.path.isdir(folder), "the packed copy is the tree's games/good-<checksum>", output)
        check("no file '%s/src/nothere.luac'" % folder in output, "a missing module's error names the copy", output)
        if os.path.isdir(folder):
            before = {f: os.stat(os.path.join(folder, f)).st_mtime_ns for f in ("src/extra.lua", "res/hero.png")}
            with open(shot, "rb") as f:
                first = f.read()
            write(os.path.join(game, "src", "main.lua"), MAIN % 40)
            os.remove(os.path.join(game, "src", "extra.lua"))
            status, output = run("--game", "good", *headless)
            with open(shot, "rb") as f:
                second = f.read()
            check(status == 0 and first != second, "the edit shows", output)
            check(os.stat(os.path.join(folder, "res/hero.png")).st_mtime_ns == before["res/hero.png"],
                  "an unchanged file is not written again", output)
            check(not os.path.exists(os.path.join(folder, "src/extra.lua")), "a removed script goes", output)
            shutil.rmtree(folder, ignore_errors=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
