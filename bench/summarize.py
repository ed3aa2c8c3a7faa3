#!/usr/bin/env python3
"""Prints the fastest-repetition ns/frame of an orv_bench JSON file and the ratios that matter:
each build of the block kernel (SSE2, AVX2, AVX-512) alone and through the host callbacks, the
speed-up of each 4-lane build over the SSE2 one, and each against the lower bound that the
issue-rate probe of the same run gives for the chain's additions and multiplications.

    orv_bench --benchmark_enable_random_interleaving=true --benchmark_repetitions=12 \\
              --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out=bench.json
    bench/summarize.py bench.json
"""
import json
import sys

# Additions and multiplications per frame, counted in the chain's written order, nothing folded.
OPS = {"Dirty": 104 + 111, "Clean": 89 + 91}
# Each build's lanes and the probe that measures its vector width (AVX-512 runs 256-bit vectors).
BUILDS = {"Sse2": (2, "Sse2"), "Avx2": (4, "Avx2"), "Avx512": (4, "Avx2")}
BLOCKS = (16, 64, 128, 256, 1024, 4096)


def main(path):
    data = json.load(open(path))
    ns, rate = {}, {}
    for b in data["benchmarks"]:
        name, agg = b["run_name"], b.get("aggregate_name")
        if name.startswith("BM_IssueRate_") and agg == "max":
            rate[name[len("BM_IssueRate_"):]] = b["instr_per_ns"]
        elif agg == "min" and "ns_per_frame" in b:
            ns[name] = b["ns_per_frame"] * 1e9
    ctx = data["context"]
    print(f"machine: {ctx.get('host_name')}, {ctx.get('num_cpus')} CPUs at {ctx.get('mhz_per_cpu')} MHz")
    for width, r in rate.items():
        print(f"issue rate {width}: {r:.2f} packed add/mul instructions per ns")
    bound = {(c, k): OPS[c] / lanes / rate[probe]
             for c in OPS for k, (lanes, probe) in BUILDS.items() if probe in rate}
    for c in OPS:
        print(f"lower bound {c}: " + ", ".join(f"{k} {bound[(c, k)]:.2f} ns" for k in BUILDS if (c, k) in bound))
    builds = [k for k in BUILDS if any(f"_{k}/" in n for n in ns)]
    wide = [k for k in builds if k != "Sse2"]
    head = ["block", "chan", "cascade"]
    head += [f"k {k}" for k in builds] + [f"k {k} x" for k in wide]
    head += [f"dbl {k}" for k in builds] + [f"dbl {k} x" for k in wide]
    head += [f"flt {k}" for k in builds] + [f"{k}/lb" for k in builds]
    print(" ".join(f"{h:>11}" for h in head))
    nan = float("nan")
    for c in OPS:
        for n in BLOCKS:
            get = lambda name: ns.get(f"BM_{name}/{n}", nan)
            kern = {k: get(f"Kernel_{c}_{k}") for k in builds}
            dbl = {k: get(f"ProcessDoubleReplacing_{c}_{k}") for k in builds}
            flt = {k: get(f"ProcessReplacing_{c}_{k}") for k in builds}
            row = [get(f"Reference_{c}")] + [kern[k] for k in builds]
            row += [kern["Sse2"] / kern[k] for k in wide] + [dbl[k] for k in builds]
            row += [dbl["Sse2"] / dbl[k] for k in wide] + [flt[k] for k in builds]
            row += [kern[k] / bound.get((c, k), nan) for k in builds]
            print(f"{n:>11} {c:>11} " + " ".join(f"{v:11.2f}" for v in row))
    for name, value in ns.items():
        if name.startswith("BM_SilentBlock"):
            print(f"{name}: {value:.1f} ns/frame")


if __name__ == "__main__":
    main(sys.argv[1])
