#!/usr/bin/python3
"""Synthesises every sound of Tessoro Block and writes them into
assets/sounds/, one file per clip, named by the stem the game looks up.

Only the standard library and numpy are used for the synthesis; sox encodes
the result to Ogg Vorbis. Every noise source has a fixed seed and sox runs in
its repeatable mode (-R, which fixes the Ogg stream serial), so two runs write
the same bytes.

    /usr/bin/python3 tools/make_sounds.py [--wav] [output-dir]

--wav writes 16-bit 44.1 kHz mono WAV instead of Ogg (no sox needed).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import wave

import numpy as np

SR = 44100

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.normpath(os.path.join(HERE, "..", "assets", "sounds"))

# Effects share one loudness, measured over the part that is actually
# sounding; the music sits a few dB under them because it plays beneath.
FX_RMS_DB = -15.0
MUSIC_RMS_DB = -17.0
# Vorbis overshoots the source peak a little; aim under -1 dBFS with room.
PEAK_LIMIT = 10 ** (-1.6 / 20)


# --------------------------------------------------------------------------
# basics

def n_of(seconds):
    return int(round(seconds * SR))


def times(n):
    return np.arange(n) / SR


def midi_hz(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


def phase_of(freq, n):
    """Phase of an oscillator whose frequency may change every sample."""
    f = np.broadcast_to(np.asarray(freq, float), (n,))
    ph = np.empty(n)
    ph[0] = 0.0
    np.cumsum(f[:-1], out=ph[1:])
    return 2.0 * np.pi * ph / SR


def exp_glide(f0, f1, n, curve=1.0):
    """Frequency moving from f0 to f1 evenly in pitch; curve > 1 moves early."""
    x = np.linspace(0.0, 1.0, n) ** (1.0 / curve)
    return f0 * (f1 / f0) ** x


def smooth_step(x):
    x = np.clip(x, 0.0, 1.0)
    return 0.5 - 0.5 * np.cos(np.pi * x)


def env_perc(n, attack, tau, hold=0.0):
    """Smooth attack, optional hold, then exponential decay with time constant tau."""
    t = times(n)
    a = smooth_step(t / attack) if attack > 0 else np.ones(n)
    d = np.exp(-np.maximum(t - attack - hold, 0.0) / tau)
    return a * d


def env_hump(n, peak_at, attack_curve=1.0, release_curve=1.0):
    """Rises to 1 at peak_at (a fraction of n), then falls back to 0 at the end."""
    x = np.linspace(0.0, 1.0, n)
    up = smooth_step(x / peak_at) ** attack_curve
    down = smooth_step((1.0 - x) / (1.0 - peak_at)) ** release_curve
    return np.where(x < peak_at, up, down)


def fade_edges(x, fade_in=0.0015, fade_out=0.012):
    """Raised-cosine fades so no clip starts or stops on a step."""
    x = x.copy()
    a, b = n_of(fade_in), n_of(fade_out)
    if a > 0:
        x[:a] *= smooth_step(np.arange(a) / a)
    if b > 0:
        x[-b:] *= smooth_step(np.arange(b, 0, -1) / b)
    return x


def place(buf, start_s, sig):
    """Mixes sig into buf from start_s seconds on, cutting what runs past the end."""
    s = n_of(start_s)
    if s >= len(buf):
        return
    m = min(len(sig), len(buf) - s)
    buf[s:s + m] += sig[:m]


def soft_sat(x, drive):
    return np.tanh(drive * x) / np.tanh(drive)


# --------------------------------------------------------------------------
# filters

def svf(x, cutoff, q=0.707, mode="lp"):
    """Trapezoidal state-variable filter; cutoff may be an array (sweeps stay
    stable). mode: lp, bp (unity peak), hp."""
    n = len(x)
    fc = np.clip(np.broadcast_to(np.asarray(cutoff, float), (n,)), 10.0, SR * 0.45)
    g = np.tan(np.pi * fc / SR)
    k = 1.0 / q
    a1 = 1.0 / (1.0 + g * (g + k))
    a2 = g * a1
    a3 = g * a2
    xs, a1s, a2s, a3s = x.tolist(), a1.tolist(), a2.tolist(), a3.tolist()
    out = [0.0] * n
    ic1 = ic2 = 0.0
    if mode == "lp":
        for i in range(n):
            v3 = xs[i] - ic2
            v1 = a1s[i] * ic1 + a2s[i] * v3
            v2 = ic2 + a2s[i] * ic1 + a3s[i] * v3
            ic1 = 2.0 * v1 - ic1
            ic2 = 2.0 * v2 - ic2
            out[i] = v2
    elif mode == "bp":
        for i in range(n):
            v3 = xs[i] - ic2
            v1 = a1s[i] * ic1 + a2s[i] * v3
            v2 = ic2 + a2s[i] * ic1 + a3s[i] * v3
            ic1 = 2.0 * v1 - ic1
            ic2 = 2.0 * v2 - ic2
            out[i] = k * v1
    elif mode == "hp":
        for i in range(n):
            v3 = xs[i] - ic2
            v1 = a1s[i] * ic1 + a2s[i] * v3
            v2 = ic2 + a2s[i] * ic1 + a3s[i] * v3
            ic1 = 2.0 * v1 - ic1
            ic2 = 2.0 * v2 - ic2
            out[i] = xs[i] - k * v1 - v2
    else:
        raise ValueError("svf: unknown mode " + mode)
    return np.array(out)


def spectral_shape(x, lo=None, hi=None, order=2, circular=False):
    """Zero-phase Butterworth-shaped band limit done in the frequency domain.
    circular=True treats x as one period of a loop, so nothing leaks past
    its ends; otherwise x is padded first."""
    n = len(x)
    size = n if circular else n + n_of(0.1)
    spec = np.fft.rfft(x, size)
    f = np.fft.rfftfreq(size, 1.0 / SR)
    gain = np.ones_like(f)
    if hi is not None:
        gain /= np.sqrt(1.0 + (f / hi) ** (2 * order))
    if lo is not None:
        with np.errstate(divide="ignore"):
            gain /= np.sqrt(1.0 + (lo / np.maximum(f, 1e-9)) ** (2 * order))
        gain[0] = 0.0
    return np.fft.irfft(spec * gain, size)[:n]


def convolve(x, h):
    size = len(x) + len(h) - 1
    nfft = 1 << (size - 1).bit_length()
    return np.fft.irfft(np.fft.rfft(x, nfft) * np.fft.rfft(h, nfft), nfft)[:size]


def circular_convolve(x, h):
    """Convolution over one loop period: the tail past the end wraps to the start."""
    assert len(h) <= len(x)
    return np.fft.irfft(np.fft.rfft(x) * np.fft.rfft(h, len(x)), len(x))


def make_reverb_ir(rt60, seed, predelay=0.012, damping=1.0):
    """A synthetic room: decaying noise whose highs die sooner, after a few early
    reflections. Normalised to unit energy so a send level means what it says."""
    rng = np.random.default_rng(seed)
    n = n_of(rt60 * 1.1)
    t = times(n)
    noise = rng.standard_normal(n)
    spec = np.fft.rfft(noise)
    f = np.fft.rfftfreq(n, 1.0 / SR)
    ir = np.zeros(n)
    bands = [(0, 400, 1.15), (400, 1800, 1.0), (1800, 5000, 0.7), (5000, SR, 0.42)]
    for lo, hi, mult in bands:
        mask = ((f >= lo) & (f < hi)).astype(float)
        band = np.fft.irfft(spec * mask, n)
        rt = rt60 * (mult ** damping)
        ir += band * np.exp(-6.91 * t / rt)
    ir *= smooth_step(t / 0.02)          # diffuse part swells in
    for d, g in [(0.007, 0.5), (0.013, -0.35), (0.019, 0.3), (0.029, -0.22), (0.041, 0.16)]:
        ir[n_of(d)] += g * 3.0
    ir = np.concatenate([np.zeros(n_of(predelay)), ir])
    return ir / np.sqrt(np.sum(ir ** 2))


# --------------------------------------------------------------------------
# voices

def partials(freq, n, spec, attack=0.0015, phases=None):
    """Sum of decaying sines: spec is [(ratio, amplitude, tau)]."""
    t = times(n)
    out = np.zeros(n)
    for i, (ratio, amp, tau) in enumerate(spec):
        f = freq * ratio
        if f >= 16000.0:       # above this it only adds fizz on small speakers
            continue
        ph = 0.0 if phases is None else phases[i % len(phases)]
        out += amp * np.sin(2 * np.pi * f * t + ph) * np.exp(-t / tau)
    return out * smooth_step(t / attack)


def mallet_knock(n, brightness, rng, level):
    """The felt-on-wood contact noise at the start of a mallet note."""
    m = min(n, n_of(0.02))
    burst = rng.standard_normal(m) * np.exp(-times(m) / 0.003)
    burst = svf(burst, brightness, 0.7, "lp")
    out = np.zeros(n)
    out[:m] = burst * level
    return out


def marimba(freq, dur, rng, vel=1.0):
    n = n_of(dur)
    tau = float(np.clip(0.5 * (262.0 / freq) ** 0.6, 0.12, 0.9))
    spec = [(1.0, 1.0, tau), (3.93, 0.3, tau * 0.2), (9.2, 0.09, tau * 0.07)]
    out = partials(freq, n, spec, attack=0.0012)
    out += mallet_knock(n, min(4 * freq, 9000.0), rng, 0.12)
    return vel * out


def bell(freq, dur, tau=0.5, bright=1.0):
    """Glockenspiel-like free bar: inharmonic, shimmering upper modes."""
    n = n_of(dur)
    spec = [(1.0, 1.0, tau), (1.0026, 0.25, tau * 0.9), (2.756, 0.32 * bright, tau * 0.35),
            (5.404, 0.14 * bright, tau * 0.18), (8.933, 0.06 * bright, tau * 0.1)]
    return partials(freq, n, spec, attack=0.0008)


def chime(freq, dur, rng, sparkle=0.0, ring=1.0):
    """The merge voice: a warm marimba body under a bell's bright modes."""
    n = n_of(dur)
    body = partials(freq, n, [(1.0, 1.0, 0.15 * ring), (2.0, 0.22, 0.07 * ring),
                              (3.93, 0.22, 0.035 * ring)], attack=0.0015)
    shine = bell(freq, dur, tau=0.18 * ring, bright=0.7 + sparkle)
    return body + 0.55 * shine + mallet_knock(n, 6000.0, rng, 0.1)


