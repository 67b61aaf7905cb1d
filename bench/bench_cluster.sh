#!/usr/bin/env bash
# The benchmark's private PostgreSQL cluster: like tests/server/pg_cluster.sh (loopback port, a
# folder of its own, owned by "nobody" when run as root, since PostgreSQL refuses to run as root),
# but with the settings of a real server: fsync, synchronous commit and full page writes on, and
# memory for a database of a million receipts.
#
#   bench_cluster.sh start DIR PORT   initdb, start, create role and database; writes DIR/connection.ini
#   bench_cluster.sh stop DIR         stops the cluster and removes DIR
set -euo pipefail

action=$1
dir=$2
port=${3:-54399}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ]; then
  echo "PostgreSQL is not installed (scripts/deps.sh installs postgresql-15)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

case "$action" in
start)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  chmod 0700 "$dir"
  [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$dir"
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  as_owner "$bindir/initdb" -D "$dir/data" -U postgres -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir \
        -c fsync=on -c synchronous_commit=on -c full_page_writes=on \
        -c shared_buffers=1GB -c effective_cache_size=4GB -c work_mem=32MB -c maintenance_work_mem=512MB \
        -c max_wal_size=4GB -c checkpoint_timeout=15min -c autovacuum=on" start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  as_owner "$bindir/psql" -h "$dir" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 -q \
    -c "CREATE ROLE qinghe LOGIN PASSWORD '$password'" \
    -c "CREATE DATABASE qinghe_bench OWNER qinghe" >/dev/null
  cat >"$dir/connection.ini" <<INI
[postgresql]
Host=127.0.0.1
Port=$port
Database=qinghe_bench
UserID=qinghe
Password=$password
SocketDir=$dir
INI
  chmod 0644 "$dir/connection.ini"
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 \
      || as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop DIR [PORT]" >&2
  exit 2
  ;;
esac
