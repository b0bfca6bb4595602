#!/usr/bin/env python3
"""Every code sample of docs/guide.md runs, as a game, in the built tree's stage-game.

  guide_samples.py ROOT TREE [PAGE]

PAGE, from ROOT, is the page whose samples run (docs/guide.md when not given; the
platform page's samples run the same way).
Each fenced `lua` block is the src/main.lua of a game of its own, run headless on the
simulated 60 Hz clock (`stage-game --headless --frames N`); the pictures, sounds and maps
of the bundled game (game/res) are in its res/ folder. HTML comments around a block steer
it:

  <!-- file: src/sheet.lua -->   before a block: the block is that file of the next game
                                 (a block of any kind but python: res/quiz.json, say)
  <!-- sample: frames=N -->      before a block: run the game N frames (default 60)
  <!-- sample: errors=N -->      before a block: the sample raises exactly N script errors
                                 on purpose (words of one sample comment combine:
                                 frames=90 errors=1)
  <!-- sample: runs=N -->        before a block: run the game N times, one after another,
                                 with the same game, writable, data and caches folders
                                 (what one run saves, the next reads); the run's number,
                                 1 to N, is in GUIDE_SAMPLE_RUN and, for the check, in
                                 the local guide_run; each run is judged alone by the
                                 rules below (not with console)
  <!-- sample: console -->       before a block: run the game without a frame limit; the
                                 next `python` block is a client run against it, with the
                                 console port in GAME_CONSOLE_PORT; the game is stopped
                                 once the client has finished
  <!-- sample: until=EXPR -->    before a block: run the game without a frame limit until
                                 the Lua expression EXPR (no blanks; the sample's top-level
                                 locals are in reach) is true and the game has had its
                                 frames; then the check runs and the game ends. For
                                 samples that wait on something outside the game, such as
                                 a server's reply; one still running after 300 s fails
  <!-- sample: http -->          before a block: the local HTTP server of the tests
                                 (tests/peers/http_server.py, whose paths its file lists)
                                 listens on 127.0.0.1 while the game runs; it serves the
                                 files of the game's res/ folder at /files/NAME and
                                 echoes a request at /echo. Its address,
                                 http://127.0.0.1:PORT, is in GAME_HTTP_URL
  <!-- sample: game-server -->   before a block: the local game-protocol server of the tests
                                 (tests/peers/game_server.py --push-back 2001) listens on
                                 127.0.0.1 while the game runs: it answers each request
                                 with a packet of the same protocol number and body, takes
                                 notifies (5000 to 5999) without a reply and sends each
                                 one's body back as a push of protocol 2001. Its port is in
                                 GAME_SERVER_PORT
  <!-- sample: passport=KEY -->  before a block: the account tests' fake passport
                                 (tests/account/fake_passport.py --key KEY) listens on
                                 127.0.0.1 while the game runs; "http://127.0.0.1:PORT" in
                                 the sample's files becomes its address, and the writable
                                 folder starts with one saved account (a player who logged
                                 in on this device before: 13800000000, password 123456,
                                 its digest in keyring/passport). The sample fails when
                                 the passport saw no request, one not signed with KEY, or
                                 a login without that digest
  <!-- check: LUA -->            after a block: run LUA when the game has had its frames
                                 (the sample's top-level locals are in reach); it fails
                                 the sample by raising an error
  <!-- log: TEXT -->             after a block (and its check): the game's output has a
                                 line holding TEXT; one comment per line wanted

A file block named *.proto is also compiled, as a game's build would, into the
descriptor set beside it (res/market.proto gives res/market.pb):
`protoc --include_imports --descriptor_set_out=res/market.pb res/market.proto`, run in the
game's folder.

A sample fails when its script raises an error anywhere, or more or fewer errors than
its errors=N (the game's own __G__TRACKBACK__, if it sets one, is still called), when
its check does not run or fails, when a line its log comments want is missing, when
stage-game fails, or when a client exits with a status other than 0. Every
`lua` and `python` block must be run by one of these rules. Prints "N passed, N failed".
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

CHECKED = "guide-sample: checked"
# How long a game that waits (until=EXPR) may run before it fails.
UNTIL_LIMIT = 300
ERROR = "guide-sample: script error: "

# Before the sample, on its first line (so its line numbers stay): every script error is
# reported, whatever handler the sample installs.
PRELUDE = (
    "do local own local function report(m) io.write('" + ERROR + "', tostring(m), '\\n') io.flush() "
    "if own then return own(m) end return m end "
    "setmetatable(_G, { __index = function(_, k) if k == '__G__TRACKBACK__' then return report end end, "
    "__newindex = function(t, k, v) if k == '__G__TRACKBACK__' then own = v else rawset(t, k, v) end end }) end "
)

# After the sample: the check runs from a scheduler entry once the frames have passed. Its
# locals are named so that they hide none of the sample's.
EPILOGUE = """
do
  local guide_scheduler, guide_frames, guide_entry = st.Director:getInstance():getScheduler(), 0
  local guide_run = tonumber(os.getenv("GUIDE_SAMPLE_RUN"))
  guide_entry = guide_scheduler:scheduleScriptFunc(function()
    guide_frames = guide_frames + 1
    if guide_frames < %(frames)d%(until)s then return end
    guide_scheduler:unscheduleScriptEntry(guide_entry)%(end)s
%(check)s
    io.write("%(checked)s\\n") io.flush()
  end, 0, false)
