#!/usr/bin/python3
"""Varnel against Rubber Band R2, R3 and SoundTouch on real recordings, one table.

Usage:
  /usr/bin/python3 real_table.py VARNEL_RENDER [WORKDIR] [--column NAME=BINARY[:FLAGS]]...
                                 [--quality-dir DIR] [--only SYSTEM,...] [--json FILE]

VARNEL_RENDER  the varnel-render binary: columns fine (default mode) and classic (--classic).
WORKDIR        material and renders (kept; default /tmp/varnel-real).  Material and the
               peers' renders already there are reused; Varnel's are always redone.
--column       an extra Varnel column, e.g. --column before=/tmp/old-render (flags after ':').
--only         render and show only these columns (fast iteration: --only fine).
--materials    only these materials (music_a, music_b, drums, voice).

Material, cut from Debian packages and converted to 44.1 kHz stereo WAV by sox:
  music_a, music_b  15 s of two wesnoth-1.16-music tracks;
  drums             a groove of single hits of hydrogen-drumkits' Colombo acoustic kit
                    (kick, snare, closed hi-hat, tom), its onsets written beside it;
  voice             the alsa-utils voice prompts, one after another.
Cells: speed 0.5, 0.75, 1.5 (pitch kept) and pitch -12, +7 (speed 1); the voice also at +4
with formants kept.  Measures: ../shared/quality/real.py, and for the drums two more defined
here (body, timing).  Needs rubberband-cli, soundstretch, sox, python3-numpy, python3-scipy.
"""
import argparse
import concurrent.futures as cf
import json
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
MUSIC = "/usr/share/games/wesnoth/1.16/data/core/music"
KIT = "/usr/share/hydrogen/data/drumkits/ColomboAcousticDrumkit"
VOICES = "/usr/share/sounds/alsa"
RATE = 44100

EXCERPTS = {"music_a": ("battle.ogg", 20, 15), "music_b": ("elvish-theme.ogg", 10, 15)}
HITS = {"kick": "bassdrum-4mics-br-stereo-normal3.flac", "snare": "snare-opaque-normal-mic-normal_shot2.flac",
        "hat": "hihat-closed-1.flac", "tom": "tom-mid-1.flac"}
# One bar of eighths at 100 bpm, four times over: one hit per slot, so every hit is measured alone.
GROOVE = ["kick", "hat", "snare", "hat", "kick", "kick", "snare", "tom"] * 5
SLOT_S = 0.3
PROMPTS = ["Front_Left", "Front_Center", "Front_Right", "Side_Left", "Side_Right", "Rear_Left",
           "Rear_Center", "Rear_Right", "Noise"]

# name -> (speed, semitones, formants kept)
CELLS = {"0.5": (0.5, 0, False), "0.75": (0.75, 0, False), "1.5": (1.5, 0, False),
         "-12": (1.0, -12, False), "+7": (1.0, 7, False)}
VOICE_CELLS = dict(CELLS, **{"+4k": (1.0, 4, True)})
PEERS = ["R2", "R3", "soundstretch"]


