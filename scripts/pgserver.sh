#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for tests and demos.
#
#   scripts/pgserver.sh start DIR   initdb into DIR/data (first time), start the server
#   scripts/pgserver.sh stop DIR    stop it (always succeeds; kills it if it hangs)
#   scripts/pgserver.sh env DIR     print "export R10_PG_CONNINFO=..." for a running one
#
# The server runs as an unprivileged system user (the "postgres" user of Debian's
# package when started as root, else the calling user), listens only on 127.0.0.1 and
# on a Unix socket in DIR/socket, on a free port of its own (never the default cluster's
# 5432), and asks every client for a password (SCRAM), also on the socket. DIR/conninfo
# holds the administrator's libpq connection string (mode 0600), which names the password
# file DIR/pgpass (mode 0600) instead of carrying the password; R10_PG_CONNINFO is what
# the tests read.
set -euo pipefail

usage() { echo "usage: $0 start|stop|env DIR" >&2; exit 2; }
[[ $# -eq 2 ]] || usage
ACTION=$1
DIR=$2
BIN=/usr/lib/postgresql/15/bin
[[ -x $BIN/initdb ]] || { echo "PostgreSQL 15 is not installed (scripts/setup.sh installs it)" >&2; exit 1; }

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u "$OWNER" -- "$@"
  else
    "$@"
  fi
}

if [[ $(id -u) -eq 0 ]]; then OWNER=${R10_PG_USER:-postgres}; else OWNER=$(id -un); fi
id "$OWNER" >/dev/null 2>&1 || { echo "system user $OWNER does not exist" >&2; exit 1; }

stop() {
  [[ -d $DIR/data ]] || return 0
  if [[ -f $DIR/data/postmaster.pid ]]; then
    # Fast shutdown ends the sessions; immediate if that does not finish in time.
    as_owner "$BIN/pg_ctl" -D "$DIR/data" -m fast -w -t 20 stop >/dev/null 2>&1 \
      || as_owner "$BIN/pg_ctl" -D "$DIR/data" -m immediate -w -t 10 stop >/dev/null 2>&1 || true
  fi
  if [[ -f $DIR/data/postmaster.pid ]]; then
    local pid
    pid=$(head -n1 "$DIR/data/postmaster.pid" 2>/dev/null || true)
    if [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$DIR/data/postmaster.pid"
  fi
}

free_port() {
  local port
  for ((port = 55400 + RANDOM % 400, tries = 0; tries < 50; port++, tries++)); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  echo "no free port found" >&2
  return 1
}

start() {
  mkdir -p "$DIR"
  DIR=$(cd "$DIR" && pwd)
  # The server's user must reach its folders; nobody else needs to.
  chmod 0755 "$DIR"
  mkdir -p "$DIR/socket"
  [[ $(id -u) -eq 0 ]] && chown "$OWNER" "$DIR/socket"
  chmod 0755 "$DIR/socket"
  if [[ ! -f $DIR/data/PG_VERSION ]]; then
    rm -rf "$DIR/data"
    mkdir -p "$DIR/data"
    [[ $(id -u) -eq 0 ]] && chown "$OWNER" "$DIR/data"
    local password pwfile
    password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
    pwfile=$(mktemp)
    echo "$password" >"$pwfile"
    [[ $(id -u) -eq 0 ]] && chown "$OWNER" "$pwfile"
    as_owner "$BIN/initdb" -D "$DIR/data" -U r10admin --pwfile="$pwfile" --auth=scram-sha-256 \
      --encoding=UTF8 --locale=C.UTF-8 --lc-messages=C >"$DIR/initdb.log" 2>&1 \
      || { rm -f "$pwfile"; cat "$DIR/initdb.log" >&2; exit 1; }
    rm -f "$pwfile"
    umask 077
    echo "$password" >"$DIR/admin.password"
  fi
  stop
  local port
  # A restarted server keeps its port when it can, so its clients find it again.
  if [[ -f $DIR/port ]] && ! (exec 3<>"/dev/tcp/127.0.0.1/$(cat "$DIR/port")") 2>/dev/null; then
    port=$(cat "$DIR/port")
  else
    port=$(free_port)
  fi
  # Another server started at the same moment can take the port between the probe and
  # the bind: then another free port is tried, a bounded number of times.
  local attempt
  # A statement's parallel workers and its own process share the machine's cores: one
  # worker fewer than the cores (at least one), so that a parallel statement does not run
  # more processes than there are cores (the pH panel's year on 2 cores: 3.5-3.6 s with
  # one worker, 4.2-4.4 s with the default two).
  local workers
  workers=$(( $(nproc) - 1 ))
  ((workers >= 1)) || workers=1
  for ((attempt = 1; ; attempt++)); do
    echo "$port" >"$DIR/port"
    # A session's sort and hash work stays in memory at the demo's sizes.
    as_owner "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/data/server.log" -w -t 30 \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$DIR/socket \
          -c max_connections=60 -c shared_buffers=128MB -c work_mem=16MB -c fsync=off \
          -c synchronous_commit=off -c full_page_writes=off -c lc_messages=C \
          -c max_parallel_workers_per_gather=$workers" start >/dev/null \
      && break
    if ((attempt < 5)) && tail -n 5 "$DIR/data/server.log" | grep -q "could not create any TCP/IP sockets"; then
      port=$(free_port)
      continue
    fi
    tail -n 20 "$DIR/data/server.log" >&2
    exit 1
  done
  # Bounded wait until the server takes connections.
  local i
  for ((i = 0; i < 60; i++)); do
    as_owner "$BIN/pg_isready" -q -h 127.0.0.1 -p "$port" && break
    sleep 0.5
  done
  as_owner "$BIN/pg_isready" -q -h 127.0.0.1 -p "$port" || { echo "server did not come up" >&2; stop; exit 1; }
  umask 077
  # The password stays in a password file that libpq reads (passfile=): the connection
  # string names it, so the string can be passed as an argument without the secret
  # showing in the process list.
  printf '127.0.0.1:%s:*:r10admin:%s\nlocalhost:%s:*:r10admin:%s\n' \
    "$port" "$(cat "$DIR/admin.password")" "$port" "$(cat "$DIR/admin.password")" >"$DIR/pgpass"
  echo "host=127.0.0.1 port=$port dbname=postgres user=r10admin passfile=$DIR/pgpass" \
    >"$DIR/conninfo"
  echo "PostgreSQL on 127.0.0.1:$port (socket $DIR/socket), administrator conninfo in $DIR/conninfo"
}

case $ACTION in
  start) start ;;
  stop) stop ;;
  env) echo "export R10_PG_CONNINFO='$(cat "$DIR/conninfo")'" ;;
  *) usage ;;
esac
