#!/usr/bin/env bash
# The real application end to end: a window under Xvfb with a window manager, audio through
# JACK's dummy backend, a stand-in file dialog. Opens a tone with O, opens the audio settings
# window with A, plays with the space bar (which closes that window: the device state it writes
# is checked), captures what the application plays, pauses and resumes with P; streams the output of a noise into a
# file and finds what JACK captured meanwhile in it; saves the output and compares the file with
# varnel-render's and dismisses the message that says where it went; quits and checks that the
# preferences were written. Starts again to practise: a region marked with "[" and "]" while
# playing, kept with "m", the speed raised with the up arrow; after a restart the file opened
# again saves exactly what varnel-render makes of the loop its memory holds.
# Opens a ten-minute file while the device runs and records through a writer slowed on purpose:
# JACK must report no late cycle of the application's meanwhile, other than those in which the
# machine itself stalled (seen by the stall witness). Opens a twenty-minute file and plays it a
# moment after the dialog returns: its first sound must reach JACK within half a second of that.
# Usage: app-end-to-end.sh VARNEL CAPTURE_CHECK VARNEL_RENDER STALL_WITNESS FIRST_SOUND
set -euo pipefail

APP="$1"
CHECK="$2"
RENDER="$3"
WITNESS="$4"
FIRST_SOUND="$5"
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

