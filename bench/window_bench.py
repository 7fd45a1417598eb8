#!/usr/bin/env python3
"""Measures the game in its real window against the floor of an empty window.

    bench/window_bench.py --game build-bench/app/tessoro --floor build-bench/bench/floor_window
                          [--renderer software|opengl] [--micro-json FILE] [--out docs/bench.md]
                          [--games 1000] [--quick]

One run on a private Xvfb: the floor (bench/floor_window, an empty 540 x 960
window presenting every frame with the same renderer) and the game side by
side, never at the same time. For each it measures CPU (each thread's
nanoseconds on a CPU, from /proc/PID/task/TID/schedstat) over stretches of several seconds, start-up from this
script's own clock at exec to the first frame presented and to the home
screen, RSS, and CPU per presented frame by thread. The game is steered
through its console (--console: boards and pieces laid out, things located,
state read) and real X events from xdotool (taps, drags, mouse motion), as a
player would. Prints one table and writes it, with the machine it ran on, to
docs/bench.md.

Exits non-zero only when something cannot be measured (no X server, no
window, a console that does not answer), never because a figure is high.
"""

import argparse
import datetime
import json
import math
import os
import queue
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAME_TITLE = "Tessoro Block"
FLOOR_TITLE = "Tessoro floor"
HZ = os.sysconf("SC_CLK_TCK")

FIRST_FRAME_RE = re.compile(r"first frame presented after ([0-9.]+) ms")
HOME_READY_RE = re.compile(r"home screen ready after ([0-9.]+) ms")
RENDERER_RE = re.compile(r"renderer: (\S+) \((.*)\)")

# The loading scene's own waits before it lets the game scene in: 0.1 s
# after its first progress read and 0.1 s once the bar is full
# (game/loading_scene_manager.cpp). The home-screen target allows for them.
LOADING_FIXED_WAITS_MS = 200


class CannotMeasure(Exception):
    pass


# ---------------------------------------------------------------- /proc

def parse_stat_ticks(text):
    """utime + stime, in clock ticks, of one /proc/.../stat line.

    The command name (field 2) is in parentheses and may itself hold spaces
    and parentheses, so the fields are counted after its last ')'."""
    fields = text[text.rindex(")") + 1:].split()
    # fields[0] is field 3 (the state); utime and stime are fields 14 and 15.
    return int(fields[11]) + int(fields[12])


def parse_rss_kb(status_text):
    m = re.search(r"^VmRSS:\s+(\d+) kB", status_text, re.M)
    if not m:
        raise ValueError("no VmRSS line")
    return int(m.group(1))


def read(path):
    with open(path) as f:
        return f.read()


def parse_schedstat_ns(text):
    """Time on a CPU, in nanoseconds, of one /proc/.../schedstat line (its
    first field)."""
    return int(text.split()[0])


def process_ticks(pid):
    """All threads' CPU, including threads that have already ended."""
    return parse_stat_ticks(read(f"/proc/{pid}/stat"))


def thread_cpu(pid):
    """{tid: (name, seconds, ticks)} of the threads alive now. Seconds come
    from schedstat (nanoseconds) where the kernel has it, else from the
    ticks."""
    out = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return out
    for tid in tids:
        base = f"/proc/{pid}/task/{tid}"
        try:
            name = read(f"{base}/comm").strip()
            ticks = parse_stat_ticks(read(f"{base}/stat"))
            try:
                seconds = parse_schedstat_ns(read(f"{base}/schedstat")) / 1e9
            except (FileNotFoundError, ValueError, IndexError):
                seconds = ticks / HZ
            out[int(tid)] = (name, seconds, ticks)
        except (FileNotFoundError, ProcessLookupError, ValueError):
            pass  # ended between the listing and the read
    return out


def stretch_cpu(proc_ticks, threads0, threads1):
    """CPU seconds of a process over a stretch: each thread alive at its end
    to the nanosecond, plus what threads that ended during it had used. That
    is known only from the process's ticks (1/HZ s), and the process's ticks
    and its threads' differ by rounding alone by a tick or two, so it is
    added only when a thread is gone or the gap is wider than that. Returns
    (seconds, {tid: seconds})."""
    per = {tid: sec - threads0.get(tid, (name, 0.0, 0))[1] for tid, (name, sec, _) in threads1.items()}
    gap = proc_ticks - sum(t - threads0.get(tid, (n, 0.0, 0))[2] for tid, (n, _, t) in threads1.items())
    ended = any(tid not in threads1 for tid in threads0) or gap > 2
    return sum(per.values()) + (max(0, gap) / HZ if ended else 0.0), per


def thread_group(tid, name, pid, main_name):
    """The row a thread is counted in: numbered workers share one."""
    if tid == pid:
        return "main"
    if name == main_name:
        return "unnamed"  # threads that kept the program's own name
    m = re.match(r"^(.*?)\d+$", name)
    return m.group(1) + "*" if m else name


def maps_gl(pid):
    """Whether the process has an OpenGL driver mapped."""
    try:
        maps = read(f"/proc/{pid}/maps")
    except FileNotFoundError:
        return False
    return bool(re.search(r"_dri\.so|libGLX_mesa|libgallium", maps))


# ---------------------------------------------------------------- stretches

class Stretch:
    """CPU used over one or more sampled intervals."""

    def __init__(self):
        self.wall = 0.0
        self.cpu = 0.0  # seconds
        self.presents = 0
        self.presents_known = True
        self.ticks_counted = None  # frames ticked, where the game counts them
        self.threads = {}  # group -> seconds
        self.thread_count = {}  # group -> threads seen

    def add(self, other):
        self.wall += other.wall
        self.cpu += other.cpu
        self.presents += other.presents
        self.presents_known &= other.presents_known
        if other.ticks_counted is not None:
            self.ticks_counted = (self.ticks_counted or 0) + other.ticks_counted
        for g, t in other.threads.items():
            self.threads[g] = self.threads.get(g, 0) + t
            self.thread_count[g] = max(self.thread_count.get(g, 0), other.thread_count[g])
        return self

    @property
    def cpu_pct(self):
        return 100.0 * self.cpu / self.wall if self.wall > 0 else None

    def ms_per_frame(self, seconds):
        if not self.presents_known or self.presents <= 0:
            return None
        return 1000.0 * seconds / self.presents

    def thread_pct(self, group):
        return 100.0 * self.threads.get(group, 0) / self.wall if self.wall > 0 else None


