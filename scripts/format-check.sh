#!/usr/bin/env bash
# Lists the C++ files git tracks that clang-format, with the tree's .clang-format, would change, and fails
# when there is one. Changes nothing: `clang-format -i FILE` formats a file.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format-check.sh: clang-format not found (scripts/setup.sh installs it)" >&2; exit 2; }
differ=0
while IFS= read -r -d '' f; do
  if ! clang-format --style=file "$f" | cmp -s "$f" -; then
    echo "$f"
    differ=$((differ + 1))
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')
if [ "$differ" -gt 0 ]; then
  echo "format-check.sh: $differ files differ from .clang-format" >&2
  exit 1
fi