# The first visible window whose title matches $1, waited for: a search fails now and then when a
# window goes away while it looks (a tooltip, a window made while the application starts).
find_window ()
{
    local found
    for _ in $(seq 100); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.1
    done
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
# Noise has no period: a stretch of it is found in a recording at one place only.
sox -n -r 48000 -c 2 -b 16 "$WORK/music/noise.wav" synth 8 pinknoise vol 0.3
# Ten minutes of stereo: a load that takes a while.
sox -n -r 48000 -c 2 -b 16 "$WORK/music/long.wav" synth 600 sine 220 vol 0.5
# Twenty minutes at another rate than the device's: decoded and resampled as it plays.
sox -n -r 44100 -c 2 -b 16 "$WORK/music/twenty.wav" synth 1200 sine 330 vol 0.5

# The file dialogs run zenity when they find one: this one answers with the file named last, and
# notes the wall-clock time it returned.
cat > "$WORK/bin/zenity" <<SH
#!/bin/bash
cat "$WORK/answer"
echo "\$EPOCHREALTIME" > "$WORK/answered"
SH
chmod +x "$WORK/bin/zenity"
answer () { echo "$1" > "$WORK/answer"; }
mkdir -p "$WORK/out"
export PATH="$WORK/bin:$PATH"

export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER="varnel-e2e-$$"
# Real-time scheduling where this machine allows it, as an audio setup has: a late cycle then
# means the application waited, not that another program had the core.
if chrt -f 10 true 2> /dev/null; then JACK_SCHEDULING=--realtime; else JACK_SCHEDULING=--no-realtime; fi
# Every line of JACK's log carries the wall-clock time it came, to be set beside the witness's.
stamp_lines () { while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done; }
jackd "$JACK_SCHEDULING" -d dummy -r 48000 -p 512 > >(stamp_lines > "$WORK/jackd.log") 2>&1 &
PIDS+=($!)
"$WITNESS" > "$WORK/stalls.log" 2> "$WORK/witness.log" &
PIDS+=($!)
jack_wait -w -t 10 > /dev/null || fail "the JACK server did not start"

DISPLAY_NUMBER=$((90 + $$ % 100))
# No key repeats: on a loaded machine xdotool's key release can come long after its press, and a
# repeated space bar would start and stop playback again.
Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x800x24 -nolisten tcp -ardelay 600000 > "$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
export DISPLAY=":$DISPLAY_NUMBER"
wait_for 50 xdotool getdisplaygeometry || fail "Xvfb did not start"
openbox > "$WORK/openbox.log" 2>&1 &
PIDS+=($!)
sleep 0.5

# The recording's writer waits 200 ms before every chunk it writes, as on a slow disk.
VARNEL_TEST_WRITER_DELAY_MS=200 "$APP" > "$WORK/app.log" 2>&1 &
APP_PID=$!
PIDS+=($APP_PID)
jack_ports_open () { jack_lsp 2>/dev/null | grep -q '^JUCEJack:out_1$'; }
wait_for 100 jack_ports_open || fail "the application did not open the JACK device"
WINDOW="$(find_window '(^| - )Varnel$')" || fail "no window titled Varnel"
# Keys reach the focused window; synthetic events sent to a window are ignored.
# A window seen while the application starts may be gone by the first key: it is looked for again.
press ()
{
    for _ in 1 2 3; do
        xdotool windowactivate --sync "$WINDOW" key "$1" 2> /dev/null && return 0
        WINDOW="$(find_window '(^| - )Varnel$')" || true
    done
    fail "the key $1 could not be pressed in the window"
}

capture ()  # capture NAME SECONDS
{
    jack_rec -f "$WORK/$1.wav" -d "$2" -b 16 JUCEJack:out_1 JUCEJack:out_2 > "$WORK/jack_rec.log" 2>&1 \
        || fail "jack_rec could not capture $1"
}

# Cycles since the wall-clock time $1 in which JACK found the application's client not
# finished, each one a dropout: prints "LATE STALLED", the cycles the application is to blame
# for and those in which the machine itself stalled for 4 ms or more (from 50 ms before JACK
# told of the cycle to 10 ms after: the cycle that ran late began up to two periods earlier).
late_cycles_since ()
{
    awk -v since="$1" -v n=0 '
        FNR == NR { if ($2 >= 4) { ended[n] = $1; length_s[n] = $2 / 1000; ++n } next }
        /client = JUCEJack/ && $1 >= since {
            stalled = 0
            for (i = 0; i < n; ++i)
                if (ended[i] >= $1 - 0.05 && ended[i] - length_s[i] <= $1 + 0.01) stalled = 1
            if (stalled) ++machine; else ++application
        }
        END { print application + 0, machine + 0 }' "$WORK/stalls.log" "$WORK/jackd.log"
}
# Fails when the application is to blame for a late cycle since $2; says what the machine did.
expect_no_late_cycle_since () # expect_no_late_cycle_since WHAT SINCE
{
    local counts; counts=$(late_cycles_since "$2")
    local application="${counts% *}" machine="${counts#* }"
    [ "$application" = 0 ] || fail "JACK reported $application late cycles $1"
    echo "$1: no late cycle of the application's ($machine while the machine itself stalled)"
}

expect () # expect NAME tone FREQ | silence
{
    local name="$1"; shift
    echo "$name:"
    "$CHECK" "$WORK/$name.wav" "$@" || fail "$name: expected $*"
}

# Waits (up to 30 s) until a capture of SECONDS meets the expectation after it: a key is
# acted on when the application's message thread gets to it, which a loaded machine delays.
expect_soon () # expect_soon NAME SECONDS tone FREQ | silence | sound
{
    local name="$1" seconds="$2"; shift 2
    local until=$((SECONDS + 30))
    while :; do
        capture "$name" "$seconds"
        "$CHECK" "$WORK/$name.wav" "$@" > "$WORK/check.log" 2>&1 && break
        [ "$SECONDS" -lt "$until" ] || { cat "$WORK/check.log"; fail "$name: expected $* within 30 s"; }
    done
    echo "$name:"; cat "$WORK/check.log"
}

# Whether a capture of a second holds sound (silence), trying for up to $1 seconds. The check
# exits 0 for silence, 1 for sound and otherwise when it could not read the capture.
probe () { capture probe 1; local status=0; "$CHECK" "$WORK/probe.wav" silence > /dev/null 2>&1 || status=$?; return $status; }
sounding_within () { local until=$((SECONDS + $1)) status; while [ "$SECONDS" -lt "$until" ]; do status=0; probe || status=$?; [ "$status" = 1 ] && return 0; done; return 1; }
silent_within () { local until=$((SECONDS + $1)); while [ "$SECONDS" -lt "$until" ]; do probe && return 0; done; return 1; }
# Whether a capture of a second is the file expected, within $1 seconds: "tone F", "noise F"
# (sound that is no steady tone at F Hz: not the file before) or "any" sound.
heard_within ()
{
    local until=$((SECONDS + $1)) kind="$2" frequency="${3:-}" status
    while [ "$SECONDS" -lt "$until" ]; do
        status=0; probe || status=$?
        if [ "$status" = 1 ]; then
            case "$kind" in
                tone) "$CHECK" "$WORK/probe.wav" tone "$frequency" > /dev/null 2>&1 && return 0 ;;
                noise) "$CHECK" "$WORK/probe.wav" tone "$frequency" > /dev/null 2>&1 || return 0 ;;
                any) return 0 ;;
            esac
        fi
    done
    return 1
}

