#!/usr/bin/env python3
"""Reads Google Benchmark JSON (--benchmark_format=json) from the files named
or stdin and prints, per case, the cost per item (or per frame) at each size,
the ratio to its references at equal size, and how the whole operation's time
grows per tenfold size (the worst step), and how its ratio to the first
reference grows per tenfold (the worst step; n log n against a linear
reference allows 1.25 from 10k to 100k, 1.2 from 100k to 1M). Cases without a per-item counter
are single operations: their whole time is shown. Render cases add the
switch-block figures."""
import json
import math
import sys
from collections import defaultdict

# case -> the references measured beside it, in the same run
REFERENCES = {
    "BM_FilterTwoWords": ["BM_FilterReferenceScan"],
    "BM_SortByFileName": ["BM_SortReferenceCompares"],
    "BM_SortByPath": ["BM_SortReferenceCompares"],
    "BM_Shuffle": ["BM_EntriesReferenceScrambledRead"],
    "BM_Remove": ["BM_SelectionReferenceRebuild", "BM_SelectionReferenceLookup"],
    "BM_Prolong": ["BM_SelectionReferenceRebuild", "BM_SelectionReferenceLookup"],
    "BM_PlayNext": ["BM_SelectionReferenceRebuild", "BM_SelectionReferenceLookup"],
    "BM_SetTypeBothWays": ["BM_SelectionReferenceRebuild", "BM_SelectionReferenceLookup"],
    "BM_CarrySelection": ["BM_SelectionReferenceFreshTable", "BM_SelectionReferenceLookup"],
    "BM_SelectionReferenceRebuild": ["BM_SelectionReferenceLookup"],
    "BM_SelectionReferenceFreshTable": ["BM_SelectionReferenceLookup"],
    "BM_ChunkBuild": ["BM_ChunkReferenceMemcpy"],
    "BM_ChunkLoad": ["BM_ChunkReferenceMemcpy"],
    "BM_QueueAppend": ["BM_QueueReferenceVector"],
    "BM_QueueInsertRemoveFront": ["BM_QueueReferenceMemmove"],
    "BM_ProcessReplacing": ["BM_RenderReferenceLoop"],
    "BM_SwitchingRender": ["BM_ConvertFloor", "BM_SourceThenConvert"],
    "BM_SourceThenConvert": ["BM_ConvertFloor"],
    "BM_ConvertFloorX87": ["BM_ConvertFloor"],
}
RENDER_COUNTERS = ["vs_floor", "vs_own_source_and_floor", "own_vs_floor", "in_source_share", "render_convert_vs_floor", "switch_median_x", "switch_worst_x", "switch_worst_raw_x", "switches"]


def load(streams):
    times = defaultdict(dict)  # case -> size -> seconds per item, or per operation
    per_item = {}
    extra = defaultdict(dict)  # case -> size -> counters
    for stream in streams:
        for b in json.load(stream)["benchmarks"]:
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            name, _, rest = b["run_name"].partition("/")
            size = rest.split("/")[0]
            if not size.isdigit():
                continue
            per = b.get("per_item", b.get("per_frame"))
            if per is None:
                scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
                per = b["real_time"] * scale
                per_item[name] = False
            else:
                per_item[name] = True
            times[name][int(size)] = per
            extra[name][int(size)] = {k: b[k] for k in RENDER_COUNTERS if k in b}
    return times, per_item, extra


def growth_per_tenfold(by_size, whole):
    sizes = sorted(by_size)
    worst = None
    for a, b in zip(sizes, sizes[1:]):
        ta, tb = whole(a), whole(b)
        g = (tb / ta) ** (1 / math.log10(b / a)) if ta > 0 else float("inf")
        worst = g if worst is None else max(worst, g)
    return worst


def main():
    streams = [open(f) for f in sys.argv[1:]] or [sys.stdin]
    times, per_item, extra = load(streams)
    print(f"{'case':26} {'size':>8} {'ns/item':>11} {'vs refs':>14} {'x per 10x':>10} {'ratio x per 10x':>16}")
    for name, by_size in times.items():
        sizes = sorted(by_size)
        whole = (lambda s: by_size[s] * s) if per_item[name] else (lambda s: by_size[s])
        for size in sizes:
            refs = [times.get(r, {}).get(size) for r in REFERENCES.get(name, [])]
            vs = " / ".join(f"{by_size[size] / r:.2f}" for r in refs if r)
            growth = ratio_growth = ""
            if size == sizes[-1] and len(sizes) > 1:
                growth = f"{growth_per_tenfold(by_size, whole):10.1f}"
                first = times.get(REFERENCES.get(name, [None])[0], {})
                ratios = {s: by_size[s] / first[s] for s in sizes if first.get(s)}
                if len(ratios) > 1:
                    ratio_growth = f"{growth_per_tenfold(ratios, lambda s: ratios[s]):16.2f}"
            unit = "" if per_item[name] else " op"
            print(f"{name:26} {size:8d} {by_size[size] * 1e9:11.2f}{unit:3} {vs:>11} {growth:>10} {ratio_growth:>16}")
    rows = [(n, s, c) for n, by in extra.items() for s, c in sorted(by.items()) if c]
    if rows:
        print()
        print(f"{'render case':26} {'frames':>8} " + " ".join(f"{k:>16}" for k in RENDER_COUNTERS))
        for name, size, c in rows:
            print(f"{name:26} {size:8d} " + " ".join(f"{c.get(k, float('nan')):16.2f}" for k in RENDER_COUNTERS))


if __name__ == "__main__":
    main()
