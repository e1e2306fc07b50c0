# Sourced by the scripts whose steps install, build or wait for long
# stretches without a word. relay WHAT passes its input on line by line;
# after 9 s without a line it says "... still WHAT (N s)", so a quiet build
# never looks like a hang. A line "-> WHAT" changes what it says.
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
