#!/usr/bin/env bash
# Packs the build into a .deb, unpacks it into a scratch root (this machine's
# package database is never touched) and checks what a player would get: the
# files in their places, a program that plays a game from the data installed
# beside it, and a desktop entry and AppStream metainfo that their validators
# accept.
#
#   deb_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build=$1
source=$2
app_id=com.tessoro.block

if ! command -v dpkg-deb >/dev/null; then
  echo "SKIP: dpkg-deb is not installed, so no .deb can be made or unpacked"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/pack" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack could not make the .deb"
  exit 1
fi
debs=("$scratch"/pack/tessoro-block_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: cpack made no tessoro-block_*.deb"; ls -R "$scratch/pack"; exit 1; }
deb=${debs[0]}

# The control fields a Debian machine installs by.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tessoro-block ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# A CMake list where one string was meant shows up as semicolons.
grep -q ' ;' <<<"$(field Description)" && fail "Description has a list's semicolons: $(field Description)"
depends=$(field Depends)
for lib in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libvorbisfile3 libfmt9 libc6; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q -- '-dev\b' <<<"$depends" && fail "Depends names a development package: $depends"

root=$scratch/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
game=$root/usr/bin/tessoro
data=$root/usr/share/tessoro
for f in "$game" "$data/scenes/game.json" "$data/sprites/sprites.json" "$data/fonts/tessoro.ttf" \
         "$data/locale/zh-Hans.json" "$data/config/services.json" \
         "$root/usr/share/applications/$app_id.desktop" "$root/usr/share/metainfo/$app_id.metainfo.xml"; do
  [ -s "$f" ] || fail "missing or empty: ${f#"$root"}"
done

# Each icon is a PNG of its folder's size.
for n in 16 22 24 32 48 64 128 256 512; do
  icon=$root/usr/share/icons/hicolor/${n}x${n}/apps/$app_id.png
  if [ ! -s "$icon" ]; then
    fail "no ${n}x${n} icon"
    continue
  fi
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$icon")
  [ "$(head -c4 "$icon" | od -An -tx1 | tr -d ' ')" = 89504e47 ] || fail "${n}x${n} icon is not a PNG"
  [ "$w x $h" = "$n x $n" ] || fail "${n}x${n} icon is $w x $h"
done

# The installed program plays from the installed data. It is started from a
# folder of its own with a fresh data folder, so nothing of the build tree is
# near it, and its log names where it read the data from.
play() {
  (cd "$scratch" && printf 'press UIBeginViewStartGameAction 0\nsettle\nstate\nscreenshot %s\nquit\n' \
    "$scratch/shot.png" | "$game" --headless --seed 7 --data-dir "$1" >"$scratch/out.txt" 2>&1)
}
play "$scratch/data"
status=$?
[ $status -eq 0 ] || fail "the installed game exited with status $status: $(cat "$scratch/out.txt")"
grep -q '"status":"GAMING".*"mode":"Normal"' "$scratch/out.txt" || fail "no game in play: $(cat "$scratch/out.txt")"
grep -q -F "game data from $data" "$scratch/data/tessoro.log" ||
  fail "the log does not name $data as the data folder: $(grep 'game data' "$scratch/data/tessoro.log")"
[ "$(od -An -tu4 --endian=big -j16 -N8 "$scratch/shot.png" 2>/dev/null | xargs)" = "540 960" ] ||
  fail "no 540 x 960 screenshot from the installed game"

# Without its data the program says where it looked, and stops.
mv "$data" "$data.away"
play "$scratch/data-missing"
status=$?
[ $status -eq 1 ] || fail "with no data installed the game exited with status $status"
grep -q -F "no game data in $data" "$scratch/out.txt" || fail "no clear line naming $data: $(cat "$scratch/out.txt")"
mv "$data.away" "$data"

for tool in desktop-file-validate appstreamcli; do
  command -v $tool >/dev/null || fail "$tool is not installed (tools/install-deps.sh installs it)"
done
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
# The metainfo shows pictures that docs/screenshots has.
for shot in $(grep -o '<image>[^<]*</image>' "$root/usr/share/metainfo/$app_id.metainfo.xml" | sed 's|</image>||; s|.*/||'); do
  [ -f "$source/docs/screenshots/$shot" ] || fail "the metainfo shows $shot, which docs/screenshots lacks"
done

[ $failures -eq 0 ] || exit 1
echo "ok: $(basename "$deb") installs into a scratch root and plays"
