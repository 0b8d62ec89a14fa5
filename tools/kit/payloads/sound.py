"""Sound samples ("Zspl"): 8-bit unsigned mono PCM at 22050 Hz (silence
0x80), one sample per slot in payload order, each written as its byte
count (u32), its bytes and zero to three zero bytes up to the next 4-byte
boundary of the payload.

The kit's samples are synthesised from formulas: tones with a short attack
and release, noise bursts that die away, a falling chirp for the laser and
seamless loops (a whole number of periods) for the looping slots.
"""

from __future__ import annotations

import math
from itertools import accumulate, repeat
from operator import add, mul, truediv

from kit.binary import read_u32, u32
from kit.stream import Record
from kit.tags import ZSPL

SAMPLE_RATE = 22050
SLOTS = 28
SILENCE = 0x80
PEAK = 100  # of the 127 an 8-bit sample can swing

# What the game plays from each slot.
SLOT_EXPLOSION_LOW = 2
SLOT_EXPLOSION_HIGH = 3
SLOT_LASER = 4
SLOT_CHANNEL_ONE_SHOT = 5
SLOT_ENGINE = 26
LOOP_SLOTS = (0, 1, 6, 24, 25)
# Effect id -> slot.
EFFECT_SLOTS = (17, 14, 16, 22, 11, 13, 10, 19, 21, 7, 12, 8, 15, 9, 20, 23, 18)
EFFECT_COUNTDOWN = 16
EFFECT_MISSION_END = 13


def zspl_payload(samples: list[bytes]) -> bytes:
    out = bytearray()
    for s in samples:
        out += u32(len(s)) + bytes(s)
        out += bytes(-len(out) % 4)
    return bytes(out)


def parse_zspl(payload: bytes) -> list[bytes]:
    """The samples of a payload, walked as the game walks it: while a whole
    length word is left, at most 28; raises ValueError on a sample that
    runs past the payload."""
    samples = []
    pos = 0
    while pos + 4 <= len(payload) and len(samples) < SLOTS:
        n = read_u32(payload, pos)
        pos += 4
        if n > len(payload) - pos:
            raise ValueError(f"sample {len(samples)} of {n} bytes runs past the payload")
        samples.append(payload[pos : pos + n])
        pos += n + (-(pos + n) % 4)
    return samples


def zspl(samples: list[bytes], **fields: object) -> Record:
    return Record(ZSPL, payload=zspl_payload(samples), **fields)  # type: ignore[arg-type]


def to_u8(values: list[float]) -> bytes:
    """Samples from values in -1..1 (clamped beyond)."""
    levels = list(map(add, repeat(SILENCE), map(round, map(mul, values, repeat(PEAK)))))
    if levels and (min(levels) < 0 or max(levels) > 255):
        levels = [max(0, min(255, v)) for v in levels]
    return bytes(levels)


def _normalised(values: list[float]) -> list[float]:
    top = max(map(abs, values), default=0.0)
    return list(map(truediv, values, repeat(top))) if top > 0 else values


def _envelope(i: int, n: int, attack: int, release: int) -> float:
    if i < attack:
        return i / attack
    if i >= n - release:
        return (n - i) / release
    return 1.0


def _sines(scale: float, xs: list[float]) -> list[float]:
    """sin(scale * x) for each x."""
    return list(map(math.sin, map(mul, repeat(scale), xs)))


def _harmonics(columns: list[list[float]]) -> list[float]:
    """Harmonic k's column divided by k, the columns added in order (from
    0, as a plain sum of them would be)."""
    total: list[float] = [0] * len(columns[0])
    for k, column in enumerate(columns, start=1):
        total = list(map(add, total, map(truediv, column, repeat(k))))
    return total


def tone(hz: float, seconds: float, harmonics: int = 1) -> bytes:
    """A tone with 5 ms attack and 20 ms release."""
    n = round(seconds * SAMPLE_RATE)
    attack, release = SAMPLE_RATE // 200, SAMPLE_RATE // 50
    times = [i / SAMPLE_RATE for i in range(n)]
    mixed = _harmonics([_sines(2 * math.pi * hz * k, times) for k in range(1, harmonics + 1)])
    envelope = [_envelope(i, n, attack, release) for i in range(n)]
    values = [v / harmonics * e for v, e in zip(mixed, envelope)]
    return to_u8(_normalised(values))


def noise_burst(seconds: float, seed: int) -> bytes:
    """White noise from a 32-bit linear congruential generator, dying away
    exponentially."""
    n = round(seconds * SAMPLE_RATE)
    state = seed & 0xFFFFFFFF
    values = []
    for i in range(n):
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        white = (state >> 16) / 32768.0 - 1.0
        values.append(white * math.exp(-5.0 * i / n))
    return to_u8(values)


def chirp(start_hz: float, end_hz: float, seconds: float) -> bytes:
    n = round(seconds * SAMPLE_RATE)
    steps = [2 * math.pi * (start_hz + (end_hz - start_hz) * i / n) / SAMPLE_RATE for i in range(n)]
    phases = list(accumulate(steps, initial=0.0))[1:]
    return to_u8([math.sin(phase) * (1.0 - i / n) for i, phase in enumerate(phases)])


def loop(hz_periods: int, period_samples: int, harmonics: int = 3) -> bytes:
    """A seamless loop: hz_periods periods of period_samples samples each."""
    n = hz_periods * period_samples
    xs = [2 * math.pi * i / period_samples for i in range(n)]
    values = _harmonics([_sines(k, xs) for k in range(1, harmonics + 1)])
    return to_u8([0.6 * v for v in _normalised(values)])


def demo_samples() -> list[bytes]:
    """One sample for each of the 28 slots."""
    samples: list[bytes] = [b""] * SLOTS
    for k, s in enumerate(LOOP_SLOTS):
        samples[s] = loop(40, 60 + 12 * k)
    samples[SLOT_EXPLOSION_LOW] = noise_burst(0.6, seed=2)
    samples[SLOT_EXPLOSION_HIGH] = noise_burst(0.3, seed=3)
    samples[SLOT_LASER] = chirp(2400, 600, 0.15)
    samples[SLOT_CHANNEL_ONE_SHOT] = tone(660, 0.1)
    for effect, s in enumerate(EFFECT_SLOTS):
        if effect == EFFECT_COUNTDOWN:
            samples[s] = tone(880, 0.15, harmonics=3)
        elif effect == EFFECT_MISSION_END:
            samples[s] = tone(330, 0.8, harmonics=4)
        else:
            samples[s] = tone(440 * 2 ** (effect / 12), 0.2, harmonics=2)
    samples[SLOT_ENGINE] = loop(20, 100, harmonics=5)
    samples[27] = tone(220, 0.05)
    return samples
