#!/usr/bin/env bash
# A throwaway print service for the tests: a CUPS server with its configuration, spool
# and logs inside DIR, reached only through the Unix socket DIR/cups.sock (no network
# port), with one virtual PDF printer (cups-pdf), the default, that writes each job as a
# PDF into DIR/out. Its name is in DIR/printer. The documents of the jobs stay in
# DIR/spool as the service received them.
#
#   cupsserver.sh start DIR   starts it and waits (bounded) until the printer answers;
#                             prints the CUPS_SERVER value to use
#   cupsserver.sh stop DIR    stops it (TERM, then KILL after 10 s) and removes its traces
#
# cups-pdf only runs as root, so the server runs as root where the tests do (CI); its
# filters run as the unprivileged user "lp", as CUPS does. The server also ends by itself
# after 15 minutes, should a test run die before stopping it. cups-pdf reads its
# settings only from /etc/cups, so the printer's own settings file, named after this
# printer alone (the device URI names it), is the one file written outside DIR, and
# stop removes it.
set -euo pipefail
cmd="${1:-}"; DIR="${2:-}"
[[ -n "$cmd" && -n "$DIR" ]] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
DIR="$(realpath -m "$DIR")"
SOCK="$DIR/cups.sock"
QUEUE="R10PDF_$(printf '%s' "$DIR" | sha256sum | cut -c1-12)"
QUEUE_CONF="/etc/cups/cups-pdf-$QUEUE.conf"

stop() {
  [[ -f "$DIR/cupsd.pid" ]] || return 0
  local pid; pid="$(cat "$DIR/cupsd.pid")"
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  rm -f "$DIR/cupsd.pid" "$QUEUE_CONF"
}

case "$cmd" in
stop) stop; exit 0 ;;
start) ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac

if [[ $(id -u) -ne 0 ]]; then
  echo "cupsserver.sh: cups-pdf needs the server to run as root" >&2
  exit 3
fi
command -v cupsd >/dev/null && [[ -x /usr/lib/cups/backend/cups-pdf ]] ||
  { echo "cupsserver.sh: cups and printer-driver-cups-pdf are not installed" >&2; exit 3; }

mkdir -p "$DIR"/{etc/ppd,spool/tmp,cache,state,log,out,pdfspool}
# The filters run as "lp": they must reach the spool and the output folder.
chmod 0755 "$DIR" "$DIR"/{etc,etc/ppd,spool,cache,state,log}
chmod 1777 "$DIR/spool/tmp" "$DIR/out" "$DIR/pdfspool"

cat > "$DIR/etc/cups-files.conf" <<CONF
ServerRoot $DIR/etc
RequestRoot $DIR/spool
TempDir $DIR/spool/tmp
CacheDir $DIR/cache
StateDir $DIR/state
ErrorLog $DIR/log/error_log
AccessLog $DIR/log/access_log
PageLog $DIR/log/page_log
SystemGroup root
User lp
Group lp
CONF
cat > "$DIR/etc/cupsd.conf" <<CONF
Listen $SOCK
Browsing No
LogLevel info
DefaultAuthType None
WebInterface No
# Each job's document stays in the spool (DIR/spool/dJJJJJ-001) for the tests to read.
PreserveJobFiles Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
stop
cat > "$QUEUE_CONF" <<CONF
Out $DIR/out
AnonDirName $DIR/out
Spool $DIR/pdfspool
Log $DIR/log
LogType 3
Grp lp
UserUMask 0022
AnonUMask 0022
TitlePref 1
CONF
: > "$DIR/etc/printers.conf"
echo "$QUEUE" > "$DIR/printer"

timeout 900 cupsd -f -c "$DIR/etc/cupsd.conf" -s "$DIR/etc/cups-files.conf" \
  >"$DIR/log/cupsd.out" 2>&1 </dev/null &
echo $! > "$DIR/cupsd.pid"

export CUPS_SERVER="$SOCK"
for _ in $(seq 1 100); do
  [[ -S "$SOCK" ]] && lpstat -r >/dev/null 2>&1 && break
  sleep 0.1
done
if ! lpstat -r >/dev/null 2>&1; then
  echo "cupsserver.sh: the server did not start; see $DIR/log" >&2
  stop; exit 1
fi
lpadmin -p "$QUEUE" -v "cups-pdf:/$QUEUE" -P /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd -E
# Poppler's PostScript keeps the fonts as fonts (the default renderer turns them into
# glyph programs); the characters themselves are read from the job's spooled document.
lpadmin -p "$QUEUE" -o pdftops-renderer-default=pdftops
lpadmin -d "$QUEUE" 2>/dev/null
echo "$SOCK"
