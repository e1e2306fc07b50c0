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