class Sampler:
    """Begins a stretch on a running program; end() closes it."""

    def __init__(self, prog):
        self.prog = prog
        self.t0 = time.monotonic()
        self.c0 = process_ticks(prog.pid)
        self.th0 = thread_cpu(prog.pid)
        self.p0, self.k0 = prog.frame_counters()

    def end(self):
        prog = self.prog
        c1 = process_ticks(prog.pid)
        th1 = thread_cpu(prog.pid)
        t1 = time.monotonic()
        p1, k1 = prog.frame_counters()
        s = Stretch()
        s.wall = t1 - self.t0
        s.cpu, per = stretch_cpu(c1 - self.c0, self.th0, th1)
        if self.p0 is None or p1 is None:
            s.presents_known = False
        else:
            s.presents = p1 - self.p0
        if self.k0 is not None and k1 is not None:
            s.ticks_counted = k1 - self.k0
        main_name = th1.get(prog.pid, ("", 0))[0]
        for tid, (name, _, _) in th1.items():
            g = thread_group(tid, name, prog.pid, main_name)
            s.threads[g] = s.threads.get(g, 0) + per[tid]
            s.thread_count[g] = s.thread_count.get(g, 0) + 1
        return s


def close_ads(prog):
    """An ad stand-in on screen (an interstitial left by an earlier game, a
    toast) animates on its own; the scenarios measure the game, so it goes."""
    for _ in range(12):
        s = prog.cmd("state")
        if not s.get("ok") or s.get("ad", "none") == "none":
            return
        prog.cmd("press AdClose")
        time.sleep(0.25)


def sample(prog, seconds, during=None):
    close_ads(prog)
    s = Sampler(prog)
    if during:
        during(seconds)
    else:
        time.sleep(seconds)
    return s.end()


# ---------------------------------------------------------------- programs

class Program:
    """A child with its standard input as a console, replies on stdout, and
    every stderr line kept with its arrival time (seconds since exec)."""

    def __init__(self, name, argv, env):
        self.name = name
        self.replies = queue.Queue()
        self.lines = []
        self.cond = threading.Condition()
        self.t_exec = time.monotonic()
        try:
            self.p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      text=True, env=env, bufsize=1)
        except OSError as e:
            raise CannotMeasure(f"cannot start {argv[0]}: {e}")
        self.pid = self.p.pid
        threading.Thread(target=self._read_err, daemon=True).start()
        threading.Thread(target=self._read_out, daemon=True).start()

    def _read_err(self):
        for line in self.p.stderr:
            t = time.monotonic() - self.t_exec
            with self.cond:
                self.lines.append((t, line.rstrip("\n")))
                self.cond.notify_all()

    def _read_out(self):
        for line in self.p.stdout:
            self.replies.put(line)
        self.replies.put(None)

    def tail(self, n=5):
        with self.cond:
            return " | ".join(text for _, text in self.lines[-n:])

    def wait_line(self, pattern, timeout):
        """(arrival seconds, match) of the first stderr line matching, or None."""
        deadline = time.monotonic() + timeout
        seen = 0
        with self.cond:
            while True:
                for t, text in self.lines[seen:]:
                    m = pattern.search(text)
                    if m:
                        return t, m
                seen = len(self.lines)
                left = deadline - time.monotonic()
                if left <= 0 or self.p.poll() is not None:
                    return None
                self.cond.wait(min(left, 0.05))

    def alive(self):
        return self.p.poll() is None

    def send(self, lines):
        try:
            self.p.stdin.write("".join(line + "\n" for line in lines))
            self.p.stdin.flush()
        except (BrokenPipeError, OSError):
            raise CannotMeasure(f"{self.name} has ended (its console is closed): {self.tail()}")

    def replies_for(self, lines, timeout=60):
        out = []
        for line in lines:
            try:
                reply = self.replies.get(timeout=timeout)
            except queue.Empty:
                raise CannotMeasure(f"{self.name} did not answer `{line}` within {timeout} s")
            if reply is None:
                raise CannotMeasure(f"{self.name} ended while answering `{line}`: {self.tail()}")
            try:
                out.append(json.loads(reply))
            except json.JSONDecodeError:
                raise CannotMeasure(f"{self.name} answered `{line}` with something that is not JSON: {reply!r}")
        return out

    def cmd(self, line, timeout=60):
        self.send([line])
        return self.replies_for([line], timeout)[0]

    def cmds(self, lines, timeout=120):
        """Several commands in one write: the game runs them back to back."""
        self.send(lines)
        return self.replies_for(lines, timeout)

    def frame_counters(self):
        """(frames presented, frames ticked) from `state`; None for a counter
        the program does not keep."""
        r = self.cmd("state")

        def counter(name):
            v = r.get(name) if r.get("ok") else None
            return v if isinstance(v, int) and not isinstance(v, bool) else None
        return counter("presents"), counter("ticks")

    def presents(self):
        return self.frame_counters()[0]

    def rss_kb(self):
        return parse_rss_kb(read(f"/proc/{self.pid}/status"))

    def stop(self):
        if self.p.poll() is None:
            self.p.terminate()  # SDL turns it into a quit request
            try:
                self.p.wait(5)
            except subprocess.TimeoutExpired:
                self.p.kill()
                self.p.wait()
        for f in (self.p.stdin, self.p.stdout, self.p.stderr):
            try:
                f.close()
            except OSError:
                pass


