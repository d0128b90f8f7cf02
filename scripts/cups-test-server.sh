#!/usr/bin/env bash
# A private CUPS scheduler for the printing tests: its own configuration,
# spool, cache and logs under one folder, reached only through a local socket
# in that folder (no port). Queues print to files (FileDevice Yes); the
# default destination "quorix-default" writes to DIR/default.out.
#   scripts/cups-test-server.sh start [DIR]   start (a running one is restarted)
#   scripts/cups-test-server.sh stop [DIR]    stop it
#   scripts/cups-test-server.sh env [DIR]     print the lines that point clients at it
# DIR defaults to $QUORIX_CUPS_DIR, else /tmp/quorix-cups-$UID. Clients find the
# scheduler with CUPS_SERVER=DIR/cups.sock; the browser tests also read the
# test printer (QUORIX_TEST_PRINTER) and its output file
# (QUORIX_TEST_PRINTER_OUTPUT). eval "$(scripts/cups-test-server.sh env)".
set -euo pipefail
action=${1:-}
dir=${2:-${QUORIX_CUPS_DIR:-/tmp/quorix-cups-$(id -u)}}
socket="$dir/cups.sock"
root=$(cd "$(dirname "$0")/.." && pwd)
pidfile="$dir/cupsd.pid"

stop() {
  if [ -f "$pidfile" ]; then
    pid=$(cat "$pidfile")
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid"
      for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    fi
    rm -f "$pidfile"
  fi
}

# The folder that holds the scheduler's configuration, spool, cache and
# temporary files. Its filters run as "lp" when the scheduler runs as root,
# and they must reach the spool: a DIR that lp cannot reach (a checkout in a
# private folder such as mktemp -d makes) gets a working folder of its own
# under /tmp instead, one per DIR.
work_folder() {
  if [ "$(id -u)" = 0 ] && id lp >/dev/null 2>&1 &&
    ! setpriv --reuid=lp --regid=lp --clear-groups test -x "$dir/." 2>/dev/null; then
    echo "/tmp/quorix-cups-work-$(printf %s "$dir" | md5sum | cut -c1-12)"
  else
    echo "$dir"
  fi
}

start() {
  stop
  mkdir -p "$dir"
  chmod 0755 "$dir"
  work=$(work_folder)
  rm -rf "$work/etc" "$work/spool" "$work/cache" "$work/state" "$work/tmp" "$dir/log"
  mkdir -p "$work"/{etc/ppd,spool/tmp,cache,state,tmp} "$dir/log"
  chmod 0755 "$work" "$work/spool"
  chmod 1777 "$work/spool/tmp" "$work/tmp"
  cp /etc/cups/raw.types /etc/cups/raw.convs "$work/etc/" 2>/dev/null || true
  cat >"$work/etc/cups-files.conf" <<CONF
ServerRoot $work/etc
RequestRoot $work/spool
CacheDir $work/cache
StateDir $work/state
TempDir $work/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
SystemGroup root $(id -gn)
CONF
  cat >"$work/etc/cupsd.conf" <<CONF
Listen $socket
LogLevel warn
WebInterface No
Browsing Off
DefaultAuthType None
PreserveJobHistory Yes
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  /usr/sbin/cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" \
    >"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$pidfile"
  for _ in $(seq 400); do
    # lpstat -r exits 0 either way: its words tell whether the scheduler
    # answers. The default destination every test may print to is added as
    # soon as it does (a scheduler still settling may refuse it once).
    if [ "$(LC_ALL=C CUPS_SERVER="$socket" lpstat -r 2>/dev/null)" = "scheduler is running" ] &&
      CUPS_SERVER="$socket" lpadmin -p quorix-default -E -v "file://$dir/default.out" \
        -P "$root/tests/print/ppd/office.ppd" 2>"$dir/log/lpadmin.err" &&
      CUPS_SERVER="$socket" lpadmin -d quorix-default 2>>"$dir/log/lpadmin.err"; then
      return 0
    fi
    kill -0 "$(cat "$pidfile")" 2>/dev/null || break
    sleep 0.05
  done
  echo "cups-test-server: the scheduler did not start; see $dir/log" >&2
  cat "$dir/log/cupsd.out" "$dir/log/error_log" "$dir/log/lpadmin.err" >&2 2>/dev/null || true
  return 1
}

exports() {
  echo "export CUPS_SERVER=$socket"
  echo "export QUORIX_TEST_PRINTER=quorix-default"
  echo "export QUORIX_TEST_PRINTER_OUTPUT=$dir/default.out"
}

case "$action" in
  start) start; exports ;;
  stop) stop ;;
  env) exports ;;
  *) echo "usage: $0 start|stop|env [DIR]" >&2; exit 2 ;;
esac
