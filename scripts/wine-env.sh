# Sourced by everything that runs the win32 build under Wine (the
# standin-host wrapper, the tests' emulator, the scripts): the build tree's
# one Wine prefix, quiet logs, and a UTF-8 Unix locale, so that Linux file
# names decode the same whatever the caller's LANG.
wine_env_top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$wine_env_top/build/win32/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# Wine reads names in the Unix locale's charset and takes the ANSI code page
# from its language: C.UTF-8 gives 1252, a UTF-8-only language such as
# hi_IN.UTF-8 gives 65001. A caller's UTF-8 locale is kept; any other (none,
# C, a Latin-1 one, one not installed) becomes its language's UTF-8 twin when
# installed, else C.UTF-8.
wine_env_utf8_locale() {
    [ "$(locale charmap 2>/dev/null)" = UTF-8 ] && return 0
    local asked="${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" language pick=C.UTF-8
    language="${asked%%[.@]*}"
    case "$language" in
        "" | C | POSIX) ;;
        *) [ "$(LC_ALL="$language.UTF-8" locale charmap 2>/dev/null)" = UTF-8 ] && pick="$language.UTF-8" ;;
    esac
    if [ -n "$asked" ] && [ "$pick" = C.UTF-8 ] && [ "$(LC_ALL="$asked" locale 2>&1 >/dev/null)" != "" ]; then
        echo "wine: the locale $asked is not installed; Wine runs under C.UTF-8 (code page 1252)" >&2
    fi
    export LC_ALL="$pick"
}
wine_env_utf8_locale

# The prefix is made on first use (about 600 MB); the one run that makes
# its folder says so.
if [ ! -d "$WINEPREFIX" ] && mkdir -p "$(dirname "$WINEPREFIX")" && mkdir "$WINEPREFIX" 2>/dev/null; then
    echo "wine: making the Wine prefix $WINEPREFIX (once: about 600 MB, 10 to 30 s)" >&2
    wine wineboot -i </dev/null >/dev/null 2>&1 || true  # Wine's own lines about it stay out
fi
