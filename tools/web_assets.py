#!/usr/bin/python3
"""Makes the page's copy of the game's assets, smaller to download than the
desktop's, as a step of `make web`:

  web_assets.py SRC DST

- every sprite PNG goes through pngquant (a palette of at most 256 colours,
  dithered): the art looks the same at the size a phone shows it and takes
  about half the bytes; a sprite pngquant cannot keep within its quality
  floor, or that would not shrink, is copied as it is;
- the music is encoded again at a lower Vorbis quality (the effects are
  small already and keep theirs);
- everything else is copied; the folders' notes (*.md) are left out, as the
  page does not read them.

The desktop keeps the full art: it can be drawn bigger than a phone's
screen. DST is written afresh each run, and the same SRC gives the same bytes.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image  # Debian's python3-pil
except ImportError:  # pragma: no cover - tools/install-deps.sh installs it
    Image = None

# pngquant's quality floor and ceiling (0-100): below the floor it keeps
# the original, so a sprite with too many colours for a palette never
# comes out banded.
PNG_QUALITY = "80-100"
# The looped music is two thirds of the sounds' bytes; Vorbis quality 0 at
# the same rate and channel keeps its length to the sample.
MUSIC = {"bgmusic.ogg"}
MUSIC_QUALITY = "0"
# An opaque sprite's JPEG: chroma kept whole (4:4:4), as the sparkles are
# small and coloured; taken when it is at most this share of the palette PNG.
JPEG_QUALITY = 90
JPEG_SHARE = 0.6
SKIP_SUFFIXES = {".md"}
# pngquant takes a second or two a sprite: a few at once, one thread each.
WORKERS = 4
QUIET_ENV = dict(os.environ, OMP_NUM_THREADS="1")


class Failure(Exception):
    pass


def need(tool, package):
    path = shutil.which(tool)
    if not path:
        raise Failure(f"{tool} is missing (apt-get install {package})")
    return path


def run(cmd, what):
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        why = r.stderr.strip() or r.stdout.strip() or f"exit status {r.returncode}"
        raise Failure(f"{what}: {why}")


def shrink_png(src, dst, pngquant):
    """Writes the palette copy of src to dst, or src itself when that is no
    smaller or below the quality floor."""
    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(tmp) / "out.png"
        r = subprocess.run([pngquant, "--quality", PNG_QUALITY, "--speed", "1", "--strip", "--skip-if-larger",
                            "--output", str(out), "--", str(src)], capture_output=True, text=True, env=QUIET_ENV)
        # 98: not smaller; 99: below the quality floor.
        if r.returncode in (98, 99):
            shutil.copyfile(src, dst)
            return
        if r.returncode != 0:
            why = r.stderr.strip() or f"exit status {r.returncode}"
            raise Failure(f"{src} is not a PNG pngquant can read: {why}")
        shutil.copyfile(out, dst)


def opaque(path):
    try:
        with Image.open(path) as im:
            if im.mode in ("RGB", "L"):
                return True
            return im.mode in ("RGBA", "LA") and im.getchannel("A").getextrema()[0] == 255
    except (OSError, ValueError) as e:
        raise Failure(f"{path} does not decode: {e}") from e


def try_jpeg(src, png):
    """Writes src as a JPEG beside png and drops png when the JPEG is much
    smaller; returns the file name the sprite has then."""
    jpg = png.with_suffix(".jpg")
    with Image.open(src) as im:
        im.convert("RGB").save(jpg, "JPEG", quality=JPEG_QUALITY, subsampling=0, optimize=True)
    if jpg.stat().st_size > png.stat().st_size * JPEG_SHARE:
        jpg.unlink()
        return png.name
    png.unlink()
    return jpg.name


def shrink_sprite(src, dst, pngquant):
    shrink_png(src, dst, pngquant)
    # A JPEG of the same name in the source keeps its own name.
    if opaque(src) and not src.with_suffix(".jpg").exists():
        return try_jpeg(src, dst)
    return dst.name


def rename_in_manifest(path, renamed):
    """The sprites' manifest with each file that changed its name renamed."""
    try:
        sprites = json.loads(path.read_text(encoding="utf-8"))
    except (OSError, UnicodeDecodeError, json.JSONDecodeError) as e:
        raise Failure(f"{path} is not valid JSON: {e}") from e
    if not isinstance(sprites, dict):
        raise Failure(f"{path}: expected an object of sprites")
    for entry in sprites.values():
        if isinstance(entry, dict) and entry.get("file") in renamed:
            entry["file"] = renamed[entry["file"]]
    path.write_text(json.dumps(sprites, indent=2, sort_keys=True) + "\n", encoding="utf-8")


def encode_music(src, dst, sox):
    run([sox, "-R", str(src), "-C", MUSIC_QUALITY, str(dst)], f"sox could not encode {src} again")
    if dst.stat().st_size >= src.stat().st_size:
        shutil.copyfile(src, dst)


def stage(src, dst):
    if not (src / "sprites").is_dir():
        raise Failure(f"{src} has no sprites folder: it is not the game's assets")
    pngquant = need("pngquant", "pngquant")
    sox = need("sox", "sox")
    if Image is None:
        raise Failure("the Python module PIL is missing for /usr/bin/python3 (apt-get install python3-pil)")
    # Built beside DST and moved in whole, so a failed run leaves no half copy.
    work = dst.with_name(dst.name + ".part")
    if work.exists():
        shutil.rmtree(work)
    jobs = []
    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        for p in sorted(src.rglob("*")):
            rel = p.relative_to(src)
            if not p.is_file() or p.suffix in SKIP_SUFFIXES:
                continue
            out = work / rel
            out.parent.mkdir(parents=True, exist_ok=True)
            if p.suffix == ".png" and rel.parts[0] == "sprites":
                jobs.append((p, out, pool.submit(shrink_sprite, p, out, pngquant)))
            elif p.name in MUSIC and rel.parts[0] == "sounds":
                jobs.append((p, out, pool.submit(encode_music, p, out, sox)))
            else:
                shutil.copyfile(p, out)
                jobs.append((p, out, None))
    before = after = 0
    renamed = {}
    for p, out, job in jobs:
        name = job.result() if job is not None else None
        if name and name != out.name:
            renamed[out.name] = name
            out = out.with_name(name)
        before += p.stat().st_size
        after += out.stat().st_size
    manifest = work / "sprites" / "sprites.json"
    if renamed:
        if not manifest.is_file():
            raise Failure(f"{src / 'sprites'} has no sprites.json to name {', '.join(sorted(renamed.values()))} in")
        rename_in_manifest(manifest, renamed)
    if dst.exists():
        shutil.rmtree(dst)
    work.rename(dst)
    return before, after


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("src", type=pathlib.Path)
    ap.add_argument("dst", type=pathlib.Path)
    args = ap.parse_args(argv)
    try:
        before, after = stage(args.src, args.dst)
    except Failure as e:
        print(f"web_assets: {e}", file=sys.stderr)
        return 1
    print(f"web_assets: {args.dst}: {before} bytes of assets in {after}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
