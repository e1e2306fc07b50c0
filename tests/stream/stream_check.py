#!/usr/bin/env python3
"""Checks a recording of the stream made by a client that is not ours.

    stream_check.py media DIR                  writes the tone items and prints their frequencies
    stream_check.py media-tagged DIR           the same items encoded with tags (FLAC, MP3, Ogg Vorbis, Opus)
    stream_check.py check mp3|ogg REC HEADERS PLAY.LOG [tags]

Each item is a steady tone of its own frequency, so an item's start can be
found in the decoded audio. The check: every title arrives in the order of
the play log, each within one second of its item's start in the audio; the
recording decodes without errors and holds no silence (the items hold none).
With "tags" each title is the one the item's tags give ("Artist - Title",
the title alone, the file name for the untagged ID), in the stream and in
the play log's title field.
"""
import array
import math
import os
import re
import struct
import subprocess
import sys
import wave

RATE = 44100
# name: (frequency, seconds); the ID is the highest tone.
ITEMS = {"tone_330": (330, 3.3), "tone_440": (440, 4.1), "tone_550": (550, 3.7), "tone_660": (660, 4.6),
         "tone_880": (880, 3.9), "id_1760": (1760, 1.9)}
WINDOW = 0.04      # seconds per frequency estimate
TOLERANCE = 1.0    # a title within this of its item's start
SILENT_RUN = 0.03  # seconds of near silence that count as a dropout
# name: (how it is encoded and tagged, the title expected from its tags).
TAGGED = {"tone_330": ("flac", "Tone Band - Tone 330"), "tone_440": ("mp3-id3v2", "Mp3 Band - Tone 440"),
          "tone_550": ("mp3-id3v1", "Old Band - Tone 550"), "tone_660": ("ogg", "Tone 660"),
          "tone_880": ("opus", "Opus Band - Tone 880"), "id_1760": ("flac-untagged", "id_1760")}


