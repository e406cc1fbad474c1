#!/usr/bin/env bash
# The HTTPS reachability probe for the Windows plug-in's update check, a host program beside the
# tests run under wine (no TLS server is cross-built):
#   probe_server.sh start FOLDER PORT   a certificate for 127.0.0.1 into FOLDER/ca.pem, which the
#                                       tests' build trusts, then a server on 127.0.0.1:PORT
#   probe_server.sh stop FOLDER         ends that server
# The server ends by itself after ten minutes, so a run that never stops it leaves nothing behind.
# openssl s_server binds with SO_REUSEADDR, as the tests' own servers do, so the TIME_WAIT entries
# that their cases leave on the port do not hold it up; stop returns once the port is free again.
set -euo pipefail

action="$1"
folder="$2"
pid_file="$folder/probe-server.pid"

# True while the process runs; one that ended but was not yet reaped has let go of its port.
running() {
  local state
  state="$(ps -o stat= -p "$1" 2>/dev/null)" && [[ "$state" != Z* ]]
}

stop() {
  if [ -f "$pid_file" ]; then
    local pid deadline=$((SECONDS + 30))
    pid="$(cat "$pid_file")"
    kill "$pid" 2>/dev/null || true
    while running "$pid" && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
    rm -f "$pid_file"
  fi
}

case "$action" in
  start)
    port="$3"
    stop
    mkdir -p "$folder/www/api/dev"
    # The whole answer, with its length: Schannel would wait for the end of an unsized body.
    printf 'HTTP/1.0 200 ok\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok' \
      >"$folder/www/api/dev/apicheck"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=localhost \
      -addext subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:127.0.0.1 -keyout "$folder/key.pem" -out "$folder/ca.pem" \
      >/dev/null 2>&1
    # Detached from CTest's pipes, which it would otherwise wait on.
    (cd "$folder/www" && exec setsid timeout 600 openssl s_server -quiet -HTTP -accept "127.0.0.1:$port" \
      -cert "$folder/ca.pem" -key "$folder/key.pem" </dev/null >"$folder/probe-server.log" 2>&1) &
    server=$!
    echo "$server" >"$pid_file"
    deadline=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$deadline" ] && running "$server"; do
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then exit 0; fi
      sleep 0.1
    done
    echo "the probe server did not start on port $port:" >&2
    cat "$folder/probe-server.log" >&2
    stop
    exit 1
    ;;
  stop) stop ;;
  *) echo "usage: $0 start FOLDER PORT | stop FOLDER" >&2; exit 2 ;;
esac
