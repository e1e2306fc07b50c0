# Sourced by the scripts that run the win32 build under Wine. use_win32_build
# NAME [DIR] sets build, host and plugin for DIR (default build/win32) and the
# Wine prefix inside it, or ends with a message from NAME saying what to build.
use_win32_build() {
    local name="$1" dir="${2:-build/win32}" f
    local hint="build the win32 preset first: cmake --preset win32 && cmake --build --preset win32"
    build="$(cd "$top" && cd "$dir" 2>/dev/null && pwd)" || { echo "$name: no build folder $dir; $hint" >&2; exit 1; }
    host="$build/standin-host.exe"
    plugin="$build/sembrolinator.dll"
    for f in "$host" "$plugin"; do
        [ -f "$f" ] || { echo "$name: $f is missing; $hint" >&2; exit 1; }
    done
    export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
}