end
"""

BLOCK = re.compile(r"^```(\w*)\n(.*?)^```\n(?:<!-- check:(.*?)-->\n)?((?:<!-- log: [^\n]*? -->\n)*)", re.M | re.S)
COMMENT = re.compile(r"<!-- (file|sample): ([^>]*?) -->\s*$")
LOG = re.compile(r"<!-- log: ([^\n]*?) -->")
OPTIONS = ("frames", "errors", "console", "runs", "until", "http", "game-server", "passport")
# The page whose samples run (a third argument names another, from the root).
PAGE = "docs/guide.md"
# A player who logged in on this device before: the saved account a passport sample starts
# with (a phone number account in the user defaults' store), and the digest of its password
# 123456 in the keyring, where the platform keeps it.
SAVED_ACCOUNT = ("stage-user-defaults 1\n"
                 "b\tupdatedata_1.0.0\t1\n"
                 "s\tuserarray\t[{\"yjtype\":2,\"yjacc\":\"13800000000\",\"yjname\":\"player\"}]\n"
                 "b\tuserislogout\t0\n"
                 "s\tuserimgpath\t\n")
SAVED_DIGEST = "E10ADC3949BA59ABBE56E057F20F883E"
SAVED_DIGESTS = '{"13800000000":"%s"}' % SAVED_DIGEST
# The protocol number of the game server's pushes (each notify's body sent back).
GAME_SERVER_PUSH = 2001


class Sample:
    def __init__(self, line, code, check, files, frames, console, errors=0, logs=(), runs=1, until=None,
                 http=False, game_server=False, passport=None):
        self.line, self.code, self.check, self.files = line, code, check, files
        self.frames, self.console, self.client = frames, console, None
        self.errors, self.logs, self.runs = errors, list(logs), runs
        self.until, self.http, self.game_server = until, http, game_server
        self.passport = passport


def samples(page):
    """The guide's samples in order; raises ValueError for a block no rule runs."""
    with open(page, encoding="utf-8") as f:
        text = f.read()
    found, files, options = [], {}, {}
    for match in BLOCK.finditer(text):
        language, code, check = match.group(1), match.group(2), match.group(3)
        logs = LOG.findall(match.group(4))
        line = text.count("\n", 0, match.start()) + 1
        before = text[:match.start()].rstrip("\n").rsplit("\n", 1)[-1]
        comment = COMMENT.match(before.strip())
        if logs and (language != "lua" or (comment and comment.group(1) == "file")):
            raise ValueError(PAGE + ":%d: log comments follow a %r block, not a sample" % (line, language))
        if comment and comment.group(1) == "file" and language != "python":
            files[comment.group(2).strip()] = code
            continue
        if language == "lua":
            if comment:
                for word in comment.group(2).split():
                    key, _, value = word.partition("=")
                    if key not in OPTIONS:
                        raise ValueError(PAGE + ":%d: unknown sample option %r" % (line, key))
                    options[key] = value or True
            try:
                frames, errors = int(options.get("frames", 60)), int(options.get("errors", 0))
                runs = int(options.get("runs", 1))
            except ValueError:
                raise ValueError(PAGE + ":%d: frames, errors and runs take a number" % line) from None
            if runs < 1:
                raise ValueError(PAGE + ":%d: runs=%d runs nothing" % (line, runs))
            if runs > 1 and options.get("console"):
                raise ValueError(PAGE + ":%d: a console sample runs once" % line)
            until = options.get("until")
            if until is not None and (until is True or not until.strip()):
                raise ValueError(PAGE + ":%d: until takes a Lua expression" % line)
            if until is not None and options.get("console"):
                raise ValueError(PAGE + ":%d: a console sample is ended by its client, not until" % line)
            for word in ("http", "game-server"):
                if options.get(word) not in (None, True):
                    raise ValueError(PAGE + ":%d: %s takes no value" % (line, word))
            if options.get("passport") is True:
                raise ValueError(PAGE + ":%d: passport takes the application key" % line)
            found.append(Sample(line, code, (check or "").strip(), files, frames, bool(options.get("console")),
                                errors, logs, runs, until, bool(options.get("http")),
                                bool(options.get("game-server")), options.get("passport")))
            files, options = {}, {}
        elif language == "python":
            if not found or not found[-1].console or found[-1].client is not None:
                raise ValueError(PAGE + ":%d: a python block follows no console sample" % line)
            found[-1].client = code
        elif language in ("", "text"):
            continue  # output and transcripts, not code
        else:
            raise ValueError(PAGE + ":%d: no rule runs a %r block" % (line, language))
    if files:
        raise ValueError(PAGE + ": files %s belong to no sample" % ", ".join(sorted(files)))
    for sample in found:
        if sample.console and sample.client is None:
            raise ValueError(PAGE + ":%d: a console sample without its client" % sample.line)
    return found


