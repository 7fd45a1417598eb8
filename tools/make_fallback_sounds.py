#!/usr/bin/python3
"""Makes the MP3 copies of the game's Ogg Vorbis clips that a browser
without a Vorbis decoder plays instead, as a step of `make web`:

  make_fallback_sounds.py SOUNDS OUT

- each SOUNDS/<name>.ogg becomes OUT/<name>.mp3 (oggdec to PCM, then
  lame), every time (all of them take under a second); copies of clips
  that are gone are removed.

MP3 because every browser the page is for decodes it: Safari on every
iOS and macOS it runs on, and Chromium in every build (AAC needs the
proprietary-codec builds). The copies sit beside the packed data, not in
it, so a browser that plays Ogg never downloads them. The game still reads
each clip's length from the Ogg file, so a copy's encoder padding changes
no timing.
"""
import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile

# Effects are short and the music is one mono track: VBR quality 5
# (about 130 kbit/s stereo, less for mono) is transparent enough for them.
LAME_ARGS = ["--quiet", "--noreplaygain", "-V", "5"]


class Failure(Exception):
    pass


def encode(clip, out, scratch):
    wav = scratch / (clip.stem + ".wav")
    for cmd in (["oggdec", "--quiet", "-o", str(wav), str(clip)],
                ["lame", *LAME_ARGS, str(wav), str(out)]):
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode != 0:
            out.unlink(missing_ok=True)
            raise Failure(f"{clip.name}: {cmd[0]} failed (status {r.returncode}): {r.stderr.strip()}")
    wav.unlink()


def make(sounds, out):
    for tool, package in (("oggdec", "vorbis-tools"), ("lame", "lame")):
        if shutil.which(tool) is None:
            raise Failure(f"{tool} is missing: tools/install-deps.sh installs Debian's {package}")
    clips = sorted(sounds.glob("*.ogg"))
    if not clips:
        raise Failure(f"{sounds} holds no .ogg clip")
    out.mkdir(parents=True, exist_ok=True)
    wanted = {c.stem + ".mp3" for c in clips}
    for old in out.glob("*.mp3"):
        if old.name not in wanted:
            old.unlink()
    with tempfile.TemporaryDirectory() as tmp:
        for clip in clips:
            encode(clip, out / (clip.stem + ".mp3"), pathlib.Path(tmp))
    return len(clips)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("sounds", type=pathlib.Path)
    ap.add_argument("out", type=pathlib.Path)
    args = ap.parse_args(argv)
    try:
        total = make(args.sounds, args.out)
    except Failure as e:
        print(f"make_fallback_sounds: {e}", file=sys.stderr)
        return 1
    print(f"make_fallback_sounds: {args.out}: {total} clips")
    return 0


if __name__ == "__main__":
    sys.exit(main())
