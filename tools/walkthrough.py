#!/usr/bin/env python3
"""Plays every money flow in the real window, as a player would, and keeps a
screenshot of the window after each step.

The game runs in its window on an X server of its own (Xvfb); every tap,
drag and key press is a real X event sent with xdotool. The window's console
(--console) is used only to find where things are, to wait until they are
there, and to lay out a board so that the merges and full boards the flows
need come quickly; it never presses a button.

    tools/walkthrough.py [--binary build/app/tessoro] [--out docs/walkthrough]

Needs Python 3, Xvfb and xdotool (`make walkthrough` installs them). Exits non-zero, naming the step, when a flow does
not go as a player would expect.
"""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Failed(Exception):
    pass


class Walk:
    def __init__(self, binary, out, display):
        self.out = out
        self.display = display
        self.env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        self.data = tempfile.mkdtemp(prefix="tessoro-walk-")
        self.shots = []
        self.game = subprocess.Popen(
            [binary, "--console", "--ads", "on", "--seed", "7", "--data-dir", self.data, "--lang", "English"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=self.env)
        self.window = None
        deadline = time.time() + 20
        while time.time() < deadline and not self.window:
            r = subprocess.run(["xdotool", "search", "--name", "Tessoro Block"], capture_output=True, text=True,
                               env=self.env)
            ids = r.stdout.split()
            self.window = ids[0] if ids else None
            time.sleep(0.2)
        if not self.window:
            raise Failed("the window did not open")

    # ------------------------------------------------------------ the console

    def cmd(self, line):
        self.game.stdin.write(line + "\n")
        self.game.stdin.flush()
        reply = self.game.stdout.readline()
        if not reply:
            raise Failed(f"the game ended while answering `{line}`")
        return json.loads(reply)

    def state(self):
        return self.cmd("state")

    def wait(self, what, seconds, why):
        deadline = time.time() + seconds
        while time.time() < deadline:
            s = self.state()
            if s.get("ok") and what(s):
                return s
            time.sleep(0.1)
        raise Failed(f"waited {seconds} s for {why}; state: " + json.dumps(
            {k: s.get(k) for k in ("status", "screens", "ad", "purchase", "coins", "merged")}))

    def where(self, name, seconds=8):
        deadline = time.time() + seconds
        while time.time() < deadline:
            r = self.cmd("locate " + name)
            if r.get("ok"):
                return r["x"] + r["w"] / 2, r["y"] + r["h"] / 2
            time.sleep(0.1)
        raise Failed(f"{name} never showed: {r.get('error')}")

    # ------------------------------------------------------------ the player

    def xdo(self, *args):
        subprocess.run(["xdotool", *args], check=True, env=self.env)

    def tap(self, name):
        x, y = self.where(name)
        self.xdo("mousemove", "--window", self.window, str(int(x)), str(int(y)))
        self.xdo("click", "1")
        time.sleep(0.25)

    def key(self, name):
        self.xdo("key", "--window", self.window, name)
        time.sleep(0.3)

    def key_back(self):
        self.key("Escape")

    def drag(self, start, end, steps=16):
        (x0, y0), (x1, y1) = start, end
        self.xdo("mousemove", "--window", self.window, str(int(x0)), str(int(y0)))
        self.xdo("mousedown", "1")
        for i in range(1, steps + 1):
            t = i / steps
            self.xdo("mousemove", "--window", self.window, str(int(x0 + (x1 - x0) * t)), str(int(y0 + (y1 - y0) * t)))
            time.sleep(0.015)
        self.xdo("mouseup", "1")

    def shot(self, name, caption):
        path = os.path.abspath(os.path.join(self.out, name + ".png"))
        time.sleep(0.35)  # let the step's animation land
        r = self.cmd("screenshot " + path)  # the window's own frame, as presented
        if not r.get("ok"):
            raise Failed(f"screenshot {name}: {r.get('error')}")
        self.shots.append((name, caption))
        print(f"  {name}: {caption}")

    # ------------------------------------------------------------ board set-ups

    def cell_index(self, x, y):
        return y + x * 5 + 12  # the board's cell-list order

    def resting(self, name):
        """Where `name` is once it has stopped moving (a new piece flies in)."""
        last = None
        for _ in range(50):
            here = self.where(name)
            if here == last:
                return here
            last = here
            time.sleep(0.1)
        raise Failed(f"{name} never came to rest")

    def drop_single_on(self, x, y):
        """Drags the offered single tile so that it lands on cell (x, y)."""
        grab = self.resting("piece:1")
        cx, cy = self.where(f"cell:{x},{y}")
        nx, ny = self.where(f"cell:{x - 1 if x > -2 else x + 1},{y}")
        lift = 1.8 * math.hypot(cx - nx, cy - ny) / 1.075  # the tile rides above the finger
        self.drag(grab, (cx, cy + lift))
        self.wait(lambda s: not s["resolving"] and s["connectors"] == 0, 10, "the drop to resolve")

    def board(self, values):
        r = self.cmd("set board " + " ".join(str(v) for v in values))
        if not r.get("ok"):
            raise Failed("set board: " + r.get("error", ""))

    def single(self, v):
        self.cmd(f"set piece single {v}")
        time.sleep(0.2)

    def merge_once(self):
        before = self.state()["merged"]
        v = [0] * 25
        v[self.cell_index(-2, -2)] = 1
        v[self.cell_index(-1, -2)] = 1
        # A drag the X server delivers too late to count as one leaves the
        # tile where it was; the player would simply drag it again.
        for attempt in range(3):
            if attempt:
                print("    (the drag did not take; dragging again)")
            self.board(v)
            self.single(1)
            self.drop_single_on(0, -2)
            if self.state()["merged"] == before + 1:
                return
        raise Failed("a set-up drop did not merge")

    def reach_merged(self, n):
        while self.state()["merged"] < n:
            self.merge_once()

    def fill_board(self):
        v = [0] * 25
        for x in range(-2, 3):
            for y in range(-2, 3):
                v[self.cell_index(x, y)] = 2 if (x + y) % 2 == 0 else 3
        v[self.cell_index(2, 2)] = 0
        self.board(v)
        self.single(1)
        self.drop_single_on(2, 2)

    def close(self):
        if self.game.poll() is None:
            self.game.kill()
        shutil.rmtree(self.data, ignore_errors=True)


def coin_count(n):
    return f"{n} coin" if n == 1 else f"{n} coins"


def expect(ok, what):
    if not ok:
        raise Failed(what)


def run(w):
    s = w.wait(lambda s: "beginView" in s["screens"] and s["rewardReady"], 15, "the home screen and a video")
    w.cmd("set coins 1000")
    w.cmd("network online")  # the store's buttons wait for a network; this machine may have none
    w.shot("01-home", "Home screen, 1000 coins")

    # A bonus taken.
    w.tap("UIBeginViewStartGameAction")
    w.wait(lambda s: s["status"] == "GAMING", 5, "the game to start")
    w.reach_merged(10)
    w.where("BonusBtnAction")
    w.shot("02-bonus-button", "Ten merges: the gift button offers a bonus")
    w.tap("BonusBtnAction")
    w.shot("03-bonus-offer", "The bonus offer: take it, or double it with a video")
    coins = w.state()["coins"]
    w.tap("BonusGetAction")
    s = w.wait(lambda s: s["coins"] > coins, 3, "the bonus to be paid")
    taken = s["coins"] - coins
    w.wait(lambda s: s["ad"] == "interstitial", 5, "the interstitial after a taken bonus")
    w.shot("04-bonus-taken-interstitial", f"Bonus of {taken} paid; an interstitial follows")
    w.tap("AdClose")

    # A bonus doubled by a watched video (the next milestone is 20 merges).
    w.wait(lambda s: s["rewardReady"], 8, "a video to be ready")
    w.reach_merged(20)
    w.tap("BonusBtnAction")
    coins = w.state()["coins"]
    w.tap("BonusDoubleGetAction")
    w.wait(lambda s: s["ad"] == "rewarded", 3, "the video")
    w.shot("05-bonus-video", "Doubling the bonus: the rewarded video plays")
    w.where("AdClose", seconds=10)
    w.shot("06-bonus-video-done", "The video has run its course")
    w.tap("AdClose")
    s = w.wait(lambda s: s["coins"] > coins, 3, "the doubled bonus")
    expect((s["coins"] - coins) % 2 == 0, "a doubled bonus is even")
    w.shot("07-bonus-doubled", f"Doubled bonus of {s['coins'] - coins} paid")

    # Game over: watch the video for double coins.
    w.wait(lambda s: s["rewardReady"], 8, "a video to be ready")
    w.fill_board()
    w.wait(lambda s: "gainCoinsView" in s["screens"], 3, "the game-over offer")
    gain = w.state()["gainCoins"]
    w.shot("08-game-over-offer", f"Board full: {coin_count(gain)}, or double with a video")
    coins = w.state()["coins"]
    w.tap("UIGamingGainCoinsOKAction")
    w.wait(lambda s: s["ad"] == "rewarded", 3, "the video")
    w.where("AdClose", seconds=10)
    w.tap("AdClose")
    s = w.wait(lambda s: s["status"] == "END", 3, "the game to end")
    expect(s["coins"] - coins == 2 * gain, f"the watched video pays {2 * gain}, not {s['coins'] - coins}")
    w.shot("09-game-over-doubled", f"Video watched: {coin_count(2 * gain)} paid; the offer stays over the end screen until closed")
    score = s["score"]

    # Game over again: decline the video.
    if "gainCoinsView" in w.state()["screens"]:
        w.tap("UIOverViewCloseBonusDialogAction")
    w.tap("UIOverViewReplayAction")
    w.wait(lambda s: s["status"] == "GAMING", 5, "the new game")
    w.wait(lambda s: s["rewardReady"], 8, "a video to be ready")
    w.fill_board()
    w.wait(lambda s: "gainCoinsView" in s["screens"], 3, "the game-over offer")
    gain = w.state()["gainCoins"]
    coins = w.state()["coins"]
    w.tap("UIGamingViewGainCoinsCancelAction")
    s = w.wait(lambda s: s["status"] == "END", 3, "the game to end")
    expect(s["coins"] - coins == gain, "declining pays the plain gain")
    w.wait(lambda s: s["ad"] == "interstitial", 5, "the interstitial after a declined offer")
    w.shot("10-game-over-declined", f"Declined: {coin_count(gain)} paid, then an interstitial")
    w.tap("AdClose")

    # The store: each product bought through the purchase dialog.
    if "gainCoinsView" in w.state()["screens"]:
        w.tap("UIOverViewCloseBonusDialogAction")
    w.tap("UIOverViewHomeAction")
    w.wait(lambda s: "beginView" in s["screens"], 5, "home")
    w.tap("UIBeginViewShopAction")
    w.wait(lambda s: "shopView" in s["screens"], 5, "the store")
    w.shot("11-store", "The store before buying")
    for i, (handler, what) in enumerate([("BuyCoinsSuitOne", "1800 coins"), ("BuyCoinsSuitTwo", "3400 coins"),
                                         ("BuyCoinsSuitThree", "8000 coins"), ("BuyRemoveAd", "no ads"),
                                         ("BuyDoubleCoins", "double coins")]):
        coins = w.state()["coins"]
        w.tap(handler)
        w.wait(lambda s: s["purchase"] != "none", 5, "the purchase dialog")
        if i == 0:
            w.shot("12-purchase-dialog", "The purchase dialog: product, localized price and currency")
        w.tap("PurchaseBuy")
        w.where("PurchaseDone")
        w.tap("PurchaseDone")
        s = w.wait(lambda s: s["purchase"] == "none", 5, "the dialog to close")
        print(f"    bought {what}: coins {coins} -> {s['coins']}, owned {s['owned']}")
    s = w.state()
    expect(s["owned"]["remove_ad"] and s["owned"]["double_coins"], "both options owned")
    w.shot("13-store-bought", "Every product bought: the options show their bought state")
    w.tap("UIShopViewCloseAction")

    # The back key: keep playing, then the leaderboard, then quit.
    w.key_back()
    w.wait(lambda s: s["ad"] == "exit", 3, "the exit prompt")
    w.shot("14-exit-prompt", "The back key asks before quitting")
    w.tap("AdOther")
    w.wait(lambda s: s["ad"] == "none", 3, "the prompt to close")
    expect(w.game.poll() is None, "Keep Playing keeps the game running")

    w.tap("UIBeginViewLeaderboardAction")
    w.wait(lambda s: score in s["leaderboard"], 5, f"the score {score} on the leaderboard")
    w.shot("15-leaderboard", f"The leaderboard with the score just posted ({score})")
    w.tap("LeaderboardClose")

    # F3: the analytics events the walk-through sent, newest first.
    w.key("F3")
    s = w.wait(lambda s: s["eventsLog"]["shown"], 3, "the events log")
    expect(any("$ " in row for row in s["eventsLog"]["rows"]), "the sales are among the latest events")
    w.shot("16-events-log", "F3 lists the latest analytics events, sales marked $")
    w.key("F3")
    w.wait(lambda s: not s["eventsLog"]["shown"], 3, "the events log to hide")

    w.key_back()
    w.wait(lambda s: s["ad"] == "exit", 3, "the exit prompt")
    w.tap("AdClose")
    deadline = time.time() + 5
    while w.game.poll() is None and time.time() < deadline:
        time.sleep(0.1)
    expect(w.game.poll() is not None, "Quit ends the game")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "app", "tessoro"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "walkthrough"))
    ap.add_argument("--display", default=":93")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    xvfb = subprocess.Popen(["Xvfb", a.display, "-screen", "0", "720x1100x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    w = None
    try:
        w = Walk(a.binary, a.out, a.display)
        run(w)
        with open(os.path.join(a.out, "README.md"), "w") as f:
            f.write("# Walk-through of the money flows\n\n"
                    "Made by `tools/walkthrough.py`: the game in its window, every tap a real X event.\n\n")
            for name, caption in w.shots:
                f.write(f"## {caption}\n\n![{caption}]({name}.png)\n\n")
        print(f"walk-through done: {len(w.shots)} screenshots in {a.out}")
        return 0
    except Failed as e:
        print(f"walk-through failed: {e}", file=sys.stderr)
        return 1
    finally:
        if w:
            w.close()
        xvfb.terminate()


if __name__ == "__main__":
    sys.exit(main())
