#!/usr/bin/env python3
"""Prints the fastest-repetition ns/frame of an orv_bench JSON file and the ratios that matter:
the block kernel against the sample-by-sample cascade, and the host callbacks against the kernel.

    orv_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \\
              --benchmark_format=json --benchmark_out=bench.json
    bench/summarize.py bench.json
"""
import json
import sys


def main(path):
    data = json.load(open(path))
    ns = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "min") == "min":
            ns[b["run_name"]] = b["ns_per_frame"] * 1e9
    ctx = data["context"]
    print(f"machine: {ctx.get('host_name')}, {ctx.get('num_cpus')} CPUs at {ctx.get('mhz_per_cpu')} MHz")
    print(f"{'block':>6} {'chan':>6} {'kernel':>8} {'cascade':>8} {'speed-up':>8} "
          f"{'double cb':>9} {'float cb':>9} {'dbl/kern':>8} {'flt/kern':>8}")
    for channel in ("Dirty", "Clean"):
        for n in (16, 64, 256, 1024, 4096):
            k = ns.get(f"BM_Kernel_{channel}/{n}")
            r = ns.get(f"BM_Reference_{channel}/{n}")
            d = ns.get(f"BM_ProcessDoubleReplacing_{channel}/{n}")
            f = ns.get(f"BM_ProcessReplacing_{channel}/{n}")
            if None in (k, r, d, f):
                continue
            print(f"{n:>6} {channel:>6} {k:8.1f} {r:8.1f} {r / k:8.2f} {d:9.1f} {f:9.1f} "
                  f"{d / k:8.2f} {f / k:8.2f}")
    for name, value in ns.items():
        if name.startswith("BM_SilentBlock"):
            print(f"{name}: {value:.1f} ns/frame")


if __name__ == "__main__":
    main(sys.argv[1])
