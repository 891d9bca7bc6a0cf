#!/usr/bin/env bash
# HTTP benchmark on loopback: wrk against our connection server and against nginx serving the same
# 1 KiB file (and a null answer), and a versioned static file of the web client of 1 KiB and of
# 100 KiB gzipped on the fly by both (our static-file answer over the packed client, nginx's gzip at
# the same level 1), with 1 and 64 kept-alive connections; prints the ratios of requests per second
# and of the 99th percentile latency (ours / nginx). Bounded: 5 s per run.
# Needs wrk and nginx-light (scripts/install-deps.sh --bench) and the default build.
# QV_BENCH_HTTP_THREADS=1 runs our server with one I/O thread, as nginx runs with one worker.
set -euo pipefail
cd "$(dirname "$0")/.."
duree="${QV_BENCH_HTTP_SECONDES:-5}"
serveur=build/default/bench/serveur_http_bench
for outil in wrk nginx; do
    command -v "$outil" >/dev/null || { echo "$outil manque : scripts/install-deps.sh --bench"; exit 1; }
done
[ -x "$serveur" ] || { echo "$serveur manque : cmake --build --preset default"; exit 1; }

tmp="$(mktemp -d)"
pid_nous=""
pid_pair=""
nettoyer() {
    [ -n "$pid_nous" ] && kill "$pid_nous" 2>/dev/null || true
    [ -n "$pid_pair" ] && kill "$pid_pair" 2>/dev/null || true
    rm -rf "$tmp"
}
trap nettoyer EXIT

head -c 768 /dev/urandom | base64 -w 0 | head -c 1024 > "$tmp/fichier.txt"

# The web client: two scripts of varied lines (about 3:1 under gzip) and its declaration, one space
# numbered 1. Both servers answer the versioned URLs "/E_1_C_<étiquette>_L_fr/lib/<script>".
mkdir -p "$tmp/client/lib"
python3 - "$tmp/client" <<'PY'
import json, random, sys
random.seed(17)
mots = ["connexion", "requete", "reponse", "session", "utilisateur", "fichier", "erreur", "delai", "espace"]
def script(taille):
    t = ""
    while len(t) < taille:
        a, b = random.sample(mots, 2)
        t += "QV.%s_%d = function (%s) { return %s.%s(%d, \"%08x\"); };\n" % (
            a, random.randrange(10000), b, b, random.choice(mots), random.randrange(1000), random.getrandbits(32))
    return t[:taille]
for nom, taille in (("petit.js", 1024), ("grand.js", 100 * 1024)):
    open(sys.argv[1] + "/lib/" + nom, "w").write(script(taille))
declaration = {"espaces": [{"nom": "Bench", "numero": 1, "espaceMobile": False, "groupesJS": [], "groupesCSS": []}],
               "cheminCssRegroupement": "", "requires": [],
               "ressources": [{"n": "lib\\petit.js", "c": 0}, {"n": "lib\\grand.js", "c": 0}], "ressourceDll": []}
json.dump(declaration, open(sys.argv[1] + "/declarationProjets_Bench.json", "w"))
PY
versionne=/E_1_C_5F3A_L_fr/lib

# Ours: reads its port back; stops when its standard input closes.
mkfifo "$tmp/entree"
"$serveur" "$tmp/fichier.txt" "$tmp/client" < "$tmp/entree" > "$tmp/port" 2>"$tmp/nous.log" &
pid_nous=$!
exec 3>"$tmp/entree"
for _ in $(seq 100); do grep -q '^port' "$tmp/port" 2>/dev/null && break; sleep 0.1; done
port_nous="$(awk '/^port/ {print $2}' "$tmp/port")"

# nginx on a free loopback port, one worker, no log.
port_pair="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
cat > "$tmp/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $tmp/nginx.pid;
error_log $tmp/nginx.err;
events { worker_connections 1024; }
http {
    access_log off;
    keepalive_requests 10000000;
    client_body_temp_path $tmp;
    proxy_temp_path $tmp;
    fastcgi_temp_path $tmp;
    uwsgi_temp_path $tmp;
    scgi_temp_path $tmp;
    default_type text/plain;
    server {
        listen 127.0.0.1:$port_pair;
        root $tmp;
        location = /nul { return 200 "ok"; }
        # The versioned client files, gzipped on the fly at our level, cached a year as ours.
        location ~ ^/E_[^/]+/(.+)\$ {
            alias $tmp/client/\$1;
            types { application/x-javascript js; }
            expires 365d;
            gzip on;
            gzip_comp_level 1;
            gzip_min_length 0;
            gzip_types application/x-javascript;
            gzip_vary on;
        }
    }
}
CONF
# Not holding our server's input open: it stops when the script closes it.
nginx -c "$tmp/nginx.conf" -p "$tmp" 3>&- &
pid_pair=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port_pair/nul" && break; sleep 0.1; done

# Both must answer the versioned files gzipped, and the same bytes once inflated.
for script in petit.js grand.js; do
    for port in "$port_nous" "$port_pair"; do
        url="http://127.0.0.1:$port$versionne/$script"
        curl -sS -D "$tmp/entetes" -o "$tmp/corps.gz" -H 'Accept-Encoding: gzip' "$url"
        grep -qi '^content-encoding: gzip' "$tmp/entetes" || { echo "$url : pas de réponse gzip"; cat "$tmp/entetes"; exit 1; }
        gzip -dc < "$tmp/corps.gz" | cmp -s - "$tmp/client/lib/$script" || { echo "$url : contenu différent"; exit 1; }
    done
done

# "requests/s p99-in-microseconds" of one wrk run; further arguments go to wrk.
mesurer() { # url connexions [wrk options]
    local threads=1
    [ "$2" -gt 1 ] && threads=4
    wrk -t"$threads" -c"$2" -d"${duree}s" --latency "${@:3}" "$1" | awk '
        /Requests\/sec:/ { rps = $2 }
        /^ +99%/ { v = $2; u = 1
                   if (v ~ /us$/) { sub(/us$/, "", v) } else if (v ~ /ms$/) { sub(/ms$/, "", v); u = 1000 }
                   else if (v ~ /s$/) { sub(/s$/, "", v); u = 1000000 }
                   p99 = v * u }
        END { printf "%s %s\n", rps, p99 }'
}

echo "charge avant les mesures : $(cut -d' ' -f1-3 /proc/loadavg)"
for chemin in /fichier.txt /nul "$versionne/petit.js" "$versionne/grand.js"; do
    options=()
    [[ "$chemin" == /E_* ]] && options=(-H 'Accept-Encoding: gzip')
    for connexions in 1 64; do
        read -r rps_nous p99_nous < <(mesurer "http://127.0.0.1:$port_nous$chemin" "$connexions" "${options[@]}")
        read -r rps_pair p99_pair < <(mesurer "http://127.0.0.1:$port_pair$chemin" "$connexions" "${options[@]}")
        cas="Http$chemin/$connexions"
        [[ "$chemin" == /E_* ]] && cas="HttpVersionneGzip/${chemin##*/}/$connexions"
        echo "$cas : nous $rps_nous req/s p99 ${p99_nous} us ; nginx $rps_pair req/s p99 ${p99_pair} us"
        awk -v a="$rps_nous" -v b="$rps_pair" -v c="$cas" 'BEGIN { printf "ratio %s requetes/s: nous/pair = %.2f\n", c, a / b }'
        awk -v a="$p99_nous" -v b="$p99_pair" -v c="$cas" 'BEGIN { printf "ratio %s p99: nous/pair = %.2f\n", c, a / b }'
    done
done
exec 3>&-
wait "$pid_nous" 2>/dev/null || true
