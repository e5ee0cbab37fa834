#!/usr/bin/env bash
# Takes the pictures of ordplan-view's page: the bundled example's report, viewed, in Debian's
# headless Chromium at a desktop width (1100 pixels) and a phone's (390). README shows the
# first one, doc/ordplan-view.png, which this script remakes:
#
#   doc/screenshot.sh                 # writes doc/ordplan-view.png and doc/ordplan-view-phone.png
#   doc/screenshot.sh BUILD OUT       # ordplan and ordplan-view from BUILD, the pictures, the page
#                                     # and its rendered text (page.dom) into OUT
#
# Needs chromium (apt-get install chromium) and a Release build (cmake --preset release &&
# cmake --build --preset release). CI runs it (.ci/browser) and checks what it takes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/doc}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/examples/ordplan.txt" "$work/"
(cd "$work" && "$build/ordplan" && "$build/ordplan-view")

# Chromium as root, headless, with no network of its own and a fresh profile each time.
browse() {
  local profile
  profile=$(mktemp -d "$work/profile.XXXXXX")
  timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --hide-scrollbars "$@" 2>/dev/null
}
browse --window-size=1100,1500 --screenshot="$out/ordplan-view.png" "file://$work/ordplan.html"
browse --window-size=390,844 --screenshot="$out/ordplan-view-phone.png" "file://$work/ordplan.html"
if [ "$out" != "$root/doc" ]; then
  cp "$work/ordplan.html" "$out/ordplan-view.html"
  browse --dump-dom "file://$work/ordplan.html" >"$out/page.dom"
fi
ls -l "$out"/ordplan-view*.png
