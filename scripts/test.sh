#!/usr/bin/env bash
# The whole test suite on a fresh machine: set-up, the Windows cross build
# and its run under Wine, the Release build with its package, then the normal
# build, AddressSanitizer + UndefinedBehaviorSanitizer, ThreadSanitizer for
# the threaded tests, and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# The same engine and window viewer built for Windows: fails when our code
# leaves the real API. First, so that the test runs' summaries close the log.
SKYRIFT_WERROR=ON bash scripts/crossbuild.sh
# ... and run on an independent runtime (Wine).
bash scripts/crosstest.sh

# The Release build as users build it, and its Debian package.
bash scripts/package.sh

# Every decoder of what a peer sends, fuzzed for a bounded time each under
# AddressSanitizer + UndefinedBehaviorSanitizer (bench/fuzz/long-run.sh runs
# longer). Before the suites, so that their summaries close the log.
echo "=== fuzz"
bash fuzz/run.sh --check 30

for preset in default asan tsan; do
  echo "=== ${preset}"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
