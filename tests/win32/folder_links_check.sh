#!/bin/bash
# Links made on the Linux side, where Wine follows them: new-project searches
# each folder once, so a link back up adds no copies and says why, and a
# second link to a folder already searched adds nothing more.
# usage: folder_links_check.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
top="$1"
build="$2"
out="$build/folder-links-check"
rm -rf "$out"
mkdir -p "$out/media/sub/deeper"
fail() { echo "folder_links_check: $*" >&2; exit 1; }
host() { "$top/scripts/wine-run.sh" "$build/standin-host.exe" "$@" --plugin "$build/sembrolinator.dll"; }

for wav in a.wav sub/b.wav sub/deeper/c.wav; do
    python3 -c "import struct, sys; d = bytes(16); open(sys.argv[1], 'wb').write(b'RIFF' + struct.pack('<I', 36 + len(d)) + b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 1, 2, 44100, 176400, 4, 16) + b'data' + struct.pack('<I', len(d)) + d)" "$out/media/$wav"
done
ln -s .. "$out/media/sub/deeper/up"           # a loop
ln -s ../../media "$out/media/sub/whole"      # a loop through another name
ln -s sub/deeper "$out/media/zz-again"        # a second way to a folder

windows="Z:${out//\//\\}"
host new-project "$out/p.shpj" --normal "$out/media" >"$out/new.txt" 2>&1 || { cat "$out/new.txt"; fail "new-project failed"; }
grep -q ": 3 normal and 0 ID item(s)" "$out/new.txt" || { cat "$out/new.txt"; fail "not each file once"; }
for link in 'sub\deeper\up' 'sub\whole' 'zz-again'; do
    grep -qF "folder $windows\\media\\$link was searched already as " "$out/new.txt" ||
        { cat "$out/new.txt"; fail "no word about the link $link"; }
done
echo "folder_links_check: each folder searched once, each link named"
