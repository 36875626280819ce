#!/usr/bin/env python3
"""Runs the write and apply benchmarks briefly and fails when a write costs too much beside the bare
limit of the same rows.

Each benchmark program measures its bare limit first and gives every write the counter "x bare": the
write's processor time over the median of the bare runs of the same rows, in the same process
(bench/BareRatio.h). This runs each program with a few repetitions of one iteration each and fails
when the median "x bare" of any write is above the bound, when a benchmark reports an error (rows
not stored), or when a write the program runs has no ratio at all. Ratios of processor time from
one run, and medians, hold on a loaded machine where times would not; a check that makes a write
cost the square of its rows lands far above the bound.

    scripts/bench-gate.py [--build DIR] [--bound 6] [--repetitions 5] [PROGRAM ...]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

PROGRAMS = ["bench_WriteClassBench", "bench_ExpenseWriteBench", "bench_SyncBatchBench"]


def run(program, repetitions):
    """The per-repetition results of one program, by benchmark name."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.json")
        command = [program, f"--benchmark_repetitions={repetitions}", "--benchmark_min_time=0.001",
                   f"--benchmark_out={out}", "--benchmark_out_format=json"]
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                              env=dict(os.environ, TMPDIR=folder))
        if done.returncode != 0 or not os.path.exists(out):
            sys.exit(f"{os.path.basename(program)} failed (exit {done.returncode}):\n{done.stderr[-2000:]}")
        with open(out, encoding="utf-8") as f:
            report = json.load(f)
    runs = {}
    for entry in report["benchmarks"]:
        if entry.get("run_type", "iteration") != "iteration":
            continue
        runs.setdefault(entry["run_name"], []).append(entry)
    return runs


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", os.environ.get("BRIVANE_BUILD_DIR", "build")))
    parser.add_argument("--bound", type=float, default=6.0)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("programs", nargs="*", default=PROGRAMS)
    args = parser.parse_args()

    failures = []
    for name in args.programs:
        runs = run(os.path.join(args.build, "bench", name), args.repetitions)
        for benchmark, entries in runs.items():
            errors = [e["error_message"] for e in entries if e.get("error_occurred")]
            if errors:
                failures.append(f"{name} {benchmark}: {errors[0]}")
                continue
            cpu_ms = statistics.median(e["cpu_time"] for e in entries)
            ratios = [e["x bare"] for e in entries if "x bare" in e]
            if benchmark.startswith("BM_Bare"):
                print(f"{name} {benchmark}: {cpu_ms:.1f} ms (bare)")
                continue
            if len(ratios) != len(entries):
                failures.append(f"{name} {benchmark}: no ratio to the bare limit")
                continue
            ratio = statistics.median(ratios)
            verdict = "ok" if ratio <= args.bound else f"ABOVE {args.bound:g}x"
            print(f"{name} {benchmark}: {cpu_ms:.1f} ms, {ratio:.2f}x bare "
                  f"(runs {', '.join(f'{r:.2f}' for r in ratios)}) {verdict}")
            if ratio > args.bound:
                failures.append(f"{name} {benchmark}: {ratio:.2f}x bare, above {args.bound:g}x")
    if failures:
        print("\nThe write benchmarks failed:\n  " + "\n  ".join(failures), file=sys.stderr)
        return 1
    print(f"Every write within {args.bound:g}x its bare limit (median of {args.repetitions})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
