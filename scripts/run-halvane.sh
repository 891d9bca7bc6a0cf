#!/usr/bin/env bash
# Installs what is missing, builds, and starts Halvane in the foreground on its embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target Halvane
# The server runs for a named execution context: "Local" unless the arguments name one.
for a in "$@"; do
    case "$a" in -Serveur | /Serveur) exec build/default/Halvane/Halvane "$@" ;; esac
done
exec build/default/Halvane/Halvane -Serveur Local "$@"
