"""What the network sessions share: tarvelo-server on the demo, the probe as a child whose lines are
read as they come, a probe playing under a nick, and a test client in the game written from the
message layouts whose packages a thread of their own reads."""

import atexit
import faulthandler
import os
import queue
import subprocess
import sys
import threading
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..", "..", "..")
SOURCE_REAL = os.path.realpath(SOURCE)
sys.path.insert(0, os.path.join(SOURCE, "server", "tests", "tools"))
import server_session as s  # noqa: E402
from server_session import Client, Server, check  # noqa: E402

# A session that hangs prints its checks so far, a failed check naming what it waits for and where
# each thread waits, and ends its children, well before the test's own time limit would end it
# without a word. The fault handler stays behind for a main thread that never lets go of Python.
LIMIT = 230
CHILDREN = []
sys.stdout.reconfigure(line_buffering=True)
faulthandler.dump_traceback_later(LIMIT + 20, exit=True)


def _end_children():
    for proc in CHILDREN:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def _overdue():
    frame = sys._current_frames().get(threading.main_thread().ident)
    stack = traceback.extract_stack(frame) if frame else []
    stack = [f for f in stack if os.path.realpath(f.filename).startswith(SOURCE_REAL)]
    where = " / ".join("%s:%d %s" % (os.path.basename(f.filename), f.lineno, f.line) for f in stack[-3:])
    check("the session ends within %d s" % LIMIT, False, "still waiting at " + (where or "an unknown place"))
    faulthandler.dump_traceback(all_threads=True)
    _end_children()
    os._exit(1)


# The server does not end with its console's input, and a probe waiting for its train reads none:
# a session that returns early or fails with an exception ends them itself.
atexit.register(_end_children)
_watchdog = threading.Timer(LIMIT, _overdue)
_watchdog.daemon = True
_watchdog.start()

__all__ = ["SOURCE", "s", "Client", "Server", "check", "Probe", "Player", "InGame", "start_server", "start_demo_game",
           "answer_len", "starts_with"]


def start_server(exe, root, options=()):
    """The server on the demo in summer; None, reported as a failed check, when it does not listen."""
    s.SEASON, s.SEASON_NAME = 1, "Лето"
    server = Server(exe, root, list(options))
    CHILDREN.append(server.proc)
    if server.port is None:
        check("the server listens", False, "no port")
        return None
    return server


def start_demo_game(exe, root, options=()):
    """The server as start_server gives it, with the demo's goods train added at the start of its
    main path and a light one placed 400 m along path 2; its address. (None, None) without it."""
    server = start_server(exe, root, options)
    if server is None:
        return None, None
    server.type("add Demo_Goods Demo_Main")
    server.type("place Demo_Light 2 400 forward")
    return server, "127.0.0.1:%d" % server.port


def answer_len(server):
    """The length of the login answer the server expects in summer."""
    return len(s.expected_answer(server, s.SEASON_NAME))


def starts_with(*prefixes):
    return lambda line: line.startswith(prefixes)


