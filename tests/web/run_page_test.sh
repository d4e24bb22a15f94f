#!/usr/bin/env bash
# The web page's test: builds the page with the web preset, then drives it in
# headless Chromium against the native programs given as arguments. Exits 77
# (skipped) with a notice where emscripten, Chromium or Node.js is missing.
# Usage: run_page_test.sh SOURCE_DIR TUNSNIP TUNSTITCH TUNSNIP_BATCH TUNPLAY
set -euo pipefail
source_dir=$1
missing=()
[[ -f /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake ]] || missing+=("emscripten")
[[ -x /usr/bin/chromium ]] || missing+=("chromium")
command -v node >/dev/null && command -v npm >/dev/null || missing+=("nodejs and npm")
if ((${#missing[@]})); then
  echo "web page test skipped: ${missing[*]} missing (apt-get install emscripten chromium nodejs npm)"
  exit 77
fi
cd "$source_dir"
cmake --workflow --preset web
# playwright-core and axe-core, from the npm registry as src/web/package-lock.json pins them.
[[ -f src/web/node_modules/playwright-core/package.json && -f src/web/node_modules/axe-core/axe.min.js ]] ||
  (cd src/web && npm ci --no-audit --no-fund)
SITE="$source_dir/build/web/site" TUNSNIP=$2 TUNSTITCH=$3 TUNSNIP_BATCH=$4 TUNPLAY=$5 \
  CORPUS="$source_dir/../shared/ay-corpus" EXAMPLES="$source_dir/examples" \
  WEB_PACKAGE="$source_dir/src/web/package.json" \
  node --test "$source_dir/tests/web/page_test.mjs"
