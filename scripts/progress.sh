# Sourced by the scripts whose steps install, build or wait for long
# stretches, so a first run never looks like a hang.
# relay WHAT passes its input on line by line; after 9 s without a line it
# says "... still WHAT (N s)". A line "-> WHAT" changes what it says.
relay() {
  local what="$1" began=$SECONDS last=$SECONDS line="" held=""
  while :; do
    if IFS= read -r -t 1 line; then
      line="$held$line" held=""
      [[ "$line" == "-> "* ]] && what="${line#-> }"
      printf '%s\n' "$line"
      last=$SECONDS
    elif [ $? -gt 128 ]; then
      # Timed out: keep what came of an unfinished line for the next read.
      held+="$line"
      if (( SECONDS - last >= 9 )); then
        echo "... still $what ($((SECONDS - began)) s)"
        last=$SECONDS
      fi
    else
      [ -z "$held$line" ] || printf '%s\n' "$held$line"
      return 0
    fi
  done
}

# A length of time for people: 42 s, 3 min 05 s.
say_seconds() {
  if [ "$1" -lt 60 ]; then echo "$1 s"; else printf '%d min %02d s\n' $(($1 / 60)) $(($1 % 60)); fi
}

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