def coin_tone(freq, dur, tau=0.16):
    n = n_of(dur)
    spec = [(1.0, 1.0, tau), (1.005, 0.4, tau), (2.0, 0.28, tau * 0.55),
            (3.01, 0.14, tau * 0.35), (4.17, 0.12, tau * 0.25), (5.43, 0.07, tau * 0.15)]
    return partials(freq, n, spec, attack=0.0006)


def pluck(freq, dur, vel=1.0):
    """Soft kalimba-ish pluck for the arpeggio."""
    n = n_of(dur)
    spec = [(1.0, 1.0, 0.3), (2.0, 0.18, 0.08), (3.0, 0.06, 0.04), (5.9, 0.05, 0.015)]
    return vel * partials(freq, n, spec, attack=0.003)


def pad_note(freq, dur, rng, attack=0.35, release=0.5):
    """Three slightly detuned soft-saw voices; slow in, slow out."""
    n = n_of(dur + release)
    t = times(n)
    out = np.zeros(n)
    for cents in (-7.0, 0.0, 6.0):
        f = freq * 2 ** (cents / 1200.0)
        for k in range(1, 7):
            if f * k > 6000:
                break
            out += np.sin(2 * np.pi * f * k * t + rng.uniform(0, 2 * np.pi)) / k ** 1.8
    env = smooth_step(t / attack) * smooth_step((dur + release - t) / release)
    return out * env / 3.0


