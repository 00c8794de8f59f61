#!/usr/bin/env bash
# Builds the vCenter simulator of the SOAP tests and benchmarks (vcsim, vcctl) from the shared tools beside
# the repository into BUILD/tools, unless it is there already and newer than its sources, so that a run that
# uses it meanwhile is never handed a half-written binary. Fails when the tools are not there.
#   scripts/build-vcsim.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/build-vcsim.sh BUILD}
sources="$PWD/../shared/tools/vcsim"
if [ ! -f "$sources/build.sh" ]; then
  echo "build-vcsim.sh: $sources/build.sh not found" >&2
  exit 1
fi
for tool in vcsim vcctl; do
  if [ ! -x "$build/tools/$tool" ] || [ -n "$(find "$sources" -newer "$build/tools/$tool" -print -quit)" ]; then
    exec bash "$sources/build.sh" "$build/tools"
  fi
done
