#!/usr/bin/python3
"""Varnel against Rubber Band R2 and R3 on the sound-quality metrics, one table.

Usage:
  /usr/bin/python3 measure.py VARNEL_RENDER [WORKDIR] [--column NAME=FLAGS]...
                              [--quality-dir DIR] [--no-rubberband]

VARNEL_RENDER  the varnel-render binary.
WORKDIR        where material and renders go (kept); default a temporary
               folder, removed at the end.  Material already there is reused.
--column       a Varnel column: NAME and the extra flags passed to every render
               of it (e.g. --column classic=--classic --column fine=).  Default:
               classic (--classic) and fine (--fine).  A column whose flags the
               binary rejects is left out, with the reason printed.
--quality-dir  folder of quality.py and gen_material.py (default
               $VARNEL_QUALITY_DIR or ../shared/quality beside the
               repository).

Prints a Markdown table (rows: metrics, columns: renderers) and the commands
it ran.  Per-render numbers go to WORKDIR/results.json.
Needs the Debian packages rubberband-cli, espeak-ng, sox, python3-numpy,
python3-scipy.
"""
import argparse
import importlib.util
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SPEECH_TEXT = ("The quick brown fox jumps over the lazy dog, while seven bright "
               "violins hum a gentle tune beside the river.")

# Renders: name -> (material, speed ratio, pitch st, formant st, formants kept).
# formant is a shift of the envelope alone (None: follows the pitch).
CASES = {
    "clicks_slow":  ("clicks", 0.5, 0, None, False),
    "clicks_up7":   ("clicks", 1.0, 7, None, False),
    "saw_down12":   ("saw220", 1.0, -12, None, False),
    "sine_up5":     ("sine440", 1.0, 5, None, False),
    "speech_up4k":  ("speech", 1.0, 4, None, True),
    "speech_dn5k":  ("speech", 1.0, -5, None, True),
    "speech_fmt+5": ("speech", 1.0, 0, 5, False),
    "speech_fmt-5": ("speech", 1.0, 0, -5, False),
    "music_id":     ("music", 1.0, 0, None, False),
    "music_slow":   ("music", 0.5, 0, None, False),
    "music_slow+3": ("music", 0.5, 3, None, False),
}


def fmt(v, d=1):
    return "%.*f" % (d, v)


def signed(v, d=1):
    return "%+.*f" % (d, v)


# Rows: (label, ideal, case, function of that case's result -> cell text).
ROWS = [
    ("clicks, speed 0.5: pre-echo (dB)", "lower", "clicks_slow",
     lambda r: fmt(r["clicks"]["pre_echo_db"])),
    ("clicks, +7 st: pre-echo (dB)", "lower", "clicks_up7",
     lambda r: fmt(r["clicks"]["pre_echo_db"])),
    ("clicks, speed 0.5: spread (ms)", "lower (input %s)", "clicks_slow",
     lambda r: fmt(r["clicks"]["spread_ms"], 2)),
    ("saw220, -12 st: purity (dB)", "higher (input %s)", "saw_down12",
     lambda r: fmt(r["pitch"]["purity_db"])),
    ("speech, +4 st formants kept: envelope LSD (dB)", "lower", "speech_up4k",
     lambda r: fmt(r["envelope"]["lsd_db"], 2)),
    ("speech, +4 st formants kept: envelope moved (st)", "0", "speech_up4k",
     lambda r: signed(r["envmove"]["shift_st"], 2)),
    ("music, identity: SNR (dB)", "higher", "music_id",
     lambda r: fmt(r["identity"]["snr_db"])),
    ("sine440, +5 st: pitch jitter, cents std (max)", "0", "sine_up5",
     lambda r: "%s (%s)" % (fmt(r["pitch"]["cents_std"], 3),
                            fmt(r["pitch"]["cents_max_abs"], 3))),
    ("duration error, all renders (ms)", "0", None, None),  # filled below
    ("speech, formant +5 alone: envelope moved (st)", "+5", "speech_fmt+5",
     lambda r: signed(r["envmove"]["shift_st"], 2)),
    ("speech, formant -5 alone: envelope moved (st)", "-5", "speech_fmt-5",
     lambda r: signed(r["envmove"]["shift_st"], 2)),
    ("speech, -5 st formants kept: envelope moved (st)", "0", "speech_dn5k",
     lambda r: signed(r["envmove"]["shift_st"], 2)),
    ("music, speed 0.5: level out - in (dB)", "0", "music_slow",
     lambda r: signed(r["level_db"], 2)),
    ("music, speed 0.5 +3 st: level out - in (dB)", "0", "music_slow+3",
     lambda r: signed(r["level_db"], 2)),
]

# Which metrics each render is measured on (duration and level: all).
METRICS = {
    "clicks_slow": ["clicks"], "clicks_up7": ["clicks"], "saw_down12": ["pitch"],
    "sine_up5": ["pitch"], "speech_up4k": ["envelope", "envmove"],
    "speech_dn5k": ["envmove"], "speech_fmt+5": ["envmove"],
    "speech_fmt-5": ["envmove"], "music_id": ["identity"],
    "music_slow": [], "music_slow+3": [],
}


