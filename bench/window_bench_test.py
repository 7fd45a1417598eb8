"""Self-test of bench/window_bench.py's measuring helpers; `make bench` runs
it before the window benchmark.

    python3 -m unittest -q bench/window_bench_test.py
"""

import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_bench as wb  # noqa: E402


def stat_line(comm, utime, stime):
    # Fields 3 … 15 of /proc/PID/stat after "PID (comm)", utime and stime last.
    rest = ["S", "1", "1", "1", "0", "-1", "4194560", "100", "0", "0", "0", str(utime), str(stime)]
    return f"4242 ({comm}) " + " ".join(rest + ["0"] * 30)


class ProcParsing(unittest.TestCase):
    def test_ticks_whatever_the_command_name(self):
        for comm in ("tessoro", "a b", "x) S 1 2 3 (y", "floor_w:disk$0", ")"):
            with self.subTest(comm=comm):
                self.assertEqual(wb.parse_stat_ticks(stat_line(comm, 120, 34)), 154)

    def test_ticks_of_this_process_agree_with_os_times(self):
        end = time.process_time() + 0.3
        while time.process_time() < end:
            pass
        ticks = wb.process_ticks(os.getpid())
        t = os.times()
        self.assertAlmostEqual(ticks / wb.HZ, t.user + t.system, delta=3 / wb.HZ)

    def test_schedstat_is_nanoseconds_and_agrees_with_the_thread_clock(self):
        self.assertEqual(wb.parse_schedstat_ns("221505 1696855 2\n"), 221505)
        end = time.thread_time() + 0.05
        while time.thread_time() < end:
            pass
        tid = threading.get_native_id()
        name, seconds, ticks = wb.thread_cpu(os.getpid())[tid]
        # Far closer than a tick: what the still screens need.
        self.assertAlmostEqual(seconds, time.thread_time(), delta=0.002)
        self.assertAlmostEqual(ticks / wb.HZ, seconds, delta=3 / wb.HZ)

    def test_a_stretch_counts_threads_to_the_nanosecond_and_ended_ones_by_ticks(self):
        t0 = {1: ("main", 1.000, 100), 2: ("SDLAudioP2", 0.500, 50)}
        # Rounding alone: the process's ticks one more than its threads'.
        t1 = {1: ("main", 1.0012, 100), 2: ("SDLAudioP2", 0.5003, 50)}
        cpu, per = wb.stretch_cpu(1, t0, t1)
        self.assertAlmostEqual(cpu, 0.0015)
        self.assertAlmostEqual(per[1], 0.0012)
        # A worker gone by the end: its share comes from the process's ticks.
        gone = {1: ("main", 1.0012, 100)}
        cpu, per = wb.stretch_cpu(4, t0, gone)
        self.assertAlmostEqual(cpu, 0.0012 + 4 / wb.HZ)
        self.assertNotIn(2, per)
        # A thread born after the start counts from nothing.
        born = {**t1, 3: ("worker", 0.002, 0)}
        self.assertAlmostEqual(wb.stretch_cpu(0, t0, born)[0], 0.0035)

    def test_rss(self):
        self.assertEqual(wb.parse_rss_kb("Name:\tx\nVmPeak:\t 9 kB\nVmRSS:\t  87916 kB\n"), 87916)
        self.assertGreater(wb.parse_rss_kb(wb.read(f"/proc/{os.getpid()}/status")), 1000)
        with self.assertRaises(ValueError):
            wb.parse_rss_kb("Name:\tkernel-thread\n")

    def test_thread_groups(self):
        cases = [
            (10, "tessoro", "main"),
            (11, "tessoro", "unnamed"),
            (12, "llvmpipe-0", "llvmpipe-*"),
            (13, "llvmpipe-14", "llvmpipe-*"),
            (14, "SDLTimer", "SDLTimer"),
            (15, "floor_w:disk$0", "floor_w:disk$*"),
        ]
        for tid, name, group in cases:
            with self.subTest(name=name):
                self.assertEqual(wb.thread_group(tid, name, 10, "tessoro"), group)


