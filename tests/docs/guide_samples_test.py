"""The guide's sample runner reads its comments as documented and judges a run by them:
script errors against errors=N, the check's mark, the exit status and the wanted log lines."""

import os
import shutil
import socket
import struct
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guide_samples  # noqa: E402

FENCE = "```"


def lua(code, before="", after=""):
    return before + FENCE + "lua\n" + code + "\n" + FENCE + "\n" + after


class Parsing(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def parse(self, page):
        path = os.path.join(self.dir, "guide.md")
        with open(path, "w", encoding="utf-8") as f:
            f.write(page)
        return guide_samples.samples(path)

    def test_options_checks_and_log_lines(self):
        cases = [
            ("a plain sample", lua("x = 1"), dict(frames=60, errors=0, logs=[], check="", runs=1)),
            ("a sample run twice", lua("x = 1", "<!-- sample: runs=2 frames=10 -->\n"), dict(runs=2, frames=10)),
            ("frames and errors in one comment", lua("x = 1", "<!-- sample: frames=90 errors=2 -->\n"),
             dict(frames=90, errors=2, logs=[])),
            ("log lines after the check", lua("x = 1", "", "<!-- check:\nassert(x)\n-->\n<!-- log: first: a -->\n"
                                                          "<!-- log: second \"b\" -->\n"),
             dict(check="assert(x)", logs=["first: a", 'second "b"'])),
            ("a log line without a check", lua("x = 1", "", "<!-- log: only -->\n"), dict(check="", logs=["only"])),
            ("a log comment past a paragraph belongs to nothing", lua("x = 1", "", "\ntext\n<!-- log: far -->\n"),
             dict(logs=[])),
            ("a sample that waits", lua("x = 1", "<!-- sample: until=answered==4 frames=2 -->\n"),
             dict(until="answered==4", frames=2, http=False)),
            ("a sample with the HTTP server", lua("x = 1", "<!-- sample: http until=done -->\n"),
             dict(until="done", http=True)),
            ("a sample with the game server", lua("x = 1", "<!-- sample: game-server until=done -->\n"),
             dict(until="done", game_server=True, http=False)),
            ("a sample with the fake passport", lua("x = 1", "<!-- sample: passport=demo-key until=done -->\n"),
             dict(until="done", passport="demo-key", http=False)),
            ("a file of another kind", "<!-- file: res/quiz.json -->\n" + FENCE + "json\n{\"a\": 1}\n" + FENCE + "\n"
             + lua("x = 1"), dict(files={"res/quiz.json": '{"a": 1}\n'})),
        ]
        for name, page, wanted in cases:
            with self.subTest(name):
                found = self.parse(page)
                self.assertEqual(len(found), 1)
                for key, value in wanted.items():
                    self.assertEqual(getattr(found[0], key), value, key)

    def test_faulty_comments_are_refused(self):
        cases = [
            ("an unknown option", lua("x = 1", "<!-- sample: frame=90 -->\n"), "unknown sample option 'frame'"),
            ("errors without a number", lua("x = 1", "<!-- sample: errors=some -->\n"), "take a number"),
            ("runs without a number", lua("x = 1", "<!-- sample: runs=twice -->\n"), "take a number"),
            ("no run at all", lua("x = 1", "<!-- sample: runs=0 -->\n"), "runs=0 runs nothing"),
            ("a console sample run twice",
             lua("x = 1", "<!-- sample: console runs=2 -->\n") + FENCE + "python\npass\n" + FENCE + "\n",
             "a console sample runs once"),
            ("a log line after a client",
             lua("x = 1", "<!-- sample: console -->\n") + FENCE + "python\npass\n" + FENCE + "\n<!-- log: x -->\n",
             "log comments follow a 'python' block"),
            ("a log line after a file of the game", lua("x = 1", "<!-- file: src/a.lua -->\n", "<!-- log: x -->\n")
             + lua("y = 1"), "log comments follow a 'lua' block"),
            ("until without an expression", lua("x = 1", "<!-- sample: until -->\n"), "until takes a Lua expression"),
            ("a console sample that waits",
             lua("x = 1", "<!-- sample: console until=x -->\n") + FENCE + "python\npass\n" + FENCE + "\n",
             "ended by its client, not until"),
            ("http with a value", lua("x = 1", "<!-- sample: http=8080 -->\n"), "http takes no value"),
            ("game-server with a value", lua("x = 1", "<!-- sample: game-server=9 -->\n"),
             "game-server takes no value"),
            ("passport without its key", lua("x = 1", "<!-- sample: passport -->\n"),
             "passport takes the application key"),
            ("a json block that is no file", FENCE + "json\n{}\n" + FENCE + "\n", "no rule runs a 'json' block"),
        ]
        for name, page, message in cases:
            with self.subTest(name):
                with self.assertRaises(ValueError) as caught:
                    self.parse(page)
                self.assertIn(message, str(caught.exception))


class Waiting(unittest.TestCase):
    def test_the_check_runs_once_the_expression_holds_and_ends_the_game(self):
        sample = guide_samples.Sample(1, "local answered = 0", "assert(answered == 4)", {}, 2, False, until="answered==4")
        script = guide_samples.main_script(sample)
        self.assertIn("if guide_frames < 2 or not (answered==4) then return end", script)
        # The game is ended before the check, so a check that raises still ends it.
        self.assertLess(script.index("endToLua()"), script.index("assert(answered == 4)"))
        plain = guide_samples.main_script(guide_samples.Sample(1, "x = 1", "", {}, 2, False))
        self.assertIn("if guide_frames < 2 then return end", plain)
        self.assertNotIn("endToLua", plain)

    def test_the_check_sees_the_samples_locals_of_any_name(self):
        # A sample's frames, entry or scheduler is not hidden by the runner's own.
        script = guide_samples.main_script(guide_samples.Sample(1, "local frames = 0", "assert(frames == 0)", {}, 2, False))
        epilogue = script[script.index("local frames = 0") + len("local frames = 0"):]
        self.assertNotRegex(epilogue, r"local [^\n]*\b(frames|entry|scheduler)\b[^\n]*=")


class HttpServer(unittest.TestCase):
    def test_serves_the_folder_and_ends_when_stopped(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        with open(os.path.join(folder, "quiz.json"), "wb") as f:
            f.write(b'{"q": "Zo\xc3\xab"}')
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        peer, url = guide_samples.http_server(root, folder)
        try:
            self.assertRegex(url, r"^http://127\.0\.0\.1:\d+$")
            with urllib.request.urlopen(url + "/files/quiz.json", timeout=60) as reply:
                self.assertEqual(reply.read(), b'{"q": "Zo\xc3\xab"}')
            with self.assertRaises(urllib.error.HTTPError) as missing:
                urllib.request.urlopen(url + "/files/missing.json", timeout=60)
            self.assertEqual(missing.exception.code, 404)
            missing.exception.close()
        finally:
            guide_samples.stop_http_server(peer)
        self.assertIsNotNone(peer.poll())


class GameServer(unittest.TestCase):
    def test_answers_requests_and_pushes_each_notify_back(self):
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        peer, port = guide_samples.game_server(root)
        try:
            with socket.create_connection(("127.0.0.1", int(port)), timeout=60) as conn:
                conn.sendall(struct.pack("<iI", 1001, 3) + b"abc" + struct.pack("<iI", 5001, 2) + b"\x08\x01")
                wanted = struct.pack("<iI", 1001, 3) + b"abc" + struct.pack("<iI", guide_samples.GAME_SERVER_PUSH, 2)
                wanted += b"\x08\x01"
                got = b""
                while len(got) < len(wanted):
                    chunk = conn.recv(4096)
                    if not chunk:
                        break
                    got += chunk
                self.assertEqual(got, wanted)
        finally:
            guide_samples.stop_http_server(peer)
        self.assertIsNotNone(peer.poll())


class Protos(unittest.TestCase):
    def test_a_proto_file_becomes_a_descriptor_set_beside_it(self):
        game = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, game)
        os.makedirs(os.path.join(game, "res"))
        with open(os.path.join(game, "res", "m.proto"), "w", encoding="utf-8") as f:
            f.write('syntax = "proto2";\npackage m;\nmessage A { optional int32 x = 1; }\n')
        self.assertEqual(guide_samples.compile_protos(game, {"res/m.proto": "", "src/a.lua": ""}), "")
        with open(os.path.join(game, "res", "m.pb"), "rb") as f:
            data = f.read()
        # A FileDescriptorSet: field 1, a FileDescriptorProto naming the file.
        self.assertEqual(data[:1], b"\x0a")
        self.assertIn(b"m.proto", data)
        with open(os.path.join(game, "res", "bad.proto"), "w", encoding="utf-8") as f:
            f.write("message {")
        self.assertIn("protoc failed on res/bad.proto", guide_samples.compile_protos(game, {"res/bad.proto": ""}))


class Judging(unittest.TestCase):
    def test_a_run_against_its_sample(self):
        error = guide_samples.ERROR + "boom\n"
        checked = guide_samples.CHECKED + "\n"
        cases = [
            ("a clean run", 0, [], checked, 0, ""),
            ("an error nobody wanted", 0, [], error + checked, 0, "1 script errors"),
            ("the one error wanted", 1, [], error + checked, 0, ""),
            ("one error more than wanted", 1, [], error + error + checked, 0, "2 script errors (1 wanted)"),
            ("a wanted error that never came", 1, [], checked, 0, "0 script errors (1 wanted)"),
            ("a failed start is never wanted", 1, [], "stage: start: src/main.lua failed: x\n" + error + checked, 0,
             "start: src/main.lua failed"),
            ("stage-game failed", 0, [], checked, 1, "stage-game ended with status 1"),
            ("the check never ran", 0, [], "", 0, "the check did not run"),
            ("the wanted log lines are there", 0, ["layer \"a\" has", "cannot read"],
             "stage: TMXMapInfo: layer \"a\" has 3 bytes\nstage: cannot read x\n" + checked, 0, ""),
            ("a wanted log line is missing", 0, ["layer \"a\" has", "cannot read"],
             "stage: TMXMapInfo: layer \"a\" has 3 bytes\n" + checked, 0, "no line of the log holds 'cannot read'"),
        ]
        for name, errors, logs, output, status, why in cases:
            with self.subTest(name):
                sample = guide_samples.Sample(1, "", "", {}, 60, False, errors, logs)
                verdict = guide_samples.judge(sample, output, status)
                if why:
                    self.assertIn(why, verdict)
                else:
                    self.assertEqual(verdict, "")


if __name__ == "__main__":
    unittest.main()
