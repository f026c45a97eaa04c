#!/usr/bin/env bash
# A throwaway MariaDB server for the tests.
#   mariadb_server.sh start <state_dir>   mariadb-install-db into a fresh folder under /tmp, start
#                                         mariadbd on a Unix socket only, write <state_dir>/env
#                                         (KEY=VALUE lines)
#   mariadb_server.sh stop <state_dir>    stop the server and remove everything; safe after a
#                                         failed or partial start
# root authenticates with a random password. As root the server runs as the mysql user, which
# owns the server's folder.
set -euo pipefail

usage() {
  echo "usage: $0 start|stop <state_dir>" >&2
  exit 2
}

[ $# -eq 2 ] || usage
action=$1
state_dir=$2

stop_server() {
  local root="" pid=""
  if [ -f "$state_dir/root" ]; then
    root=$(cat "$state_dir/root")
  fi
  if [ -n "$root" ] && [ -d "$root" ]; then
    if [ -f "$root/mariadbd.pid" ]; then
      pid=$(cat "$root/mariadbd.pid")
      kill "$pid" 2>/dev/null || true
      # A throwaway server has nothing to keep: a few seconds, then it is killed.
      for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -rf -- "$root"
  fi
  rm -rf -- "$state_dir"
}

start_server() {
  stop_server
  mkdir -p "$state_dir"
  chmod 700 "$state_dir"

  local root
  root=$(mktemp -d /tmp/quastor-mariadb.XXXXXX)
  echo "$root" >"$state_dir/root"
  mkdir "$root/data"
  local user_option=()
  if [ "$(id -u)" -eq 0 ]; then
    chown -R mysql: "$root"
    user_option=(--user=mysql)
  fi

  # --no-defaults: nothing of the machine's own server configuration applies.
  if ! mariadb-install-db --no-defaults "${user_option[@]}" --datadir="$root/data" \
      --auth-root-authentication-method=normal --skip-test-db >"$root/install.log" 2>&1; then
    cat "$root/install.log" >&2
    echo "mariadb_server.sh: mariadb-install-db failed" >&2
    return 1
  fi

  local socket="$root/mariadbd.sock"
  mariadbd --no-defaults "${user_option[@]}" --datadir="$root/data" --socket="$socket" \
    --skip-networking --pid-file="$root/mariadbd.pid" --log-error="$root/server.log" \
    --innodb-buffer-pool-size=16M --skip-log-bin >/dev/null 2>&1 &
  for _ in $(seq 300); do
    [ -S "$socket" ] && [ -f "$root/mariadbd.pid" ] && break
    sleep 0.1
  done
  if ! [ -S "$socket" ]; then
    cat "$root/server.log" >&2 || true
    echo "mariadb_server.sh: the server did not start" >&2
    return 1
  fi

  local password
  password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  if ! mariadb --no-defaults --socket="$socket" -u root \
      -e "ALTER USER root@localhost IDENTIFIED BY '$password'"; then
    echo "mariadb_server.sh: cannot set the password" >&2
    return 1
  fi

  local env_file="$state_dir/env"
  {
    echo "MARIADB_SOCKET=$socket"
    echo "MARIADB_USER=root"
    echo "MARIADB_PASSWORD=$password"
  } >"$env_file.tmp"
  chmod 600 "$env_file.tmp"
  mv "$env_file.tmp" "$env_file"
}

case "$action" in
  start) start_server ;;
  stop) stop_server ;;
  *) usage ;;
esac