# Opens FILE with O and leaves it loaded and stopped. Play stays disabled until a load ends, a
# sample loaded before plays until the new one takes its place, and the new one is taken stopped:
# the space bar is pressed until the new file is heard, then once more until it stays silent.
open_and_wait () # open_and_wait FILE tone F | noise F | any
{
    local file="$1"; shift
    answer "$file"
    press o
    local until=$((SECONDS + 300))
    while [ "$SECONDS" -lt "$until" ]; do
        press space
        if ! heard_within 10 "$@"; then echo "$SECONDS s: $(basename "$file") not heard" >> "$WORK/open.log"; continue; fi
        press space
        if silent_within 10 && ! sounding_within 2; then return 0; fi
        echo "$SECONDS s: $(basename "$file") did not stay stopped" >> "$WORK/open.log"
    done
    fail "$(basename "$file") did not load, play and stop"
}

open_and_wait "$WORK/music/tone.wav" tone 440

# The settings window closes when playback starts, and writes the device state as it goes.
press a
SETTINGS_WINDOW="$(find_window '^Audio settings$')" || fail "no audio settings window"
# The window manager focuses the new window when it gets to it; a key sent before that would
# go to it instead of the main window.
settings_focused () { [ "$(xdotool getactivewindow 2> /dev/null)" = "$SETTINGS_WINDOW" ]; }
wait_for 300 settings_focused || fail "the audio settings window never had the focus"
# A loaded machine may hand the key to the settings window after all, if the window manager
# has not yet made the main window active again: pressed again while nothing plays.
settings_closed () { ! xdotool search --onlyvisible --name '^Audio settings$'; }
for _ in 1 2 3; do
    press space
    wait_for 100 settings_closed && break
    sounding_within 2 && break
    echo "$SECONDS s: space did not start playback" >> "$WORK/open.log"
done
wait_for 300 settings_closed || fail "the audio settings window did not close when playback started"
grep -q 'deviceType="JACK"' "$SETTINGS/VarnelSettings.xml" && grep -q 'audioDeviceRate="48000' "$SETTINGS/VarnelSettings.xml" \
    || fail "the device state was not written: $(cat "$SETTINGS/VarnelSettings.xml")"
expect_soon playing 2 tone 440

press p
expect_soon paused 1 silence

press p
expect_soon resumed 1 tone 440

# A ten-minute file opened while the device runs: it loads beside the audio thread. The tone
# stays loaded until the new file is ready, so the new file's 220 Hz shows when it is.
load_started=$EPOCHREALTIME
answer "$WORK/music/long.wav"
press o
long_loaded ()  # plays a second; leaves playback stopped
{
    press space
    sleep 0.3
    capture long 1
    # Silence: the space stopped what the end of the load had started; try again.
    "$CHECK" "$WORK/long.wav" silence > /dev/null && return 1
    press space
    "$CHECK" "$WORK/long.wav" tone 220 > /dev/null
}
wait_for 300 long_loaded || fail "the ten-minute file did not load"
expect long tone 220
expect_no_late_cycle_since "while a ten-minute file loaded" "$load_started"

