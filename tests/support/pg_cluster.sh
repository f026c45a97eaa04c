#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the tests.
#   pg_cluster.sh start <state_dir>   initdb into a fresh folder under /tmp, start the server on a
#                                     Unix socket only, write <state_dir>/env (KEY=VALUE lines)
#   pg_cluster.sh stop <state_dir>    stop the server and remove everything; safe after a failed
#                                     or partial start
# Every account authenticates with a password (scram-sha-256). As root the server runs as the
# postgres user, which owns the cluster's folder.
set -euo pipefail

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}

usage() {
  echo "usage: $0 start|stop <state_dir>" >&2
  exit 2
}

[ $# -eq 2 ] || usage
action=$1
state_dir=$2

# Runs a command as the account that owns the cluster.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_cluster() {
  local root=""
  if [ -f "$state_dir/root" ]; then
    root=$(cat "$state_dir/root")
  fi
  if [ -n "$root" ] && [ -d "$root" ]; then
    if [ -f "$root/data/postmaster.pid" ]; then
      as_owner "$PG_BIN/pg_ctl" -D "$root/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf -- "$root"
  fi
  rm -rf -- "$state_dir"
}

start_cluster() {
  # A left-over cluster from an earlier run is removed first.
  stop_cluster
  mkdir -p "$state_dir"
  chmod 700 "$state_dir"

  local root
  root=$(mktemp -d /tmp/quastor-pg.XXXXXX)
  # Recorded at once, so that stop can clean up whatever a failed start leaves behind.
  echo "$root" >"$state_dir/root"
  mkdir "$root/data" "$root/socket"

  local password
  password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  printf '%s\n' "$password" >"$root/pwfile"
  chmod 600 "$root/pwfile"
  if [ "$(id -u)" -eq 0 ]; then
    chown -R postgres: "$root"
  fi

  if ! as_owner "$PG_BIN/initdb" -D "$root/data" -U postgres --pwfile="$root/pwfile" \
      --auth=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 >"$root/initdb.log" 2>&1; then
    cat "$root/initdb.log" >&2
    echo "pg_cluster.sh: initdb failed" >&2
    return 1
  fi
  rm -f "$root/pwfile"

  # The socket lives in the cluster's own folder, so any port number names a free socket; it is
  # random all the same, so that two clusters never share a socket name.
  local port=$((20000 + RANDOM % 40000))
  while [ -e "$root/socket/.s.PGSQL.$port" ]; do
    port=$((20000 + RANDOM % 40000))
  done

  if ! as_owner "$PG_BIN/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$root/socket' -p $port" \
      start >/dev/null 2>&1; then
    cat "$root/server.log" >&2 || true
    echo "pg_cluster.sh: the server did not start" >&2
    return 1
  fi

  local env_file="$state_dir/env"
  {
    echo "PGHOST=$root/socket"
    echo "PGPORT=$port"
    echo "PGUSER=postgres"
    echo "PGPASSWORD=$password"
    echo "PGDATABASE=postgres"
  } >"$env_file.tmp"
  chmod 600 "$env_file.tmp"
  mv "$env_file.tmp" "$env_file"
}

case "$action" in
  start) start_cluster ;;
  stop) stop_cluster ;;
  *) usage ;;
esac