class Targets(unittest.TestCase):
    def test_check(self):
        cases = [
            (("le", 0.3), 0.3, None, True),
            (("le", 0.3), 0.31, None, False),
            (("ratio", 1.2), 24.0, 20.0, True),
            (("ratio", 1.2), 24.1, 20.0, False),
            (("ratio", 1.2), 24.0, None, None),  # no floor: cannot tell
            (("plus", 30), 116.0, 86.0, True),
            (("plus", 30), 116.5, 86.0, False),
            (None, 5.0, 1.0, None),
            (("le", 1.0), None, None, None),
        ]
        for target, game, floor, met in cases:
            with self.subTest(target=target, game=game, floor=floor):
                self.assertEqual(wb.check(target, game, floor), met)

    def test_table_row(self):
        t = wb.Table()
        t.add("CPU: x", 30.0, 20.0, "%", ("ratio", 1.2), "≤ 1.2 × floor", digits=2)
        t.add("Start", None, 100.0, "ms", ("ratio", 1.3), "≤ 1.3 × floor")
        self.assertEqual(t.rows[0], ["CPU: x", "30.00 %", "20.00 %", "1.50 ×", "≤ 1.2 × floor", "no"])
        self.assertEqual(t.rows[1], ["Start", "n/a", "100.0 ms", "—", "≤ 1.3 × floor", "—"])
        # A floor that shows as nothing (an idle thread, to the nanosecond) has no ratio.
        t.add("  thread x", 0.02, 0.0001, "ms", digits=2)
        self.assertEqual(t.rows[2][2:4], ["0.00 ms", "—"])


class Stretches(unittest.TestCase):
    def stretch(self, wall, cpu, presents, threads, known=True):
        s = wb.Stretch()
        s.wall, s.cpu, s.presents, s.presents_known = wall, cpu, presents, known
        s.threads = dict(threads)
        s.thread_count = {g: 1 for g in threads}
        return s

    def test_stretches_add_up(self):
        total = wb.Stretch()
        total.add(self.stretch(2.0, 0.5, 100, {"main": 0.2, "llvmpipe-*": 0.3}))
        total.add(self.stretch(3.0, 1.0, 200, {"main": 0.4, "llvmpipe-*": 0.6}))
        self.assertAlmostEqual(total.cpu_pct, 100.0 * 1.5 / 5.0)
        self.assertAlmostEqual(total.ms_per_frame(total.cpu), 1000.0 * 1.5 / 300)
        self.assertAlmostEqual(total.ms_per_frame(total.threads["main"]), 1000.0 * 0.6 / 300)

    def test_frames_unknown_in_any_stretch_is_unknown(self):
        total = wb.Stretch()
        total.add(self.stretch(2.0, 0.5, 100, {"main": 0.5}))
        total.add(self.stretch(2.0, 0.5, 0, {"main": 0.5}, known=False))
        self.assertIsNone(total.ms_per_frame(total.cpu))
        self.assertIsNotNone(total.cpu_pct)


    def test_by_thread_lists_the_busiest_first_and_leaves_out_idle_ones(self):
        st = self.stretch(10.0, 0.0153, 0, {"main": 0.0031, "SDLAudioP*": 0.0122, "unnamed": 0})
        self.assertEqual(wb.by_thread(st), "SDLAudioP* 0.12 %, main 0.03 %")
        self.assertEqual(wb.by_thread(self.stretch(10.0, 0, 0, {"main": 0})), "none")

    def test_a_pointer_move_costs_what_the_main_thread_spends_beyond_the_still_screen(self):
        still = self.stretch(8.0, 0.04, 0, {"main": 0.01, "SDLAudioP*": 0.03})
        moving = self.stretch(8.0, 0.09, 0, {"main": 0.06, "SDLAudioP*": 0.03})
        # 50 ms more over 400 moves; the audio thread is not the pointer's.
        self.assertAlmostEqual(wb.motion_cost_ms(moving, still, 400), 50.0 / 400)
        self.assertEqual(wb.motion_cost_ms(still, moving, 400), 0.0)  # noise below the still figure
        self.assertIsNone(wb.motion_cost_ms(moving, still, None))


