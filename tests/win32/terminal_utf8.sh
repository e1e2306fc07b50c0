#!/bin/bash
# On a terminal, as in a pipe, the host prints names as UTF-8: a show, a
# render's item lines, a warning and an error, each read back from a
# pseudo-terminal. usage: terminal_utf8.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
top="$1"
build="$2"
out="$build/terminal-utf8"
rm -rf "$out"
mkdir -p "$out/été"
fail() { echo "terminal_utf8: $*" >&2; exit 1; }
host() { "$top/scripts/wine-run.sh" "$build/standin-host.exe" "$@"; }
# Runs the host on a pseudo-terminal and prints what the terminal got, with
# the console's own wrapping at its width (a line end without the erase that
# ends each printed line) taken out.
on_terminal() {
    python3 - "$top/scripts/wine-run.sh" "$build/standin-host.exe" "$@" <<'PY'
import os, pty, re, select, sys
pid, fd = pty.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
got = b""
while True:
    ready, _, _ = select.select([fd], [], [], 120)
    if not ready:
        break
    try:
        data = os.read(fd, 65536)
    except OSError:
        break
    if not data:
        break
    got += data
os.waitpid(pid, 0)
sys.stdout.buffer.write(re.sub(rb"(?<!\x1b\[K)\r\r\n", b"", got))
PY
}
host make-demo-media "$out/media" >/dev/null
cp "$out/media/id_bells.wav" "$out/été/Café.wav"
cp "$out/media/id_bells.wav" "$out/été/Goné.wav"  # new-project takes only what exists; gone for the render
host new-project "$out/été/Café.shpj" --normal "$out/été/Café.wav" "$out/été/Goné.wav" >/dev/null 2>&1 ||
    fail "new-project failed"
rm "$out/été/Goné.wav"
check() {
    local what="$1" want="$2"
    shift 2
    on_terminal "$@" >"$out/terminal.txt"
    python3 -c 'import sys; sys.stdin.buffer.read().decode("utf-8")' <"$out/terminal.txt" ||
        fail "$what: the terminal got text that is not UTF-8"
    grep -qF "$want" "$out/terminal.txt" || { cat -A "$out/terminal.txt" | head -20 >&2; fail "$what: no \"$want\""; }
}
check "show" 'été\Café.wav' show "$out/été/Café.shpj"
check "render's item line" 'Café.wav' render "$out/été/Café.shpj" "$out/o.wav" --seconds 2 --no-save
check "render's warning" 'Goné.wav: no such file' render "$out/été/Café.shpj" "$out/o.wav" --seconds 20 --no-save
check "an error" 'Noël.shpj: no such file' show "$out/Noël.shpj"
echo "terminal_utf8: a terminal gets UTF-8"
