# Sourced by the measuring scripts that count what Wine's server spends for
# the process they time. server_ticks: the CPU time, in clock ticks, of
# WINEPREFIX's Wine server, the process whose working folder is the
# prefix's server folder (0 when none runs); tick: clock ticks a second.
server_ticks() {
    local dir pid
    dir="server-$(stat -c '%D' "$WINEPREFIX")-$(stat -c '%i' "$WINEPREFIX" | xargs printf '%x')"
    for pid in /proc/[0-9]*; do
        [[ "$(readlink "$pid/cwd" 2>/dev/null)" == */"$dir" ]] || continue
        awk '{ print $14 + $15 }' "$pid/stat"
        return
    done
    echo 0
}
tick=$(getconf CLK_TCK)
