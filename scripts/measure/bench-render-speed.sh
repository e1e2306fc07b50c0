#!/bin/bash
# Times a whole render through the real plug-in DLL and the stand-in host
# under Wine: 20 items of 30 to 60 s (16-bit stereo), six of them at 48 kHz
# and the rest at 44.1 kHz, rendered once round at 44.1 kHz, in the default
# mode (one thread) and --threaded, process start included. The references, in the
# same run and on the same files: Liquidsoap playing them once into a WAV
# as fast as it can, ffmpeg decoding and resampling them into one WAV, and
# sox doing the same file by file into one WAV (sox here reads no MP3).
# Prints medians of the runs: wall time in x real time, CPU time (the host's
# with its Wine server's) and the context switches of a render, and checks
# that every default run wrote the same file.
#
# The items are also encoded as MP3 (lame) and FLAC (flac) and timed the
# same way; a format the host cannot play is named as skipped.
#
# usage: scripts/measure/bench-render-speed.sh [--runs N] [BUILD-DIR]   (default: 5 runs, build/win32, built already)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
runs=5
if [ "${1:-}" = --runs ]; then
    runs="$2"
    shift 2
fi
source "$top/scripts/win32-build.sh"
use_win32_build bench-render-speed "${1:-}"
work="$build/render-speed"
mkdir -p "$work"
cd "$work"

# The references are benchmark tools only: installed here, not by setup.sh.
need=()
command -v liquidsoap >/dev/null || need+=(liquidsoap)
command -v ffmpeg >/dev/null || need+=(ffmpeg)
command -v lame >/dev/null || need+=(lame)
command -v flac >/dev/null || need+=(flac)
command -v /usr/bin/time >/dev/null || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
    s=""; [ "$(id -u)" -ne 0 ] && s=sudo
    DEBIAN_FRONTEND=noninteractive $s apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends \
        "${need[@]}" >/dev/null
fi

# The items: a few seconds of two tones, repeated to length (content does
# not change the cost of WAV); items 0, 3, 6, 9, 12 and 15 at 48 kHz. Made
# once and kept, with their MP3 and FLAC encodings.
total=$(python3 - <<'PY'
import math, os, struct
total = 0
for k in range(20):
    rate = 48000 if k % 3 == 0 and k < 18 else 44100
    seconds = 30 + (k * 7) % 31
    total += seconds
    name = 'item%02d.wav' % k
    if os.path.exists(name):
        continue
    f1, f2 = 220 + 37 * k, 1000 + 113 * k
    period = bytearray()
    for i in range(rate):
        t = i / rate
        l = int(12000 * math.sin(2 * math.pi * f1 * t) + 4000 * math.sin(2 * math.pi * f2 * t))
        r = int(12000 * math.cos(2 * math.pi * f1 * t))
        period += struct.pack('<hh', l, r)
    data = bytes(period) * seconds
    head = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16)
    with open(name + '.part', 'wb') as out:
        out.write(head + b'data' + struct.pack('<I', len(data)) + data)
    os.rename(name + '.part', name)
print(total)
PY
)
encode() {  # WAV MP3|FLAC: writes the encoding beside it unless it is there
    local wav="$1" kind="$2" out="${1%.wav}.${2,,}"
    [ -f "$out" ] && return
    case "$kind" in
        MP3) lame --quiet --preset standard "$wav" "$out.part" ;;
        FLAC) flac --silent -5 -o "$out.part" "$wav" ;;
    esac
    mv "$out.part" "$out"
}
export -f encode
for kind in MP3 FLAC; do
    printf '%s\n' item*.wav | xargs -P 4 -I{} bash -c 'encode "$1" "$2"' _ {} "$kind"
done

run() { "$top/scripts/wine-run.sh" "$host" "$@"; }
# A fresh server for the prefix: one left in a bad state by earlier work
# can add seconds to every process start.
"$top/scripts/wine-server.sh" stop >/dev/null 2>&1 || true
"$top/scripts/wine-server.sh" start >/dev/null 2>&1 || true
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now() { date +%s.%N; }
seconds() { python3 -c "import sys; print('%.3f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$1" "$2"; }
speed() { python3 -c "import sys; print('%.0f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$total" "$1"; }

source "$top/scripts/measure/wine-server-cpu.sh"

# One timed command: its wall time into $1.times, from its rusage its CPU
# time (with the Wine server's meanwhile) into $1.cpu and its voluntary plus
# involuntary context switches into $1.switches.
timed() {
    local name="$1"
    shift
    local began ended before after
    before=$(server_ticks)
    began=$(now)
    /usr/bin/time -f '%w %c %U %S' -o "$name.rusage" "$@" >"$name.log" 2>&1 || { cat "$name.log" >&2; return 1; }
    ended=$(now)
    after=$(server_ticks)
    seconds "$began" "$ended" >>"$name.times"
    awk '{ print $1 + $2 }' "$name.rusage" >>"$name.switches"
    awk -v s=$((after - before)) -v t="$tick" '{ printf "%.3f\n", $3 + $4 + s / t }' "$name.rusage" >>"$name.cpu"
}

