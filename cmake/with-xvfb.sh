#!/bin/sh
# Runs a command on an X server of its own, so window tests that run side by side never share
# the keyboard focus, the clipboard or each other's windows. The server picks a free display.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/xvfb-XXXXXX") || exit 1
mkfifo "$dir/display" || { rm -rf "$dir"; exit 1; }
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
read -r number < "$dir/display"
if [ -z "${number:-}" ]; then
  echo "with-xvfb: the X server did not start:" >&2
  cat "$dir/log" >&2
  rm -rf "$dir"
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit $status
