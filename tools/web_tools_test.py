"""The browser build's finishing step (web_finish.py) and its server
(serve.py) on a small made-up build. TESSORO_MAKE_ICONS names the desktop
build's make_icons (the suite passes it)."""
import gzip
import http.client
import json
import os
import pathlib
import struct
import subprocess
import tempfile
import threading
import unittest

import brotli
from PIL import Image

import make_fallback_sounds
import serve
import web_assets_test
import web_finish

ROOT = pathlib.Path(__file__).resolve().parent.parent
MAKE_ICONS = pathlib.Path(os.environ.get("TESSORO_MAKE_ICONS", ROOT / "build" / "dist" / "make_icons"))
PAGE = '<!doctype html>\n<html><head><meta charset="utf-8"><title>t</title></head><body></body></html>\n'


def png_size(path):
    data = path.read_bytes()[:24]
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", data[16:24])


def make_build(root):
    (root / "assets" / "sprites").mkdir(parents=True)
    (root / "index.html").write_text(PAGE)
    (root / "tessoro.js").write_text("var Module = {};\n" * 400)
    (root / "tessoro.wasm").write_bytes(b"\0asm\1\0\0\0" + bytes(range(64)) * 200)
    (root / "assets" / "sprites" / "bg.png").write_bytes((ROOT / "assets" / "sprites" / "bg.png").read_bytes())