class Probe:
    """The probe as a child with its own settings folder; its lines are read as they come."""

    def __init__(self, exe, work, args):
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"), HOME=work)
        self.proc = subprocess.Popen([exe] + args, cwd=work, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        CHILDREN.append(self.proc)
        self.lines = queue.Queue()
        self.out = []
        self.err = []
        threading.Thread(target=self._read, daemon=True).start()
        self.err_thread = threading.Thread(target=self._read_err, daemon=True)
        self.err_thread.start()

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put(raw.decode("utf-8", "replace").rstrip("\n"))
        self.lines.put(None)

    def _read_err(self):
        self.err.append(self.proc.stderr.read())

    def answer(self, good, timeout=20):
        """The next line that is `good`, keeping every line read; None at the end or the timeout."""
        end = time.time() + timeout
        while time.time() < end:
            try:
                line = self.lines.get(timeout=max(0.01, end - time.time()))
            except queue.Empty:
                return None
            if line is None:
                return None
            self.out.append(line)
            if good(line):
                return line
        return None

    def wait_for(self, text, timeout=20):
        return self.answer(lambda line: text in line, timeout)

    def finish(self, stdin=b""):
        try:
            self.proc.stdin.write(stdin)
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        # A window's capture counts on the scene's clock, whose frames take at most 0.1 s of it each:
        # on a busy machine its end comes minutes later.
        try:
            self.proc.wait(timeout=240)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        while True:
            try:
                line = self.lines.get(timeout=5)
            except queue.Empty:
                break
            if line is None:
                break
            self.out.append(line)
        self.err_thread.join(5)
        return self.proc.returncode, self.out, b"".join(self.err).decode("utf-8", "replace")


class Player:
    """A probe in the game under a nick, in a settings folder of its own unless one is given, asked
    one request at a time; the lines before each answer are kept. `is_answer` says, for a request,
    which line answers it. A request left without an answer is a failed check, and the probe is
    asked nothing more: a late answer would be taken for the next request's, and a probe that
    is stuck would hold each later request for its whole time limit."""

    def __init__(self, exe, work, nick, address, root, extra=(), folder=None):
        self.nick = nick
        self.stuck = None  # the request left without an answer
        if folder is None:
            folder = os.path.join(work, nick)
            os.makedirs(folder, exist_ok=True)
        self.probe = Probe(exe, folder, ["--mp-connect", address, "--mp-nick", nick, "--root", root] + list(extra))

    def is_answer(self, line):
        return starts_with(line.split()[0] + " ")

    def plays(self, server, train):
        """Given `train` once the server has it logged in; True when it then plays. A train assigned
        before its login is refused, and the probe would wait for one to the end."""
        if self.probe.wait_for("status: waiting", 60) is None:
            return False
        server.type("assign %d %s" % (train, self.nick))
        return self.probe.wait_for("status: playing", 60) is not None

    def send(self, line):
        if self.stuck is None:
            self.probe.proc.stdin.write((line + "\n").encode())
            self.probe.proc.stdin.flush()

    def reply(self, line, timeout=60):
        """The answer to the request `line`, sent before; "" without one."""
        if self.stuck is not None:
            return ""
        got = self.probe.answer(self.is_answer(line), timeout)
        if got is None:
            self.stuck = line
            code = self.probe.proc.poll()
            check("%s answers %s" % (self.nick, line), False, "nothing in %g s; the probe %s; %s" %
                  (timeout, "runs" if code is None else "ended with %s" % code, self.tail()))
        return got or ""

    def ask(self, line, timeout=60):
        self.send(line)
        return self.reply(line, timeout)

    def saw(self, text):
        return any(text in line for line in self.probe.out)

    def tail(self, n=8):
        return " / ".join(self.probe.out[-n:])


class InGame:
    """A test client logged in under a nick whose packages a thread of their own reads; `keep` takes
    each as it comes (into a queue unless a session keeps them otherwise)."""

    def __init__(self, port, nick, answer_len):
        self.nick = nick
        self.client = Client(port)
        self.client.login(nick, answer_len)
        self.client.sock.settimeout(None)
        self.got = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            p = self.client.package()
            if p is None:
                return
            self.keep(p)

    def keep(self, p):
        self.got.put(p)

    def drain(self):
        """The packages that came so far, taken."""
        taken = []
        while not self.got.empty():
            taken.append(self.got.get())
        return taken

    def send(self, tag, body):
        self.client.send(s.package(tag, body))

    def enter(self, server, train):
        """Into the game with `train`, so that the others' messages are relayed; the server's line
        that the world went out (None without one)."""
        server.type("assign %d %s" % (train, self.nick))
        server.wait_for("train %d assigned to %s" % (train, self.nick))
        self.send(s.SNAPSHOT, b"")
        return server.wait_for("user %s got the world" % self.nick)
