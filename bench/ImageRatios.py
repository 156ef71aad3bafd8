#!/usr/bin/env python3
"""Reads keva_bench JSON output (--benchmark_format=json) and prints the
engine/pixman time ratio of every image-blit pair as a Markdown table, from
the median of each case's repetitions (give --stat=min for the minima).

    keva_bench --benchmark_filter='^(Copy|Fill|BltBlend|Stretch|Layers16)/' \
               --benchmark_format=json > image.json
    bench/ImageRatios.py image.json [more.json ...]

With several files (runs at different times) each case takes the median of
the runs' statistics.
"""
import json
import statistics
import sys

UNIT = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def main(args):
    stat = "median"
    paths = []
    for a in args:
        if a.startswith("--stat="):
            stat = a.split("=", 1)[1]
        else:
            paths.append(a)
    runs = {}
    for path in paths:
        for case, sides in read(path, stat).items():
            for side, t in sides.items():
                runs.setdefault(case, {}).setdefault(side, []).append(t)
    print("| operation | engine (µs) | pixman (µs) | ratio |")
    print("|---|---:|---:|---:|")
    for case, t in runs.items():
        if "engine" in t and "pixman" in t:
            e, p = statistics.median(t["engine"]), statistics.median(t["pixman"])
            print(f"| {case} | {e:.0f} | {p:.0f} | {e / p:.2f} |")


def read(path, stat):
    data = json.load(open(path))
    times = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != stat:
            continue
        name = b["run_name"].split("/repeats")[0]
        parts = name.split("/")
        # <op>/<case...>/<engine|pixman>/<args...>
        side = "engine" if "engine" in parts else "pixman" if "pixman" in parts else None
        if side is None:
            continue
        case = "/".join(parts[: parts.index(side)])
        times.setdefault(case, {})[side] = b["real_time"] * UNIT[b["time_unit"]]
    return times


if __name__ == "__main__":
    main(sys.argv[1:])