def bass_note(freq, dur):
    n = n_of(dur + 0.06)
    t = times(n)
    ph = 2 * np.pi * freq * t
    tone = np.sin(ph) + 0.32 * np.sin(2 * ph) + 0.12 * np.sin(3 * ph) + 0.05 * np.sin(4 * ph)
    env = smooth_step(t / 0.006) * (0.55 + 0.45 * np.exp(-t / 0.18))
    env *= smooth_step((dur + 0.06 - t) / 0.06)
    return soft_sat(tone * env * 0.6, 1.4)


def kick(rng):
    n = n_of(0.3)
    t = times(n)
    f = 46.0 + 95.0 * np.exp(-t / 0.028)
    body = np.sin(phase_of(f, n)) * env_perc(n, 0.0015, 0.11)
    click = svf(rng.standard_normal(n) * np.exp(-t / 0.0015), 3000.0, 0.7, "lp")
    return soft_sat(body + 0.25 * click, 1.3)


def snap(rng):
    """A soft rim/finger-snap for the backbeat."""
    n = n_of(0.18)
    noise = svf(rng.standard_normal(n), 2300.0, 1.1, "bp") * env_perc(n, 0.0008, 0.045)
    tone = np.sin(phase_of(exp_glide(260.0, 190.0, n), n)) * env_perc(n, 0.001, 0.03)
    return noise + 0.45 * tone


def shaker(rng):
    n = n_of(0.09)
    t = times(n)
    noise = svf(rng.standard_normal(n), 7500.0, 0.8, "hp")
    noise = svf(noise, 12000.0, 0.7, "lp")
    return noise * env_perc(n, 0.006, 0.022) * smooth_step((0.09 - t) / 0.02)


# --------------------------------------------------------------------------
# loudness

def frame_rms(x, frame=441):
    m = len(x) // frame
    return np.sqrt(np.mean(x[:m * frame].reshape(m, frame) ** 2, axis=1))


def active_rms(x):
    """RMS over the 10-ms frames within 30 dB of the loudest one."""
    fr = frame_rms(x)
    keep = fr > fr.max() * 10 ** (-30 / 20)
    return float(np.sqrt(np.mean(fr[keep] ** 2)))


