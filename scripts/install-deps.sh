#!/usr/bin/env bash
# Installs the Debian packages the build and the tests use. Idempotent: installs only what is missing.
set -euo pipefail

PAQUETS=(
    build-essential cmake ninja-build ccache pkg-config
    clang libclang-rt-14-dev lld
    libgtest-dev libgmock-dev libbenchmark-dev
    libicu-dev libssl-dev libxml2-dev zlib1g-dev rapidjson-dev
    libspdlog-dev libabsl-dev libpcre2-dev libcereal-dev libsqlite3-dev
    libcairo2-dev libpango1.0-dev fonts-liberation2 libjpeg62-turbo-dev libpng-dev
    libcurl4-openssl-dev openssl ca-certificates
    libboost1.81-dev curl
    nodejs zip unzip libzip-dev libgif-dev
    libxmlsec1-dev xmlsec1 libxml2-utils
    chromium
)

# The benchmarks' peers, only with --bench: the HTTP load generator and peer server, and the
# thumbnail peer (its command-line tool and its C library).
if [[ "${1:-}" == "--bench" ]]; then
    PAQUETS+=(wrk nginx-light libvips-tools libvips-dev)
fi

manquants=()
for p in "${PAQUETS[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        manquants+=("$p")
    fi
done

if ((${#manquants[@]})); then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${manquants[@]}"
fi
