#!/usr/bin/env python3
"""Reads Google Benchmark JSON (--benchmark_format=json) on stdin or from a
file and prints, per case, the cost per item at each size, the ratio of the
largest to the smallest size, and the ratio to its reference at equal size."""
import json
import sys
from collections import defaultdict

# case -> the reference measured beside it
REFERENCES = {
    "BM_FilterTwoWords": "BM_FilterReferenceScan",
    "BM_ChunkBuild": "BM_ChunkReferenceMemcpy",
    "BM_ChunkLoad": "BM_ChunkReferenceMemcpy",
    "BM_ProcessReplacing": "BM_RenderReferenceLoop",
}


def main():
    data = json.load(open(sys.argv[1]) if len(sys.argv) > 1 else sys.stdin)
    times = defaultdict(dict)  # case -> size -> seconds per item
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name, _, size = b["run_name"].partition("/")
        per = b.get("per_item", b.get("per_frame"))
        if per is not None and size.isdigit():
            times[name][int(size)] = per
    print(f"{'case':28} {'size':>8} {'ns/item':>10} {'vs ref':>8} {'big/small':>10}")
    for name, by_size in times.items():
        sizes = sorted(by_size)
        for size in sizes:
            ref = times.get(REFERENCES.get(name, ""), {}).get(size)
            vs = f"{by_size[size] / ref:8.2f}" if ref else " " * 8
            growth = ""
            if size == sizes[-1] and len(sizes) > 1:
                total = lambda s: by_size[s] * s  # whole-operation time
                growth = f"{total(sizes[-1]) / total(sizes[0]):10.1f}"
            print(f"{name:28} {size:8d} {by_size[size] * 1e9:10.2f} {vs} {growth:>10}")


if __name__ == "__main__":
    main()