def soft_knee(x, limit, knee=0.75):
    """Leaves everything under knee*limit alone and bends the rest smoothly
    towards limit, so a lone attack spike does not set a whole effect's level."""
    t = knee * limit
    a = np.abs(x)
    over = a > t
    y = x.copy()
    y[over] = np.sign(x[over]) * (t + (limit - t) * np.tanh((a[over] - t) / (limit - t)))
    return y


def finish_effect(x, fade_out=0.015):
    """Common tail of every effect: no DC, clean edges, shared loudness."""
    x = svf(x, 25.0, 0.707, "hp")
    x = fade_edges(x, 0.0012, fade_out)
    gain = 10 ** (FX_RMS_DB / 20) / active_rms(x)
    # At most 2 dB of a transient goes into the knee; beyond that, turn down.
    gain = min(gain, 1.26 * PEAK_LIMIT / np.max(np.abs(x)))
    return soft_knee(x * gain, PEAK_LIMIT)


def with_room(x, ir, mix, dur):
    """Adds reverb and trims to dur, the tail folded into the final fade."""
    wet = convolve(x, ir)[:n_of(dur)]
    dry = np.zeros(n_of(dur))
    dry[:min(len(x), len(dry))] = x[:len(dry)]
    return dry + mix * wet


# --------------------------------------------------------------------------
# effects

ROOM = make_reverb_ir(0.55, seed=101, predelay=0.008)
ROOM_LONG = make_reverb_ir(1.1, seed=102, predelay=0.014)

PENTA = [72, 74, 76, 79, 81, 84, 86]   # C5 D5 E5 G5 A5 C6 D6: one step per chain link


def sfx_click():
    dur = 0.075
    n = n_of(dur)
    t = times(n)
    # A rising "pop" reads as friendly; the tiny high tick gives it definition.
    pop = np.sin(phase_of(exp_glide(720.0, 1380.0, n_of(0.03)).tolist() +
                          [1380.0] * (n - n_of(0.03)), n)) * env_perc(n, 0.0012, 0.013)
    tick = np.sin(2 * np.pi * 3300.0 * t) * env_perc(n, 0.0004, 0.0022)
    body = np.sin(2 * np.pi * 420.0 * t) * env_perc(n, 0.001, 0.012)
    x = pop + 0.22 * tick + 0.3 * body
    return finish_effect(svf(x, 7000.0, 0.7, "lp"), 0.02)


def sfx_coin_in():
    dur = 0.5
    rng = np.random.default_rng(11)
    x = np.zeros(n_of(dur))
    for i, m in enumerate([84, 88, 91, 96]):            # C6 E6 G6 C7
        place(x, 0.055 * i, (0.75 + 0.1 * i) * coin_tone(midi_hz(m), dur, 0.14 + 0.03 * i))
    for _ in range(6):                                    # loose coins tinkling along
        at = rng.uniform(0.03, 0.32)
        place(x, at, 0.14 * bell(rng.uniform(3000, 4600), 0.15, tau=0.035, bright=0.5))
    x = with_room(x, ROOM, 0.22, dur)
    return finish_effect(x, 0.06)


def sfx_coin_out():
    dur = 0.3
    x = np.zeros(n_of(dur))
    for i, (m, a) in enumerate([(91, 1.0), (86, 0.8)]):   # G6 -> D6
        place(x, 0.065 * i, a * coin_tone(midi_hz(m), dur, 0.09))
    x = with_room(x, ROOM, 0.15, dur)
    return finish_effect(x, 0.05)


def sweep_whoosh(dur, f_lo, f_hi, rising, seed):
    n = n_of(dur)
    rng = np.random.default_rng(seed)
    f0, f1 = (f_lo, f_hi) if rising else (f_hi, f_lo)
    tone_f = exp_glide(f0, f1, n, 1.4)
    tone = np.sin(phase_of(tone_f, n)) + 0.2 * np.sin(2 * phase_of(tone_f, n))
    air_f = exp_glide(f0 * 2.2, f1 * 2.2, n, 1.2)
    air = svf(rng.standard_normal(n), air_f, 1.6, "bp")
    env = env_hump(n, 0.3, 1.0, 1.6)
    x = (0.8 * tone + 0.35 * air) * env
    return svf(x, 6000.0, 0.7, "lp")


def sfx_window_open():
    x = sweep_whoosh(0.25, 330.0, 880.0, True, 21)
    return finish_effect(with_room(x, ROOM, 0.18, 0.25), 0.03)


def sfx_window_close():
    x = sweep_whoosh(0.25, 330.0, 880.0, False, 21)
    return finish_effect(with_room(x, ROOM, 0.18, 0.25), 0.03)


