#!/usr/bin/env bash
# Starts or stops a private PostgreSQL cluster for the server tests, on a loopback port, in a
# folder of the build tree. PostgreSQL refuses to run as root: as root the cluster belongs to the
# unprivileged user "nobody".
#
#   pg_cluster.sh start DIR PORT   initdb (first time), start, create role and database; writes
#                                  DIR/connection.ini (Host, Port, Database, UserID, Password)
#   pg_cluster.sh restart DIR      stops the cluster and starts it again, keeping its data (a
#                                  server restarted under connected desks)
#   pg_cluster.sh stop DIR         stops the cluster and removes DIR
set -euo pipefail

action=$1
dir=$2
port=${3:-54329}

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
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=off" start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  as_owner "$bindir/psql" -h "$dir" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 -q \
    -c "CREATE ROLE qinghe LOGIN PASSWORD '$password'" \
    -c "CREATE DATABASE qinghe_test OWNER qinghe" >/dev/null
  cat >"$dir/connection.ini" <<INI
[postgresql]
Host=127.0.0.1
Port=$port
Database=qinghe_test
UserID=qinghe
Password=$password
SocketDir=$dir
INI
  chmod 0644 "$dir/connection.ini"
  ;;
restart)
  # the options of the last start are kept by pg_ctl (postmaster.opts)
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 30 restart >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 \
      || as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|restart|stop DIR [PORT]" >&2
  exit 2
  ;;
esac