def load(name, path):
    found = importlib.util.spec_from_file_location(name, path)
    mod = importlib.util.module_from_spec(found)
    found.loader.exec_module(mod)
    return mod


class Log:
    def __init__(self):
        self.lines = []

    def run(self, argv, check=True):
        self.lines.append(" ".join(shlex.quote(a) for a in argv))
        p = subprocess.run(argv, capture_output=True, text=True)
        if check and p.returncode != 0:
            sys.exit("failed (%d): %s\n%s" % (p.returncode, self.lines[-1], p.stderr))
        return p


def check_tools():
    missing = []
    for cmd, pkg in (("rubberband", "rubberband-cli"), ("espeak-ng", "espeak-ng"),
                     ("sox", "sox")):
        if not shutil.which(cmd):
            missing.append(pkg)
    for mod, pkg in (("numpy", "python3-numpy"), ("scipy", "python3-scipy")):
        if importlib.util.find_spec(mod) is None:
            missing.append(pkg)
    if missing:
        sys.exit("missing Debian packages: %s\n(install them: apt-get install %s)"
                 % (", ".join(missing), " ".join(missing)))


def make_material(log, qdir, mat):
    names = ["music", "sine440", "saw220", "clicks"]
    if not all(os.path.exists(os.path.join(mat, n + ".wav")) for n in names):
        log.run([sys.executable, os.path.join(qdir, "gen_material.py"), mat])
    sp = os.path.join(mat, "speech.wav")
    if not os.path.exists(sp):
        raw = os.path.join(mat, "speech_raw.wav")
        log.run(["espeak-ng", "-v", "en-us", "-s", "150", "-w", raw, SPEECH_TEXT])
        log.run(["sox", "-D", raw, "-b", "16", sp, "rate", "-v", "44100",
                 "gain", "-n", "-6", "remix", "1", "1"])
    probe = os.path.join(mat, "probe.wav")
    if not os.path.exists(probe):  # 0.3 s of a quiet tone, to try a column's flags
        log.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "2", probe,
                 "synth", "0.3", "sine", "440", "vol", "0.1"])


def snapshot(path, work, settle=3.0, patience=600.0):
    """Copy the binary once it has stopped changing: it may be relinked while
    we run, and every render of one table must come from the same build."""
    end = time.time() + patience
    last = None
    while True:
        try:
            st = os.stat(path)
            cur = (st.st_size, st.st_mtime_ns) if os.access(path, os.X_OK) else None
        except OSError:
            cur = None
        if cur is not None and cur == last:
            break
        if time.time() > end:
            sys.exit("%s missing or still changing after %.0f s" % (path, patience))
        if cur is None and last is None:
            print("waiting for %s ..." % path, file=sys.stderr)
        last = cur
        time.sleep(settle)
    dst = os.path.join(work, "varnel-render")
    shutil.copy2(path, dst)
    return dst, time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(last[1] / 1e9))


def varnel_args(binary, flags, inp, out, case):
    _, speed, pitch, formant, kept = case
    a = [binary, inp, out, "--speed", "%g" % (speed * 100), "--pitch", "%g" % pitch]
    if formant is not None:
        a += ["--formant", "%g" % formant]
    if kept:
        a.append("--naturalise")
    return a + ["--quiet"] + flags


def rubberband_args(engine, inp, out, case):
    _, speed, pitch, formant, kept = case
    if formant is not None:
        return None  # its command line has no formant shift on its own
    return (["rubberband", "-" + engine, "-q", "-T", "%g" % speed, "-p", "%g" % pitch]
            + (["-F"] if kept else []) + [inp, out])


def level_db(x, y):
    """RMS of the output minus RMS of the input, dB, all channels."""
    import numpy as np
    return float(10 * np.log10(np.mean(y ** 2) / np.mean(x ** 2)))


def measure(q, em, inp, out, case, metrics):
    import numpy as np
    _, speed, pitch, _, _ = case
    sr, x = q.read(inp)
    sr2, y = q.read(out)
    if sr != sr2:
        return {"error": "output at %d Hz" % sr2}
    r = {"duration": q.m_duration(sr, x, y, speed, pitch), "level_db": level_db(x, y)}
    for m in metrics:
        if m == "envmove":
            r[m] = em.movement(x.mean(axis=1), y.mean(axis=1), sr)
        else:
            r[m] = getattr(q, "m_" + m)(sr, x, y, speed, pitch)
    return r