def sh(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_material(work):
    os.makedirs(work, exist_ok=True)
    paths = {}
    for name, (track, start, length) in EXCERPTS.items():
        p = os.path.join(work, name + ".wav")
        if not os.path.exists(p):
            sh(["sox", os.path.join(MUSIC, track), "-b", "16", p, "trim", str(start), str(length),
                "rate", "-v", str(RATE), "channels", "2"])
        paths[name] = p
    p = os.path.join(work, "drums.wav")
    if not os.path.exists(p):
        from scipy.io import wavfile
        hits = {}
        for name, f in HITS.items():
            tmp = os.path.join(work, "hit_%s.wav" % name)
            sh(["sox", os.path.join(KIT, f), "-b", "32", "-e", "floating-point", tmp, "rate", "-v", str(RATE),
                "channels", "2"])
            hits[name] = wavfile.read(tmp)[1].astype(np.float64)
        total = int((len(GROOVE) * SLOT_S + 2.0) * RATE)
        mix = np.zeros((total, 2))
        lead = int(0.5 * RATE)
        onsets = []
        for i, name in enumerate(GROOVE):
            at = lead + int(i * SLOT_S * RATE)
            h = hits[name]
            mix[at:at + len(h)] += h[: total - at]
            onsets.append("%.6f %s" % (at / RATE, name))
        mix *= 0.5 / np.abs(mix).max()
        wavfile.write(p, RATE, (mix * 32767).astype(np.int16))
        with open(os.path.join(work, "drums.onsets"), "w") as f:
            f.write("\n".join(onsets) + "\n")
    paths["drums"] = p
    p = os.path.join(work, "voice.wav")
    if not os.path.exists(p):
        parts = []
        for prompt in PROMPTS:
            parts += [os.path.join(VOICES, prompt + ".wav")]
        sh(["sox"] + parts + ["-b", "16", p, "rate", "-v", str(RATE), "channels", "2", "pad", "0.3", "0.3"])
    paths["voice"] = p
    return paths


def render_args(system, binary, flags, inp, out, cell):
    speed, semis, kept = cell
    if system in ("R2", "R3"):
        return (["rubberband", "-" + system[1], "-q", "-T", "%g" % speed, "-p", "%g" % semis]
                + (["-F"] if kept else []) + [inp, out])
    if system == "soundstretch":
        return ["soundstretch", inp, out, "-tempo=%g" % ((speed - 1) * 100), "-pitch=%g" % semis]
    return ([binary, inp, out, "--speed", "%g" % (speed * 100), "--pitch", "%g" % semis]
            + (["--naturalise"] if kept else []) + ["--quiet"] + flags)


def envelope_db(x, ms=10.0):
    n = max(int(ms * 1e-3 * RATE), 1)
    p = np.convolve((x ** 2).sum(1), np.ones(n) / n, "same")
    return 10 * np.log10(np.maximum(p, 1e-12))


def onset_near(e1, centre, before, after):
    """First sample at half the peak (1 ms envelope) in [centre - before, centre + after]."""
    a, b = max(int(centre - before), 0), min(int(centre + after), len(e1))
    ip = a + int(np.argmax(e1[a:b]))
    return a + int(np.argmax(e1[a:ip + 1] >= 0.5 * e1[ip]))


def drum_extras(real, inp, out, speed, onsets_file, offset_ms):
    """body: 10 ms level 10/20/40 ms (input time) after each hit's onset, output minus input, dB,
    median per instrument (the instrument furthest off shown).  timing: each hit's output onset
    minus its input onset / speed; jitter = standard deviation, delay = median (ms)."""
    import quality as Q
    _, x = Q.read(inp)
    _, y = Q.read(out)
    ex, ey = real.env1(x, RATE), real.env1(y, RATE)
    lx, ly = envelope_db(x), envelope_db(y)
    rows = [l.split() for l in open(onsets_file) if l.strip()]
    off = offset_ms * 1e-3 * RATE
    dev, body = [], {}
    for t, kind in rows:
        oi = onset_near(ex, float(t) * RATE, 0.01 * RATE, 0.04 * RATE)
        expected = oi / speed
        oo = onset_near(ey, expected + off, 0.03 * RATE, 0.03 * RATE)
        if oo + 0.1 * RATE / speed >= len(ly):
            continue
        dev.append((oo - expected) / RATE * 1000)
        for ms in (10, 20, 40):
            d = ly[oo + int(ms * 1e-3 * RATE / speed)] - lx[oi + int(ms * 1e-3 * RATE)]
            body.setdefault(ms, {}).setdefault(kind, []).append(d)
    worst = {}
    for ms, kinds in body.items():
        med = {k: float(np.median(v)) for k, v in kinds.items()}
        k = max(med, key=lambda k: abs(med[k]))
        worst[ms] = (round(med[k], 1), k)
    return {"body": worst, "jitter_ms": round(float(np.std(dev)), 2), "delay_ms": round(float(np.median(dev)), 2)}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("work", nargs="?", default="/tmp/varnel-real")
    ap.add_argument("--column", action="append", default=[])
    ap.add_argument("--only")
    ap.add_argument("--materials", help="only these materials, e.g. drums,voice")
    ap.add_argument("--json")
    ap.add_argument("--quality-dir", default=os.environ.get("VARNEL_QUALITY_DIR",
                                                            os.path.join(HERE, "..", "..", "..", "shared", "quality")))
    a = ap.parse_args()
    qdir = os.path.abspath(a.quality_dir)
    sys.path.insert(0, qdir)
    import real

    columns = {"fine": (a.binary, []), "classic": (a.binary, ["--classic"])}
    for c in a.column:
        name, command = c.split("=", 1)
        binary, _, flags = command.partition(":")
        columns[name] = (binary, flags.split() if flags else [])
    systems = list(columns) + PEERS
    if a.only:
        systems = [s for s in systems if s in a.only.split(",")]

    mat = make_material(a.work)
    if a.materials:
        mat = {m: p for m, p in mat.items() if m in a.materials.split(",")}
    jobs = []
    for m, inp in mat.items():
        for cname, cell in (VOICE_CELLS if m == "voice" else CELLS).items():
            for s in systems:
                out = os.path.join(a.work, "%s_%s_%s.wav" % (m, cname, s))
                binary, flags = columns.get(s, (None, []))
                jobs.append((m, cname, s, inp, out, render_args(s, binary, flags, inp, out, cell), cell))

    def run(job):
        m, cname, s, inp, out, args, cell = job
        if s not in PEERS or not os.path.exists(out):
            sh(args)
        kind = "music" if m.startswith("music") else m
        cmd = [sys.executable, os.path.join(qdir, "real.py"), inp, out, "--speed", "%g" % cell[0],
               "--semitones", "%g" % cell[1], "--kind", kind]
        if kind == "drums":
            cmd += ["--onsets", os.path.join(a.work, "drums.onsets")]
        r = json.loads(subprocess.run(cmd, check=True, capture_output=True, text=True).stdout)
        if kind == "drums" and "drums" in r:
            r["extra"] = drum_extras(real, inp, out, cell[0], os.path.join(a.work, "drums.onsets"),
                                     r["drums"]["offset_ms"])
        return (m, cname, s), r

    with cf.ThreadPoolExecutor(2) as pool:
        results = dict(pool.map(run, jobs))
    if a.json:
        with open(a.json, "w") as f:
            json.dump({"|".join(k): v for k, v in results.items()}, f, indent=1)

    def cell(m, c, s, f):
        r = results.get((m, c, s))
        if r is None:
            return ""
        try:
            return f(r)
        except (KeyError, TypeError):
            return "err"

    rows = []
    for m in mat:
        for c in (VOICE_CELLS if m == "voice" else CELLS):
            if m.startswith("music"):
                rows += [(m, c, "LSD dB", lambda r: "%.2f" % r["music"]["lsd_db"]),
                         (m, c, "flux", lambda r: "%.2f" % r["music"]["flux_ratio"]),
                         (m, c, "flatness-in dB", lambda r: "%+.1f" % (r["music"]["flatness_out_db"] - r["music"]["flatness_in_db"])),
                         (m, c, "level dB", lambda r: "%+.2f" % r["level_db"])]
            elif m == "drums":
                rows += [(m, c, "level dB", lambda r: "%+.2f" % r["level_db"]),
                         (m, c, "pre dB (in)", lambda r: "%.1f (%.1f)" % (r["drums"]["pre_db"], r["drums"]["pre_db_in"])),
                         (m, c, "attack ms (in)", lambda r: "%.2f (%.2f)" % (r["drums"]["attack_ms"], r["drums"]["attack_ms_in"])),
                         (m, c, "body 10/20/40 dB", lambda r: "/".join("%+.1f %s" % tuple(r["extra"]["body"][k]) for k in (10, 20, 40))),
                         (m, c, "jitter / delay ms", lambda r: "%.1f / %+.1f" % (r["extra"]["jitter_ms"], r["extra"]["delay_ms"]))]
            else:
                rows += [(m, c, "level dB", lambda r: "%+.2f" % r["level_db"]),
                         (m, c, "env move st / residual dB", lambda r: "%+.2f / %.2f" % (r["voice"]["env_move_st"], r["voice"]["lsd_at_move_db"])),
                         (m, c, "kept env distance dB", lambda r: "%.2f" % r["voice"]["lsd_unshifted_db"])]
    print("| material | cell | measure | " + " | ".join(systems) + " |")
    print("|---|---|---|" + "---|" * len(systems))
    for m, c, name, f in rows:
        print("| %s | %s | %s | %s |" % (m, c, name, " | ".join(cell(m, c, s, f) for s in systems)))


if __name__ == "__main__":
    main()