def sfx_delete():
    dur = 0.5
    n = n_of(dur)
    rng = np.random.default_rng(31)
    x = np.zeros(n)
    # swoosh away ...
    sw = n_of(0.34)
    swoosh = svf(rng.standard_normal(sw), exp_glide(3200.0, 420.0, sw, 1.3), 1.3, "bp")
    swoosh = svf(swoosh, 6500.0, 0.7, "lp")
    place(x, 0.0, 0.55 * swoosh * env_hump(sw, 0.35))
    pew_f = exp_glide(1050.0, 230.0, sw, 1.2)
    pew = np.sin(phase_of(pew_f, sw)) * env_hump(sw, 0.12, 1.0, 1.3)
    place(x, 0.0, 0.45 * pew)
    # ... and a soft poof where it vanishes
    pf = n_of(0.24)
    poof = svf(rng.standard_normal(pf), exp_glide(1400.0, 350.0, pf), 0.8, "lp")
    place(x, 0.23, 0.9 * poof * env_perc(pf, 0.012, 0.06))
    for i, m in enumerate([96, 100, 103]):           # three twinkles as it is gone
        place(x, 0.27 + 0.04 * i, 0.08 * bell(midi_hz(m), 0.2, tau=0.05, bright=0.5))
    x = with_room(x, ROOM, 0.2, dur)
    return finish_effect(x, 0.06)


def sfx_cannot_drop():
    dur = 0.2
    x = np.zeros(n_of(dur))
    # Two low, rounded "uh-uh" bumps: clearly a no, never a buzzer.
    for at, f0, f1, a in [(0.0, 250.0, 215.0, 1.0), (0.085, 190.0, 165.0, 0.85)]:
        n = n_of(0.11)
        ph = phase_of(exp_glide(f0, f1, n), n)
        tone = np.sin(ph) + 0.35 * np.sin(2 * ph) + 0.15 * np.sin(3 * ph)
        place(x, at, a * soft_sat(tone * env_perc(n, 0.003, 0.035), 1.5))
    x = svf(x, 1800.0, 0.7, "lp")
    return finish_effect(x, 0.03)


def sfx_drop():
    dur = 0.12
    n = n_of(dur)
    t = times(n)
    rng = np.random.default_rng(41)
    # Modes of a small hollow block, plus the thump of it landing.
    wood = partials(1.0, n, [(690.0, 1.0, 0.022), (1740.0, 0.45, 0.011),
                             (2930.0, 0.22, 0.006), (4380.0, 0.1, 0.004)], attack=0.0005)
    thump = np.sin(phase_of(exp_glide(230.0, 140.0, n), n)) * env_perc(n, 0.001, 0.028)
    click = svf(rng.standard_normal(n) * np.exp(-t / 0.0014), 4000.0, 0.7, "lp")
    x = 0.65 * wood + 0.9 * thump + 0.35 * click
    x = with_room(x, ROOM, 0.08, dur)
    return finish_effect(x, 0.03)


def sfx_rotate():
    dur = 0.12
    n = n_of(dur)
    t = times(n)
    rng = np.random.default_rng(51)
    sw = n_of(0.1)
    swish = svf(rng.standard_normal(sw), exp_glide(1600.0, 6000.0, sw), 1.8, "bp")
    swish = svf(swish, 8000.0, 0.7, "lp")
    x = np.zeros(n)
    place(x, 0.0, 0.6 * swish * env_hump(sw, 0.45))
    tick = (np.sin(2 * np.pi * 2400.0 * t) * env_perc(n, 0.0005, 0.005) +
            0.5 * np.sin(2 * np.pi * 3650.0 * t) * env_perc(n, 0.0005, 0.0025))
    x += 0.5 * tick
    return finish_effect(x, 0.02)


def sfx_bomb():
    dur = 0.9
    n = n_of(dur)
    t = times(n)
    rng = np.random.default_rng(61)
    boom = np.sin(phase_of(42.0 + 150.0 * np.exp(-t / 0.045), n)) * env_perc(n, 0.002, 0.26)
    boom = soft_sat(boom, 2.5)
    # The sub alone vanishes on a phone; a driven mid thud carries the punch.
    thud = np.sin(phase_of(62.0 + 70.0 * np.exp(-t / 0.06), n)) * env_perc(n, 0.002, 0.16)
    boom += 0.6 * soft_sat(thud, 4.0)
    blast = svf(rng.standard_normal(n), 250.0 + 4200.0 * np.exp(-t / 0.09), 0.8, "lp")
    blast *= env_perc(n, 0.0015, 0.09) * 0.8 + env_perc(n, 0.02, 0.3) * 0.25
    crackle = np.zeros(n)
    for _ in range(40):
        at = int(n_of(0.3) * rng.uniform() ** 1.7)
        crackle[at] += rng.uniform(-1, 1) * np.exp(-at / n_of(0.15))
    crackle = svf(crackle, 2500.0, 2.0, "bp") * 3.0
    x = 1.0 * boom + 0.7 * blast + 0.3 * crackle
    sparkle = np.zeros(n)
    notes = [96, 98, 100, 103, 105, 108]                 # C7..C8 pentatonic
    for i in range(16):
        at = 0.1 + 0.6 * (i / 16.0) + rng.uniform(0, 0.03)
        amp = 0.2 * (1.0 - 0.7 * i / 16.0)
        place(sparkle, at, amp * bell(midi_hz(notes[int(rng.integers(len(notes)))]), 0.3,
                                      tau=rng.uniform(0.05, 0.1), bright=0.6))
    x += sparkle
    x = with_room(x, ROOM_LONG, 0.2, dur)
    return finish_effect(x, 0.12)


