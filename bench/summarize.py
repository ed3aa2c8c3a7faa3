#!/usr/bin/env python3
"""Prints the fastest-repetition ns/frame of an orv_bench JSON file and the ratios that matter:
each build of the block kernel (SSE2, AVX2) alone and through the host callbacks, the speed-up of
the AVX2 build over the SSE2 one, and each against the lower bound that the issue-rate probe of
the same run gives for the chain's additions and multiplications.

    orv_bench --benchmark_enable_random_interleaving=true --benchmark_repetitions=12 \\
              --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out=bench.json
    bench/summarize.py bench.json
"""
import json
import sys

# Additions and multiplications per frame, counted in the chain's written order, nothing folded.
OPS = {"Dirty": 104 + 111, "Clean": 89 + 91}
LANES = {"Sse2": 2, "Avx2": 4}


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
    bound = {(c, k): OPS[c] / LANES[k] / rate[k] for c in OPS for k in LANES if k in rate}
    for c in OPS:
        print(f"lower bound {c}: " + ", ".join(f"{k} {bound[(c, k)]:.2f} ns" for k in LANES if (c, k) in bound))
    print(f"{'block':>6} {'chan':>6} {'cascade':>8} {'k sse2':>7} {'k avx2':>7} {'k x':>5} "
          f"{'dbl sse2':>8} {'dbl avx2':>8} {'dbl x':>5} {'flt sse2':>8} {'flt avx2':>8} "
          f"{'sse2/lb':>7} {'avx2/lb':>7}")
    for c in OPS:
        for n in (16, 64, 256, 1024, 4096):
            get = lambda fmt: ns.get(fmt.format(c=c, n=n))
            r = get("BM_Reference_{c}/{n}")
            ks, ka = get("BM_Kernel_{c}_Sse2/{n}"), get("BM_Kernel_{c}_Avx2/{n}")
            ds, da = get("BM_ProcessDoubleReplacing_{c}_Sse2/{n}"), get("BM_ProcessDoubleReplacing_{c}_Avx2/{n}")
            fs, fa = get("BM_ProcessReplacing_{c}_Sse2/{n}"), get("BM_ProcessReplacing_{c}_Avx2/{n}")
            if None in (r, ks, ka, ds, da, fs, fa):
                continue
            lbs = ks / bound[(c, "Sse2")] if (c, "Sse2") in bound else float("nan")
            lba = ka / bound[(c, "Avx2")] if (c, "Avx2") in bound else float("nan")
            print(f"{n:>6} {c:>6} {r:8.1f} {ks:7.1f} {ka:7.1f} {ks / ka:5.2f} {ds:8.1f} {da:8.1f} "
                  f"{ds / da:5.2f} {fs:8.1f} {fa:8.1f} {lbs:7.2f} {lba:7.2f}")
    for name, value in ns.items():
        if name.startswith("BM_SilentBlock"):
            print(f"{name}: {value:.1f} ns/frame")


if __name__ == "__main__":
    main(sys.argv[1])
