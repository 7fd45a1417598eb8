#!/usr/bin/env python3
"""Screenshots of play on the board in both languages, through the headless
console: the keyboard's target cell with the cells Enter would fill, and the
landing preview of a piece and of the bomb held over the board
(docs/screenshots/board-*-en.png and -zh.png).

Run from the checkout after a build: python3 tools/board_shots.py [BUILD]"""
from moment_shots import OUT, Game

BOARD = ["52.71", "4.513", ".1..2", "23.3.", "1.24."]


def shot(g, name, suffix):
    g.cmd(f"screenshot {OUT / f'board-{name}-{suffix}.png'}")


def hold(g, what, x, y, dx=0.0, dy=0.0):
    """Drags `what` (piece:1 or bomb) until it stands over cell (x, y), off
    its centre by (dx, dy) design pixels as a hand leaves it, and holds it."""
    a, b = g.centre("cell:0,0"), g.centre("cell:1,0")
    lift = 1.8 * (b[0] - a[0]) / 1.075
    grab, target = g.centre(what), g.centre(f"cell:{x},{y}")
    to = (target[0] + dx, target[1] + dy + lift)
    rest = max(1, int(((to[0] - grab[0]) ** 2 + (to[1] - grab[1]) ** 2) ** 0.5 / 12))
    fr = (grab[0] - (to[0] - grab[0]) / rest, grab[1] - (to[1] - grab[1]) / rest)
    g.cmd(f"drag {fr[0]} {fr[1]} {to[0]} {to[1]} {rest + 1} hold")


def shots(lang, suffix):
    g = Game(lang, {"coins": 5000})
    g.cmd("press UIBeginViewStartGameAction 0")
    g.board(BOARD)
    g.cmd("set piece double 2 3")
    g.cmd("settle")
    # The target in the middle, the piece turned once: tile 2 goes under it.
    for key in ("up", "down", "space"):
        g.cmd(f"key {key}")
    g.cmd("settle")
    shot(g, "target", suffix)
    # A piece held over the board, then the bomb.
    g.cmd(f"tap {g.centre('cell:2,2')[0]} {g.centre('cell:2,2')[1]}")
    hold(g, "piece:1", 0, 0, 14, -9)
    shot(g, "preview", suffix)
    g.cmd("release")
    g.cmd("settle")
    hold(g, "bomb", -1, 1)
    shot(g, "bomb", suffix)
    g.cmd("release")
    g.close()


if __name__ == "__main__":
    OUT.mkdir(parents=True, exist_ok=True)
    shots("English", "en")
    shots("Chinese(Simplified)", "zh")
