#!/usr/bin/python3
"""Envelope movement: how many semitones the spectral envelope moved.

Usage:
  /usr/bin/python3 envmove.py IN.wav OUT.wav      one JSON object
  /usr/bin/python3 envmove.py --self-test [SPEECH.wav]

The input's smoothed log-spectral envelope is matched, frame by frame, to the
output's under a frequency scaling, and the best scale is reported.  Made for
a render at speed 1 (frames must line up in time); the pitch may be anything.

Envelope, as quality.py's envelope metric builds it: mono mean, frames of
2048 (Hann, hop 512), power spectrum max-filtered over 400 Hz (the envelope
runs through the harmonic peaks whatever f0 is), log, real cepstrum liftered
at 1.5 ms, back to dB.  Output aligned to input by cross-correlating 5 ms RMS
envelopes (+-0.5 s).  Frames kept: input frames within 25 dB of the loudest.
For each candidate scale s (-12..+12 st, 0.1 st steps, r = 2^(s/12)) the cost
is the sum over those frames and over 100..4000 Hz of
    (E_out(f) - E_in(f / r))^2,   each frame's difference mean removed
(level-independent); the minimum, refined by a parabola through its
neighbours, is shift_st.  lsd_best_db and lsd_zero_db are the RMS dB
differences at that scale and at no scale (how well a pure scaling explains
the change).

Needs Debian's python3-numpy and python3-scipy.
"""
import json
import os
import sys

import numpy as np
from scipy import ndimage, signal
from scipy.io import wavfile

N, HOP, LIFTER_MS, MAXW_HZ = 2048, 512, 1.5, 400
FMIN, FMAX, ACTIVE_DB = 100.0, 4000.0, 25.0
GRID = np.round(np.arange(-120, 121) * 0.1, 1)  # semitones


def read_mono(path):
    sr, x = wavfile.read(path)
    if x.dtype == np.int16:
        x = x / 32768.0
    elif x.dtype == np.int32:
        x = x / 2147483648.0
    x = np.asarray(x, dtype=np.float64)
    return sr, (x.mean(axis=1) if x.ndim == 2 else x)


