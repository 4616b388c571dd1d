#!/usr/bin/env python3
"""Runs the protocol micro-benchmarks and prints each one as a multiple of its memcpy floor:
the floor of BM_<Word>Rest is BM_MemcpyRest, which copies the same bytes in the same pieces.

    scripts/protocol-ratios.py <path to bench_protocol> [benchmark options...]
"""
import json
import re
import subprocess
import sys


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    command = [sys.argv[1], "--benchmark_format=json"] + sys.argv[2:]
    results = json.loads(subprocess.run(command, check=True, capture_output=True,
                                        text=True).stdout)
    # With repetitions, the medians stand for each benchmark.
    runs = [b for b in results["benchmarks"]
            if b.get("run_type") == "iteration" or b.get("aggregate_name") == "median"]
    aggregated = any(b.get("aggregate_name") == "median" for b in runs)
    if aggregated:
        runs = [b for b in runs if b.get("aggregate_name") == "median"]
    times = {b["run_name"]: b["real_time"] for b in runs}
    unit = runs[0]["time_unit"] if runs else "ns"
    rates = {b["run_name"]: b.get("bytes_per_second", 0) for b in runs}

    print("protocol micro-benchmarks, each beside its memcpy floor (same run)")
    print(f"  {'benchmark':28} {'time':>12} {'floor':>12} {'ratio':>8} {'MB/s':>8}")
    for name, time in times.items():
        match = re.fullmatch(r"BM_[A-Z][a-z]+(\w+)", name)
        if name.startswith("BM_Memcpy") or not match:
            continue
        floor = times.get("BM_Memcpy" + match.group(1))
        if floor is None:
            print(f"  {name:28} {time:9.1f} {unit} {'(no floor)':>12}")
            continue
        print(f"  {name:28} {time:9.1f} {unit} {floor:9.1f} {unit} {time / floor:7.1f}x "
              f"{rates[name] / 1e6:8.0f}")


if __name__ == "__main__":
    main()
