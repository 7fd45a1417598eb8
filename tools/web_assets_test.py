"""The page's smaller copy of the assets (web_assets.py), on a small
made-up assets folder with some of the game's real art."""
import contextlib
import io
import json
import os
import pathlib
import random
import shutil
import subprocess
import tempfile
import unittest

import numpy as np
from PIL import Image

import web_assets

ROOT = pathlib.Path(__file__).resolve().parent.parent
REAL_ART = ("logo.png", "explode_4.png", "cell_7.png")


def shown(path):
    """The picture as it shows over a background: premultiplied RGB and alpha."""
    with Image.open(path) as im:
        a = np.asarray(im.convert("RGBA"), np.float64)
    return np.concatenate([a[..., :3] * a[..., 3:] / 255, a[..., 3:]], axis=2)


def assert_looks_the_same(test, original, shrunk, mean=3):
    """Dithering moves single pixels by a few levels; on the whole the
    picture stays put, and hardly a pixel moves by much."""
    a, b = shown(original), shown(shrunk)
    test.assertEqual(a.shape, b.shape)
    d = np.abs(a - b).max(axis=2)
    test.assertLess(d.mean(), mean, shrunk)
    test.assertLess((d > 40).mean(), 0.01, shrunk)


def samples(path):
    r = subprocess.run(["sox", "--i", "-s", str(path)], capture_output=True, text=True, check=True)
    return int(r.stdout)


def tone(path, seconds, quality):
    subprocess.run(["sox", "-R", "-n", "-r", "44100", "-c", "1", "-C", str(quality), str(path), "synth",
                    str(seconds), "pluck", "C4", "pluck", "E5", "remix", "-", "gain", "-6"], check=True)