class LogLines(unittest.TestCase):
    def test_a_line_is_timed_when_it_arrives(self):
        code = ("import sys, time\n"
                "print('renderer: opengl (the only one)', file=sys.stderr, flush=True)\n"
                "time.sleep(0.3)\n"
                "print('00:00:01.157 I first frame presented after 12.5 ms', file=sys.stderr, flush=True)\n"
                "time.sleep(5)\n")
        p = wb.Program("child", [sys.executable, "-c", code], dict(os.environ))
        try:
            got = p.wait_line(wb.FIRST_FRAME_RE, 5)
            self.assertIsNotNone(got)
            t, m = got
            self.assertEqual(m.group(1), "12.5")
            self.assertGreaterEqual(t, 0.3)
            self.assertLess(t, 3)
            r = p.wait_line(wb.RENDERER_RE, 0)
            self.assertEqual((r[1].group(1), r[1].group(2)), ("opengl", "the only one"))
            self.assertIsNone(p.wait_line(wb.HOME_READY_RE, 0.1))
        finally:
            p.stop()


class Watching(unittest.TestCase):
    class Prog:
        """Replies to console lines from a script; `state` is never wanted."""
        def __init__(self, replies):
            self.replies, self.asked = list(replies), []

        def cmd(self, line):
            self.asked.append(line)
            if line != "progress":
                return {"ok": False, "error": f"{line} asked while a chain is watched"}
            return self.replies.pop(0) if len(self.replies) > 1 else self.replies[0]

    def test_a_chain_is_watched_with_the_small_query_until_it_ends(self):
        resolving = {"ok": True, "status": "GAMING", "merged": 3, "resolving": True, "connectors": 2}
        done = dict(resolving, merged=7, resolving=False, connectors=0)
        prog = self.Prog([resolving, dict(resolving, connectors=0), dict(done, connectors=1), done])
        pl = object.__new__(wb.Player)
        pl.prog = prog
        s = pl.wait(lambda s: not s["resolving"] and s["connectors"] == 0, 5, "the chain to end", "progress")
        self.assertEqual(s["merged"], 7)
        self.assertEqual(prog.asked, ["progress"] * 4)
        with self.assertRaises(wb.CannotMeasure):
            pl.state()


class Boards(unittest.TestCase):
    @staticmethod
    def groups(values):
        """Sizes of the groups of equal, orthogonally connected tiles."""
        seen, sizes = set(), []
        for start in range(25):
            if start in seen or values[start] == 0:
                continue
            stack, size = [start], 0
            seen.add(start)
            while stack:
                i = stack.pop()
                size += 1
                x, y = i // 5 - 2, i % 5 - 2
                for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    j = wb.cell_index(nx, ny)
                    if -2 <= nx <= 2 and -2 <= ny <= 2 and j not in seen and values[j] == values[start]:
                        seen.add(j)
                        stack.append(j)
            sizes.append(size)
        return sizes

    def test_the_nearly_full_board_ends_the_game_without_a_merge(self):
        v = wb.almost_full_board()
        self.assertEqual([i for i, x in enumerate(v) if x == 0], [wb.cell_index(2, 2)])
        v[wb.cell_index(2, 2)] = 1
        self.assertEqual(max(self.groups(v)), 1)

    def test_the_chain_board_has_no_group_until_the_drop(self):
        v = list(wb.CHAIN_BOARD)
        self.assertEqual([i for i, x in enumerate(v) if x == 0], [wb.cell_index(0, 0)])
        self.assertLess(max(self.groups(v)), 3)
        # The drop, then each merge: the middle cell's group has three, and the
        # value it becomes has its own pair waiting.
        v[wb.cell_index(0, 0)] = wb.CHAIN_PIECE
        for step in range(wb.CHAIN_MERGES):
            value = wb.CHAIN_PIECE + step
            pair = [i for i, x in enumerate(v) if x == value and i != wb.cell_index(0, 0)]
            self.assertEqual(len(pair), 2, f"the pair of {value}s")
            self.assertIn(3, self.groups(v))
            for i in pair:
                v[i] = 0
            v[wb.cell_index(0, 0)] = value + 1
        self.assertEqual(wb.CHAIN_PIECE + wb.CHAIN_MERGES - 1, 7, "the last step is a group of SEVENs")


if __name__ == "__main__":
    unittest.main()
