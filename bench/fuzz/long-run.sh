#!/usr/bin/env bash
# The fuzzers for longer than CI gives them (10 minutes each unless told),
# growing the kept corpora; commit what they add, and any finding with its fix.
#   bench/fuzz/long-run.sh [seconds] [name...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../../fuzz/run.sh" "${1:-600}" "${@:2}"
