#!/usr/bin/python3
"""Makes a browser build installable and offline-ready, as the last step of
`make web`:

  web_finish.py DIST --make-icons BUILD/dist/make_icons --sprites assets/sprites

- draws the icons phones ask for from the game's own art (make_icons, the
  desktop icon's tool) into DIST/icons/, in palette PNGs;
- writes DIST/manifest.webmanifest (portrait, standalone) and adds the
  manifest, the home-screen icon and the worker's registration to the page;
- writes DIST/sw.js with every file of the build and a version hashed from
  their names and contents, so each new build gets a cache of its own (the
  sounds' MP3 copies are cached when first fetched, not at install);
- writes gzip and brotli copies beside the files that shrink.

Run it again on the same folder and it gives the same bytes.
"""
import argparse
import gzip
import hashlib
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile

import web_assets

try:
    import brotli  # Debian's python3-brotli
except ImportError:  # pragma: no cover - tools/install-deps.sh installs it
    brotli = None

HERE = pathlib.Path(__file__).resolve().parent
SHELL = HERE.parent / "web" / "shell"
APP_ID = "com.tessoro.block"
NAME = "Tessoro Block"
# The background art's own colour, so the splash a phone draws before the
# first frame does not flash white.
BACKGROUND = "#120b3a"
# Android's launcher and splash sizes; 180 is the iPhone home-screen icon.
ICON_SIZES = (192, 512, 180)
# Formats that are compressed already gain nothing from gzip.
COMPRESS = {".html", ".js", ".mjs", ".wasm", ".json", ".webmanifest", ".css", ".svg", ".ttf", ".txt", ".data",
            ".wav"}
GENERATED_SUFFIXES = (".gz", ".br")
# Fetched only by a browser without Ogg Vorbis: installing them would make
# every other browser download them too (tools/make_fallback_sounds.py).
CACHED_WHEN_FETCHED = "sounds-fallback/"
# A copy that saves less than this is not worth a second file.
MIN_SAVING = 0.05


class Failure(Exception):
    pass


def make_icons(dist, tool, sprites):
    out = dist / "icons"
    out.mkdir(exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        run = subprocess.run([str(tool), str(sprites), tmp, APP_ID] + [str(n) for n in ICON_SIZES],
                             capture_output=True, text=True)
        if run.returncode != 0:
            why = run.stderr.strip() or run.stdout.strip() or f"exit status {run.returncode}"
            raise Failure(f"{tool} could not draw the icons: {why}")
        try:
            # In a palette, as the page's sprites: a third of the bytes.
            pngquant = web_assets.need("pngquant", "pngquant")
            for n in ICON_SIZES:
                web_assets.shrink_png(pathlib.Path(tmp) / f"{n}x{n}" / "apps" / f"{APP_ID}.png", out / f"icon-{n}.png",
                                      pngquant)
        except web_assets.Failure as e:
            raise Failure(str(e)) from e


def write_manifest(dist):
    manifest = {
        "name": NAME,
        "short_name": NAME,
        "id": "./",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "background_color": BACKGROUND,
        "theme_color": BACKGROUND,
        "icons": [{"src": f"icons/icon-{n}.png", "sizes": f"{n}x{n}", "type": "image/png"}
                  for n in ICON_SIZES if n != 180],
    }
    (dist / "manifest.webmanifest").write_text(json.dumps(manifest, indent=2) + "\n", encoding="utf-8")


HEAD_TAGS = (
    ('rel="manifest"', '<link rel="manifest" href="manifest.webmanifest">'),
    ('rel="apple-touch-icon"', '<link rel="apple-touch-icon" href="icons/icon-180.png">'),
    ('name="theme-color"', f'<meta name="theme-color" content="{BACKGROUND}">'),
    ('src="register.js"', '<script src="register.js" defer></script>'),
)


def link_page(dist):
    page = dist / "index.html"
    if not page.is_file():
        raise Failure(f"{page} is missing: the build has no page to link the manifest from")
    html = page.read_text(encoding="utf-8")
    if "</head>" not in html:
        raise Failure(f"{page} has no </head> to put the manifest and the worker's registration before")
    missing = [tag for marker, tag in HEAD_TAGS if marker not in html]
    if missing:
        html = html.replace("</head>", "".join(t + "\n" for t in missing) + "</head>", 1)
        page.write_text(html, encoding="utf-8")
    shutil.copyfile(SHELL / "register.js", dist / "register.js")


def build_files(dist):
    """Every file the page may fetch, relative to DIST, sorted; not the
    worker itself (the browser fetches it past every cache) nor the copies."""
    files = []
    for p in sorted(dist.rglob("*")):
        rel = p.relative_to(dist).as_posix()
        if p.is_file() and rel != "sw.js" and not rel.endswith(GENERATED_SUFFIXES):
            files.append(rel)
    return files


def write_worker(dist):
    files = build_files(dist)
    digest = hashlib.sha256()
    for rel in files:
        digest.update(rel.encode() + b"\0")
        digest.update(hashlib.sha256((dist / rel).read_bytes()).digest())
    version = digest.hexdigest()[:16]
    # "./" is the address the home-screen icon opens.
    listed = ["./"] + [f for f in files if not f.startswith(CACHED_WHEN_FETCHED)]
    text = (SHELL / "sw.js").read_text(encoding="utf-8")
    text = text.replace("__VERSION__", version).replace("__FILES__", json.dumps(listed, indent=2))
    text = text.replace("__LATER__", json.dumps(CACHED_WHEN_FETCHED))
    (dist / "sw.js").write_text(text, encoding="utf-8")
    return version


def compress(dist):
    for p in list(dist.rglob("*")):
        if p.is_file() and p.name.endswith(GENERATED_SUFFIXES):
            p.unlink()
    written = []
    for p in sorted(dist.rglob("*")):
        if not p.is_file() or p.suffix not in COMPRESS:
            continue
        data = p.read_bytes()
        copies = [(".gz", gzip.compress(data, compresslevel=9, mtime=0))]
        if brotli is not None:
            copies.append((".br", brotli.compress(data, quality=11)))
        for suffix, packed in copies:
            if len(packed) <= len(data) * (1 - MIN_SAVING):
                out = p.with_name(p.name + suffix)
                out.write_bytes(packed)
                written.append(out)
    return written


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("dist", type=pathlib.Path)
    ap.add_argument("--make-icons", type=pathlib.Path, required=True, help="the desktop build's make_icons")
    ap.add_argument("--sprites", type=pathlib.Path, default=HERE.parent / "assets" / "sprites")
    args = ap.parse_args(argv)
    try:
        if not args.dist.is_dir():
            raise Failure(f"{args.dist} is not a folder: build the page first")
        if brotli is None:
            print("web_finish: python3-brotli is missing; only gzip copies are written", file=sys.stderr)
        make_icons(args.dist, args.make_icons, args.sprites)
        write_manifest(args.dist)
        link_page(args.dist)
        version = write_worker(args.dist)
        copies = compress(args.dist)
    except Failure as e:
        print(f"web_finish: {e}", file=sys.stderr)
        return 1
    print(f"web_finish: {args.dist}: cache version {version}, {len(copies)} compressed copies")
    return 0


if __name__ == "__main__":
    sys.exit(main())
