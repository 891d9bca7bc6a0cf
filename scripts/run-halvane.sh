#!/usr/bin/env bash
# Installs what is missing, builds, and starts Halvane in the foreground on its embedded default:
# the administration console on http://127.0.0.1:21281/index.html (the program prints the address
# it listens on), the spaces on port 21280 once a data server brings the base, data and journals
# under $XDG_DATA_HOME/Vantrel (~/.local/share/Vantrel). Ctrl+C stops it.
#   scripts/run-halvane.sh [-Serveur <name>] [-PortAdministration <n>] [-PortEspaces <n>]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target Halvane
# The server runs for a named execution context: "Local" unless the arguments name one.
contexte=(-Serveur Local)
for a in "$@"; do
    case "$a" in -Serveur | /Serveur) contexte=() ;; esac
done
exec build/default/Halvane/Halvane -premierplan "${contexte[@]}" "$@"
