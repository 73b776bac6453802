#!/usr/bin/env bash
# Starts or stops the X display that the application tests open their windows on.
# Usage: virtual-display.sh start|stop DISPLAY_NUMBER PID_FILE
set -euo pipefail
number="$2"
pidfile="$3"

case "$1" in
start)
    # A display left running by an interrupted run is used as it is.
    if DISPLAY=":$number" xdotool getdisplaygeometry > /dev/null 2>&1; then exit 0; fi
    Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp > /dev/null 2>&1 &
    echo $! > "$pidfile"
    for _ in $(seq 100); do
        DISPLAY=":$number" xdotool getdisplaygeometry > /dev/null 2>&1 && break
        sleep 0.1
    done
    DISPLAY=":$number" xdotool getdisplaygeometry > /dev/null 2>&1 || { echo "Xvfb :$number did not start"; exit 1; }
    # Windows on a display without a window manager get X errors from the framework.
    DISPLAY=":$number" openbox > /dev/null 2>&1 &
    echo $! >> "$pidfile"
    sleep 0.5
    ;;
stop)
    if [ -f "$pidfile" ]; then kill $(cat "$pidfile") 2>/dev/null || true; rm -f "$pidfile"; fi
    ;;
esac
