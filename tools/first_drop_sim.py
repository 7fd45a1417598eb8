#!/usr/bin/python3
"""How often is a new player's first drop refused, for a given lift of the
dragged piece above the pointer? A simulation of aimed drops on an empty
board, with the board's own geometry and drop rules.

The player picks a cell where the piece fits, takes hold of the piece
somewhere on its pick-up box, and lets go where the piece looks centred on
the cell. The release misses by a normal error on each axis whose spread
grows with the distance between the hand (the pointer) and the piece the eye
follows, and grows more when the pointer hides the tile:

    sigma = SIGMA_AIM + SIGMA_PER_UNIT * distance(pointer, tile centre)
            + (SIGMA_HIDDEN if the finger / cursor covers the tile)

A finger covers a disc of FINGER_RADIUS around the touch; a mouse cursor an
arrow of CURSOR_W x CURSOR_H below and right of its tip. The figures are
assumptions, said here so that they can be argued with; the board's numbers
are the game's. Each drop is judged by the old rule (the tile centre inside
an empty square) and by the game's rule now (also the nearest fitting cell
when the centre falls in a gap, ties refused).

    /usr/bin/python3 tools/first_drop_sim.py [trials]
"""

import math
import random
import sys

PITCH = 1.075         # cell pitch, world units
HALF = 0.45           # half a cell's square
SNAP = 0.175          # how far beside a square a centre may still land on it
TIE = 0.02            # two places nearer than this to each other are a tie
SINGLE_BOX = (1.3, 1.3)
DOUBLE_BOX = (2.4, 1.3)

SIGMA_AIM = 0.12
SIGMA_PER_UNIT = 0.10
SIGMA_HIDDEN = 0.25
FINGER_RADIUS = 0.4
CURSOR_W, CURSOR_H = 0.12, 0.2

CELLS = [(x, y) for x in range(-2, 3) for y in range(-2, 3)]


def dist_to_square(px, py, cx, cy):
    dx = max(abs(px - cx * PITCH) - HALF, 0.0)
    dy = max(abs(py - cy * PITCH) - HALF, 0.0)
    return math.hypot(dx, dy)


def cell_at(px, py):
    for c in CELLS:
        if dist_to_square(px, py, *c) == 0.0:
            return c
    return None


def lands(tiles, snap):
    """True when a drop with these tile centres is taken (empty board)."""
    exact = [cell_at(*t) for t in tiles]
    if all(exact):
        return True
    if not snap:
        return False
    found = []
    for c in CELLS:
        sx, sy = c[0] * PITCH - tiles[0][0], c[1] * PITCH - tiles[0][1]
        d, ok = 0.0, True
        for (tx, ty) in tiles:
            target = cell_at(tx + sx, ty + sy)
            if target is None:
                ok = False
                break
            d = max(d, dist_to_square(tx, ty, *target))
        if ok and d <= SNAP:
            found.append(d)
    found.sort()
    if not found:
        return False
    return len(found) == 1 or found[1] - found[0] >= TIE


def covers(pointer, tile, touch):
    px, py = pointer
    tx, ty = tile
    if touch:
        return dist_to_square(px, py, tx / PITCH, ty / PITCH) < FINGER_RADIUS
    # The arrow from its tip down and to the right.
    return not (px > tx + HALF or px + CURSOR_W < tx - HALF or py < ty - HALF or py - CURSOR_H > ty + HALF)


def trial(rng, lift, touch, clear):
    double = rng.random() < 0.5
    if double:
        tx, ty = rng.choice([c for c in CELLS if c[0] < 2])
        offsets = [(-PITCH / 2, 0.0), (PITCH / 2, 0.0)]
        box = DOUBLE_BOX
    else:
        tx, ty = rng.choice(CELLS)
        offsets = [(0.0, 0.0)]
        box = SINGLE_BOX
    gx = rng.uniform(-box[0] / 2, box[0] / 2)
    gy = rng.uniform(-box[1] / 2, box[1] / 2)
    if clear:
        # Just enough lift that the pointer sits below the tiles' lower edge.
        lift = gy + HALF + 0.1
    # The piece's centre the player aims so that tile 1 sits on the cell.
    aim_x = tx * PITCH - offsets[0][0]
    aim_y = ty * PITCH - offsets[0][1]
    pointer = (aim_x + gx, aim_y + gy - lift)
    watched = (aim_x + offsets[0][0], aim_y + offsets[0][1])
    distance = math.hypot(pointer[0] - watched[0], pointer[1] - watched[1])
    sigma = SIGMA_AIM + SIGMA_PER_UNIT * distance
    if any(covers(pointer, (aim_x + ox, aim_y + oy), touch) for ox, oy in offsets):
        sigma += SIGMA_HIDDEN
    ex, ey = rng.gauss(0.0, sigma), rng.gauss(0.0, sigma)
    tiles = [(aim_x + ox + ex, aim_y + oy + ey) for ox, oy in offsets]
    return lands(tiles, False), lands(tiles, True)


def main():
    trials = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    rows = [("touch", 1.8, False)] + [("mouse", lift, False) for lift in (1.8, 1.4, 1.2, 1.0, 0.8, 0.6)]
    rows.append(("mouse", None, True))
    print("%-6s %-22s %10s %10s" % ("input", "lift", "refused", "refused"))
    print("%-6s %-22s %10s %10s" % ("", "", "gap refused", "gap snapped"))
    for kind, lift, clear in rows:
        rng = random.Random(20261224)
        old = snap = 0
        for _ in range(trials):
            a, b = trial(rng, lift if lift is not None else 0.0, kind == "touch", clear)
            old += not a
            snap += not b
        name = "%.1f" % lift if lift is not None else "just clear of the tiles"
        print("%-6s %-22s %9.1f%% %9.1f%%" % (kind, name, 100.0 * old / trials, 100.0 * snap / trials))


if __name__ == "__main__":
    main()
