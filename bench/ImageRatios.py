#!/usr/bin/env python3
"""Reads keva_bench JSON output (--benchmark_format=json) and prints the
engine/pixman time ratio of every image-blit pair as a Markdown table: the
ratio of the medians of each case's repetitions and the ratio of their minima.
Run with the repetitions interleaved, so that both sides of a pair meet the
same load:

    taskset -c 3 keva_bench --benchmark_filter='^(Copy|Fill|BltBlend|Stretch|Layers16)/' \\
        --benchmark_enable_random_interleaving=true --benchmark_format=json > image.json
    bench/ImageRatios.py image.json [more.json ...]

With several files (runs at different times) each figure is the median of the
runs' figures. Rows follow the case names in order.
"""
import json
import statistics
import sys

UNIT = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def main(paths):
    runs = {}
    for path in paths:
        for stat in ("median", "min"):
            for case, sides in read(path, stat).items():
                for side, t in sides.items():
                    runs.setdefault(case, {}).setdefault((side, stat), []).append(t)
    print("| operation | engine median (µs) | pixman median (µs) | ratio of medians | ratio of minima |")
    print("|---|---:|---:|---:|---:|")
    for case in sorted(runs):
        t = {k: statistics.median(v) for k, v in runs[case].items()}
        keys = [("engine", "median"), ("pixman", "median"), ("engine", "min"), ("pixman", "min")]
        if not all(k in t for k in keys):
            continue
        e, p, emin, pmin = (t[k] for k in keys)
        print(f"| {case} | {e:.0f} | {p:.0f} | {e / p:.2f} | {emin / pmin:.2f} |")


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
