#!/usr/bin/env bash
# Builds the libFuzzer targets (sanitizer build) and runs them all within a fixed total time in
# seconds (argument, else QV_FUZZ_SECONDS, else 120), whatever their number: the targets share the
# budget, several at a time, each starting from its seeds only. Any finding fails the run; its input
# is kept under build/asan/fuzz/artefacts/.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
TOTAL="${1:-${QV_FUZZ_SECONDS:-120}}"

cmake --preset asan >/dev/null
cmake --build --preset asan --target fuzz_cibles

shopt -s nullglob
cibles=()
for src in fuzz/*.cpp; do cibles+=("$(basename "$src" .cpp)"); done
((${#cibles[@]})) || { echo "no fuzz target"; exit 1; }

# As many at a time as three cores in four (each runs on one; the rest for the machine), and the
# budget split between the waves this needs.
paralleles="${QV_FUZZ_JOBS:-$(($(nproc) * 3 / 4))}"
((paralleles >= 1)) || paralleles=1
((paralleles <= ${#cibles[@]})) || paralleles=${#cibles[@]}
vagues=$(((${#cibles[@]} + paralleles - 1) / paralleles))
duree=$((TOTAL / vagues))
((duree >= 1)) || duree=1
echo "== fuzz: ${#cibles[@]} targets, $paralleles at a time, ${duree}s each (${TOTAL}s in all)"

travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
artefacts="$racine/build/asan/fuzz/artefacts"
mkdir -p "$artefacts"

export LSAN_OPTIONS="suppressions=$racine/scripts/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export racine travail artefacts duree

# One target: new inputs go to a scratch folder, the seeds are only read. Prints one line, or the
# whole log on a finding.
lancer() {
    local cible="$1" graines=() journal="$travail/$1.log"
    mkdir -p "$travail/$cible"
    if [ -d "$racine/fuzz/corpus/$cible" ]; then graines=("$racine/fuzz/corpus/$cible"); fi
    if "$racine/build/asan/fuzz/$cible" -max_total_time="$duree" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artefacts/$cible-" \
        "$travail/$cible" "${graines[@]}" >"$journal" 2>&1; then
        local n v
        n="$(sed -n 's/^stat::number_of_executed_units: *//p' "$journal")"
        v="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$journal")"
        echo "fuzz $cible: ${n:-?} inputs, ${v:-?}/s"
    else
        echo "fuzz $cible: FAILED"
        cat "$journal"
        return 1
    fi
}
export -f lancer

# xargs answers 123 when any target failed; every target still runs.
printf '%s\n' "${cibles[@]}" | xargs -P "$paralleles" -I{} bash -c 'lancer "$@"' _ {}