class Stage(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        root = pathlib.Path(self.tmp.name)
        self.src = root / "assets"
        self.dst = root / "page"
        sprites = self.src / "sprites"
        sprites.mkdir(parents=True)
        for name in REAL_ART:
            shutil.copyfile(ROOT / "assets" / "sprites" / name, sprites / name)
        # Every pixel its own colour: no palette keeps it.
        rnd = random.Random(5)
        Image.frombytes("RGBA", (96, 96), bytes(rnd.randrange(256) for _ in range(96 * 96 * 4))).save(sprites / "noise.png")
        # An opaque one with a soft gradient and a few sharp dots, as the
        # background has.
        y, x = np.mgrid[0:320, 0:180]
        sky = np.stack([20 + x * 0.25 + 20 * np.sin(y / 40), 10 + y * 0.3 + 15 * np.cos(x / 30), 70 + y * 0.2 + x * 0.1],
                       axis=2)
        sky[::37, ::23] = 230
        Image.fromarray(sky.astype(np.uint8), "RGB").convert("RGBA").save(sprites / "sky.png")
        (sprites / "sprites.json").write_text(
            '{"logo": {"file": "logo.png", "ppu": 200}, "sky": {"border": [1, 2, 3, 4], "file": "sky.png"}}\n')
        (sprites / "README.md").write_text("notes\n")
        sounds = self.src / "sounds"
        sounds.mkdir()
        tone(sounds / "bgmusic.ogg", 4, 5)
        tone(sounds / "click.ogg", 0.2, 5)
        (self.src / "locale").mkdir()
        (self.src / "locale" / "en.json").write_text('{"hello": "Hello"}\n')

    def tearDown(self):
        self.tmp.cleanup()

    def stage(self):
        err = io.StringIO()
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
            code = web_assets.main([str(self.src), str(self.dst)])
        return code, err.getvalue()

    def test_the_art_takes_a_palette_and_looks_the_same(self):
        self.assertEqual(self.stage(), (0, ""))
        for name in REAL_ART:
            with self.subTest(name):
                src, out = self.src / "sprites" / name, self.dst / "sprites" / name
                with Image.open(out) as im:
                    self.assertEqual(im.mode, "P", "not given a palette")
                self.assertLess(out.stat().st_size, src.stat().st_size * 0.8)
                assert_looks_the_same(self, src, out)

    def test_what_a_palette_cannot_keep_and_the_rest_are_copied_as_they_are(self):
        self.assertEqual(self.stage(), (0, ""))
        for rel in ("sprites/noise.png", "sounds/click.ogg", "locale/en.json"):
            with self.subTest(rel):
                self.assertEqual((self.dst / rel).read_bytes(), (self.src / rel).read_bytes())
        self.assertFalse((self.dst / "sprites" / "README.md").exists(), "the notes were shipped")

    def test_an_opaque_sprite_becomes_a_jpeg_the_manifest_names(self):
        self.assertEqual(self.stage(), (0, ""))
        sprites = self.dst / "sprites"
        self.assertFalse((sprites / "sky.png").exists())
        self.assertEqual((sprites / "sky.jpg").read_bytes()[:3], b"\xff\xd8\xff")
        assert_looks_the_same(self, self.src / "sprites" / "sky.png", sprites / "sky.jpg", mean=2)
        manifest = json.loads((sprites / "sprites.json").read_text())
        self.assertEqual(manifest, {"logo": {"file": "logo.png", "ppu": 200},
                                    "sky": {"border": [1, 2, 3, 4], "file": "sky.jpg"}})

    def test_the_music_shrinks_and_keeps_its_length_to_the_sample(self):
        self.assertEqual(self.stage(), (0, ""))
        src, out = self.src / "sounds" / "bgmusic.ogg", self.dst / "sounds" / "bgmusic.ogg"
        self.assertLess(out.stat().st_size, src.stat().st_size)
        self.assertEqual(samples(out), samples(src))

    def test_a_second_run_gives_the_same_bytes_and_drops_what_left_the_source(self):
        self.assertEqual(self.stage()[0], 0)
        first = {p.relative_to(self.dst): p.read_bytes() for p in self.dst.rglob("*") if p.is_file()}
        (self.src / "locale" / "en.json").unlink()
        self.assertEqual(self.stage()[0], 0)
        second = {p.relative_to(self.dst): p.read_bytes() for p in self.dst.rglob("*") if p.is_file()}
        del first[pathlib.Path("locale/en.json")]
        self.assertEqual(first, second)

    def test_a_broken_sprite_is_named_and_the_last_copy_stays(self):
        self.assertEqual(self.stage()[0], 0)
        before = (self.dst / "sprites" / "logo.png").read_bytes()
        (self.src / "sprites" / "panel.png").write_bytes(b"\x89PNG\r\n\x1a\n not really")
        code, err = self.stage()
        self.assertEqual(code, 1)
        self.assertIn("panel.png", err)
        self.assertEqual((self.dst / "sprites" / "logo.png").read_bytes(), before)
        self.assertFalse((self.dst / "sprites" / "panel.png").exists())

    def test_a_manifest_that_does_not_parse_is_named(self):
        (self.src / "sprites" / "sprites.json").write_text('{"sky": ')
        code, err = self.stage()
        self.assertEqual(code, 1)
        self.assertIn("sprites.json is not valid JSON", err)

    def test_a_folder_that_is_not_the_assets_or_a_missing_tool_is_named(self):
        (self.src / "sprites").rename(self.src / "art")
        code, err = self.stage()
        self.assertEqual(code, 1)
        self.assertIn("no sprites folder", err)
        (self.src / "art").rename(self.src / "sprites")
        empty = pathlib.Path(self.tmp.name) / "bin"
        empty.mkdir()
        path = os.environ["PATH"]
        os.environ["PATH"] = str(empty)
        try:
            code, err = self.stage()
        finally:
            os.environ["PATH"] = path
        self.assertEqual(code, 1)
        self.assertIn("apt-get install pngquant", err)
        self.assertFalse(self.dst.exists())


if __name__ == "__main__":
    unittest.main()
