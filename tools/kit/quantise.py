"""A palette for a census of colours (`kit.colour_census`): the colours are
cut into boxes, always splitting the box whose weighted squared error is
largest at the point along its widest channel that leaves the least
error, and each box gives one entry; a few rounds of k-means then move
every entry to the weighted mean of the colours the inverse map sends to
it. Everything works on 5-bit channels, and every entry is a `Colour555`
widened as the display widens it, so a colour that got an entry of its own
shows exactly as the 16-bit programs show it, and the fog and flash tables
built from the entries land on the same 5-bit shades.

Deterministic: the same census always gives the same palette.
"""

from __future__ import annotations

import heapq
from itertools import accumulate
from operator import itemgetter

from kit.colour_census import Census
from kit.palette import PALETTE_ENTRIES, colour555_rgb, inverse_map

FREE_ENTRIES = PALETTE_ENTRIES - 1  # entry 0 stays black
REFINE_ROUNDS = 2
CHANNEL_MAX = 31

Point = tuple[int, int, int, float]  # 5-bit r, g, b and the weight


def _channels(c: int) -> tuple[int, int, int]:
    return (c >> 10) & 31, (c >> 5) & 31, c & 31


def _pack(r: int, g: int, b: int) -> int:
    return r << 10 | g << 5 | b


def _error(points: list[Point]) -> float:
    """Weighted squared distance of the points from their weighted mean."""
    total = sum(p[3] for p in points)
    if total <= 0 or len(points) < 2:
        return 0.0
    err = 0.0
    for axis in range(3):
        s = sum(p[axis] * p[3] for p in points)
        s2 = sum(p[axis] * p[axis] * p[3] for p in points)
        err += s2 - s * s / total
    return max(err, 0.0)


def _best_cut(points: list[Point]) -> tuple[list[Point], list[Point]] | None:
    """The points split in two along one channel, where the two halves'
    errors add up to the least; None when they cannot be split."""
    best: tuple[float, int, list[Point]] | None = None
    for axis in range(3):
        ordered = sorted(points, key=itemgetter(axis, 0, 1, 2))
        if ordered[0][axis] == ordered[-1][axis]:
            continue
        cut = _axis_cut(ordered, axis)
        if cut is not None and (best is None or cut[0] < best[0]):
            best = (cut[0], cut[1], ordered)
    if best is None:
        return None
    _, at, ordered = best
    return ordered[:at], ordered[at:]


def _running(values: list[float]) -> list[float]:
    """The sums of the first 1, 2, ... values, added in order from 0.0."""
    return list(accumulate(values, initial=0.0))[1:]


def _axis_cut(ordered: list[Point], axis: int) -> tuple[float, int] | None:
    """The least error of the two halves of points ordered along `axis`
    when cut between two of its values, and where: from running sums of
    the weight, of w x for each channel and of w |x|^2."""
    weights = [p[3] for p in ordered]
    moments = [[p[k] * p[3] for p in ordered] for k in range(3)]
    total_w = sum(weights)
    totals = [sum(m) for m in moments]
    totals2 = sum([p[k] * p[k] * p[3] for p in ordered for k in range(3)])
    w = _running(weights)
    s = [_running(m) for m in moments]
    s2 = _running([(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) * p[3] for p in ordered])
    best: tuple[float, int] | None = None
    for i in range(len(ordered) - 1):
        if ordered[i + 1][axis] == ordered[i][axis] or w[i] <= 0 or w[i] >= total_w:
            continue
        s0, s1, s_2 = s[0][i], s[1][i], s[2][i]
        left = s2[i] - (s0 * s0 + s1 * s1 + s_2 * s_2) / w[i]
        r0, r1, r2 = totals[0] - s0, totals[1] - s1, totals[2] - s_2
        right = (totals2 - s2[i]) - (r0 * r0 + r1 * r1 + r2 * r2) / (total_w - w[i])
        if best is None or left + right < best[0]:
            best = (left + right, i + 1)
    return best


def _representative(points: list[Point]) -> int:
    """The box's entry: its heaviest colour when that colour carries half
    the box or more, else the weighted mean rounded to 5 bits."""
    total = sum(p[3] for p in points)
    heaviest = max(points, key=lambda p: (p[3], -_pack(*p[:3])))
    if total <= 0 or heaviest[3] * 2 >= total:
        return _pack(*heaviest[:3])
    mean = [min(CHANNEL_MAX, max(0, round(sum(p[k] * p[3] for p in points) / total))) for k in range(3)]
    colour = _pack(*mean)
    return colour if colour else _pack(*heaviest[:3])


def _boxes(points: list[Point], count: int) -> list[list[Point]]:
    heap = [(-_error(points), 0, points)]
    done: list[list[Point]] = []
    serial = 1
    while heap and len(heap) + len(done) < count:
        err, _, box = heapq.heappop(heap)
        cut = _best_cut(box) if err < 0 else None
        if cut is None:
            done.append(box)
            continue
        for half in cut:
            heapq.heappush(heap, (-_error(half), serial, half))
            serial += 1
    return done + [box for _, _, box in sorted(heap, key=lambda e: e[1])]


def _palette_rgb(entries: list[int]) -> list[tuple[int, int, int]]:
    return [(0, 0, 0)] + [colour555_rgb(c) for c in entries]


def _refine(points: list[Point], entries: list[int], fixed: int) -> list[int]:
    """One k-means round: each entry after the first `fixed` becomes the
    representative of the colours the inverse map gives it."""
    inverse = inverse_map(tuple(_palette_rgb(entries)))
    groups: dict[int, list[Point]] = {}
    for p in points:
        groups.setdefault(inverse[_pack(*p[:3])], []).append(p)
    return entries[:fixed] + [_representative(groups[i + 1]) if i + 1 in groups else c
                              for i, c in enumerate(entries) if i >= fixed]


def _filled(entries: list[int]) -> list[int]:
    """Distinct entries, topped up to a full palette with an even spread
    of colours the census did not ask for."""
    out = list(dict.fromkeys(entries))[:FREE_ENTRIES]
    levels = (0, 5, 10, 15, 20, 25, 31)
    spare = [_pack(v, v, v) for v in range(1, 32)]
    spare += [_pack(r, g, b) for r in levels for g in levels for b in levels]
    present = set(out)
    for c in spare:
        if len(out) >= FREE_ENTRIES:
            break
        if c and c not in present:
            out.append(c)
            present.add(c)
    return out


def census_palette(census: Census) -> list[tuple[int, int, int]]:
    """The 256-entry palette (black at index 0) for a census: its exact
    colours first, then the quantised rest."""
    exact = list(dict.fromkeys(c for c in census.exact if c & 0x7FFF))[:FREE_ENTRIES]
    taken = set(exact)
    points: list[Point] = sorted((*_channels(c), float(w)) for c, w in census.weights.items()
                                 if c & 0x7FFF and w > 0 and c not in taken)
    free = FREE_ENTRIES - len(exact)
    if len(points) <= free:
        return _palette_rgb(_filled(exact + [_pack(*p[:3]) for p in points]))
    entries = _filled(exact + [_representative(box) for box in _boxes(points, free)])
    for _ in range(REFINE_ROUNDS):
        refined = _filled(_refine(points, entries, len(exact)))
        if refined == entries:
            break
        entries = refined
    return _palette_rgb(entries)
