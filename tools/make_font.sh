#!/bin/sh
# Cuts WenQuanYi Micro Hei down to the characters the game shows: every text
# in assets/locale, printable ASCII, a few symbols, and the CJK and fullwidth
# punctuation. Writes assets/fonts/tessoro.ttf and its licence, then checks
# that every character of the texts made it into the font.
#
# Needs the Debian packages fonts-wqy-microhei and python3-fonttools. Run it
# again whenever a locale text changes.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SOURCE_FONT=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
SOURCE_LICENSE=/usr/share/doc/fonts-wqy-microhei/copyright
PYTHON=/usr/bin/python3  # the system Python, which has fontTools
LOCALE_DIR="$ROOT/assets/locale"
FONT_DIR="$ROOT/assets/fonts"
EXTRA_CHARS='·…×—–“”‘’¥€£↻★0123456789'
# Printable ASCII, CJK symbols and punctuation, fullwidth forms.
RANGES='U+0020-007E,U+3000-303F,U+FF01-FF65,U+FFE0-FFE6'

fail() { echo "make_font.sh: $*" >&2; exit 1; }

[ -f "$SOURCE_FONT" ] || fail "$SOURCE_FONT not found (apt-get install fonts-wqy-microhei)"
[ -f "$SOURCE_LICENSE" ] || fail "$SOURCE_LICENSE not found (apt-get install fonts-wqy-microhei)"
"$PYTHON" -c 'import fontTools.subset' 2>/dev/null ||
  fail "fontTools is missing for $PYTHON (apt-get install python3-fonttools)"
[ -d "$LOCALE_DIR" ] || fail "$LOCALE_DIR not found"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

# Every string in the locale files, plus the extra characters, on one line.
"$PYTHON" - "$LOCALE_DIR" "$WORK/text.txt" "$EXTRA_CHARS" <<'PY'
import json, pathlib, sys

locale_dir, out, extra = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]

def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for v in value.values():
            yield from strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)

chars = set(extra)
files = sorted(locale_dir.glob("*.json"))
if not files:
    sys.exit(f"make_font.sh: no .json files in {locale_dir}")
for f in files:
    try:
        data = json.loads(f.read_text(encoding="utf-8"))
    except (OSError, UnicodeDecodeError, json.JSONDecodeError) as e:
        sys.exit(f"make_font.sh: cannot read {f}: {e}")
    for s in strings(data):
        chars.update(c for c in s if c.isprintable())
pathlib.Path(out).write_text("".join(sorted(chars)), encoding="utf-8")
PY

"$PYTHON" -m fontTools.subset "$SOURCE_FONT" \
  --font-number=0 \
  --text-file="$WORK/text.txt" \
  --unicodes="$RANGES" \
  --layout-features='*' \
  --name-IDs='*' \
  --name-languages='*' \
  --notdef-outline \
  --drop-tables+=FFTM \
  --output-file="$WORK/tessoro.ttf"

# Every character the game shows must be in the cut font.
"$PYTHON" - "$WORK/tessoro.ttf" "$WORK/text.txt" <<'PY'
import sys
from fontTools.ttLib import TTFont

font, text = sys.argv[1], open(sys.argv[2], encoding="utf-8").read()
cmap = TTFont(font).getBestCmap()
missing = sorted({c for c in text if ord(c) not in cmap})
if missing:
    listed = " ".join(f"{c} (U+{ord(c):04X})" for c in missing)
    sys.exit(f"make_font.sh: the source font lacks these characters: {listed}")
print(f"make_font.sh: {len(set(text))} characters checked, {len(cmap)} in the font")
PY

mkdir -p "$FONT_DIR"
mv "$WORK/tessoro.ttf" "$FONT_DIR/tessoro.ttf"
# The Debian copyright file, and the full Apache-2.0 text it only points to.
{
  cat "$SOURCE_LICENSE"
  if [ -f /usr/share/common-licenses/Apache-2.0 ]; then
    printf '\n\n===== Apache License 2.0 (full text) =====\n\n'
    cat /usr/share/common-licenses/Apache-2.0
  fi
} > "$FONT_DIR/LICENSE-wqy-microhei.txt"
echo "make_font.sh: wrote $FONT_DIR/tessoro.ttf ($(wc -c < "$FONT_DIR/tessoro.ttf") bytes)"