def write_media(folder):
    for name, (freq, seconds) in ITEMS.items():
        sub = os.path.join(folder, "ids" if name.startswith("id_") else "normal")
        os.makedirs(sub, exist_ok=True)
        with wave.open(os.path.join(sub, name + ".wav"), "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(RATE)
            n = int(seconds * RATE)
            # Starts at its crest, so no item begins with a quiet stretch.
            samples = array.array("h", (int(12000 * math.cos(2 * math.pi * freq * i / RATE)) for i in range(n)
                                        for _ in (0, 1)))
            w.writeframes(samples.tobytes())


def encode_tagged(folder):
    """The tone items encoded by Debian's encoders, tagged as TAGGED says."""
    write_media(folder)
    for name, (kind, title) in TAGGED.items():
        sub = os.path.join(folder, "ids" if name.startswith("id_") else "normal")
        wav = os.path.join(sub, name + ".wav")
        artist, _, song = title.rpartition(" - ")
        out = os.path.join(sub, name)
        commands = {
            "flac": ["flac", "-s", "-f", "-T", "TITLE=" + song, "-T", "ARTIST=" + artist, "-o", out + ".flac", wav],
            "flac-untagged": ["flac", "-s", "-f", "-o", out + ".flac", wav],
            "mp3-id3v2": ["lame", "--quiet", "-b", "192", "--id3v2-only", "--tt", song, "--ta", artist, wav, out + ".mp3"],
            "mp3-id3v1": ["lame", "--quiet", "-b", "192", "--id3v1-only", "--tt", song, "--ta", artist, wav, out + ".mp3"],
            "ogg": ["oggenc", "-Q", "-q", "5", "-t", song, "-o", out + ".ogg", wav],
            "opus": ["opusenc", "--quiet", "--title", song, "--artist", artist, wav, out + ".opus"],
        }
        subprocess.run(commands[kind], check=True)
        os.remove(wav)


def decode(data, fmt):
    """Raw 16-bit stereo at RATE from ffmpeg, and whatever it complained about."""
    run = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-f", fmt, "-i", "pipe:0", "-f", "s16le", "-ac", "2",
                          "-ar", str(RATE), "pipe:1"], input=data, capture_output=True)
    if run.returncode != 0:
        return None, run.stderr.decode(errors="replace")
    pcm = array.array("h")
    pcm.frombytes(run.stdout[: len(run.stdout) // 4 * 4])
    return pcm, run.stderr.decode(errors="replace").strip()


def split_icy(raw, metaint):
    """The audio bytes and (audio offset, title) for each metadata block."""
    audio, titles, at = bytearray(), [], 0
    while at < len(raw):
        chunk = raw[at: at + metaint]
        audio += chunk
        at += len(chunk)
        if len(chunk) < metaint or at >= len(raw):
            break
        length = raw[at] * 16
        block = raw[at + 1: at + 1 + length]
        at += 1 + length
        if len(block) < length:
            break
        if length:
            m = re.search(rb"StreamTitle='(.*?)';", block, re.S)
            if m:
                titles.append((len(audio), m.group(1).decode("utf-8", "replace")))
    return bytes(audio), titles


def ogg_chains(raw):
    """The recording cut into its chained streams: (bytes, title) each."""
    chains, at = [], 0
    packets = {}
    while True:
        at = raw.find(b"OggS", at)
        if at < 0 or at + 27 > len(raw):
            break
        flags = raw[at + 5]
        serial = struct.unpack_from("<I", raw, at + 14)[0]
        nseg = raw[at + 26]
        if at + 27 + nseg > len(raw):
            break
        lacing = raw[at + 27: at + 27 + nseg]
        size = 27 + nseg + sum(lacing)
        if at + size > len(raw):
            break
        page = raw[at: at + size]
        if flags & 2:
            chains.append([bytearray(), None, serial])
            packets[serial] = bytearray()
        if chains and chains[-1][2] == serial:
            chains[-1][0] += page
            if chains[-1][1] is None:  # the comment packet follows the identification packet
                packets[serial] += page[27 + nseg:]
                m = re.search(rb"\x03vorbis", packets[serial])
                if m:
                    chains[-1][1] = vorbis_title(bytes(packets[serial][m.end():]))
        at += size
    return [(bytes(c[0]), c[1] or "") for c in chains]


def vorbis_title(body):
    try:
        vendor = struct.unpack_from("<I", body, 0)[0]
        at = 4 + vendor
        count = struct.unpack_from("<I", body, at)[0]
        at += 4
        for _ in range(min(count, 64)):
            length = struct.unpack_from("<I", body, at)[0]
            text = body[at + 4: at + 4 + length].decode("utf-8", "replace")
            at += 4 + length
            if text.upper().startswith("TITLE="):
                return text[6:]
    except struct.error:
        return None
    return ""


def tone_runs(pcm):
    """(start seconds, item name) for each run of one tone in the left channel."""
    freqs = {f: name for name, (f, _) in ITEMS.items()}
    step = int(WINDOW * RATE)
    labels = []
    for w in range(0, len(pcm) // 2 - step, step):
        left = pcm[2 * w: 2 * (w + step): 2]
        crossings = sum(1 for a, b in zip(left, left[1:]) if (a < 0) != (b < 0))
        f = crossings / 2 / WINDOW
        near = min(freqs, key=lambda k: abs(k - f))
        labels.append(freqs[near] if abs(near - f) < 40 else None)
    runs = []
    for i, name in enumerate(labels):
        if name and (not runs or runs[-1][1] != name) and labels[i: i + 3] == [name] * 3:
            runs.append((i * WINDOW, name))
    return runs


def silent_stretches(pcm):
    run, found, longest = 0, 0, 0
    for i in range(0, len(pcm), 2):
        if abs(pcm[i]) < 30 and abs(pcm[i + 1]) < 30:
            run += 1
            longest = max(longest, run)
        else:
            if run >= SILENT_RUN * RATE:
                found += 1
            run = 0
    return found, longest / RATE


def played_names(log):
    names = []
    for line in open(log, encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        names.append(line.rstrip("\n").split("\t")[3].rsplit(".", 1)[0])
    return names


def logged_titles(log):
    """name: the play log's title field, for a log with one."""
    titles = {}
    for line in open(log, encoding="utf-8"):
        fields = line.rstrip("\n").split("\t")
        if not line.startswith("#") and len(fields) >= 5:
            titles[fields[3].rsplit(".", 1)[0]] = fields[4]
    return titles


def check(fmt, rec, headers, log, mode=""):
    expected = (lambda name: TAGGED[name][1]) if mode == "tags" else (lambda name: name)
    raw = open(rec, "rb").read()
    problems = []
    if fmt == "mp3":
        m = re.search(r"icy-metaint:\s*(\d+)", open(headers, errors="replace").read(), re.I)
        if not m:
            return ["the server's answer has no icy-metaint: the client was sent no titles"]
        audio, marks = split_icy(raw, int(m.group(1)))
        pcm, errors = decode(audio, "mp3")
        bitrate = 128000
        titles = [(offset * 8 / bitrate, text) for offset, text in marks]
    else:
        pcm, errors, titles, frames = array.array("h"), "", [], 0
        for data, title in ogg_chains(raw):
            part, err = decode(data, "ogg")
            if part is None:
                return ["ffmpeg cannot decode a chain of the recording: " + err]
            errors += err
            titles.append((frames / RATE, title))
            frames += len(part) // 2
            pcm += part
    if pcm is None:
        return ["ffmpeg cannot decode the recording: " + errors]
    if errors:
        problems.append("ffmpeg reported errors while decoding: " + errors[:300])
    seconds = len(pcm) / 2 / RATE
    if seconds < 25:
        problems.append("the recording holds %.1f s of audio, less than 25" % seconds)
    dropouts, longest = silent_stretches(pcm)
    if dropouts:
        problems.append("%d stretch(es) of silence of %.0f ms or more (longest %.0f ms)" %
                        (dropouts, SILENT_RUN * 1000, longest * 1000))

    runs = tone_runs(pcm)
    names = played_names(log)
    heard = [name for _, name in runs]
    # The items heard follow each other as in the play log.
    if not any(names[i: i + len(heard)] == heard for i in range(len(names))):
        problems.append("the items heard %s are not a stretch of the play log %s" % (heard, names))
    # Each item that starts inside the recording has its title within a second.
    for start, name in runs:
        if start < TOLERANCE or start > seconds - TOLERANCE:
            continue
        near = [t for t in titles if abs(t[0] - start) <= TOLERANCE]
        if not near:
            problems.append("%s starts at %.2f s of the recording but no title came within %.0f s (titles: %s)" %
                            (name, start, TOLERANCE, [(round(t, 2), x) for t, x in titles]))
        elif near[-1][1] != expected(name):
            problems.append("%s starts at %.2f s but the title there is %r, not %r" %
                            (name, start, near[-1][1], expected(name)))
        else:
            print("stream_check: %-9s starts at %6.2f s, its title at %6.2f s" % (name, start, near[-1][0]))
    # And no title names an item other than the one that plays.
    for at, text in titles:
        playing = [name for start, name in runs if start <= at + TOLERANCE]
        if text and playing and text != expected(playing[-1]) and \
                text not in [expected(n) for s, n in runs if abs(s - at) <= TOLERANCE]:
            problems.append("the title %r at %.2f s names an item that is not playing (%s)" % (text, at, playing[-1]))
    if mode == "tags":
        for name, title in logged_titles(log).items():
            if title != expected(name):
                problems.append("the play log gives %s the title %r, not %r" % (name, title, expected(name)))
        if not logged_titles(log):
            problems.append("the play log has no title field")
    print("stream_check: %.1f s of %s decoded, %d item start(s), %d title(s)" % (seconds, fmt, len(runs), len(titles)))
    return problems


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "media":
        write_media(sys.argv[2])
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "media-tagged":
        encode_tagged(sys.argv[2])
        return 0
    if len(sys.argv) in (6, 7) and sys.argv[1] == "check" and sys.argv[2] in ("mp3", "ogg") and \
            sys.argv[6:] in ([], ["tags"]):
        problems = check(*sys.argv[2:])
        for p in problems:
            print("stream_check: " + p, file=sys.stderr)
        return 1 if problems else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