def sfx_merge(step):
    """step 1..7: one pentatonic step higher each time, more sparkle as it climbs."""
    dur = 0.44 + 0.025 * (step - 1)
    rng = np.random.default_rng(70 + step)
    f = midi_hz(PENTA[step - 1])
    x = np.zeros(n_of(dur))
    spark = (step - 1) / 6.0
    place(x, 0.0, chime(f, dur, rng, sparkle=spark))
    place(x, 0.04, (0.28 + 0.12 * spark) * bell(2 * f, dur, tau=0.16 + 0.06 * spark))
    if step >= 3:
        place(x, 0.075, (0.12 + 0.12 * spark) * bell(3 * f, dur, tau=0.12 + 0.05 * spark))
    # Upward twinkles above the chime; a longer run the further the chain goes.
    for i in range(max(0, step - 3) + (3 if step == 7 else 0)):
        at = 0.06 + 0.03 * i + rng.uniform(0, 0.01)
        pitch = 4 * f * 2 ** (i * 2 / 12.0) if step < 7 else 4 * f * 2 ** (i * 3 / 12.0)
        pitch = min(pitch, 12000.0)
        place(x, at, 0.07 * bell(pitch, 0.2, tau=0.06))
    x = with_room(x, ROOM, 0.16 + 0.06 * spark, dur)
    return finish_effect(x, 0.08)


def sfx_gameover():
    dur = 1.5
    rng = np.random.default_rng(81)
    x = np.zeros(n_of(dur))
    # A friendly major walk down to home: C6 G5 E5 D5 ... C5, with a warm chord.
    seq = [(0.0, 84, 0.9), (0.16, 79, 0.85), (0.32, 76, 0.85), (0.48, 74, 0.8), (0.68, 72, 1.0)]
    for at, m, a in seq:
        place(x, at, a * chime(midi_hz(m), dur - at, rng, sparkle=0.1,
                               ring=2.2 if m == 72 else 1.2))
        place(x, at, 0.25 * a * marimba(midi_hz(m - 12), dur - at, rng))
    chord = np.zeros(n_of(dur))
    for m in (60, 64, 67):
        place(chord, 0.0, pad_note(midi_hz(m), 0.45, rng, attack=0.12, release=0.33))
    place(x, 0.68, 0.35 * chord)
    place(x, 0.74, 0.18 * bell(midi_hz(96), 0.7, tau=0.18))
    x = with_room(x, ROOM_LONG, 0.25, dur)
    return finish_effect(x, 0.2)


# --------------------------------------------------------------------------
# background music: 16 bars of C major at 105 BPM (a beat is exactly 25200
# samples, so the loop is a whole number of samples and bars)

BPM = 105
BEAT = SR * 60 // BPM
BARS = 16
LOOP = BARS * 4 * BEAT

# Each bar's chord as MIDI notes (root first).
CHORDS = [
    [48, 52, 55], [45, 48, 52], [41, 45, 48], [43, 47, 50],      # C  Am F  G
    [48, 52, 55], [45, 48, 52], [50, 53, 57], [43, 47, 50, 53],  # C  Am Dm G7
    [41, 45, 48], [43, 47, 50], [40, 43, 47], [45, 48, 52],      # F  G  Em Am
    [50, 53, 57], [43, 47, 50], [48, 52, 55], [43, 47, 50],      # Dm G  C  G
]