def envelopes(m, sr, starts):
    """dB envelopes (frames x N/2+1) and frame energies at the given starts."""
    w = np.hanning(N)
    L = int(LIFTER_MS * 1e-3 * sr)
    lift = np.zeros(N)
    lift[:L] = 1
    lift[N - L + 1:] = 1
    mw = int(round(MAXW_HZ * N / sr)) | 1
    env, en = [], []
    for s in starts:
        power = np.abs(np.fft.fft(m[s:s + N] * w)) ** 2
        en.append(power.sum())
        power = ndimage.maximum_filter1d(power, mw, mode="wrap")
        c = np.real(np.fft.ifft(np.log(power + 1e-12))) * lift
        env.append(10 / np.log(10) * np.real(np.fft.fft(c))[:N // 2 + 1])
    return np.array(env), np.array(en)


def align(mx, my, sr):
    """Shift my so that it lines up with mx (5 ms RMS envelopes, +-0.5 s)."""
    h = int(0.005 * sr)
    ex = np.sqrt(np.add.reduceat(mx ** 2, np.arange(0, len(mx), h)))
    ey = np.sqrt(np.add.reduceat(my ** 2, np.arange(0, len(my), h)))
    a, b = ex - ex.mean(), ey - ey.mean()
    r = signal.correlate(b, a, mode="full", method="fft")
    lags = np.arange(-len(a) + 1, len(b))
    keep = np.abs(lags) <= int(0.5 * sr / h)
    lag = int(lags[keep][np.argmax(r[keep])]) * h
    if lag > 0:
        return my[lag:], lag
    return np.concatenate([np.zeros(-lag), my]), lag


def best_scale(Ex, Ey, sr):
    """Ex, Ey: matching frames.  Returns (shift_st, grid_st, costs per GRID)."""
    k = np.arange(N // 2 + 1)
    f = k * sr / N
    band = k[(f >= FMIN) & (f <= FMAX)]
    B = Ey[:, band]
    costs = np.empty(len(GRID))
    for j, s in enumerate(GRID):
        src = band / 2 ** (s / 12)          # E_in at f / r, in bins
        i0 = np.floor(src).astype(int)
        w = src - i0
        A = Ex[:, i0] * (1 - w) + Ex[:, i0 + 1] * w
        d = B - A
        d -= d.mean(axis=1, keepdims=True)
        costs[j] = np.sum(d ** 2)
    j = int(np.argmin(costs))
    shift = GRID[j]
    if 0 < j < len(GRID) - 1:
        a, b, c = costs[j - 1:j + 2]
        den = a - 2 * b + c
        if den > 0:
            shift += 0.1 * 0.5 * (a - c) / den
    return float(shift), float(GRID[j]), costs / (Ex.shape[0] * len(band))


def movement(x, y, sr, y_starts=None):
    """x, y: mono.  y_starts: frame starts in y matching x's frames (then no
    alignment is done); default: aligned by the RMS envelopes, same hop."""
    lag = 0
    if y_starts is None:
        y, lag = align(x, y, sr)
        y_starts = range(0, len(y) - N, HOP)
    y_starts = list(y_starts)
    x_starts = list(range(0, len(x) - N, HOP))
    y_starts = [s for s in y_starts if s + N <= len(y)]
    k = min(len(x_starts), len(y_starts))
    Ex, en = envelopes(x, sr, x_starts[:k])
    Ey, _ = envelopes(y, sr, y_starts[:k])
    act = 10 * np.log10(en + 1e-30) > 10 * np.log10(en.max()) - ACTIVE_DB
    shift, grid, msq = best_scale(Ex[act], Ey[act], sr)
    return {"shift_st": round(shift, 2), "grid_st": grid,
            "lsd_best_db": round(float(np.sqrt(msq.min())), 3),
            "lsd_zero_db": round(float(np.sqrt(msq[np.argmin(np.abs(GRID))])), 3),
            "frames": int(act.sum()), "align_lag_frames": int(lag)}


# --- self-test ---------------------------------------------------------------
VOWELS = [(730, 1090, 2440, 3400), (270, 2290, 3010, 3700), (300, 870, 2240, 3300),
          (530, 1840, 2480, 3500), (570, 840, 2410, 3300), (660, 1720, 2410, 3400)]


def vowels(sr, f0=110.0, fscale=1.0, seconds_each=0.4):
    """A sequence of synthetic vowels: an impulse train (f0 with a slow glide)
    through four resonators; fscale scales every formant and bandwidth, so
    the envelope is E(f / fscale) with the source unchanged."""
    n = int(seconds_each * sr)
    out = []
    for i, fs in enumerate(VOWELS):
        t = np.arange(n) / sr
        f = f0 * (1 + 0.05 * np.sin(2 * np.pi * 1.3 * t + i))
        ph = np.cumsum(f) / sr
        src = np.diff(np.floor(ph), prepend=0.0)
        y = src
        for F in fs:
            bw = (60 + 0.04 * F) * fscale
            F *= fscale
            rad = np.exp(-np.pi * bw / sr)
            th = 2 * np.pi * F / sr
            y = signal.lfilter([1 - rad], [1, -2 * rad * np.cos(th), rad * rad], y)
        y *= np.hanning(n) ** 0.25  # soft joins between vowels
        out.append(y)
    y = np.concatenate(out)
    return 0.3 * y / np.max(np.abs(y))


def resampled_case(x, sr, st):
    """x with every frequency scaled by r = 2^(st/12) (played faster/slower),
    and the frame starts in it that match x's frames in time."""
    r = 2 ** (st / 12)
    y = signal.resample(x, int(round(len(x) / r)))
    starts = [int(round(s / r)) for s in range(0, len(x) - N, HOP)]
    return y, starts


def self_test(speech=None, tol=0.3):
    sr = 44100
    v = vowels(sr)
    cases = [("vowels vs itself", v, v, None, 0.0)]
    for st in (5.0, -5.0):
        cases.append(("vowels, formants x2^(%+g/12), same f0" % st,
                      v, vowels(sr, fscale=2 ** (st / 12)), None, st))
    cases.append(("vowels, f0 x2^(-5/12), same formants", v,
                  vowels(sr, f0=110 * 2 ** (-5 / 12)), None, 0.0))
    if speech:
        s_sr, s = read_mono(speech)
        if s_sr != sr:
            sys.exit("self-test speech must be at %d Hz" % sr)
        cases.append(("speech vs itself", s, s, None, 0.0))
        for st in (5.0, -5.0):
            y, starts = resampled_case(s, sr, st)
            cases.append(("speech resampled %+g st (frames re-timed)" % st, s, y, starts, st))
    ok = True
    for name, x, y, starts, want in cases:
        r = movement(x, y, sr, starts)
        good = abs(r["shift_st"] - want) <= tol
        ok &= good
        print("%-4s %-44s want %+5.1f  got %+6.2f  (lsd %.2f dB at best, %.2f at 0)"
              % ("ok" if good else "FAIL", name, want, r["shift_st"],
                 r["lsd_best_db"], r["lsd_zero_db"]))
    print("self-test %s (tolerance %.1f st)" % ("passed" if ok else "FAILED", tol))
    return ok


def main():
    a = sys.argv[1:]
    if a and a[0] == "--self-test":
        sys.exit(0 if self_test(a[1] if len(a) > 1 else None) else 1)
    if len(a) != 2 or a[0].startswith("-"):
        sys.exit(__doc__)
    sr, x = read_mono(a[0])
    sr2, y = read_mono(a[1])
    if sr != sr2:
        sys.exit("sample rates differ: %d vs %d" % (sr, sr2))
    print(json.dumps(movement(x, y, sr)))


if __name__ == "__main__":
    main()