def held_port():
    """A port of 127.0.0.1 held for the game: bound (address reuse on) but not listening.
    The game's console, which binds with address reuse too, can still listen on it, while
    no other program's bind or outgoing connection takes it first. Close it when done."""
    holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    holder.bind(("127.0.0.1", 0))
    return holder


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main_script(sample):
    """The game's src/main.lua: the prelude, the sample and the epilogue with its check."""
    check = "\n".join("    " + line for line in sample.check.splitlines())
    until = " or not (%s)" % sample.until if sample.until else ""
    # Ends the game after this frame, whether the check passes or raises.
    end = "\n    st.Director:getInstance():endToLua()" if sample.until else ""
    return PRELUDE + sample.code + EPILOGUE % {"frames": sample.frames, "until": until, "check": check,
                                              "checked": CHECKED, "end": end}


def start_peer(root, script, arguments, what):
    """Starts a peer of the tests (tests/SCRIPT), which prints "PORT n" first and ends when its
    standard input closes; returns the process and its port."""
    peer = subprocess.Popen([sys.executable, os.path.join(root, "tests", script)] + arguments +
                            ["--lifetime", str(UNTIL_LIMIT * 3)], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    first = peer.stdout.readline().decode("ascii", "replace").split()
    if len(first) != 2 or first[0] != "PORT":
        stop_http_server(peer)
        raise RuntimeError("%s did not start: %r" % (what, first))
    return peer, first[1]


def http_server(root, folder):
    """Starts the tests' HTTP peer serving folder at /files/; returns the process and its URL."""
    peer, port = start_peer(root, os.path.join("peers", "http_server.py"), ["--root", folder], "the HTTP peer")
    return peer, "http://127.0.0.1:%s" % port


def game_server(root):
    """Starts the tests' game-protocol peer with its pushes; returns the process and its port."""
    return start_peer(root, os.path.join("peers", "game_server.py"), ["--push-back", str(GAME_SERVER_PUSH)],
                      "the game server")


def compile_protos(game, files):
    """Compiles each .proto file of the sample into the descriptor set beside it; returns ""
    or why it failed."""
    for name in sorted(files):
        if not name.endswith(".proto"):
            continue
        folder, base = os.path.split(name)
        out = os.path.join(folder, base[:-len(".proto")] + ".pb")
        protoc = subprocess.run(["protoc", "-I" + (folder or "."), "--include_imports", "--descriptor_set_out=" + out,
                                 name], cwd=game, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        if protoc.returncode != 0:
            return "protoc failed on %s:\n%s" % (name, protoc.stdout.decode("utf-8", "replace"))
    return ""


def stop_http_server(peer):
    """The peer ends when its standard input closes (the game server too)."""
    peer.stdin.close()
    try:
        peer.wait(timeout=30)
    except subprocess.TimeoutExpired:
        peer.kill()
        peer.wait()
    peer.stdout.close()


def fake_passport(root, key):
    """Starts the account tests' fake passport, signing with key; returns it and its origin."""
    peer, port = start_peer(root, os.path.join("account", "fake_passport.py"), ["--key", key], "the fake passport")
    return peer, "http://127.0.0.1:%s" % port


def stop_fake_passport(peer):
    """Stops the fake passport; returns the requests it printed."""
    peer.stdin.close()
    output = peer.stdout.read().decode("utf-8", "replace")
    peer.wait(timeout=30)
    peer.stdout.close()
    return [line for line in output.splitlines() if line.startswith("REQ ")]


def run_sample(root, tree, sample, folder):
    """Runs one sample in folder; returns "" or why it failed."""
    game = os.path.join(folder, "game")
    shutil.copytree(os.path.join(root, "game", "res"), os.path.join(game, "res"))
    passport = None
    if sample.passport:
        passport, origin = fake_passport(root, sample.passport)
        write(os.path.join(folder, "writable", "UserDefault.store"), SAVED_ACCOUNT)
        keyring = os.path.join(folder, "writable", "keyring")
        os.makedirs(keyring, mode=0o700, exist_ok=True)
        write(os.path.join(keyring, "passport"), SAVED_DIGESTS)
        os.chmod(os.path.join(keyring, "passport"), 0o600)
    try:
        for name, code in sample.files.items():
            write(os.path.join(game, name), code.replace("http://127.0.0.1:PORT", origin) if passport else code)
        why = build_and_run(root, tree, sample, folder, game)
    finally:
        requests = stop_fake_passport(passport) if passport else []
    if not why and passport:
        unsigned = [line for line in requests if not line.endswith(" ok")]
        if not requests or unsigned:
            why = "the passport saw %s" % ("no request" if not requests else "requests badly signed: %r" % unsigned)
        # A login with the saved account sends the digest the keyring holds for it.
        undigested = [line for line in requests if "/login/?" in line and "&pwd=%s&" % SAVED_DIGEST not in line]
        if not why and undigested:
            why = "a login without the saved account's digest: %r" % undigested
    return why


def build_and_run(root, tree, sample, folder, game):
    """Builds the sample's game in folder and runs it; returns "" or why it failed."""
    write(os.path.join(game, "src", "main.lua"), main_script(sample))
    why = compile_protos(game, sample.files)
    if why:
        return why
    shipped = os.path.join(folder, "shipped")
    crypt = subprocess.run([os.path.join(tree, "tools", "stagecrypt", "stagecrypt"), "--build-key", game, shipped],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    if crypt.returncode != 0:
        return "stagecrypt failed:\n" + crypt.stdout.decode("utf-8", "replace")

    env = dict(os.environ, LP_NUM_THREADS="0", ALSOFT_DRIVERS="null",
               XDG_DATA_HOME=os.path.join(folder, "data"), XDG_CACHE_HOME=os.path.join(folder, "cache"))
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    command = [os.path.join(tree, "linux", "stage-game"), "--headless", "--game", shipped,
               "--writable", os.path.join(folder, "writable")]
    peers = []
    try:
        if sample.http:
            peer, env["GAME_HTTP_URL"] = http_server(root, os.path.join(game, "res"))
            peers.append(peer)
        if sample.game_server:
            peer, env["GAME_SERVER_PORT"] = game_server(root)
            peers.append(peer)
        return run_game(sample, command, env, folder)
    finally:
        for peer in peers:
            stop_http_server(peer)


def run_game(sample, command, env, folder):
    """Runs the game as often as the sample says; returns "" or why it failed."""
    for run in range(1, sample.runs + 1):
        env["GUIDE_SAMPLE_RUN"] = str(run)
        log_path = os.path.join(folder, "game%d.log" % run)
        with open(log_path, "wb") as log:
            status, client_output = play(sample, command, env, folder, log)
        with open(log_path, encoding="utf-8", errors="replace") as f:
            output = f.read()
        why = judge(sample, output, status, client_output)
        if why:
            return "run %d of %d: %s" % (run, sample.runs, why) if sample.runs > 1 else why
    return ""


def play(sample, command, env, folder, log):
    """One run of the game, its output into log; returns its status and a client's output."""
    if sample.until:
        return wait_for_the_end(sample, command, env, folder, log)
    if not sample.console:
        # The scheduler entry fires from the frame after the first: a few frames spare.
        status = subprocess.run(command + ["--frames", str(sample.frames + 5)], cwd=folder, env=env,
                                stdout=log, stderr=subprocess.STDOUT, timeout=600).returncode
        return status, ""
    holder = held_port()
    env = dict(env, GAME_CONSOLE_PORT=str(holder.getsockname()[1]))
    game_process = subprocess.Popen(command, cwd=folder, env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        client_path = os.path.join(folder, "client.py")
        write(client_path, sample.client)
        client = subprocess.run([sys.executable, client_path], cwd=folder, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        client_output = client.stdout.decode("utf-8", "replace")
        status = client.returncode
        # A client that passed ended the game through the console.
        if status == 0:
            game_status = game_process.wait(timeout=120)
            if game_status != 0:
                client_output += "\nstage-game ended with status %d" % game_status
                status = 1
    finally:
        if game_process.poll() is None:
            game_process.send_signal(signal.SIGTERM)
            try:
                game_process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                game_process.kill()
                game_process.wait()
        holder.close()
    return status, client_output


def wait_for_the_end(sample, command, env, folder, log):
    """Runs a game that ends itself once its wait is over; returns its status and a note.
    A game whose src/main.lua failed never starts the wait: it is stopped at once."""
    game_process = subprocess.Popen(command, cwd=folder, env=env, stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + UNTIL_LIMIT
    note = ""
    while game_process.poll() is None:
        with open(log.name, encoding="utf-8", errors="replace") as output:
            failed = "start: src/main.lua failed" in output.read()
        if failed or time.monotonic() > deadline:
            game_process.kill()
            if not failed:
                note = "\nstage-game had not ended after %d s: %s stayed false" % (UNTIL_LIMIT, sample.until)
            break
        time.sleep(0.1)
    return game_process.wait(), note


def judge(sample, output, status, client_output=""):
    """What a finished run says of its sample: "" when it passed, else why it failed."""
    lines = output.splitlines()
    errors = [line for line in lines if line.startswith(ERROR)]
    failed = [line for line in lines if "start: src/main.lua failed" in line]
    if failed or len(errors) != sample.errors:
        wanted = " (%d wanted)" % sample.errors if sample.errors else ""
        return "%d script errors%s\n%s\n%s" % (len(errors), wanted, "\n".join(failed + errors), output[-3000:])
    if status != 0:
        what = "the client" if sample.console else "stage-game"
        return "%s ended with status %d\n%s%s" % (what, status, output[-3000:], client_output[-3000:])
    if not sample.console and CHECKED not in output:
        return "the check did not run\n" + output[-3000:]
    missing = [text for text in sample.logs if not any(text in line for line in lines)]
    if missing:
        return "no line of the log holds %s\n%s" % (", ".join(repr(text) for text in missing), output[-3000:])
    return ""


def main(argv):
    global PAGE
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    root, tree = (os.path.abspath(a) for a in argv[:2])
    if len(argv) == 3:
        PAGE = argv[2]
    try:
        found = samples(os.path.join(root, PAGE))
    except ValueError as error:
        print("FAILED %s\n0 passed, 1 failed" % error)
        return 1
    scratch = tempfile.mkdtemp(prefix="guide-samples-")
    passed = failed = 0
    try:
        for number, sample in enumerate(found, 1):
            why = run_sample(root, tree, sample, os.path.join(scratch, "sample%d" % number))
            if why:
                failed += 1
                print("FAILED " + PAGE + ":%d: %s" % (sample.line, why))
            else:
                passed += 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
