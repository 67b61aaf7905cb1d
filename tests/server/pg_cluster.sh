#!/usr/bin/env bash
# Starts or stops a private PostgreSQL cluster for the server tests, on a loopback port, in a
# folder of the build tree. PostgreSQL refuses to run as root: as root the cluster belongs to the
# unprivileged user "nobody".
#
#   pg_cluster.sh start DIR PORT   initdb (first time), start, create role and database; writes
#                                  DIR/connection.ini (Host, Port, Database, UserID, Password, and
#                                  with openssl at hand CAFile and OtherCAFile: the server speaks
#                                  TLS with a certificate for 127.0.0.1 signed by CAFile)
#   pg_cluster.sh restart DIR      stops the cluster and starts it again, keeping its data (a
#                                  server restarted under connected desks)
#   pg_cluster.sh pause DIR        stops the cluster, keeping its data (a server that went away)
#   pg_cluster.sh resume DIR       starts a paused cluster again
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
  # TLS with a certificate for 127.0.0.1 signed by a test CA (ca.crt), and a second CA (other-ca.crt)
  # that signed nothing of this server, for the certificate checks of sslmode=verify-full
  ssl_options=""
  if command -v openssl >/dev/null; then
    (
      cd "$dir"
      openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=qinghe test CA" \
        -keyout ca.key -out ca.crt 2>/dev/null
      openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=qinghe other CA" \
        -keyout other-ca.key -out other-ca.crt 2>/dev/null
      openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key -out server.csr 2>/dev/null
      printf 'subjectAltName=IP:127.0.0.1\n' >server.ext
      openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 30 \
        -extfile server.ext -out server.crt 2>/dev/null
      chmod 0600 server.key
      chmod 0644 ca.crt other-ca.crt server.crt
      [ "$(id -u)" -eq 0 ] && chown nobody:nogroup server.key server.crt
      true
    )
    ssl_options="-c ssl=on -c ssl_cert_file=$dir/server.crt -c ssl_key_file=$dir/server.key"
  fi
  options="-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=off $ssl_options"
  printf '%s' "$options" >"$dir/options"
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 -o "$options" start >/dev/null \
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
  if [ -n "$ssl_options" ]; then
    printf 'CAFile=%s\nOtherCAFile=%s\n' "$dir/ca.crt" "$dir/other-ca.crt" >>"$dir/connection.ini"
  fi
  chmod 0644 "$dir/connection.ini"
  ;;
restart)
  # the options of the last start are kept by pg_ctl (postmaster.opts)
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 30 restart >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  ;;
pause)
  # the server goes away (desks cannot reach it) and its data stay for resume
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  ;;
resume)
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 -o "$(cat "$dir/options")" start >/dev/null \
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
  echo "usage: $0 start|restart|pause|resume|stop DIR [PORT]" >&2
  exit 2
  ;;
esac
