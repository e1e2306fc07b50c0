# Sourced by the demo scripts. read_demo_media reads the stand-in host's
# make-demo-media lines (queue, a tab, path) from standard input into the
# arrays `normal` and `ids`.
read_demo_media() {
    normal=()
    ids=()
    local queue path
    while IFS=$'\t' read -r queue path; do
        path="${path%$'\r'}"
        case "$queue" in
            normal) normal+=("$path") ;;
            id) ids+=("$path") ;;
        esac
    done
}

# encode_demo_media MEDIA-DIR: three of the demo items as a station's
# library holds them, made with Debian's encoders beside the WAVs: one
# normal item as MP3 (lame), one as FLAC (flac), one ID as Ogg Vorbis
# (oggenc). Their entries in `normal` and `ids` name the encoded files.
demo_encodings=("demo_harbour_lights mp3" "demo_night_drive flac" "id_bells ogg")
encode_demo_media() {
    local dir="$1" entry name ext wav made i tool
    for tool in lame flac oggenc; do
        command -v "$tool" >/dev/null || { echo "demo: $tool is missing (bash scripts/setup.sh installs it)" >&2; return 1; }
    done
    for entry in "${demo_encodings[@]}"; do
        read -r name ext <<<"$entry"
        wav="$dir/$name.wav"
        made="$dir/$name.$ext"
        [ -f "$wav" ] || { echo "demo: $wav is missing" >&2; return 1; }
        if [ ! -s "$made" ] || [ "$made" -ot "$wav" ]; then
            case "$ext" in
                mp3) lame --quiet -V 2 "$wav" "$made" ;;
                flac) flac --silent --force -o "$made" "$wav" ;;
                ogg) oggenc --quiet -q 5 -o "$made" "$wav" ;;
            esac || { echo "demo: cannot encode $wav as $ext" >&2; return 1; }
        fi
        for i in "${!normal[@]}"; do
            [[ "${normal[$i]}" == *"$name.wav" ]] && normal[$i]="${normal[$i]%.wav}.$ext"
        done
        for i in "${!ids[@]}"; do
            [[ "${ids[$i]}" == *"$name.wav" ]] && ids[$i]="${ids[$i]%.wav}.$ext"
        done
    done
    return 0
}
