#!/usr/bin/env bash
# Installs what is missing, builds and starts the program on its default SQLite database.
# Extra arguments go to the program.
#
# Without a display (a server reached by SSH), the program runs on a virtual display that
# x11vnc serves on 127.0.0.1:5900 only. Reach it from your own machine with
#     ssh -L 5900:127.0.0.1:5900 user@this-machine
# and a VNC viewer pointed at localhost:5900.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  display=:$(( 50 + RANDOM % 50 ))
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/tmp/tesoral-xvfb.log 2>&1 &
  xvfb=$!
  # The virtual display goes with the program (x11vnc ends with its display).
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  trap 'exit 130' INT TERM
  sleep 1
  export DISPLAY=$display
  x11vnc -display "$display" -localhost -rfbport 5900 -forever -shared -nopw -quiet -bg \
    -o /tmp/tesoral-x11vnc.log
  echo "No display here: the program runs on a virtual display served by VNC on 127.0.0.1:5900."
  echo "From your machine: ssh -L 5900:127.0.0.1:5900 $(id -un)@$(hostname), then a VNC viewer on localhost:5900."
fi
"${BUILD_DIR:-build}/tesoral" "$@"