class XServer:
    """A private Xvfb on the first free display from :81."""

    def __init__(self):
        self.proc = None
        for n in range(81, 100):
            if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
                continue
            # The game opens at the largest 9:16 that fits: 540 x 960 here, as
            # the floor.
            proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "540x960x24", "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(50):
                if os.path.exists(f"/tmp/.X11-unix/X{n}") or proc.poll() is not None:
                    break
                time.sleep(0.1)
            if proc.poll() is None and os.path.exists(f"/tmp/.X11-unix/X{n}"):
                self.proc, self.display = proc, f":{n}"
                return
            proc.terminate()
            proc.wait()
        raise CannotMeasure("no free X display among :81 … :99, or Xvfb would not start")

    def close(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()


# ---------------------------------------------------------------- the player

class Player:
    """Real X events into one window; the console only finds things."""

    def __init__(self, prog, env, title):
        self.prog, self.env = prog, env
        self.window = None
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], capture_output=True,
                               text=True, env=env)
            ids = r.stdout.split()
            if ids:
                self.window = ids[-1]
                return
            if not prog.alive():
                break
            time.sleep(0.1)
        raise CannotMeasure(f"no window named \"{title}\" appeared: {prog.tail()}")

    def xdo(self, *args):
        r = subprocess.run(["xdotool", *args], capture_output=True, text=True, env=self.env)
        if r.returncode != 0:
            raise CannotMeasure(f"xdotool {' '.join(args[:3])} …: {r.stderr.strip()}")

    def state(self, query="state"):
        s = self.prog.cmd(query)
        if not s.get("ok"):
            raise CannotMeasure(f"{query}: {s.get('error')}")
        return s

    def wait(self, what, seconds, why, query="state"):
        """Asks `query` twenty times a second until `what` holds of its
        reply; `progress` where status, merged, resolving and connectors
        are all that is needed, as it costs the game far less than `state`."""
        deadline = time.monotonic() + seconds
        s = {}
        while time.monotonic() < deadline:
            s = self.prog.cmd(query)
            if s.get("ok") and what(s):
                return s
            time.sleep(0.05)
        raise CannotMeasure(f"waited {seconds} s for {why}; status {s.get('status')}, screens {s.get('screens')}")

    def where(self, name, seconds=5):
        deadline = time.monotonic() + seconds
        r = {}
        while time.monotonic() < deadline:
            r = self.prog.cmd("locate " + name)
            if r.get("ok"):
                return r["x"] + r["w"] / 2, r["y"] + r["h"] / 2
            time.sleep(0.05)
        raise CannotMeasure(f"{name} never showed: {r.get('error')}")

    def resting(self, name):
        last = None
        for _ in range(60):
            here = self.where(name)
            if here == last:
                return here
            last = here
            time.sleep(0.05)
        raise CannotMeasure(f"{name} never came to rest")

    def tap(self, name):
        x, y = self.where(name)
        self.xdo("mousemove", "--window", self.window, str(round(x)), str(round(y)), "click", "1")

    def pause(self):
        self.tap("UIGamingViewPauseAction")
        self.wait(lambda s: "pauseView" in s["screens"], 3, "the pause panel")

    def home(self):
        """From the pause panel."""
        self.tap("PauseViewHomeAction")
        self.wait(lambda s: "beginView" in s["screens"], 3, "the home screen")

    def drag(self, start, end, steps=16):
        (x0, y0), (x1, y1) = start, end
        chain = ["mousemove", "--window", self.window, str(round(x0)), str(round(y0)), "mousedown", "1"]
        for i in range(1, steps + 1):
            t = i / steps
            chain += ["sleep", "0.015", "mousemove", "--window", self.window,
                      str(round(x0 + (x1 - x0) * t)), str(round(y0 + (y1 - y0) * t))]
        self.xdo(*chain, "mouseup", "1")

    def move_mouse_around(self, seconds, step=0.02):
        """Pointer motion over the whole window, no button held; returns the
        number of moves sent."""
        chain = []
        n = max(1, int(seconds / step))
        for i in range(n):
            a = 2 * math.pi * i / 150
            x = 270 + 220 * math.cos(a) * math.cos(3 * a)
            y = 480 + 420 * math.sin(a)
            chain += ["mousemove", "--window", self.window, str(round(x)), str(round(y)), "sleep", str(step)]
        self.xdo(*chain)
        return n

    def lift(self):
        """How far above the cursor a piece grabbed at its centre rides, in
        window pixels: with a mouse its bottom edge rides 0.1 units above the
        cursor (half a tile's 0.9-unit hit square and that clearance); cells
        are 1.075 units apart."""
        cx, cy = self.where("cell:0,0")
        nx, ny = self.where("cell:1,0")
        return (0.45 + 0.1) * math.hypot(nx - cx, ny - cy) / 1.075

    def drop_single_on(self, x, y):
        grab = self.resting("piece:1")
        cx, cy = self.where(f"cell:{x},{y}")
        self.drag(grab, (cx, cy + self.lift()))


def cell_index(x, y):
    return x * 5 + y + 12


# Every cell full but the middle one; no group of three anywhere. A FOUR
# dropped in the middle joins the FOUR pair below it and becomes FIVE, which
# joins the FIVE pair above, then the SIX pair on the right, and the SEVEN
# that makes joins the SEVEN pair on the left and explodes: four steps in one
# chain. Cells in cell-list order (column by column, each from the bottom).
#
#   y= 2:  1 2 5 3 1
#   y= 1:  2 1 5 1 3
#   y= 0:  7 7 . 6 6
#   y=-1:  3 1 4 2 3
#   y=-2:  1 3 4 3 2
CHAIN_BOARD = [1, 3, 7, 2, 1, 3, 1, 7, 1, 2, 4, 4, 0, 5, 5, 3, 2, 6, 1, 3, 2, 3, 6, 3, 1]
CHAIN_PIECE = 4
CHAIN_MERGES = 4
# How long before the shortest chain seen so far ends the bench starts asking
# whether this one has.
CHAIN_WATCH_BEFORE_END = 0.3


def almost_full_board():
    """A full board but the top-right cell, with no two equal neighbours:
    a ONE dropped there ends the game without a merge."""
    v = [2 if (x + y) % 2 == 0 else 3 for x in range(-2, 3) for y in range(-2, 3)]
    v[cell_index(2, 2)] = 0
    return v


def board_line(values):
    return "set board " + " ".join(str(v) for v in values)


# ---------------------------------------------------------------- measuring

