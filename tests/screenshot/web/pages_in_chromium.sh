#!/bin/sh
# The help and info pages in a real browser: each loads from the reference server at 320 pixels
# wide with no console error and no missing picture, and leaves a screenshot.
#   pages_in_chromium.sh SERVER_BINARY CONTENT_DIR OUT_DIR
# Skipped (exit 77) when Chromium is not installed.
set -eu
server=$1 content=$2 out=$3
browser=$(command -v chromium || true)
[ -n "$browser" ] || { echo "chromium not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$out"
"$server" --port 0 --content "$content" --db "$work/db.sqlite" --no-verify > "$work/server.log" 2>&1 &
pid=$!
port=
for _ in $(seq 50); do
  port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9][0-9]*\) .*|\1|p' "$work/server.log" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "server did not start:"; cat "$work/server.log"; exit 1; }
sandbox=
[ "$(id -u)" = 0 ] && sandbox=--no-sandbox
status=0
for page in pebblerun/help/index_ja.html pebblerun/help/index_en.html appinfo/android/ja/ \
            appinfo/android/en/; do
  seen=$(wc -l < "$work/server.log")
  name=$(echo "$page" | tr '/' '_' | sed 's/_$//; s/\.html$//')
  timeout 60 "$browser" --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/profile_$name" $sandbox \
    --hide-scrollbars --window-size=320,568 --enable-logging=stderr --v=0 \
    --screenshot="$out/$name.png" "http://127.0.0.1:$port/common_contents/$page" \
    > "$work/$name.log" 2>&1 || true
  if [ ! -s "$out/$name.png" ]; then
    echo "$page: no screenshot"; cat "$work/$name.log"; status=1
  fi
  if grep -E 'CONSOLE|Failed to load resource|net::ERR' "$work/$name.log"; then
    echo "$page: the browser reported an error above"; status=1
  fi
  # Every picture the browser asked for was there.
  if tail -n "+$((seen + 1))" "$work/server.log" | grep -E 'GET /common.* status=404'; then
    echo "$page: a picture or style sheet is missing"; status=1
  fi
done
exit $status
