#!/usr/bin/env python3
"""Reads keva_bench JSON output (--benchmark_format=json) and prints the
engine/pixman time ratio of every image-blit pair as a Markdown table.

    keva_bench --benchmark_filter='^(Copy|Fill|BltBlend|Stretch|Layers16)/' \
               --benchmark_format=json > image.json
    bench/ImageRatios.py image.json
"""
import json
import sys

UNIT = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def main(path):
    data = json.load(open(path))
    mins = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "min":
            continue
        name = b["run_name"].split("/repeats")[0]
        parts = name.split("/")
        # <op>/<case...>/<engine|pixman>/<args...>
        side = "engine" if "engine" in parts else "pixman" if "pixman" in parts else None
        if side is None:
            continue
        case = "/".join(parts[: parts.index(side)])
        mins.setdefault(case, {})[side] = b["real_time"] * UNIT[b["time_unit"]]
    print("| operation | engine (µs) | pixman (µs) | ratio |")
    print("|---|---:|---:|---:|")
    for case, t in mins.items():
        if "engine" in t and "pixman" in t:
            print(f"| {case} | {t['engine']:.0f} | {t['pixman']:.0f} | {t['engine'] / t['pixman']:.2f} |")


if __name__ == "__main__":
    main(sys.argv[1])