class Bench:
    def __init__(self, a):
        self.a = a
        self.quick = a.quick
        self.idle_s = 3 if a.quick else 8
        self.anim_s = 2 if a.quick else 6
        self.runs = 1 if a.quick else 11
        self.notes = []
        self.x = XServer()
        self.env = dict(os.environ, DISPLAY=self.x.display, SDL_AUDIODRIVER="dummy")
        self.env.pop("SDL_VIDEODRIVER", None)
        self.tmp = tempfile.mkdtemp(prefix="tessoro-wbench-")
        self.game_takes_renderer = "--renderer" in subprocess.run(
            [a.game, "--help"], capture_output=True, text=True, env=self.env).stdout
        self.renderer = a.renderer  # None: whatever the game chooses
        self.floor_renderer = a.renderer

    def close(self):
        self.x.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def game_argv(self, tag):
        # The ad stand-in off: its toasts and interstitials move on their own
        # and would land in the still scenarios.
        argv = [self.a.game, "--console", "--seed", "1", "--lang", "English", "--ads", "off",
                "--data-dir", os.path.join(self.tmp, tag)]
        if self.renderer and self.game_takes_renderer:
            argv += ["--renderer", self.renderer]
        return argv

    def floor_argv(self):
        argv = [self.a.floor]
        if self.floor_renderer:
            argv += ["--renderer", self.floor_renderer]
        return argv

    def start_floor(self):
        prog = Program("the floor", self.floor_argv(), self.env)
        got = prog.wait_line(FIRST_FRAME_RE, 20)
        if not got:
            prog.stop()
            raise CannotMeasure(f"the floor presented no first frame: {prog.tail()}")
        return prog, got[0] * 1000

    # -- start-up

    def game_startup(self, tag):
        prog = Program("the game", self.game_argv(tag), self.env)
        try:
            got = prog.wait_line(FIRST_FRAME_RE, 20)
            if not got:
                raise CannotMeasure(f"the game logged no \"first frame presented after\" line: {prog.tail()}")
            first_ms, own_first_ms = got[0] * 1000, float(got[1].group(1))
            # The home screen: the game's own line where it has one, else the
            # first console state that shows it (the console answers between
            # frames, so this is at most a frame late).
            deadline = time.monotonic() + 20
            by_state = None
            while time.monotonic() < deadline:
                s = prog.cmd("state")
                if s.get("ok") and "beginView" in s.get("screens", []):
                    by_state = time.monotonic() - prog.t_exec
                    break
            if by_state is None:
                raise CannotMeasure(f"the home screen did not come up within 20 s: {prog.tail()}")
            line = prog.wait_line(HOME_READY_RE, 1.0)
            if line:
                home_ms, method = line[0] * 1000, "its log line"
            else:
                home_ms, method = by_state * 1000, "the console's state"
            r = prog.wait_line(RENDERER_RE, 0)
            return dict(first=first_ms, own_first=own_first_ms, home=home_ms, home_method=method,
                        renderer=r[1].group(1) if r else None, reason=r[1].group(2) if r else None,
                        gl=maps_gl(prog.pid))
        finally:
            prog.stop()

    def startups(self):
        game, floor = [], []
        for i in range(self.runs):
            game.append(self.game_startup(f"start{i}"))
            if i == 0:
                self.settle_renderer(game[0])
            prog, ms = self.start_floor()
            floor.append(ms)
            prog.stop()
        return game, floor

    def settle_renderer(self, g):
        """The floor takes the game's renderer, as the game logs it."""
        if self.renderer:
            if g["renderer"] and g["renderer"] != self.renderer:
                self.notes.append(f"Asked for renderer {self.renderer}, the game logged {g['renderer']}.")
            if not self.game_takes_renderer:
                self.notes.append(f"This game build has no --renderer option; only the floor was given "
                                  f"{self.renderer}.")
            return
        if g["renderer"]:
            self.floor_renderer = g["renderer"] if g["renderer"] in ("software", "opengl") else None
            self.notes.append(f"Renderer: the game logged `{g['renderer']}` ({g['reason']}); the floor used "
                              f"{self.floor_renderer or 'SDL default (accelerated)'}.")
        else:
            self.notes.append("Renderer: the game logs no `renderer:` line; both use SDL's first accelerated "
                              "driver (the game " + ("has an OpenGL driver mapped" if g["gl"] else
                                                     "has no OpenGL driver mapped") + ").")

    # -- the floor

    def floor_session(self):
        prog, _ = self.start_floor()
        try:
            Player(prog, self.env, FLOOR_TITLE)
            time.sleep(1.5)
            if prog.presents() is None:
                raise CannotMeasure("the floor does not answer `state` with a present count")
            st = sample(prog, self.anim_s)
            r = prog.wait_line(RENDERER_RE, 0)
            return dict(stretch=st, rss=prog.rss_kb(), gl=maps_gl(prog.pid), renderer=r[1].group(1) if r else "?")
        finally:
            prog.stop()

    # -- the game

    def game_session(self):
        prog = Program("the game", self.game_argv("play"), self.env)
        try:
            return self.play(prog)
        finally:
            prog.stop()

    def play(self, prog):
        out = {}
        pl = Player(prog, self.env, GAME_TITLE)
        pl.wait(lambda s: "beginView" in s["screens"], 20, "the home screen")
        time.sleep(2)  # the opening moves
        out["home"] = sample(prog, self.idle_s)
        out["rss_home"] = prog.rss_kb()
        moves = []
        out["mouse"] = sample(prog, self.idle_s, lambda seconds: moves.append(pl.move_mouse_around(seconds)))
        out["mouse_moves"] = moves[0]

        pl.tap("NormalBtn")
        pl.wait(lambda s: s["status"] == "GAMING", 5, "a Normal game to start")
        time.sleep(1)
        ok = [prog.cmd(board_line([1, 2, 0, 0, 3] + [0] * 15 + [2, 0, 0, 0, 1])), prog.cmd("set piece single 3")]
        if not all(r.get("ok") for r in ok):
            raise CannotMeasure(f"laying out the still board: {ok}")
        pl.resting("piece:1")
        time.sleep(1)
        out["single"] = sample(prog, self.idle_s)

        r = prog.cmd("set piece double 2 3")
        if not r.get("ok"):
            raise CannotMeasure(f"set piece double: {r.get('error')}")
        time.sleep(1)  # the new piece flies in
        out["double"] = sample(prog, self.anim_s)

        out["chain"], out["chain_drops"] = self.chains(prog, pl)

        # A paused Time game.
        if pl.state()["status"] == "GAMING":
            pl.pause()
            pl.home()
        pl.tap("TimeBtn")
        pl.wait(lambda s: s["status"] == "GAMING" and s["mode"] == "Time", 5, "a Time game to start")
        # A single piece: the double's hint spins on under the panel, and
        # that screen is not a still one.
        r = prog.cmd("set piece single 2")
        if not r.get("ok"):
            raise CannotMeasure(f"set piece single: {r.get('error')}")
        time.sleep(1.5)
        pl.pause()
        time.sleep(1)
        before = pl.state()["countDown"]
        out["paused"] = sample(prog, self.idle_s)
        after = pl.state()["countDown"]
        if after != before:
            self.notes.append(f"The paused Time game's clock moved from {before} to {after}.")
        pl.home()

        out.update(self.many_games(prog))
        return out

    def chains(self, prog, pl):
        """The busiest chain, dropped again and again with real drags; CPU
        counted from each release to the end of its resolution.

        The chain is watched with `progress`, not `state`, whose whole reply
        costs the game about half a millisecond of its main thread. The first
        drop is watched throughout and shows how long the chain takes; later
        drops are left alone until shortly before the shortest seen so far
        ends."""
        total = Stretch()
        drops = 0
        shortest = None  # seconds from a release to the end of its chain
        self.chain_probes = 0
        target = self.anim_s + 2
        while total.wall < target and drops < 8:
            s = pl.state("progress")
            if s["status"] != "GAMING" or s["merged"] + CHAIN_MERGES >= 10:
                # A fresh game before the tenth merge, so that the bonus
                # button's own animation never joins in: every drop the same.
                if s["status"] == "GAMING":
                    pl.pause()
                    pl.home()
                pl.tap("NormalBtn")
                s = pl.wait(lambda s: s["status"] == "GAMING", 5, "a Normal game to start", "progress")
                time.sleep(1)
            before = s["merged"]
            for attempt in range(3):
                for line in (board_line(CHAIN_BOARD), f"set piece single {CHAIN_PIECE}"):
                    r = prog.cmd(line)
                    if not r.get("ok"):
                        raise CannotMeasure(f"{line}: {r.get('error')}")
                pl.drop_single_on(0, 0)
                sampler = Sampler(prog)
                try:
                    pl.wait(lambda s: s["resolving"] or s["merged"] > before, 1, "the drop to resolve", "progress")
                    break
                except CannotMeasure:
                    if attempt == 2:
                        raise CannotMeasure("three drags in a row did not drop the piece on the middle cell")
            if shortest is not None:
                time.sleep(max(0.0, sampler.t0 + shortest - CHAIN_WATCH_BEFORE_END - time.monotonic()))
            probes = []

            def ended(s):
                probes.append(1)
                return not s["resolving"] and s["connectors"] == 0
            s = pl.wait(ended, 15, "the chain to end", "progress")
            st = sampler.end()
            total.add(st)
            self.chain_probes += len(probes)
            shortest = st.wall if shortest is None else min(shortest, st.wall)
            drops += 1
            if s["merged"] - before != CHAIN_MERGES:
                self.notes.append(f"A chain drop made {s['merged'] - before} merges, not {CHAIN_MERGES}.")
        return total, drops

    def many_games(self, prog):
        """Quick games through the console: a nearly full board, one drop that
        fills it, the game-over offer declined if it shows, replay. RSS after
        10 and after all of them, each taken on a fresh board."""
        out = {}
        r = prog.cmd("press UIBeginViewStartGameAction 0")
        if not r.get("ok"):
            raise CannotMeasure(f"press UIBeginViewStartGameAction 0: {r.get('error')}")
        prog.cmds(["settle", board_line(almost_full_board()), "set piece single 1", "settle"])

        def centre(name):
            r = prog.cmd("locate " + name)
            if not r.get("ok"):
                raise CannotMeasure(f"locate {name}: {r.get('error')}")
            return r["x"] + r["w"] / 2, r["y"] + r["h"] / 2

        gx, gy = centre("piece:1")
        cx, cy = centre("cell:2,2")
        ax, ay = centre("cell:0,0")
        bx, by = centre("cell:1,0")
        tx, ty = cx, cy + 1.8 * math.hypot(bx - ax, by - ay) / 1.075
        # The drag begins once the finger passes a threshold, so the press
        # starts one step before the piece and the first move lands on it.
        rest = max(1, int(math.hypot(tx - gx, ty - gy) / 12))
        fx, fy = gx - (tx - gx) / rest, gy - (ty - gy) / rest
        drag = f"drag {fx:.3f} {fy:.3f} {tx:.3f} {ty:.3f} {rest + 1}"
        # The window's ad stand-in fills, so a game's end may bring the offer
        # to double the coins with a video (declined) and an interstitial
        # (closed); the presses for them find nothing to press when neither
        # shows, which is fine.
        one_game = [board_line(almost_full_board()), "set piece single 1", "settle", drag, "settle",
                    "press UIGamingViewGainCoinsCancelAction", "frames 2", "press AdClose",
                    "press UIOverViewCloseBonusDialogAction", "press UIOverViewReplayAction", "settle"]
        optional = {5: "declined", 7: "interstitials", 8: "closed"}
        replay = one_game.index("press UIOverViewReplayAction")
        counts = {k: 0 for k in optional.values()}

        played = 0
        started = time.monotonic()
        budget = 30 if self.quick else 150
        goal = min(self.a.games, 50) if self.quick else self.a.games

        def recover():
            """Whatever came later than the pipeline expected (an ad, the
            offer, a drag that did not take): dealt with one step at a time
            until a game is in play again."""
            s = {}
            for _ in range(30):
                s = prog.cmd("state")
                if not s.get("ok"):
                    break
                if s["ad"] != "none":
                    prog.cmd("press AdClose")
                elif "gainCoinsView" in s["screens"] and s["status"] == "GAMING":
                    prog.cmd("press UIGamingViewGainCoinsCancelAction")
                elif "gainCoinsView" in s["screens"]:
                    prog.cmd("press UIOverViewCloseBonusDialogAction")
                elif s["status"] == "END":
                    prog.cmds(["press UIOverViewReplayAction", "settle"])
                elif s["status"] == "BEGIN":
                    prog.cmds(["press UIBeginViewStartGameAction 0", "settle"])
                elif s["status"] == "GAMING" and not s["resolving"]:
                    return
                prog.cmd("frames 10")
            raise CannotMeasure(f"after quick game {played} no new game came: status {s.get('status')}, "
                                f"screens {s.get('screens')}, ad {s.get('ad')}")

        def play(n):
            """Plays until n more games have ended. A game counts once its
            board was laid out and its end screen's replay was pressed."""
            nonlocal played
            idle_batches = 0
            while n > 0:
                k = min(n, 10)
                replies = prog.cmds(one_game * k)
                done, trouble, last_error = 0, False, ""
                for g in range(k):
                    game = replies[g * len(one_game):(g + 1) * len(one_game)]
                    for i, name in optional.items():
                        counts[name] += game[i].get("ok", False)
                    if game[0].get("ok") and game[replay].get("ok"):
                        done += 1
                    else:
                        trouble = True
                        last_error = next((f"`{one_game[i]}`: {r.get('error')}" for i, r in enumerate(game)
                                           if i not in optional and not r.get("ok")), last_error)
                if trouble:
                    recover()
                played += done
                n -= done
                idle_batches = 0 if done else idle_batches + 1
                if idle_batches == 3:
                    raise CannotMeasure(f"three batches of quick games in a row ended none (after {played}); "
                                        f"last: {last_error}")

        play(10)
        out["rss_10"] = prog.rss_kb()
        t10 = time.monotonic()
        # Past 10, keep going while the time allows, in steps of 10.
        while played < goal:
            per_game = (time.monotonic() - t10) / max(1, played - 10) if played > 10 else None
            if per_game and time.monotonic() - started + 10 * per_game > budget:
                break
            play(min(10, goal - played))
        out["rss_n"] = prog.rss_kb()
        out["games"] = played
        out["games_seconds"] = time.monotonic() - started
        out["game_ads"] = counts
        s = prog.cmd("state")
        if not s.get("ok") or s.get("status") != "GAMING":
            raise CannotMeasure(f"after {played} quick games the game is not in play: {s.get('error') or s.get('status')}")
        return out

    # -- micro-benchmarks

    def busiest_update_ms(self):
        if not self.a.micro_json:
            return None
        try:
            with open(self.a.micro_json) as f:
                data = json.load(f)
        except (OSError, json.JSONDecodeError) as e:
            self.notes.append(f"The micro-benchmark results in {self.a.micro_json} could not be read: {e}.")
            return None
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
        for b in data.get("benchmarks", []):
            if b.get("name", "").startswith("BM_BusiestFrame_Update") and "cpu_time" in b:
                return b["cpu_time"] * scale.get(b.get("time_unit", "ns"), 1e-6)
        self.notes.append(f"{self.a.micro_json} holds no BM_BusiestFrame_Update result.")
        return None


