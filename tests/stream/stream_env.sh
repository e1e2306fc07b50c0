# Sourced by the stream tests after `top` and `build` are set: the host, no
# display (as on a server), a work folder, and the cleanup that stops the
# stream and the private server by their process ids and removes the folder.
host="$build/standin-host.exe"
unset DISPLAY WAYLAND_DISPLAY
work="$(mktemp -d)"
stream_pid=""
cleanup() {
  [ -n "$stream_pid" ] && kill $stream_pid 2>/dev/null || true  # one pid or several
  "$top/scripts/icecast-local.sh" stop "$work/ice" || true
  rm -rf "$work"
}
trap cleanup EXIT
run_host() { "$top/scripts/wine-run.sh" "$host" "$@"; }
