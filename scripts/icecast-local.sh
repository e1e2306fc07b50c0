#!/bin/bash
# A private Icecast server for streaming tests and demos: Debian's icecast2
# with a config of its own in DIR, listening on 127.0.0.1 only, on a free
# port. It is stopped by its process id, so other servers on the machine
# are never touched.
#
# Usage: scripts/icecast-local.sh start DIR [stock]  prints the port; DIR/password
#                                             holds the source password
#        scripts/icecast-local.sh restart DIR on the same port, as after a crash
#        scripts/icecast-local.sh stop DIR
# stock: Debian's own /etc/icecast2/icecast.xml with only the port, the
# address, the passwords, the log folder and (as root) the owner changed,
# as a station's server is configured; else a short config of our own.
set -euo pipefail
usage="usage: icecast-local.sh start DIR [stock] | restart DIR | stop DIR"
[ $# -eq 2 ] || { [ $# -eq 3 ] && [ "$1" = start ] && [ "$3" = stock ]; } || { echo "$usage" >&2; exit 2; }
dir="$2"
kind="${3:-own}"

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

write_config() {
  local port="$1" password="$2" logs="$3" owner=""
  # Icecast will not run as root; it drops to nobody, who must write the logs.
  [ "$(id -u)" -eq 0 ] && owner="<security><changeowner><user>nobody</user><group>nogroup</group></changeowner></security>"
  cat >"$dir/icecast.xml" <<XML
<icecast>
  <location>localhost</location>
  <admin>nobody@localhost</admin>
  <limits><clients>20</clients><sources>4</sources><source-timeout>10</source-timeout>
    <burst-on-connect>1</burst-on-connect><burst-size>65536</burst-size></limits>
  <authentication>
    <source-password>$password</source-password>
    <admin-user>admin</admin-user><admin-password>$password</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <!-- Titles every 8000 bytes: within half a second of their audio at 128 kbit/s;
       the status page reads what the source sends as UTF-8, as the listeners do. -->
  <mount type="default"><mp3-metadata-interval>8000</mp3-metadata-interval><charset>UTF-8</charset></mount>
  <fileserve>1</fileserve>
  <paths><basedir>/usr/share/icecast2</basedir><logdir>$logs</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging>
  $owner
</icecast>
XML
}

# Debian's config, changed where a local test must: everything else (the
# mounts' charset, the metadata interval, the limits) stays as shipped.
write_stock_config() {
  local port="$1" password="$2" logs="$3" stock=/etc/icecast2/icecast.xml
  [ -r "$stock" ] || { echo "icecast-local: $stock is missing (the icecast2 package ships it)" >&2; exit 1; }
  python3 - "$stock" "$dir/icecast.xml" "$port" "$password" "$logs" "$(id -u)" <<'PY'
import re, sys
src, dst, port, password, logs, uid = sys.argv[1:]
text = open(src, encoding="utf-8").read()
def change(pattern, repl, count=1):
    global text
    text, n = re.subn(pattern, repl, text, count=count, flags=re.S)
    if n == 0:
        sys.exit("icecast-local: %s has no %s to change" % (src, pattern))
change(r"(<listen-socket>\s*<port>)\d+(</port>)", r"\g<1>%s\2" % port)
change(r"<!--\s*(<bind-address>)[^<]*(</bind-address>)\s*-->", r"\g<1>127.0.0.1\2")
change(r"(<(source|relay|admin)-password>)[^<]*(</\2-password>)", lambda m: m.group(1) + password + m.group(3), 0)
change(r"(<logdir>)[^<]*(</logdir>)", r"\g<1>%s\2" % logs)
if uid == "0":  # Icecast will not run as root; it drops to nobody, who must write the logs.
    change(r"<!--\s*(<changeowner>.*?</changeowner>)\s*-->", r"\1")
open(dst, "w", encoding="utf-8").write(text)
PY
}

start() {
  command -v icecast2 >/dev/null || { echo "icecast-local: icecast2 is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
  mkdir -p "$dir"
  # The logs go to a folder of their own under /tmp: after dropping to
  # nobody the server must reach them, and DIR's parents may be private.
  local logs; logs="$(mktemp -d /tmp/icecast-local.XXXXXX)"
  echo "$logs" >"$dir/logdir"
  [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$logs"
  local password port i
  [ -s "$dir/password" ] || (umask 077; head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$dir/password")
  password="$(cat "$dir/password")"
  # A port found free may be taken before the server binds it: try again.
  for i in 1 2 3 4 5; do
    port="${same_port:-$(free_port)}"
    if [ "$kind" = stock ]; then write_stock_config "$port" "$password" "$logs"
    else write_config "$port" "$password" "$logs"; fi
    chmod 600 "$dir/icecast.xml"
    # A session of its own: Ctrl-C in the terminal ends the stream first,
    # and the server only when the script stops it. setsid runs it in place
    # here (a background job leads no group), so $! is the server's id.
    setsid icecast2 -c "$dir/icecast.xml" >"$dir/icecast.out" 2>&1 </dev/null &
    echo $! >"$dir/pid"
    echo "$port" >"$dir/port"
    echo "$kind" >"$dir/kind"
    local waited
    for waited in $(seq 50); do
      if curl -s -o /dev/null "http://127.0.0.1:$port/status-json.xsl"; then echo "$port"; return 0; fi
      kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
      sleep 0.1
    done
    stop
  done
  echo "icecast-local: the server did not start; its output:" >&2
  cat "$dir/icecast.out" "$logs/error.log" 2>/dev/null | tail -n 15 >&2
  exit 1
}

stop() {
  [ -f "$dir/pid" ] || return 0
  local pid; pid="$(cat "$dir/pid")"
  if kill "$pid" 2>/dev/null; then
    local i
    for i in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/pid"
  if [ -f "$dir/logdir" ]; then rm -rf "$(cat "$dir/logdir")" "$dir/logdir"; fi
}

same_port=""
case "$1" in
  start) start ;;
  restart) [ -f "$dir/port" ] || { echo "icecast-local: no server was started in $dir" >&2; exit 1; }
           same_port="$(cat "$dir/port")"; kind="$(cat "$dir/kind" 2>/dev/null || echo own)"; stop; start ;;
  stop) stop ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