# ---------------------------------------------------------------- the table

def fmt_num(v, unit, digits=1):
    if v is None:
        return "n/a"
    return f"{v:.{digits}f} {unit}".strip()


def ratio(game, floor):
    if game is None or floor is None or floor == 0:
        return None
    return game / floor


def check(target, game, floor):
    """Whether `game` meets `target`: ("le", x) at most x; ("ratio", r) at
    most r × floor; ("plus", d) at most floor + d. None when it cannot tell."""
    if target is None or game is None:
        return None
    kind, x = target
    if kind == "le":
        return game <= x
    if floor is None:
        return None
    if kind == "ratio":
        return game <= x * floor
    if kind == "plus":
        return game <= floor + x
    raise ValueError(kind)


class Table:
    def __init__(self):
        self.rows = []

    def add(self, scenario, game, floor, unit, target=None, target_text="", digits=1, game_text=None,
            floor_text=None, show_ratio=True):
        met = check(target, game, floor)
        # A floor that rounds to nothing as shown (an idle thread) has no ratio.
        shown = floor is not None and round(floor, digits) != 0
        r = ratio(game, floor) if show_ratio and shown else None
        self.rows.append([scenario,
                          game_text if game_text is not None else fmt_num(game, unit, digits),
                          floor_text if floor_text is not None else fmt_num(floor, unit, digits),
                          f"{r:.2f} ×" if r is not None else "—",
                          target_text or "—",
                          "—" if met is None else ("yes" if met else "no")])

    def markdown(self):
        head = ["Scenario", "Game", "Floor", "Ratio", "Target", "Met"]
        lines = ["| " + " | ".join(head) + " |", "|" + "|".join("---" for _ in head) + "|"]
        lines += ["| " + " | ".join(row) + " |" for row in self.rows]
        return "\n".join(lines)