class Finish(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dist = pathlib.Path(self.tmp.name) / "dist"
        make_build(self.dist)

    def tearDown(self):
        self.tmp.cleanup()

    def finish(self):
        code = web_finish.main([str(self.dist), "--make-icons", str(MAKE_ICONS)])
        self.assertEqual(code, 0)

    def worker(self):
        text = (self.dist / "sw.js").read_text()
        files = json.loads(text.split("const FILES = ", 1)[1].split(";\n", 1)[0])
        version = text.split('const VERSION = "', 1)[1].split('"', 1)[0]
        return text, files, version

    def test_worker_lists_every_file_of_the_build_and_parses(self):
        self.finish()
        text, files, version = self.worker()
        on_disk = sorted(p.relative_to(self.dist).as_posix() for p in self.dist.rglob("*")
                         if p.is_file() and p.suffix not in (".gz", ".br") and p.name != "sw.js")
        self.assertEqual(files, ["./"] + on_disk)
        for expected in ("index.html", "tessoro.wasm", "manifest.webmanifest", "register.js",
                         "icons/icon-192.png", "assets/sprites/bg.png"):
            self.assertIn(expected, files)
        self.assertRegex(version, "^[0-9a-f]{16}$")
        self.assertNotIn("__", text)
        check = subprocess.run(["node", "--check", str(self.dist / "sw.js")], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stderr)

    def test_version_follows_the_contents_and_a_second_run_changes_nothing(self):
        self.finish()
        first = {p: p.read_bytes() for p in self.dist.rglob("*") if p.is_file()}
        self.finish()
        self.assertEqual({p: p.read_bytes() for p in self.dist.rglob("*") if p.is_file()}, first)
        _, _, before = self.worker()
        (self.dist / "tessoro.wasm").write_bytes(b"\0asm\1\0\0\0" + bytes(range(64)) * 201)
        self.finish()
        _, _, after = self.worker()
        self.assertNotEqual(before, after)

    def test_page_links_manifest_icon_and_worker_once(self):
        self.finish()
        self.finish()
        html = (self.dist / "index.html").read_text()
        for tag in ('rel="manifest"', 'rel="apple-touch-icon"', 'name="theme-color"', 'src="register.js"'):
            self.assertEqual(html.count(tag), 1, tag)
        self.assertLess(html.index('rel="manifest"'), html.index("</head>"))
        self.assertIn('<meta charset="utf-8">', html)

    def test_manifest_is_portrait_standalone_with_icons_drawn_at_their_sizes(self):
        self.finish()
        manifest = json.loads((self.dist / "manifest.webmanifest").read_text())
        self.assertEqual(manifest["display"], "standalone")
        self.assertEqual(manifest["orientation"], "portrait")
        self.assertEqual(manifest["start_url"], "./")
        sizes = {icon["sizes"] for icon in manifest["icons"]}
        self.assertEqual(sizes, {"192x192", "512x512"})
        for icon in manifest["icons"]:
            n = int(icon["sizes"].split("x")[0])
            self.assertEqual(png_size(self.dist / icon["src"]), (n, n))
        self.assertEqual(png_size(self.dist / "icons" / "icon-180.png"), (180, 180))

    def test_icons_take_a_palette_and_look_as_make_icons_draws_them(self):
        self.finish()
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([str(MAKE_ICONS), str(ROOT / "assets" / "sprites"), tmp, web_finish.APP_ID, "512"],
                           check=True, capture_output=True)
            drawn = pathlib.Path(tmp) / "512x512" / "apps" / f"{web_finish.APP_ID}.png"
            shipped = self.dist / "icons" / "icon-512.png"
            self.assertLess(shipped.stat().st_size, drawn.stat().st_size * 0.6)
            with Image.open(shipped) as b:
                self.assertEqual(b.mode, "P")
            web_assets_test.assert_looks_the_same(self, drawn, shipped)

    def test_copies_unpack_to_the_file_and_stale_ones_go(self):
        (self.dist / "old.js.gz").write_bytes(gzip.compress(b"gone"))
        self.finish()
        for name in ("tessoro.js", "tessoro.wasm", "index.html"):
            data = (self.dist / name).read_bytes()
            self.assertEqual(gzip.decompress((self.dist / (name + ".gz")).read_bytes()), data, name)
            self.assertEqual(brotli.decompress((self.dist / (name + ".br")).read_bytes()), data, name)
        self.assertFalse((self.dist / "old.js.gz").exists())
        # PNG is packed already: a copy would only cost a file.
        self.assertFalse((self.dist / "assets" / "sprites" / "bg.png.gz").exists())

    def test_bad_builds_are_named_and_left_as_they_were(self):
        cases = [("no page", lambda: (self.dist / "index.html").unlink(), "index.html is missing"),
                 ("no head", lambda: (self.dist / "index.html").write_text("<html><body></body></html>"),
                  "no </head>")]
        for name, spoil, message in cases:
            with self.subTest(name):
                spoil()
                run = subprocess.run(["/usr/bin/python3", str(ROOT / "tools" / "web_finish.py"), str(self.dist),
                                      "--make-icons", str(MAKE_ICONS)], capture_output=True, text=True)
                self.assertEqual(run.returncode, 1)
                self.assertIn(message, run.stderr)
                self.assertFalse((self.dist / "sw.js").exists())
                (self.dist / "index.html").write_text(PAGE)

    def test_icon_tool_failure_is_reported(self):
        code = web_finish.main([str(self.dist), "--make-icons", "/bin/false"])
        self.assertEqual(code, 1)


    def test_sound_copies_are_cached_when_fetched_not_at_install(self):
        (self.dist / "sounds-fallback").mkdir()
        (self.dist / "sounds-fallback" / "click.mp3").write_bytes(b"ID3one")
        self.finish()
        text, files, before = self.worker()
        self.assertNotIn("sounds-fallback/click.mp3", files)
        self.assertIn('const LATER = "sounds-fallback/";', text)
        (self.dist / "sounds-fallback" / "click.mp3").write_bytes(b"ID3two")
        self.finish()
        _, _, after = self.worker()
        self.assertNotEqual(before, after, "a new copy is a new build")


class FallbackSounds(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.tmp.name)
        (self.root / "sounds").mkdir()
        for name in ("click.ogg", "bgmusic.ogg"):
            (self.root / "sounds" / name).write_bytes((ROOT / "assets" / "sounds" / name).read_bytes())
        (self.root / "out").mkdir()
        (self.root / "out" / "gone.mp3").write_bytes(b"a clip no longer shipped")

    def tearDown(self):
        self.tmp.cleanup()

    def test_each_clip_gets_an_mp3_copy_and_stale_ones_go(self):
        self.assertEqual(make_fallback_sounds.main([str(self.root / "sounds"), str(self.root / "out")]), 0)
        self.assertEqual(sorted(p.name for p in (self.root / "out").iterdir()), ["bgmusic.mp3", "click.mp3"])
        for p in (self.root / "out").iterdir():
            head = p.read_bytes()[:3]
            # An ID3 tag or an MPEG audio frame's sync bits.
            self.assertTrue(head == b"ID3" or (head[0] == 0xFF and head[1] & 0xE0 == 0xE0), p.name)
        # The same bytes again: a build that changed no clip keeps its cache version.
        first = {p.name: p.read_bytes() for p in (self.root / "out").iterdir()}
        self.assertEqual(make_fallback_sounds.main([str(self.root / "sounds"), str(self.root / "out")]), 0)
        self.assertEqual({p.name: p.read_bytes() for p in (self.root / "out").iterdir()}, first)

    def test_a_clip_that_does_not_decode_is_named(self):
        (self.root / "sounds" / "broken.ogg").write_bytes(b"OggS not really")
        run = subprocess.run(["/usr/bin/python3", str(ROOT / "tools" / "make_fallback_sounds.py"),
                              str(self.root / "sounds"), str(self.root / "out")], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn("broken.ogg: oggdec failed", run.stderr)
        self.assertFalse((self.root / "out" / "broken.mp3").exists())


class Serve(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dist = pathlib.Path(cls.tmp.name) / "dist"
        make_build(cls.dist)
        (cls.dist / "manifest.webmanifest").write_text("{}")
        (cls.dist / "sounds-fallback").mkdir()
        (cls.dist / "sounds-fallback" / "click.mp3").write_bytes(b"ID3" + bytes(64))
        web_finish.compress(cls.dist)
        (pathlib.Path(cls.tmp.name) / "secret.txt").write_text("no")
        cls.server = serve.make_server(cls.dist)
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        cls.tmp.cleanup()

    def get(self, path, accept=None, method="GET"):
        conn = http.client.HTTPConnection("127.0.0.1", self.server.server_address[1], timeout=5)
        conn.request(method, path, headers={"Accept-Encoding": accept} if accept else {})
        r = conn.getresponse()
        body = r.read()
        conn.close()
        return r, body

    def test_types_and_codings(self):
        wasm = (self.dist / "tessoro.wasm").read_bytes()
        cases = [
            ("/tessoro.wasm", "br, gzip", "application/wasm", "br"),
            ("/tessoro.wasm", "gzip", "application/wasm", "gzip"),
            ("/tessoro.wasm", "gzip;q=0, br;q=0", "application/wasm", None),
            ("/tessoro.wasm", None, "application/wasm", None),
            ("/tessoro.js", "gzip, deflate", "text/javascript; charset=utf-8", "gzip"),
            ("/", "br", "text/html; charset=utf-8", "br"),
            ("/index.html?seed=7", None, "text/html; charset=utf-8", None),
            ("/manifest.webmanifest", None, "application/manifest+json", None),
            ("/assets/sprites/bg.png", "br, gzip", "image/png", None),
            ("/sounds-fallback/click.mp3", "br, gzip", "audio/mpeg", None),
        ]
        for path, accept, ctype, coding in cases:
            with self.subTest(path=path, accept=accept):
                r, body = self.get(path, accept)
                self.assertEqual(r.status, 200)
                self.assertEqual(r.getheader("Content-Type"), ctype)
                self.assertEqual(r.getheader("Content-Encoding"), coding)
                self.assertEqual(r.getheader("Cache-Control"), "no-cache")
                self.assertEqual(int(r.getheader("Content-Length")), len(body))
                if path == "/tessoro.wasm":
                    unpack = {"br": brotli.decompress, "gzip": gzip.decompress, None: lambda b: b}[coding]
                    self.assertEqual(unpack(body), wasm)
                    self.assertEqual(r.getheader("Vary"), "Accept-Encoding")

    def test_unchanged_files_are_not_sent_again(self):
        plain, _ = self.get("/tessoro.js")
        packed, _ = self.get("/tessoro.js", "br")
        self.assertNotEqual(plain.getheader("ETag"), packed.getheader("ETag"))
        cases = [(plain.getheader("ETag"), None, 304), (packed.getheader("ETag"), "br", 304),
                 (packed.getheader("ETag"), None, 200), ('"stale", ' + plain.getheader("ETag"), None, 304),
                 ('"stale"', None, 200)]
        for tag, accept, status in cases:
            with self.subTest(tag=tag, accept=accept):
                conn = http.client.HTTPConnection("127.0.0.1", self.server.server_address[1], timeout=5)
                headers = {"If-None-Match": tag}
                if accept:
                    headers["Accept-Encoding"] = accept
                conn.request("GET", "/tessoro.js", headers=headers)
                r = conn.getresponse()
                body = r.read()
                conn.close()
                self.assertEqual(r.status, status)
                if status == 304:
                    self.assertEqual(body, b"")

    def test_nothing_outside_the_build_and_no_copies_by_name(self):
        for path in ("/../secret.txt", "/%2e%2e/secret.txt", "/missing.js", "/tessoro.js.gz"):
            with self.subTest(path=path):
                r, _ = self.get(path)
                self.assertEqual(r.status, 404)

    def test_head_sends_the_length_without_the_body(self):
        r, body = self.get("/tessoro.js", method="HEAD")
        self.assertEqual(r.status, 200)
        self.assertEqual(body, b"")
        self.assertEqual(int(r.getheader("Content-Length")), (self.dist / "tessoro.js").stat().st_size)


if __name__ == "__main__":
    unittest.main()
