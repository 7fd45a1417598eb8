#!/usr/bin/env bash
# Installs playwright-core (the driver only: the browser is Debian's
# chromium, from tools/install-deps.sh) into the folder given, for the
# browser tests. Does nothing when it is there already.
set -euo pipefail
dir=${1:?usage: install-web-test.sh FOLDER}
if [ -f "$dir/node_modules/playwright-core/package.json" ]; then exit 0; fi
mkdir -p "$dir"
# The driver must never fetch a browser of its own.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix "$dir" --no-audit --no-fund --loglevel=error playwright-core@1