def by_thread(st):
    """Each thread group's share of a stretch, busiest first."""
    parts = sorted(((g, st.thread_pct(g)) for g, cpu in st.threads.items() if cpu > 0), key=lambda x: -x[1])
    return ", ".join(f"{g} {pct:.2f} %" for g, pct in parts) or "none"


def motion_cost_ms(moving, still, moves):
    """The main thread's CPU a pointer move costs, from a stretch of moves
    against a still one; None where the moves are not counted."""
    if not moves or moving.wall <= 0 or still.wall <= 0:
        return None
    extra = moving.threads.get("main", 0) / moving.wall - still.threads.get("main", 0) / still.wall
    return 1000.0 * max(0.0, extra) * moving.wall / moves


def build_table(b, game_starts, floor_starts, floor, play, update_ms):
    t = Table()
    fl = floor["stretch"]
    idle = ("le", 0.3)
    t.add("CPU: floor, presenting every frame", None, fl.cpu_pct, "%", game_text="—", show_ratio=False, digits=2)
    for key, label, target, text in [
            ("home", "CPU: home screen, still", idle, "≤ 0.3 %"),
            ("mouse", "CPU: home screen, mouse moving over it", idle, "≤ 0.3 %"),
            ("single", "CPU: still board, single piece", idle, "≤ 0.3 %"),
            ("double", "CPU: double piece, spinning hint", ("ratio", 1.2), "≤ 1.2 × floor"),
            ("paused", "CPU: paused Time game, single piece", idle, "≤ 0.3 %"),
            ("chain", f"CPU: busiest chain + explosion ({play['chain_drops']} drops)", ("ratio", 1.2),
             "≤ 1.2 × floor")]:
        t.add(label, play[key].cpu_pct, fl.cpu_pct, "%", target, text, digits=2)
        if target is idle:
            # Which thread spends it: the game's own loop, or the sound
            # library mixing the music.
            t.add("  by thread", None, None, "%", game_text=by_thread(play[key]), floor_text="—", show_ratio=False)
        if key == "mouse":
            per = motion_cost_ms(play["mouse"], play["home"], play.get("mouse_moves"))
            t.add("  CPU per pointer move (mouse moving minus still, main thread)", per, None, "ms", digits=3,
                  floor_text="—", show_ratio=False)

    gf = statistics.median(g["first"] for g in game_starts)
    ff = statistics.median(floor_starts)
    t.add(f"Start: first frame presented (median of {len(floor_starts)})", gf, ff, "ms", ("ratio", 1.3),
          "≤ 1.3 × floor", digits=0)
    gh = statistics.median(g["home"] for g in game_starts)
    home_target = 250 + LOADING_FIXED_WAITS_MS
    t.add(f"Start: home screen ready (by {game_starts[0]['home_method']})", gh, None, "ms", ("le", home_target),
          f"≤ {home_target} ms (250 + the loading scene's {LOADING_FIXED_WAITS_MS} ms of waits)", digits=0,
          floor_text="—")

    mb = 1 / 1024
    t.add("Memory: RSS at home", play["rss_home"] * mb, floor["rss"] * mb, "MB", ("plus", 30), "≤ floor + 30 MB")
    t.add("Memory: RSS after 10 games", play["rss_10"] * mb, None, "MB", floor_text="—")
    n = play["games"]
    t.add(f"Memory: RSS after {n} games", play["rss_n"] * mb, None, "MB", floor_text="—")
    growth = (play["rss_n"] - play["rss_10"]) * mb
    t.add(f"Memory: growth from 10 to {n} games", growth, None, "MB",
          ("le", 1.0) if n >= 1000 else None,
          "≤ 1 MB (10 → 1,000)" + ("" if n >= 1000 else f"; {n} played, so not judged"), digits=2,
          floor_text="—")

    for key, label in (("double", "spinning hint"), ("chain", "chain")):
        st = play[key]
        g = st.ms_per_frame(st.cpu)
        t.add(f"CPU per frame, all threads ({label})", g, fl.ms_per_frame(fl.cpu), "ms", digits=2,
              game_text=None if g is not None else f"n/a ({fmt_num(st.cpu_pct, '% of a core')})")
    ch = play["chain"]
    groups = sorted(set(ch.threads) | set(fl.threads),
                    key=lambda g: (g != "main", -(ch.threads.get(g, 0) + fl.threads.get(g, 0)), g))
    for g in groups:
        if ch.threads.get(g, 0) == 0 and fl.threads.get(g, 0) == 0:
            continue
        count = max(ch.thread_count.get(g, 0), fl.thread_count.get(g, 0))
        name = f"{g} ×{count}" if count > 1 else g
        gv = ch.ms_per_frame(ch.threads.get(g, 0))
        fv = fl.ms_per_frame(fl.threads.get(g, 0))
        t.add(f"  thread {name} (chain)", gv, fv, "ms", digits=2,
              game_text=None if gv is not None else f"n/a ({fmt_num(ch.thread_pct(g), '%')})")
    t.add("Game work (update) per frame, busiest chain frame (headless micro-benchmark)", update_ms, None, "ms",
          ("le", 2.0), "≤ 2 ms", digits=3, floor_text="—")
    return t


