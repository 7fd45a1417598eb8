#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, test and run, skipping
# the ones already present. Safe to run again and again. With "walkthrough",
# also what tools/walkthrough.py needs; with "bench", what bench/window_bench.py
# needs (glxinfo names the OpenGL renderer in its report); with "fuzz", clang
# and its libFuzzer runtime for `make fuzz` (the normal build and tests never
# need them). desktop-file-utils and appstream validate the installed desktop
# entry and metainfo in the suite; openbox is the window manager the suite's
# fullscreen and work-area test runs the window under. With "web", what
# `make web` builds the page with (Emscripten, and stb for the decoders the
# page compiles in) and the browser it is checked in. The suite builds the
# page and plays it, so these are in the plain list too: chromium, node and
# npm run the browser tests (npm installs only the playwright-core driver),
# python3-brotli makes the page's brotli copies, emscripten and libstb-dev
# build it (and the browser backends' test pages), pngquant and sox make its
# smaller art and music (tools/web_assets.py; its test compares the
# pictures with python3-pil and python3-numpy), vorbis-tools and lame make
# the MP3 copies of the sounds for browsers without Ogg Vorbis.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libvorbis-dev libx11-dev libxi-dev
  # The window's pointer asks go out together through XCB, on Xlib's connection.
  libxcb1-dev libx11-xcb1
  nlohmann-json3-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils openbox
  desktop-file-utils appstream
  chromium nodejs python3 python3-brotli emscripten libstb-dev pngquant sox python3-pil python3-numpy
  lame vorbis-tools
)
# Debian's npm; a nodejs from elsewhere brings its own (and conflicts with it).
command -v npm >/dev/null || packages+=(npm)
if [ "${1:-}" = walkthrough ]; then packages+=(python3); fi
if [ "${1:-}" = bench ]; then packages+=(python3 mesa-utils); fi
if [ "${1:-}" = fuzz ]; then packages+=(clang-14 libclang-rt-14-dev); fi
if [ "${1:-}" = web ]; then packages+=(emscripten libstb-dev chromium pngquant sox lame vorbis-tools); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
