#!/usr/bin/env bash
# The whole test suite on a fresh machine: set-up, then the normal build,
# AddressSanitizer + UndefinedBehaviorSanitizer, and ThreadSanitizer for the
# threaded tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

for preset in default asan tsan; do
  echo "=== ${preset}"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