# The mallet tune: per bar, (beat, MIDI note, length in beats).
MELODY = [
    [(0, 76, 1), (1, 79, .5), (1.5, 81, .5), (2, 79, 1), (3, 76, .5), (3.5, 74, .5)],
    [(0, 72, 1), (1, 76, 1), (2, 81, 1.5), (3.5, 79, .5)],
    [(0, 81, 1), (1, 84, .5), (1.5, 81, .5), (2, 79, 1), (3, 77, .5), (3.5, 76, .5)],
    [(0, 74, 1.5), (1.5, 71, .5), (2, 74, 1), (3, 79, 1)],
    [(0, 76, 1), (1, 79, .5), (1.5, 81, .5), (2, 79, 1), (3, 84, 1)],
    [(0, 81, 1.5), (1.5, 79, .5), (2, 76, 1), (3, 72, .5), (3.5, 74, .5)],
    [(0, 77, 1), (1, 81, 1), (2, 86, 1), (3, 84, .5), (3.5, 81, .5)],
    [(0, 83, 1), (1, 79, 2)],
    [(0, 84, .5), (0.5, 81, .5), (1, 77, 1), (2, 81, .5), (2.5, 84, .5), (3, 86, 1)],
    [(0, 83, 1), (1, 79, 1), (2, 74, .5), (2.5, 79, .5), (3, 83, 1)],
    [(0, 79, 1.5), (1.5, 76, .5), (2, 71, 1), (3, 76, .5), (3.5, 79, .5)],
    [(0, 81, 2), (2, 76, .5), (2.5, 81, .5), (3, 84, 1)],
    [(0, 86, 1), (1, 84, .5), (1.5, 81, .5), (2, 77, 1), (3, 81, 1)],
    [(0, 79, 1), (1, 83, 1), (2, 86, 1), (3, 83, .5), (3.5, 79, .5)],
    [(0, 76, 1), (1, 79, 1), (2, 84, 2)],
    [(0, 83, .5), (0.5, 81, .5), (1, 79, 1), (2, 74, 1), (3, 71, .5), (3.5, 74, .5)],
]


class LoopTrack:
    """A buffer one loop long; whatever rings past the end carries on from the start."""

    def __init__(self):
        self.buf = np.zeros(LOOP)

    def add(self, at_sample, sig):
        s = int(at_sample) % LOOP
        while len(sig):
            m = min(len(sig), LOOP - s)
            self.buf[s:s + m] += sig[:m]
            sig = sig[m:]
            s = 0


def bass_line(track):
    for bar, chord in enumerate(CHORDS):
        root = chord[0]
        while root < 40:
            root += 12
        while root > 51:
            root -= 12
        fifth = root + 7 if root + 7 <= 55 else root - 5
        nxt = CHORDS[(bar + 1) % BARS][0]
        approach = root + 12 if (nxt - root) % 12 in (0, 7) else root
        base = bar * 4 * BEAT
        pattern = [(0, root, 1.4, 1.0), (1.5, root, 0.45, 0.7), (2, fifth, 0.9, 0.85),
                   (3, root, 0.45, 0.75), (3.5, approach, 0.45, 0.6)]
        for beat, m, length, vel in pattern:
            track.add(base + beat * BEAT, vel * bass_note(midi_hz(m), length * 60 / BPM))


def pad_part(track, rng):
    for bar, chord in enumerate(CHORDS):
        for m in chord[1:] + [chord[0] + 12]:
            while m < 55:
                m += 12
            while m > 69:
                m -= 12
            track.add(bar * 4 * BEAT, pad_note(midi_hz(m), 4 * 60 / BPM, rng, 0.4, 0.6))


def melody_part(track, rng):
    for bar, notes in enumerate(MELODY):
        for beat, m, length in notes:
            vel = (1.0 if beat % 1 == 0 else 0.82) * rng.uniform(0.9, 1.0)
            jitter = int(rng.integers(0, n_of(0.004)))
            ring = max(length * 60 / BPM + 0.6, 1.2)
            track.add(bar * 4 * BEAT + beat * BEAT + jitter, marimba(midi_hz(m), ring, rng, vel))


def arp_part(track, rng):
    # Enters in bar 5 so the loop has a lighter opening and a fuller middle.
    for bar in range(4, BARS):
        tones = sorted(set(m + 12 for m in CHORDS[bar][:3]))
        tones = [m if m >= 60 else m + 12 for m in tones]
        order = [0, 1, 2, 1] if bar % 2 == 0 else [1, 2, 0, 2]
        for i, beat in enumerate((0.5, 1.5, 2.5, 3.5)):
            m = sorted(tones)[order[i]]
            vel = rng.uniform(0.75, 1.0)
            track.add(bar * 4 * BEAT + beat * BEAT, pluck(midi_hz(m), 0.9, vel))


def drum_part(kicks, snaps, shakers, rng):
    kick_s = kick(rng)
    snap_s = snap(rng)
    shake_s = [shaker(rng) for _ in range(4)]
    for bar in range(BARS):
        base = bar * 4 * BEAT
        for beat in (0, 2) + ((2.5,) if bar % 4 == 3 else ()):
            kicks.add(base + beat * BEAT, kick_s * (1.0 if beat != 2.5 else 0.6))
        for beat in (1, 3):
            snaps.add(base + beat * BEAT, snap_s * rng.uniform(0.85, 1.0))
        steps = 16 if bar == BARS - 1 else 8
        for i in range(steps):
            beat = i * 4.0 / steps
            accent = 1.0 if (beat % 1) == 0.5 else 0.6
            shakers.add(base + beat * BEAT,
                        shake_s[int(rng.integers(4))] * accent * rng.uniform(0.8, 1.0))