ffmpeg_render() {  # FILES...: one WAV of them all at 44.1 kHz, as the render writes (32-bit float)
    local inputs=() filters="" labels="" i=0 f
    for f in "$@"; do
        inputs+=(-i "$f")
        filters+="[$i:a]aresample=44100[a$i];"
        labels+="[a$i]"
        i=$((i + 1))
    done
    ffmpeg -nostdin -v error -y "${inputs[@]}" -filter_complex "${filters}${labels}concat=n=$i:v=0:a=1[out]" \
        -map "[out]" -c:a pcm_f32le ffmpeg.wav
}

liquidsoap_render() {  # M3U: plays the list once into a WAV, with no clock holding it to real time
    cat >render.liq <<EOF
settings.log.stdout.set(false)
settings.log.file.set(false)
settings.init.allow_root.set(true)
settings.frame.audio.samplerate.set(44100)
s = playlist(mode="normal", loop=false, reload_mode="never", "$1")
clock.assign_new(sync="none", [s])
output.file(%wav(stereo=true), "liquidsoap.wav", fallible=true, on_stop=shutdown, s)
EOF
    liquidsoap render.liq
}

sox_render() {  # FILES...: each at 44.1 kHz into one stream, written as one WAV (32-bit float)
    local f
    for f in "$@"; do
        sox -V1 "$f" -t raw -e floating-point -b 32 -c 2 -r 44100 -
    done | sox -V1 -t raw -e floating-point -b 32 -c 2 -r 44100 - -e floating-point -b 32 sox.wav
}

export -f ffmpeg_render liquidsoap_render sox_render

echo "20 items, $total s of audio in all (six at 48 kHz), medians of $runs runs"
for kind in WAV MP3 FLAC; do
    ext="${kind,,}"
    items=(item*."$ext")
    rm -f ./*.times ./*.switches ./*.cpu
    # A second of audio says whether the host plays the format at all.
    if ! run new-project "speed-$ext.shpj" --plugin "$plugin" --normal "${items[@]}" >probe.log 2>&1 ||
        ! run render "speed-$ext.shpj" probe.wav --plugin "$plugin" --seconds 1 --no-save \
            >>probe.log 2>&1 || grep -q "cannot play" probe.log; then
        echo "$kind: skipped, the host does not play it yet ($(grep -m1 -i 'cannot\|error' probe.log))"
        continue
    fi
    printf '%s\n' "$PWD"/item*."$ext" >"items-$ext.m3u"
    sums=()
    for ((r = 0; r < runs; r++)); do
        for mode in default threaded; do
            flag=(); [ "$mode" = threaded ] && flag=(--threaded)
            timed "$mode" "$top/scripts/wine-run.sh" "$host" render "speed-$ext.shpj" speed.wav --plugin "$plugin" \
                --seconds "$total" --seed 1 --no-save "${flag[@]}"
            # The items never fall silent, so any stretch of zeros is a late read.
            python3 -c "import sys; d = open('speed.wav', 'rb').read(); sys.exit(d[100:].count(bytes(4096)) != 0)" ||
                echo "  $mode: silent stretches of 512 frames or more in run $r"
            [ "$mode" = default ] && sums+=("$(md5sum <speed.wav)")
        done
        timed liquidsoap bash -c 'liquidsoap_render "$1"' _ "items-$ext.m3u"
        timed ffmpeg bash -c 'ffmpeg_render "$@"' _ "${items[@]}"
        [ "$kind" = MP3 ] || timed sox bash -c 'sox_render "$@"' _ "${items[@]}"
    done
    echo "$kind:"
    refs=(liquidsoap ffmpeg); [ "$kind" = MP3 ] || refs+=(sox)
    for mode in default threaded "${refs[@]}"; do
        t=$(median <"$mode.times")
        c=$(median <"$mode.cpu")
        printf '  %-11s %6.2f s: %5s x real time, cpu %6.2f s (cpu/wall %4.2f), %8s context switches\n' "$mode" "$t" \
            "$(speed "$t")" "$c" "$(python3 -c "import sys; print(float(sys.argv[1]) / float(sys.argv[2]))" "$c" "$t")" \
            "$(median <"$mode.switches")"
    done
    against="  default against (their wall time over ours):"
    for mode in "${refs[@]}"; do
        against+=" $mode $(python3 -c "import sys; print('%.2f x' % (float(sys.argv[2]) / float(sys.argv[1])))" \
            "$(median <default.times)" "$(median <"$mode.times")"),"
    done
    echo "${against%,}"
    [ "$kind" = MP3 ] && echo "  (sox here reads no MP3)"
    distinct=$(printf '%s\n' "${sums[@]}" | sort -u | wc -l)
    [ "$distinct" -eq 1 ] && echo "  every default run wrote the same file" ||
        echo "  default runs wrote $distinct different files"
done
rm -f speed.wav probe.wav liquidsoap.wav ffmpeg.wav sox.wav
