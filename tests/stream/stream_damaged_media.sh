#!/bin/bash
# Damaged Ogg Vorbis files in a station's rotation, through the real DLL and
# host: the normal items hold a 6-channel file whose setup header's
# codebooks cannot be built (libvorbis once divided by zero on it) and a
# chained file whose third link does not parse, and the same 6-channel file
# is the only ID, which the plug-in asks for again and again. The project is
# made while the files are whole; they are damaged after, as a library's
# files are. render and stream each name both files once, play the rest for
# as long as asked, and save the rotation.
#
# Usage: stream_damaged_media.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
top="$1" build="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/stream_env.sh"
fail() { echo "stream_damaged_media: $*" >&2; exit 1; }
media="$build/test-media"
python3 "$here/stream_check.py" media "$work/media" >/dev/null
rm -f "$work/media/ids/"*
normal="$work/media/normal" ids="$work/media/ids"
cp "$media/track3.ogg" "$normal/six.ogg"
cp "$media/track3.ogg" "$normal/chained.ogg"
cp "$media/track3.ogg" "$ids/six-id.ogg"
project="$work/damaged.shpj"
run_host new-project "$project" --normal "$normal" --id "$ids" --param random=0 >/dev/null
cp "$media/overfull-book.ogg" "$normal/six.ogg"
cp "$media/broken-third-link.ogg" "$normal/chained.ogg"
cp "$media/overfull-book.ogg" "$ids/six-id.ogg"

# checks NAME: the run's messages name each damaged file once, with its
# reason, and nothing crashed.
checks() {
  ! grep -qi 'crash\|exception' "$work/err" || fail "$1 crashed: $(cat "$work/err")"
  for said in "six.ogg: Ogg Vorbis codebooks do not decode" "six-id.ogg: Ogg Vorbis codebooks do not decode" \
              "chained.ogg: Ogg Vorbis headers do not decode"; do
    [ "$(grep -c -- "cannot play .*$said" "$work/err")" -eq 1 ] || fail "$1 does not say once '$said': $(cat "$work/err")"
  done
}

before="$(sha256sum <"$project")"
status=0
run_host render "$project" "$work/out.wav" --seconds 40 --log "$work/play.log" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "render ended with $status: $(cat "$work/out" "$work/err")"
checks render
grep -q '^rendered 00:40.000' "$work/out" || fail "render did not play 40 s: $(cat "$work/out")"
grep -q 'tone_880' "$work/play.log" || fail "render did not come round the rotation: $(cat "$work/play.log")"
[ "$(sha256sum <"$project")" != "$before" ] || fail "render did not save the rotation"

port="$("$top/scripts/icecast-local.sh" start "$work/ice")"
before="$(sha256sum <"$project")"
status=0
run_host stream "$project" --server "http://127.0.0.1:$port/damaged.mp3" --password-file "$work/ice/password" \
  --seconds 12 >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "stream ended with $status: $(cat "$work/out" "$work/err")"
checks stream
grep -q '^streamed 00:12.000' "$work/out" || fail "the stream did not last 12 s: $(cat "$work/out")"
[ "$(sha256sum <"$project")" != "$before" ] || fail "stream did not save the rotation"
echo "damaged_media: render and stream named the damaged files once and played on"
