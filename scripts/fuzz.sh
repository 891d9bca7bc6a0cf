#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time (seconds, default 30) on its seeds.
set -euo pipefail
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp"
cd "$(dirname "$0")/.."
DUREE="${1:-30}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
shopt -s nullglob
for src in fuzz/*.cpp; do
    cible="$(basename "$src" .cpp)"
    corpus="build/fuzz/corpus/$cible"
    mkdir -p "$corpus"
    graines=()
    if [ -d "fuzz/corpus/$cible" ]; then graines=("fuzz/corpus/$cible"); fi
    echo "== fuzz $cible (${DUREE}s)"
    "build/fuzz/fuzz/$cible" -max_total_time="$DUREE" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "$corpus" "${graines[@]}"
done
