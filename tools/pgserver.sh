#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests: a cluster of its own in FOLDER/data, reached only by
# the Unix socket in FOLDER (no TCP port), with the cluster's own user "ardenvo" trusted on it (the
# folder is private to its owner). With a PORT it also listens on the loopback address, for the
# benchmarks over TCP. "stop" ends it and removes the folder.
# "crash" stops it at once, as a power cut would ("immediate"), and "resume" starts it again on the
# same cluster, for the tests of a server that goes away under the program.
#   tools/pgserver.sh start FOLDER [PORT]
#   tools/pgserver.sh stop FOLDER
#   tools/pgserver.sh crash FOLDER
#   tools/pgserver.sh resume FOLDER [PORT]
set -euo pipefail
cmd=${1:?start, stop, crash or resume} dir=$(realpath -m "${2:?folder}") port=${3:-}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$bin" ] || { echo "no PostgreSQL server installed (the package postgresql)" >&2; exit 1; }
# The server refuses to run as root: under root it runs as the server's own system user.
as=()
if [ "$(id -u)" = 0 ]; then as=(runuser -u postgres --); fi
case $cmd in
start)
  if [ -f "$dir/data/postmaster.pid" ]; then "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
  mkdir -p "$dir"
  chmod 700 "$dir"
  if [ "$(id -u)" = 0 ]; then chown postgres "$dir"; fi
  "${as[@]}" "$bin/initdb" -D "$dir/data" -U ardenvo -A trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  ;&
resume)
  listen="''"
  if [ -n "$port" ]; then listen="127.0.0.1 -p $port"; fi
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-c listen_addresses=$listen -k $dir -c fsync=off -c max_connections=200" start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  ;;
crash)
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
  ;;
stop)
  if [ -d "$dir/data" ]; then "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
  ;;
*) echo "start, stop, crash or resume" >&2; exit 2 ;;
esac
