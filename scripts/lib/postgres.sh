# A throw-away PostgreSQL 15 cluster for tests. Source this file, then:
#   kv_pg_start   new cluster in a temporary folder on a free loopback port, trust authentication,
#                 database kestrovan_test; exports KV_PG_DIR, KV_PG_PORT and
#                 KV_TEST_PG_URL=postgresql://postgres@127.0.0.1:PORT/kestrovan_test
#   kv_pg_stop    fast stop and removal of the folder
# Both are safe to call twice. As root the server runs as the postgres user (initdb refuses root).

KV_PG_BIN=${KV_PG_BIN:-/usr/lib/postgresql/15/bin}

_kv_pg_run() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

_kv_pg_port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

kv_pg_start() {
  if [ -n "${KV_PG_DIR:-}" ] && _kv_pg_run "$KV_PG_BIN/pg_ctl" -D "$KV_PG_DIR/data" status >/dev/null 2>&1; then
    return 0
  fi
  local dir port attempt started=""
  dir=$(mktemp -d /tmp/kv-pg.XXXXXX) || return 1
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$dir" || { rm -rf "$dir"; return 1; }
  fi
  if ! _kv_pg_run "$KV_PG_BIN/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 \
      >"$dir/initdb.log" 2>&1; then
    echo "kv_pg_start: initdb failed:" >&2
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    return 1
  fi
  # Another process may take the port between the check and the start: try a few.
  for attempt in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 40000))
    _kv_pg_port_free "$port" || continue
    if _kv_pg_run "$KV_PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 30 \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null 2>&1; then
      started=yes
      break
    fi
  done
  if [ -z "$started" ]; then
    echo "kv_pg_start: the server did not start:" >&2
    tail -20 "$dir/log" >&2 2>/dev/null
    rm -rf "$dir"
    return 1
  fi
  if ! _kv_pg_run "$KV_PG_BIN/psql" -X -q -h 127.0.0.1 -p "$port" -U postgres -d postgres \
      -c "CREATE DATABASE kestrovan_test" >/dev/null; then
    _kv_pg_run "$KV_PG_BIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1
    rm -rf "$dir"
    return 1
  fi
  export KV_PG_DIR=$dir
  export KV_PG_PORT=$port
  export KV_TEST_PG_URL="postgresql://postgres@127.0.0.1:$port/kestrovan_test"
}

kv_pg_stop() {
  if [ -z "${KV_PG_DIR:-}" ]; then
    return 0
  fi
  if [ -d "$KV_PG_DIR/data" ]; then
    _kv_pg_run "$KV_PG_BIN/pg_ctl" -D "$KV_PG_DIR/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$KV_PG_DIR"
  unset KV_PG_DIR KV_PG_PORT KV_TEST_PG_URL
}
