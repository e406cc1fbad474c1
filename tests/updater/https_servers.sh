#!/usr/bin/env bash
# Two loopback HTTPS file servers on the build machine for the Windows updater's tests under wine,
# which has no TLS server of its own: one with a certificate of a throwaway authority the tests
# trust, one with a certificate of another authority.
#   tests/updater/https_servers.sh start FOLDER   certificates, "www" served by both, ports in
#                                                  "trusted.port" and "other.port"
# Each file under "www" holds the whole answer, status line and headers included, so an answer
# carries its length and its end does not hang on how the connection closes.
#   tests/updater/https_servers.sh stop FOLDER
# Each server ends by itself after LIFETIME seconds, so a run that never stops them leaves nothing.
set -euo pipefail

readonly LIFETIME=900
action="${1:?usage: $0 start|stop FOLDER}"
folder="${2:?usage: $0 start|stop FOLDER}"

stop() {
  local pid_file pid
  for pid_file in "$folder"/*.pid; do
    [ -e "$pid_file" ] || continue
    pid="$(cat "$pid_file")"
    kill "$pid" 2>/dev/null || true
    rm -f "$pid_file"
  done
}

authority() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Korvid test $1" \
    -keyout "$folder/$1.key" -out "$folder/$1.pem" 2>/dev/null
}

# A certificate for 127.0.0.1 and localhost, signed by the named authority.
server_certificate() {
  local name="$1" ca="$2"
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' >"$folder/server.ext"
  openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout "$folder/$name.key" \
    -out "$folder/$name.csr" 2>/dev/null
  openssl x509 -req -days 2 -in "$folder/$name.csr" -CA "$folder/$ca.pem" -CAkey "$folder/$ca.key" \
    -CAcreateserial -extfile "$folder/server.ext" -out "$folder/$name.pem" 2>/dev/null
}

# The port in the server's "ACCEPT" line, read from whole lines only: the server may be writing
# the line while it is read, and a part of it would name another port.
accepted_port() {
  local line
  while IFS= read -r line; do
    if [[ "$line" =~ ^ACCEPT\ 127\.0\.0\.1:([0-9]+)$ ]]; then
      echo "${BASH_REMATCH[1]}"
      return
    fi
  done <"$1"
}

# Serves "www" on a free port; the port goes into NAME.port, whole, once the server listens.
serve() {
  local name="$1" output="$folder/$1.out"
  rm -f "$folder/$name.port"
  (cd "$folder/www" && exec timeout "$LIFETIME" openssl s_server -HTTP -accept 127.0.0.1:0 \
    -cert "$folder/$name.pem" -key "$folder/$name.key" </dev/null >"$output" 2>&1) &
  echo $! >"$folder/$name.pid"
  local port="" deadline=$((SECONDS + 30))
  while [ -z "$port" ] && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.05
    port="$(accepted_port "$output")"
  done
  if [ -z "$port" ]; then
    echo "the $name HTTPS server did not start:" >&2
    cat "$output" >&2
    exit 1
  fi
  echo "$port" >"$folder/$name.port.part"
  mv "$folder/$name.port.part" "$folder/$name.port"
}

case "$action" in
  start)
    mkdir -p "$folder"
    stop
    rm -rf "$folder/www"
    mkdir -p "$folder/www"
    authority ca
    authority other-ca
    server_certificate trusted ca
    server_certificate other other-ca
    serve trusted
    serve other
    ;;
  stop)
    stop
    ;;
  *)
    echo "unknown action: $action" >&2
    exit 2
    ;;
esac