def machine():
    info = {}
    try:
        cpu = read("/proc/cpuinfo")
        m = re.search(r"^model name\s*:\s*(.+)$", cpu, re.M)
        info["CPU"] = m.group(1).strip() if m else "?"
    except OSError:
        info["CPU"] = "?"
    info["Cores"] = str(os.cpu_count())
    try:
        kb = int(re.search(r"^MemTotal:\s+(\d+)", read("/proc/meminfo"), re.M).group(1))
        info["RAM"] = f"{kb / 1024 / 1024:.1f} GB"
    except (OSError, AttributeError):
        info["RAM"] = "?"
    info["Kernel"] = os.uname().release
    return info


def gl_renderer(env):
    if not shutil.which("glxinfo"):
        return "glxinfo not installed (Debian mesa-utils)"
    r = subprocess.run(["glxinfo", "-B"], capture_output=True, text=True, env=env)
    m = re.search(r"OpenGL renderer string: (.+)", r.stdout)
    v = re.search(r"OpenGL version string: (.+)", r.stdout)
    if not m:
        return "no OpenGL on the X server"
    return m.group(1).strip() + (f"; {v.group(1).strip()}" if v else "")


def sdl_version():
    r = subprocess.run(["pkg-config", "--modversion", "sdl2"], capture_output=True, text=True)
    return r.stdout.strip() or "?"


def rate(st):
    """Frames presented a second over a stretch, with the ticks in brackets
    where they are counted."""
    if not st.presents_known or st.wall <= 0:
        return "n/a"
    out = f"{st.presents / st.wall:.1f}"
    if st.ticks_counted is not None:
        out += f" ({st.ticks_counted / st.wall:.1f})"
    return out


