#!/usr/bin/env python3
"""Runs the framework benchmarks once and prints the figures as ratios against their baselines."""
import json
import subprocess
import sys

binary = sys.argv[1] if len(sys.argv) > 1 else "build/bench/OrbBench"
out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.5", "--benchmark_filter=BM_(Mutator|Direct|HandWritten|Generated|StdUnordered)"], check=True,
                     capture_output=True, text=True).stdout
runs = {b["name"]: b for b in json.loads(out)["benchmarks"]}
t = {name: b["cpu_time"] for name, b in runs.items()}
print(f"(a) mutator with one reactor / direct virtual call: "
      f"{t['BM_MutatorWithOneReactor'] / t['BM_DirectVirtualCall']:.2f}x (target <= 3x); "
      f"/ hand-written setter calling one listener: {t['BM_MutatorWithOneReactor'] / t['BM_HandWrittenSetter']:.2f}x")
print(f"(b) generated collection / std::unordered_map<std::string, std::shared_ptr<T>>: "
      f"{t['BM_GeneratedCollection'] / t['BM_StdUnorderedMap']:.2f}x (target <= 1.5x)")
size = subprocess.run([binary, "--benchmark_format=json", "--benchmark_filter=BM_EntitySize"], check=True,
                      capture_output=True, text=True).stdout
print(f"(c) entity with five scalar attributes: {int(json.loads(size)['benchmarks'][0]['bytes'])} bytes "
      f"(target <= 128)")
