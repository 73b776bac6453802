#!/usr/bin/env bash
# The real application end to end: a window under Xvfb with a window manager, audio through
# JACK's dummy backend, a stand-in file dialog. Opens a tone with O, plays it with the space bar,
# captures what the application plays, pauses and resumes with P, quits and checks that the
# preferences were written. Usage: app-end-to-end.sh VARNEL CAPTURE_CHECK
set -euo pipefail

APP="$1"
CHECK="$2"
WORK="$(mktemp -d)"
PIDS=()

cleanup ()
{
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ "${KEEP_E2E_FILES:-}" = "" ]; then rm -rf "$WORK"; else echo "files kept in $WORK"; fi
}
trap cleanup EXIT

fail ()
{
    echo "FAILED: $*"
    for log in "$WORK"/*.log; do echo "--- $log"; tail -n 20 "$log"; done
    exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for ()
{
    local tenths="$1"; shift
    for _ in $(seq "$tenths"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

# A private home whose stored device state names JACK, and the file the dialog will answer with.
export HOME="$WORK/home"
SETTINGS="$HOME/.config/Fennick/Varnel"
mkdir -p "$SETTINGS" "$WORK/music" "$WORK/bin"
cat > "$SETTINGS/VarnelSettings.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system"/>
XML
sox -n -r 48000 -c 2 -b 16 "$WORK/music/tone.wav" synth 20 sine 440 vol 0.5

# The file dialog runs zenity when it finds one: this one answers with the tone.
cat > "$WORK/bin/zenity" <<SH
#!/bin/sh
echo "$WORK/music/tone.wav"
SH
chmod +x "$WORK/bin/zenity"
export PATH="$WORK/bin:$PATH"

export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER="varnel-e2e-$$"
jackd --no-realtime -d dummy -r 48000 -p 512 > "$WORK/jackd.log" 2>&1 &
PIDS+=($!)
jack_wait -w -t 10 > /dev/null || fail "the JACK server did not start"

DISPLAY_NUMBER=$((90 + $$ % 100))
Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x800x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
export DISPLAY=":$DISPLAY_NUMBER"
wait_for 50 xdotool getdisplaygeometry || fail "Xvfb did not start"
openbox > "$WORK/openbox.log" 2>&1 &
PIDS+=($!)
sleep 0.5

"$APP" > "$WORK/app.log" 2>&1 &
APP_PID=$!
PIDS+=($APP_PID)
jack_ports_open () { jack_lsp 2>/dev/null | grep -q '^JUCEJack:out_1$'; }
wait_for 100 jack_ports_open || fail "the application did not open the JACK device"
# Searched once the application is up: windows made while it starts may be gone again.
wait_for 100 xdotool search --onlyvisible --name '^Varnel$' || fail "no window titled Varnel"
WINDOW="$(xdotool search --onlyvisible --name '^Varnel$' | head -n 1)"
# Keys reach the focused window; synthetic events sent to a window are ignored.
press () { xdotool windowactivate --sync "$WINDOW" key "$1"; }

capture ()  # capture NAME SECONDS
{
    jack_rec -f "$WORK/$1.wav" -d "$2" -b 16 JUCEJack:out_1 JUCEJack:out_2 > "$WORK/jack_rec.log" 2>&1 \
        || fail "jack_rec could not capture $1"
}

expect () # expect NAME tone FREQ | silence
{
    local name="$1"; shift
    echo "$name:"
    "$CHECK" "$WORK/$name.wav" "$@" || fail "$name: expected $*"
}

press o
sleep 1.5
press space
sleep 0.5
capture playing 2
expect playing tone 440

press p
sleep 0.3
capture paused 1
expect paused silence

press p
sleep 0.3
capture resumed 1
expect resumed tone 440

# Quitting through the window manager's close writes the preferences.
press alt+F4
app_ended () { ! kill -0 "$APP_PID" 2>/dev/null; }
wait_for 100 app_ended || fail "the application did not quit"
PROPERTIES="$SETTINGS/VarnelProperties.xml"
[ -f "$PROPERTIES" ] || fail "no preferences written"
grep -q "$WORK/music" "$PROPERTIES" || fail "the open folder was not remembered: $(cat "$PROPERTIES")"
echo "end to end: passed"