def main():
    ap = argparse.ArgumentParser(usage=__doc__.split("\n\n")[1])
    ap.add_argument("varnel")
    ap.add_argument("workdir", nargs="?")
    ap.add_argument("--column", action="append", default=None)
    ap.add_argument("--quality-dir", default=os.environ.get(
        "VARNEL_QUALITY_DIR",
        os.path.join(HERE, "..", "..", "..", "shared", "quality")))
    ap.add_argument("--no-rubberband", action="store_true")
    a = ap.parse_args()
    check_tools()
    qpy = os.path.join(a.quality_dir, "quality.py")
    if not os.path.exists(qpy):
        sys.exit("no quality.py in %s (use --quality-dir)" % a.quality_dir)
    q = load("quality", qpy)
    em = load("envmove", os.path.join(HERE, "envmove.py"))
    tmp = None
    work = a.workdir or tempfile.mkdtemp(prefix="varnel-quality-")
    if not a.workdir:
        tmp = work
    mat, out = os.path.join(work, "material"), os.path.join(work, "renders")
    os.makedirs(mat, exist_ok=True)
    os.makedirs(out, exist_ok=True)
    log = Log()
    t0 = time.time()
    binary, stamp = snapshot(os.path.abspath(a.varnel), work)
    make_material(log, a.quality_dir, mat)

    # columns: (title, function(case name, case) -> argv or None)
    columns, notes = [], []
    requested = a.column or ["classic=--classic", "fine=--fine"]
    for column in requested:
        name, _, flags = column.partition("=")
        flags = shlex.split(flags)
        p = log.run(varnel_args(binary, flags, os.path.join(mat, "probe.wav"),
                                os.path.join(out, "probe.wav"), ("", 1, 0, None, False)),
                    check=False)
        if p.returncode != 0:
            why = (p.stderr.strip().splitlines() or ["exit %d" % p.returncode])[0]
            notes.append("Varnel %s (%s) left out: the binary refused it (exit %d: %s)"
                         % (name, " ".join(flags) or "no flag", p.returncode, why))
            continue
        columns.append(("Varnel " + name, "v-" + name,
                        lambda c, i, o, f=flags: varnel_args(binary, f, i, o, c)))
    if not a.no_rubberband:
        for e in ("2", "3"):
            columns.append(("Rubber Band R" + e, "rb" + e,
                            lambda c, i, o, e=e: rubberband_args(e, i, o, c)))

    results = {}
    for title, tag, argv_of in columns:
        results[title] = {}
        for cname, case in CASES.items():
            inp = os.path.join(mat, case[0] + ".wav")
            o = os.path.join(out, "%s_%s.wav" % (tag, cname))
            argv = argv_of(case, inp, o)
            if argv is None:
                continue
            p = log.run(argv, check=False)
            if p.returncode != 0:
                results[title][cname] = {"error": "exit %d: %s" % (p.returncode, p.stderr.strip()[:200])}
                continue
            results[title][cname] = measure(q, em, inp, o, case, METRICS[cname])

    with open(os.path.join(work, "results.json"), "w") as f:
        json.dump(results, f, indent=1)

    # the table
    titles = [c[0] for c in columns]
    clicks_in = results[titles[0]].get("clicks_slow", {}).get("clicks", {}) if titles else {}
    saw_in = results[titles[0]].get("saw_down12", {}).get("pitch", {}) if titles else {}
    print("| # | measure | ideal | " + " | ".join(titles) + " |")
    print("|---|---|---|" + "---|" * len(titles))
    for n, (label, ideal, cname, cell) in enumerate(ROWS, 1):
        if "%s" in ideal:
            ideal = ideal % (clicks_in.get("spread_ms_in", "?") if "spread" in label
                             else saw_in.get("purity_in_db", "?"))
        cells = []
        for t in titles:
            res = results[t]
            if cname is None:  # duration over every render of the column
                errs = [r["duration"]["err_ms"] for r in res.values() if "duration" in r]
                cells.append("%s..%s" % (fmt(min(errs), 2), fmt(max(errs), 2)) if errs else "-")
            elif cname not in res:
                cells.append("n/a")
            elif "error" in res[cname]:
                cells.append("error")
            else:
                try:
                    cells.append(cell(res[cname]))
                except (KeyError, TypeError):
                    cells.append("error")
        print("| %d | %s | %s | %s |" % (n, label, ideal, " | ".join(cells)))
    print()
    for n in notes:
        print("- " + n)
    if not a.no_rubberband:
        print("- Rubber Band: formant shift alone is n/a (its command line has none).")
    errors = ["%s %s: %s" % (t, c, r.get("error") or "; ".join(
        "%s %s" % (k, v["error"]) for k, v in r.items() if isinstance(v, dict) and "error" in v))
        for t in titles for c, r in results[t].items()
        if "error" in r or any(isinstance(v, dict) and "error" in v for v in r.values())]
    for e in errors:
        print("- error: " + e)
    print("- Varnel: %s built %s, run from a copy (%s)" % (os.path.abspath(a.varnel), stamp, binary))
    print("- %d renders measured in %.0f s; per-render numbers: %s"
          % (sum(len(r) for r in results.values()), time.time() - t0,
             "(temporary folder, removed)" if tmp else os.path.join(work, "results.json")))
    print("\nCommands run:\n```")
    print("\n".join(log.lines))
    print("```")
    if tmp:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
