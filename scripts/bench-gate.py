#!/usr/bin/env python3
"""Runs the write and apply benchmarks briefly and fails when a write costs too much beside the bare
limit of the same rows.

Each benchmark program measures its bare limit first and gives every write the counter "x bare": the
write's processor time over the median of the bare runs of the same rows, in the same process
(bench/BareRatio.h), the bare limit on a plain connection without the app's triggers
(bench/BareLedger.h). A write may stand beside another write of the same run instead, its
reference: receiving a batch beside 10,000 of this device's changes waiting in the outbox has
"x empty outbox", its time over that of the same batch received with an empty outbox; receiving N
changes that meet as many of this device's waiting ones has "x empty outbox N" (or "x empty outbox
one expense N", or "x empty outbox set again N" where each is set whole again by a waiting change,
passed over and kept with it), over the same N received with an empty outbox; a burst of 1,000 saves on a device
of a family with the relay up has "x relay away 1000", the main thread's processor time over that of
the same burst with the relay away: what the uploads cost on top of the writes. This runs each
program with a few repetitions of one iteration each and fails when the median ratio of any write is
above its bound (--bound for "x bare", --outbox-bound for "x empty outbox", --meeting-bound for the
changes that meet, --relay-bound for the burst), when a benchmark reports an error (rows not
stored), or when a write the program runs has no ratio at all. Ratios of processor time from one run, and medians, hold on a loaded machine where
times would not; a check that makes a write cost the square of its rows lands far above the bound,
and so does one whose cost grows with what waits rather than with what it meets, at 10,000. A
received change that takes a waiting change back and makes it again costs about three writes where
the empty outbox costs one: the bound of the changes that meet is 4. A burst with the relay up costs
1.15 to 1.3 times the burst with it away on a quiet machine, up to 1.5 on one busy with builds; its
bound is 2, which holds the uploads keeping pace without failing on a busy machine's scatter.

    scripts/bench-gate.py [--build DIR] [--bound 6] [--outbox-bound 1.5] [--meeting-bound 4]
                          [--relay-bound 2] [--repetitions 5] [PROGRAM ...]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

PROGRAMS = ["bench_WriteClassBench", "bench_ExpenseWriteBench", "bench_SyncBatchBench", "bench_FamilyReceiveBench",
            "bench_UploadBurstBench"]
# The sizes a program is gated at, where it runs several: the smallest and the largest tell whether
# its cost grows faster than its rows; a burst beside the relay, at its smaller size only, since it
# waits for its uploads.
FILTERS = {"bench_FamilyReceiveBench": "/(1000|10000)$", "bench_UploadBurstBench": "/1000/"}
MEETING = "x empty outbox "
RELAY = "x relay away "


def run(program, repetitions):
    """The per-repetition results of one program, by benchmark name."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.json")
        command = [program, f"--benchmark_repetitions={repetitions}", "--benchmark_min_time=0.001",
                   f"--benchmark_out={out}", "--benchmark_out_format=json"]
        if os.path.basename(program) in FILTERS:
            command.append(f"--benchmark_filter={FILTERS[os.path.basename(program)]}")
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


def ratio_of(entry):
    """The ratio a write's run is gated on, by the counter's name, or None."""
    for counter in ["x empty outbox", "x bare"] + sorted(k for k in entry if k.startswith((MEETING, RELAY))):
        if counter in entry:
            return counter, entry[counter]
    return None


def bound_of(counter, bounds):
    """The bound of a ratio: the changes that meet waiting ones share one, and the bursts another."""
    if counter.startswith(MEETING):
        return bounds["meeting"]
    return bounds["relay"] if counter.startswith(RELAY) else bounds[counter]


def per_change(entry):
    """Microseconds of processor time per item, when the benchmark counts items."""
    items = entry.get("items_per_second")
    return f", {1e6 / items:.1f} us each" if items else ""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", os.environ.get("BRIVANE_BUILD_DIR", "build")))
    parser.add_argument("--bound", type=float, default=6.0)
    parser.add_argument("--outbox-bound", type=float, default=1.5)
    parser.add_argument("--meeting-bound", type=float, default=4.0)
    parser.add_argument("--relay-bound", type=float, default=2.0)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("programs", nargs="*", default=PROGRAMS)
    args = parser.parse_args()
    bounds = {"x bare": args.bound, "x empty outbox": args.outbox_bound, "meeting": args.meeting_bound,
              "relay": args.relay_bound}

    failures = []
    for name in args.programs:
        runs = run(os.path.join(args.build, "bench", name), args.repetitions)
        for benchmark, entries in runs.items():
            errors = [e["error_message"] for e in entries if e.get("error_occurred")]
            if errors:
                failures.append(f"{name} {benchmark}: {errors[0]}")
                continue
            cpu_ms = statistics.median(e["cpu_time"] for e in entries)
            middle = sorted(entries, key=lambda e: e["cpu_time"])[len(entries) // 2]
            if benchmark.startswith("BM_Bare") or all(e.get("reference") for e in entries):
                kind = "bare" if benchmark.startswith("BM_Bare") else "reference"
                print(f"{name} {benchmark}: {cpu_ms:.1f} ms{per_change(middle)} ({kind})")
                continue
            ratios = [ratio_of(e) for e in entries]
            if None in ratios or len({counter for counter, _ in ratios}) != 1:
                failures.append(f"{name} {benchmark}: no ratio to the bare limit")
                continue
            counter = ratios[0][0]
            figures = [figure for _, figure in ratios]
            ratio, bound = statistics.median(figures), bound_of(counter, bounds)
            verdict = "ok" if ratio <= bound else f"ABOVE {bound:g}x"
            print(f"{name} {benchmark}: {cpu_ms:.1f} ms{per_change(middle)}, {ratio:.2f}{counter} "
                  f"(runs {', '.join(f'{r:.2f}' for r in figures)}) {verdict}")
            if ratio > bound:
                failures.append(f"{name} {benchmark}: {ratio:.2f}{counter}, above {bound:g}x")
    if failures:
        print("\nThe write benchmarks failed:\n  " + "\n  ".join(failures), file=sys.stderr)
        return 1
    print(f"Every write within {args.bound:g}x its bare limit, receiving beside a full outbox within "
          f"{args.outbox_bound:g}x an empty one, receiving changes that meet as many waiting ones within "
          f"{args.meeting_bound:g}x, and a burst with the relay up within {args.relay_bound:g}x the same burst "
          f"with it away (median of up to {args.repetitions})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