def music_bgmusic():
    rng = np.random.default_rng(2024)
    melody, arp, pad, bass = LoopTrack(), LoopTrack(), LoopTrack(), LoopTrack()
    kicks, snaps, shakers = LoopTrack(), LoopTrack(), LoopTrack()
    melody_part(melody, rng)
    arp_part(arp, rng)
    pad_part(pad, rng)
    bass_line(bass)
    drum_part(kicks, snaps, shakers, rng)

    pad_buf = spectral_shape(pad.buf, lo=120.0, hi=1800.0, order=2, circular=True)
    dry = (0.42 * melody.buf + 0.2 * arp.buf + 0.11 * pad_buf + 0.34 * bass.buf +
           0.4 * kicks.buf + 0.4 * snaps.buf + 0.18 * shakers.buf)
    send = (0.35 * melody.buf + 0.5 * arp.buf + 0.3 * pad_buf + 0.25 * snaps.buf +
            0.15 * shakers.buf)
    # Circular convolution lets the reverb of the last bar ring on into the first.
    hall = make_reverb_ir(1.8, seed=2025, predelay=0.02)
    mix = dry + 0.32 * circular_convolve(send, hall)
    mix = spectral_shape(mix, lo=30.0, hi=None, order=2, circular=True)
    mix *= 0.5 / np.max(np.abs(mix))
    mix = soft_sat(mix, 1.1)
    mix -= np.mean(mix)
    gain = 10 ** (MUSIC_RMS_DB / 20) / np.sqrt(np.mean(mix ** 2))
    mix *= min(gain, PEAK_LIMIT / np.max(np.abs(mix)))
    return mix


# --------------------------------------------------------------------------
# output

def write_wav(path, x):
    pcm = np.round(np.clip(x, -1.0, 1.0) * 32767.0).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(pcm.tobytes())


class Writer:
    def __init__(self, out_dir, as_wav):
        self.out = out_dir
        self.as_wav = as_wav
        self.sox = None
        if not as_wav:
            self.sox = shutil.which("sox")
            if not self.sox:
                sys.exit("make_sounds: sox is needed to encode Ogg Vorbis; install the "
                         "Debian package 'sox', or run with --wav")
        self.tmp = tempfile.mkdtemp(prefix="make_sounds_")

    def save(self, stem, x):
        peak = float(np.max(np.abs(x)))
        if peak >= 1.0:
            sys.exit("make_sounds: %s would clip (peak %.3f)" % (stem, peak))
        ext = ".wav" if self.as_wav else ".ogg"
        target = os.path.join(self.out, stem + ext)
        # One stem, one file: the game picks clips by stem alone.
        other = os.path.join(self.out, stem + (".ogg" if self.as_wav else ".wav"))
        if os.path.exists(other):
            os.remove(other)
        if self.as_wav:
            write_wav(target, x)
        else:
            src = os.path.join(self.tmp, stem + ".wav")
            write_wav(src, x)
            # -R: repeatable mode, so the Ogg serial number is the same every run.
            r = subprocess.run([self.sox, "-R", src, "-C", "5", target],
                               capture_output=True, text=True)
            os.remove(src)
            if r.returncode != 0:
                sys.exit("make_sounds: sox could not encode %s: %s"
                         % (target, r.stderr.strip() or "exit %d" % r.returncode))
        print("  %-18s %7.3f s  peak %.3f" % (stem + ext, len(x) / SR, peak))

    def close(self):
        shutil.rmtree(self.tmp, ignore_errors=True)


SOUNDS = [
    ("click", sfx_click),
    ("coin_in", sfx_coin_in),
    ("coin_out", sfx_coin_out),
    ("window_open", sfx_window_open),
    ("window_close", sfx_window_close),
    ("delete", sfx_delete),
    ("cannot_drop", sfx_cannot_drop),
    ("drop", sfx_drop),
    ("rotate", sfx_rotate),
    ("bomb", sfx_bomb),
] + [("merge%d" % i, (lambda i=i: sfx_merge(i))) for i in range(1, 8)] + [
    ("gameover", sfx_gameover),
    ("bgmusic", music_bgmusic),
]


def main():
    ap = argparse.ArgumentParser(description="Synthesise the game's sounds.")
    ap.add_argument("--wav", action="store_true", help="write WAV instead of Ogg Vorbis")
    ap.add_argument("out", nargs="?", default=DEFAULT_OUT, help="output folder")
    args = ap.parse_args()
    w = Writer(args.out, args.wav)
    os.makedirs(args.out, exist_ok=True)
    print("make_sounds: writing sounds to", args.out)
    try:
        for stem, make in SOUNDS:
            w.save(stem, make())
    finally:
        w.close()


if __name__ == "__main__":
    main()