# Twenty minutes opened, and played 0.2 s after the dialog returned: the first sound reaches JACK
# within half a second of that return, while the rest is still being decoded.
"$FIRST_SOUND" 30 JUCEJack:out_1 JUCEJack:out_2 > "$WORK/first-sound.log" 2>&1 &
FIRST_SOUND_PID=$!
PIDS+=($FIRST_SOUND_PID)
listening () { grep -q listening "$WORK/first-sound.log"; }
wait_for 100 listening || fail "the first-sound listener did not connect"
rm -f "$WORK/answered"
twenty_started=$EPOCHREALTIME
answer "$WORK/music/twenty.wav"
press o
answered () { [ -s "$WORK/answered" ]; }
wait_for 100 answered || fail "the open dialog was not asked"
ANSWERED="$(cat "$WORK/answered")"
sleep "$(awk -v a="$ANSWERED" -v now="$EPOCHREALTIME" 'BEGIN { d = a + 0.2 - now; print (d > 0 ? d : 0) }')"
press space
wait "$FIRST_SOUND_PID" || fail "the twenty-minute file did not sound"
FIRST="$(tail -n 1 "$WORK/first-sound.log")"
awk -v a="$ANSWERED" -v f="$FIRST" 'BEGIN { printf "twenty minutes: first sound %.3f s after the dialog returned\n", f - a; exit ! (f - a <= 0.5) }' \
    || fail "the first sound of the twenty-minute file came later than 0.5 s after the dialog"
capture twenty 1
expect twenty tone 330
press space
silent_within 30 || fail "the twenty-minute file did not stop"
expect_no_late_cycle_since "while a twenty-minute file played as it was decoded" "$twenty_started"

# Stream output while playing: what JACK captured must be in the recording, sample for sample.
# A cycle JACK ran late, or a stall of the machine, during the capture breaks what jack_rec
# captured, not the recording: such an attempt is made again (at most three times); the
# application's own late cycles in any attempt still fail below.
# Whether the file grows within half a second; whether it stays the same size for half a second.
file_size () { stat -c %s "$1" 2>/dev/null || echo 0; }
growing () { local size; size=$(file_size "$1"); sleep 0.5; [ "$(file_size "$1")" -gt "$size" ]; }
still () { local size; size=$(file_size "$1"); sleep 0.5; [ "$(file_size "$1")" -eq "$size" ]; }
machine_disturbed_since () # machine_disturbed_since SINCE: any client late, or a stall of 4 ms or more
{
    awk -v since="$1" '$1 >= since && /was not finished/ { found = 1 } END { exit ! found }' "$WORK/jackd.log" \
        || awk -v since="$1" '$1 >= since && $2 >= 4 { found = 1 } END { exit ! found }' "$WORK/stalls.log"
}
open_and_wait "$WORK/music/noise.wav" noise 330
press space
sounding_within 30 || fail "the noise did not play"
answer "$WORK/out/streamed.wav"
echo "streamed:"
first_recording_started=$EPOCHREALTIME
for attempt in 1 2 3; do
    recording_started=$EPOCHREALTIME
    rm -f "$WORK/out/streamed.wav"
    press s
    wait_for 300 growing "$WORK/out/streamed.wav" || fail "the recording did not start"
    capture captured 2
    press s
    wait_for 300 still "$WORK/out/streamed.wav" || fail "the recording did not end"
    "$CHECK" "$WORK/captured.wav" within "$WORK/out/streamed.wav" && break
    machine_disturbed_since "$recording_started" || fail "the recording does not hold what was played"
    [ "$attempt" = 3 ] && fail "the machine kept stalling during every capture of the recording"
    echo "the machine stalled during the capture: recording again"
done
xdotool search --onlyvisible --name '^Part of' > /dev/null 2>&1 && fail "the slowed recording lost audio"
echo "recording through a slowed writer: nothing lost"
expect_no_late_cycle_since "while recording through a slowed writer" "$first_recording_started"
press space
silent_within 30 || fail "playback did not stop"

