#!/usr/bin/env bash
# Installs what is missing, builds, and starts Halvane in the foreground on its embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target Halvane
exec build/default/Halvane/Halvane "$@"
