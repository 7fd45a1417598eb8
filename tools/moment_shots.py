#!/usr/bin/env python3
"""Screenshots of the game's moments in both languages, through the headless
console: docs/screenshots/moment-*-en.png and -zh.png, the keyboard focus and
the mouse's hover (focus-*, hover-*), and the README's home and in-play
pictures.

Run from the checkout after a build: python3 tools/moment_shots.py [BUILD]"""
import json
import math
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build"
OUT = ROOT / "docs" / "screenshots"
ALMOST_FULL = ["2323.", "32323", "23232", "32323", "23232"]
ONE_MERGE = [".....", ".....", ".....", ".....", "11..."]


class Game:
    def __init__(self, lang, settings):
        self.dir = tempfile.TemporaryDirectory()
        (pathlib.Path(self.dir.name) / "settings.json").write_text(json.dumps(settings))
        self.p = subprocess.Popen(
            [str(BUILD / "app" / "tessoro"), "--headless", "--data-dir", self.dir.name, "--seed", "7", "--lang", lang],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def cmd(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        while True:
            reply = self.p.stdout.readline()
            if not reply:
                sys.exit(f"moment_shots: the game ended at `{line}`")
            if reply.startswith("{"):
                r = json.loads(reply)
                if not r.get("ok"):
                    sys.exit(f"moment_shots: `{line}` -> {r}")
                return r

    def centre(self, what):
        r = self.cmd("locate " + what)
        return r["x"] + r["w"] / 2, r["y"] + r["h"] / 2

    def board(self, rows):
        v = [0] * 25
        for r, row in enumerate(rows):
            for c, ch in enumerate(row):
                v[(c - 2) * 5 + (2 - r) + 12] = 0 if ch == "." else int(ch)
        self.cmd("set board " + " ".join(map(str, v)))

    def drop(self, x, y):
        """Drags the single piece so that it lands on cell (x, y)."""
        a, b = self.centre("cell:0,0"), self.centre("cell:1,0")
        lift = 1.8 * math.hypot(b[0] - a[0], b[1] - a[1]) / 1.075
        grab, target = self.centre("piece:1"), self.centre(f"cell:{x},{y}")
        to = (target[0], target[1] + lift)
        d = math.hypot(to[0] - grab[0], to[1] - grab[1])
        rest = max(1, int(d / 12))
        fr = (grab[0] - (to[0] - grab[0]) / rest, grab[1] - (to[1] - grab[1]) / rest)
        self.cmd(f"drag {fr[0]} {fr[1]} {to[0]} {to[1]} {rest + 1}")

    def shot(self, name, suffix):
        self.cmd(f"screenshot {OUT / f'moment-{name}-{suffix}.png'}")

    def close(self):
        self.cmd("quit")
        self.p.wait(timeout=30)
        self.dir.cleanup()


def shots(lang, suffix):
    g = Game(lang, {"coins": 40, "normal_hiscore": 0})
    g.cmd("press UIBeginViewStartGameAction 0")
    # Points rising from a merge.
    g.board(ONE_MERGE)
    g.cmd("set piece single 1")
    g.cmd("settle")
    g.drop(0, -2)
    g.cmd("frames 40")
    g.shot("points", suffix)
    g.cmd("settle")
    # A tool the player cannot pay for.
    g.cmd("press UIGamingViewDeleteAction")
    g.cmd("frames 20")
    g.shot("not-enough-coins", suffix)
    g.cmd("press UIShopViewCloseAction")
    g.cmd("advance 2")
    # The board fills: its banner, then the end screen with a new best.
    g.board(ALMOST_FULL)
    g.cmd("set piece single 1")
    g.cmd("settle")
    g.drop(2, 2)
    g.cmd("frames 20")
    g.shot("board-full", suffix)
    g.cmd("advance 2")
    g.shot("new-best", suffix)
    # Restore with nothing to restore here.
    g.cmd("press UIOverViewShopAction")
    g.cmd("advance 1")
    g.cmd("press RestorePurchases")
    g.cmd("frames 20")
    g.shot("cannot-restore", suffix)
    g.close()

    g = Game(lang, {"coins": 1000})
    g.cmd("press UIBeginViewStartGameAction 2")
    g.cmd("advance 112")
    g.shot("clock", suffix)
    g.cmd("advance 9")
    g.cmd("frames 20")
    g.shot("times-up", suffix)
    g.close()


def focus_shots(lang, suffix):
    """The keyboard's ring on a dark screen and a light panel, and the lift
    under the mouse: docs/screenshots/focus-*.png and hover-*.png."""
    g = Game(lang, {"coins": 1000})
    g.cmd("frames 60")
    x, y = g.centre("TimeBtn")
    g.cmd(f"hover {x} {y}")
    g.cmd(f"screenshot {OUT / f'hover-home-{suffix}.png'}")
    g.cmd("hover -1 -1")
    g.cmd("key tab")
    g.cmd(f"screenshot {OUT / f'focus-home-{suffix}.png'}")
    g.cmd("press UIBeginViewSettingsAction")
    g.cmd("frames 30")
    for _ in range(3):
        g.cmd("key tab")
    g.cmd(f"screenshot {OUT / f'focus-settings-{suffix}.png'}")
    g.close()


def front_pictures():
    g = Game("English", {"coins": 1000})
    g.cmd("frames 2")
    g.cmd(f"screenshot {OUT / 'home.png'}")
    g.cmd("press UIBeginViewStartGameAction 0")
    g.board(["52.71", "46513", ".1..2", "23.36", "1.24."])
    g.cmd("set piece double 2 3")
    g.cmd("settle")
    g.cmd(f"screenshot {OUT / 'game.png'}")
    g.close()


if __name__ == "__main__":
    OUT.mkdir(parents=True, exist_ok=True)
    front_pictures()
    shots("English", "en")
    shots("Chinese(Simplified)", "zh")
    focus_shots("English", "en")
    focus_shots("Chinese(Simplified)", "zh")
