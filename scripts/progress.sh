# Sourced by the scripts a newcomer runs first: long steps say that they are
# still going, so a first run never looks hung.
# ticking LABEL CMD...: runs CMD and prints "LABEL: still going (N s)" every
# 10 s on stderr (so CMD's own output can be sent away) until it ends;
# returns CMD's exit code.
ticking() {
  local label="$1" ticker rc=0
  shift
  (t=0; while sleep 10; do t=$((t + 10)); echo "$label: still going ($t s)" >&2; done) &
  ticker=$!
  "$@" || rc=$?
  kill "$ticker" 2>/dev/null || true
  wait "$ticker" 2>/dev/null || true
  return "$rc"
}
# build_steps DIR [TARGET...]: builds with one line per compile or link step
# (and the compiler's errors).
build_steps() {
  local dir="$1" targets=() rc=0
  shift
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$dir" -j4 "${targets[@]}" > >(grep --line-buffered -E '^\[ *[0-9]+%\] (Building|Linking)|error' || true) 2>&1 ||
    rc=$?
  [ "$rc" -eq 0 ] || echo "build failed in $dir (cmake --build $dir shows all of it)" >&2
  return "$rc"
}
