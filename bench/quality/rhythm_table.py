#!/usr/bin/python3
"""Tempo, beats and bars of varnel-render --analyse beside aubio's on grooves of real drum hits.

usage: rhythm_table.py VARNEL_RENDER GROOVE_WRITER [FOLDER]

GROOVE_WRITER (build/bench/varnel_groove_writer) writes the grooves and their true beats into
FOLDER (default: a temporary one); every groove then goes through `VARNEL_RENDER --analyse --json`,
`aubio tempo` and `aubio beat`. Prints one Markdown table, the goals, and every command it ran.

  tempo error  |estimated - true| / true, true being the groove's median tempo
  beat F       F-measure of the beats, one estimated beat matched to at most one true one
               within 70 ms
  downbeats    share of the true bars whose first beat has an estimated downbeat within 70 ms
               (aubio tells none)

Needs the Debian packages aubio-tools, sox and hydrogen-drumkits.
"""
import glob
import json
import os
import subprocess
import sys
import tempfile

TOLERANCE = 0.070
GOALS = {"tempo": 0.02, "beatF": 0.9, "downbeats": 0.8}
commands = []


def run(args):
    commands.append(" ".join(args))
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def matched(estimated, reference):
    """Pairs of one estimated and one reference time within the tolerance, greedily in time."""
    count, used = 0, set()
    for r in reference:
        best = None
        for i, e in enumerate(estimated):
            if i not in used and abs(e - r) <= TOLERANCE and (best is None or abs(e - r) < abs(estimated[best] - r)):
                best = i
        if best is not None:
            used.add(best)
            count += 1
    return count


def f_measure(estimated, reference):
    hits = matched(estimated, reference)
    if hits == 0:
        return 0.0
    precision, recall = hits / len(estimated), hits / len(reference)
    return 2 * precision * recall / (precision + recall)


def tempo_error(estimated, true):
    return float("inf") if estimated is None else abs(estimated - true) / true


def measure(varnel, wav, truth):
    ours = json.loads(run([varnel, "--analyse", "--json", wav]))
    aubio_tempo = float(run(["aubio", "tempo", wav]).split()[0])
    aubio_beats = [float(line.split()[0]) for line in run(["aubio", "beat", wav]).splitlines() if line.strip()]
    return {
        "ours": {
            "tempo": tempo_error(ours["tempoBpm"], truth["tempoBpm"]),
            "beatF": f_measure(ours["beats"], truth["beats"]),
            "downbeats": matched(ours["downbeats"], truth["downbeats"]) / len(truth["downbeats"]),
            "bpm": ours["tempoBpm"],
        },
        "aubio": {
            "tempo": tempo_error(aubio_tempo, truth["tempoBpm"]),
            "beatF": f_measure(aubio_beats, truth["beats"]),
            "bpm": aubio_tempo,
        },
    }


def percent(value):
    return "none" if value == float("inf") else f"{100 * value:.1f} %"


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    varnel, writer = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as temporary:
        folder = sys.argv[3] if len(sys.argv) == 4 else temporary
        os.makedirs(folder, exist_ok=True)
        run([writer, folder])
        rows = []
        for truth_file in sorted(glob.glob(os.path.join(folder, "*.json")), key=os.path.getmtime):
            with open(truth_file) as f:
                truth = json.load(f)
            rows.append((truth, measure(varnel, truth_file[:-5] + ".wav", truth)))

    print("| groove | true BPM | ours BPM | aubio BPM | tempo error ours | aubio | beat F ours | aubio | downbeats ours |")
    print("|---|---|---|---|---|---|---|---|---|")
    failures = []
    for truth, m in rows:
        ours, aubio = m["ours"], m["aubio"]
        print(f"| {truth['name']} | {truth['tempoBpm']:.1f} | {ours['bpm'] if ours['bpm'] is None else round(ours['bpm'], 1)} "
              f"| {aubio['bpm']:.1f} | {percent(ours['tempo'])} | {percent(aubio['tempo'])} | {ours['beatF']:.3f} "
              f"| {aubio['beatF']:.3f} | {percent(ours['downbeats'])} |")
        if ours["tempo"] > GOALS["tempo"] or ours["beatF"] < GOALS["beatF"] or ours["downbeats"] < GOALS["downbeats"]:
            failures.append(truth["name"] + ": below a goal")
        if ours["tempo"] > max(aubio["tempo"], 0.0) + 1e-9 and ours["tempo"] > 0.005:
            failures.append(truth["name"] + ": tempo further off than aubio's")
        if ours["beatF"] < aubio["beatF"]:
            failures.append(truth["name"] + ": beat F below aubio's")

    mean = lambda who, key: sum(m[who][key] for _, m in rows) / len(rows)
    print(f"| mean | | | | {percent(mean('ours', 'tempo'))} | {percent(mean('aubio', 'tempo'))} "
          f"| {mean('ours', 'beatF'):.3f} | {mean('aubio', 'beatF'):.3f} | {percent(mean('ours', 'downbeats'))} |")
    print()
    print("Goals: tempo within 2 %, beat F at least 0.9, downbeats right in at least 80 % of the bars, "
          "and tempo and beats at least as good as aubio's on every groove.")
    print("All met." if not failures else "Not met:\n  " + "\n  ".join(failures))
    print()
    print("Commands:")
    for command in commands:
        print("  " + command)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
