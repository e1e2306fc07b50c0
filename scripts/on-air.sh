#!/bin/bash
# Puts the demo rotation on air: builds what is missing, starts a private
# Icecast server (Debian's icecast2, a config of its own in a temporary
# folder, 127.0.0.1 only, a free port), prints the URL to open in a player
# and streams the demo project to it through the real DLL under Wine, with
# each item's title as the stream's metadata. Ctrl-C ends it; the project
# is saved, so the next run carries the rotation on. With --control PORT the
# operator's page is served at http://127.0.0.1:PORT/, and it may add media
# from the demo's media folder.
#
# usage: bash scripts/on-air.sh [--ogg] [--seconds S] [--fresh] [--control PORT]
# ON_AIR_OUT (default out/on-air) holds the media, the project and the play log.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
format=mp3 seconds=() fresh=0 control=
while [ $# -gt 0 ]; do
  case "$1" in
    --ogg) format=ogg ;;
    --seconds) [ $# -ge 2 ] || { echo "on-air: --seconds wants a number" >&2; exit 2; }; seconds=(--seconds "$2"); shift ;;
    --fresh) fresh=1 ;;
    --control) [[ $# -ge 2 && "$2" =~ ^[0-9]+$ ]] || { echo "on-air: --control wants a port number" >&2; exit 2; }
      control="$2"; shift ;;
    *) echo "usage: bash scripts/on-air.sh [--ogg] [--seconds S] [--fresh] [--control PORT]" >&2; exit 2 ;;
  esac
  shift
done

source scripts/progress.sh
bash scripts/setup.sh
echo "== configuring the 32-bit build (the first time it builds the media libraries, about 2 min)"
ticking configure cmake --preset win32 >/dev/null
echo "== building the plug-in and the stand-in host"
build_steps build/win32 standin-host sembrolinator
source scripts/demo-media.sh
# The build's one prefix; the stream makes its windows without a display.
run() { scripts/wine-run.sh build/win32/standin-host.exe "$@"; }

out="${ON_AIR_OUT:-out/on-air}"
project="$out/demo.shpj"
mkdir -p "$out"
[ "$fresh" -eq 1 ] && rm -f "$project"
if [ ! -s "$project" ]; then
  echo "== making the demo media and project in $out"
  read_demo_media < <(run make-demo-media "$out/media")
  [ "${#normal[@]}" -gt 0 ] || { echo "on-air: no demo media made" >&2; exit 1; }
  run new-project "$project" --normal "${normal[@]}" --id "${ids[@]}" --param IDint=1 >/dev/null
fi

server="$(mktemp -d)"
cleanup() {
  scripts/icecast-local.sh stop "$server" || true
  rm -rf "$server"
}
trap cleanup EXIT
echo "== starting a private Icecast server"
port="$(scripts/icecast-local.sh start "$server")"
url="http://127.0.0.1:$port/demo.$format"
echo "== on air: open $url in a player (for example: ffplay $url, mpv $url or vlc $url)"
echo "== the titles change with each item; Ctrl-C ends the stream"
page=()
if [ -n "$control" ]; then
  echo "== the operator's page: open http://127.0.0.1:$control/ in a browser (media to add: $out/media)"
  page=(--control "127.0.0.1:$control" --control-media "$out/media")
fi
status=0
run stream "$project" --server "$url" --password-file "$server/password" --format "$format" \
  --name "Sembrolinator demo" --description "the demo rotation" --log "$out/play.log" "${seconds[@]}" \
  "${page[@]}" || status=$?
exit "$status"