def report(b, table, floor, game_starts, floor_starts, play):
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    info = machine()
    info["OpenGL"] = gl_renderer(b.env)
    info["SDL"] = sdl_version()
    lines = ["# Benchmarks", "",
             f"Written by `make bench` (bench/window_bench.py) on {now}. The figures move with the machine and "
             "with whatever else runs on it; ratios are against the floor measured in the same run. "
             "`make bench RENDERER=software` (or `opengl`) gives the game and the floor that renderer; "
             "`python3 bench/window_bench.py --help` lists the rest.", "",
             "## Machine", ""]
    lines += [f"- {k}: {v}" for k, v in info.items()]
    lines += ["", "## The game's window against the floor", "", table.markdown(), "", "## How it was measured", ""]
    fl = floor["stretch"]
    notes = [
        f"Floor: bench/floor_window, an empty 540 × 960 window cleared and presented about 60 times a second "
        f"(renderer {floor['renderer']}; OpenGL driver mapped: {'yes' if floor['gl'] else 'no'}); "
        f"{fl.presents} frames in {fl.wall:.1f} s.",
        f"Game renderer: {game_starts[0]['renderer'] or 'not logged'}; OpenGL driver mapped: "
        f"{'yes' if game_starts[0]['gl'] else 'no'}.",
        f"CPU: each thread's time on a CPU in nanoseconds (the first field of /proc/PID/task/TID/schedstat), "
        f"summed over the threads, over {b.idle_s} s stretches for the still screens and {b.anim_s} s for "
        f"the floor and the spinning hint; a thread that ends within a stretch is counted from the process's "
        f"utime + stime (/proc/PID/stat, 1/{HZ} s ticks). The stat ticks alone would make a still-screen "
        f"figure good to only {100 / HZ / b.idle_s:.2f} % of a core.",
        f"Chain: the board is laid out through the console and a FOUR dragged onto the middle cell with real "
        f"X events; it merges into FIVE, SIX, SEVEN and explodes ({CHAIN_MERGES} steps). CPU counted from each "
        f"release to the end of its resolution: {play['chain_drops']} drops, {play['chain'].wall:.1f} s. "
        f"The chain is watched with the console's `progress` (status, merges, resolving, connectors), "
        f"not `state`, whose whole reply costs the game about half a millisecond: the first drop throughout "
        f"(20 a second) and the later ones only from {CHAIN_WATCH_BEFORE_END} s before the shortest chain "
        f"seen ended: {b.chain_probes} queries for the end in all.",
        "Start: from this script's clock at exec to the arrival of the program's `first frame presented` log "
        "line on its stderr; home screen ready by " + game_starts[0]["home_method"] + ". The game's own "
        "figures for the first frame: " + ", ".join(f"{g['own_first']:.0f}" for g in game_starts) + " ms; "
        "runs from exec: game " + ", ".join(f"{g['first']:.0f}" for g in game_starts) + " ms, floor " +
        ", ".join(f"{f:.0f}" for f in floor_starts) + " ms; home " +
        ", ".join(f"{g['home']:.0f}" for g in game_starts) + " ms.",
        f"Memory: VmRSS. Quick games through the console (nearly full board, one drop, the offer declined "
        f"when it shows, replay), {play['games']} in {play['games_seconds']:.0f} s; RSS taken on a fresh board. "
        f"Offers declined: {play['game_ads']['declined']}, interstitials closed: "
        f"{play['game_ads']['interstitials']}.",
        "Frames presented (ticked) per second: " + "; ".join(
            f"{label} {rate(play[key])}" for key, label in
            (("home", "home"), ("mouse", "mouse moving"), ("single", "single piece"), ("double", "spinning hint"),
             ("paused", "paused"), ("chain", "chain"))) + f"; floor {rate(fl)}.",
        "By thread (the still screens): each thread group's share of the stretch, so the game's own loop "
        "(main) stands apart from the sound library mixing the music (SDLAudioP*). CPU per pointer move: "
        f"the main thread's CPU over the mouse stretch beyond the still home screen's, divided by the "
        f"{play.get('mouse_moves', 0)} moves xdotool sent (one every 20 ms); motion that moves nothing is "
        "ignored by the game, so this is the cost of waking for it.",
        "CPU per frame: a thread group's CPU over the stretch divided by the frames presented in it (the "
        "console's `presents` counter; n/a where the game has none). Numbered threads (llvmpipe-0, …) "
        "share a row; `unnamed` are threads that kept the program's name.",
    ] + b.notes
    lines += [f"- {n}" for n in notes]
    text = "\n".join(lines) + "\n"
    return text


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", default=os.path.join(ROOT, "build-bench", "app", "tessoro"))
    ap.add_argument("--floor", default=os.path.join(ROOT, "build-bench", "bench", "floor_window"))
    ap.add_argument("--renderer", choices=["software", "opengl"],
                    help="renderer for both (default: the one the game logs, else SDL's default)")
    ap.add_argument("--micro-json", help="Google Benchmark JSON output of tessoro_bench, for the update row")
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "bench.md"))
    ap.add_argument("--games", type=int, default=1000)
    ap.add_argument("--quick", action="store_true", help="short stretches and few games, to try the script")
    a = ap.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"window_bench: cannot measure: {tool} is not installed (bash tools/install-deps.sh bench)",
                  file=sys.stderr)
            return 1
    for path in (a.game, a.floor):
        if not os.access(path, os.X_OK):
            print(f"window_bench: cannot measure: {path} is not an executable file", file=sys.stderr)
            return 1
    b = None
    try:
        b = Bench(a)
        print(f"window_bench: Xvfb on {b.x.display}; start-up runs …", flush=True)
        game_starts, floor_starts = b.startups()
        print("window_bench: the floor …", flush=True)
        floor = b.floor_session()
        print("window_bench: the game's scenarios and quick games …", flush=True)
        play = b.game_session()
        table = build_table(b, game_starts, floor_starts, floor, play, b.busiest_update_ms())
        text = report(b, table, floor, game_starts, floor_starts, play)
    except CannotMeasure as e:
        print(f"window_bench: cannot measure: {e}", file=sys.stderr)
        return 1
    finally:
        if b:
            b.close()
    print(table.markdown())
    for n in b.notes:
        print("note:", n)
    with open(a.out, "w") as f:
        f.write(text)
    print(f"window_bench: written to {os.path.relpath(a.out)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