# Saves the output with CTRL+S into $1 and waits for it; the file must then be the one
# varnel-render makes from noise.wav with the options after it.
save_and_compare () # save_and_compare NAME VARNEL_RENDER_OPTIONS...
{
    local name="$1"; shift
    answer "$WORK/out/$name.wav"
    press ctrl+s
    saved_and_closed ()
    {
        [ -f "$WORK/out/$name.wav" ] || return 1
        xdotool search --onlyvisible --name '^Saving audio' > /dev/null 2>&1 && return 1
        local size; size=$(stat -c %s "$WORK/out/$name.wav"); sleep 1
        [ "$size" = "$(stat -c %s "$WORK/out/$name.wav")" ]
    }
    wait_for 300 saved_and_closed || fail "the save of $name did not finish"
    "$RENDER" "$WORK/music/noise.wav" "$WORK/out/$name-rendered.wav" --rate 48000 "$@" > "$WORK/render.log" 2>&1 \
        || fail "varnel-render failed"
    cmp "$WORK/out/$name.wav" "$WORK/out/$name-rendered.wav" || fail "the saved $name differs from varnel-render's ($*)"
    echo "saved $name: identical to varnel-render $* ($(stat -c %s "$WORK/out/$name.wav") bytes)"
    # The save ends with a message saying where the file went; Return dismisses it.
    local title="^Saved \"$name.wav\"\$"
    local message; message="$(find_window "$title")" || fail "no message at the end of the save"
    xdotool windowactivate --sync "$message" key Return
    message_closed () { ! xdotool search --onlyvisible --name "$title"; }
    wait_for 50 message_closed || fail "the message at the end of the save did not close"
}

# Pitch +12 by its key, twelve semitones up.
for _ in $(seq 12); do press u; done
save_and_compare saved --pitch 12

# Quitting through the window manager's close writes the preferences.
press alt+F4
app_ended () { ! kill -0 "$APP_PID" 2>/dev/null; }
wait_for 100 app_ended || fail "the application did not quit"
PROPERTIES="$SETTINGS/VarnelProperties.xml"
[ -f "$PROPERTIES" ] || fail "no preferences written"
grep -q "$WORK/music" "$PROPERTIES" || fail "the open folder was not remembered: $(cat "$PROPERTIES")"
# The window's place and size, as kept: they must come back exactly at every start.
placement () { sed -n 's/.*name="window" val="\([^"]*\)".*/\1/p' "$PROPERTIES" | cut -d ' ' -f 1-4; }
PLACEMENT="$(placement)"
[ -n "$PLACEMENT" ] || fail "the window's placement was not kept"
same_placement () { [ "$(placement)" = "$PLACEMENT" ] || fail "the window came back at $(placement), not $PLACEMENT"; }

# Practice: a region marked while playing, kept as a loop, the speed raised by its key; after a
# restart the same file gets them back, to the frame: "save output" renders exactly what
# varnel-render renders for the region the file's memory holds.
start_app ()
{
    "$APP" > "$WORK/app.log" 2>&1 &
    APP_PID=$!
    PIDS+=($APP_PID)
    wait_for 100 jack_ports_open || fail "the application did not open the JACK device"
    WINDOW="$(find_window '(^| - )Varnel$')" || fail "no window titled Varnel"
}
quit_app ()
{
    press alt+F4
    wait_for 100 app_ended || fail "the application did not quit"
}
start_app
open_and_wait "$WORK/music/noise.wav" any
press space
sounding_within 30 || fail "the noise did not play"
press bracketleft
sleep 1
press bracketright
press m
press Up
press space
silent_within 30 || fail "playback did not stop"
quit_app
same_placement

MEMORY="$(grep -l '"audioFile": ".*/noise.wav"' "$SETTINGS"/files/*.json 2> /dev/null | head -n 1)"
[ -f "$MEMORY" ] || fail "nothing was kept for noise.wav"
loop_edge () { jq -r ".loops[0].$1" "$MEMORY"; }
LOOP_START="$(loop_edge start)"; LOOP_END="$(loop_edge end)"
# A loaded machine may hand the two keys to the application closer together or further apart.
awk -v s="$LOOP_START" -v e="$LOOP_END" 'BEGIN { exit ! (e - s > 0.4 && e - s < 4) }' \
    || fail "the kept loop does not span about a second: $LOOP_START to $LOOP_END"
echo "kept: a loop from $LOOP_START s to $LOOP_END s and the speed $(jq -r .speed "$MEMORY") %"

start_app
open_and_wait "$WORK/music/noise.wav" any
save_and_compare practice --pitch 12 --speed 105 --start "$LOOP_START" --end "$LOOP_END"
quit_app
same_placement
echo "end to end: passed"
