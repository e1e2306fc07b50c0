#!/usr/bin/env python3
"""Every command of the operator's page against a running stream's real
plug-in, by plain HTTP (no browser): each answer, its effect on the queues
as the next state and rows show them, and the refusals.

    operator_commands.py URL MEDIA-DIR    MEDIA-DIR holds extra/ (files to add) and the links
"""
import json
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

URL = sys.argv[1].rstrip("/")
HOST = urllib.parse.urlsplit(URL).netloc
failures = []


def call(method, path, fields=None, headers=None):
    body = urllib.parse.urlencode(fields or {}).encode() if method == "POST" else None
    request = urllib.request.Request(URL + path, data=body, method=method, headers=headers or {})
    if method == "POST":
        request.add_header("Content-Type", "application/x-www-form-urlencoded")
        request.add_header("Origin", "http://" + HOST)
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, answer.read().decode(), dict(answer.headers)
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode(), dict(error.headers)


def state():
    status, body, _ = call("GET", "/api/state")
    assert status == 200, body
    return json.loads(body)


def rows():
    status, body, _ = call("GET", "/api/rows?from=0&count=1000")
    assert status == 200, body
    return json.loads(body)


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else ": " + detail))
    if not ok:
        failures.append(what)


def command(path, fields, status=200):
    got, body, _ = call("POST", path, fields)
    check(f"{path} {fields} answers {status}", got == status, f"{got} {body}")
    return json.loads(body) if body.startswith("{") else {}


def until(what, test, seconds=3.0):
    """Polls the state until test(state, rows) holds; the page sees what the view shows."""
    end = time.monotonic() + seconds
    while True:
        s, r = state(), rows()
        if test(s, r):
            return s, r
        if time.monotonic() > end:
            check(what, False, json.dumps(s)[:400])
            return s, r
        time.sleep(0.1)


def names(r, queue=None):
    return [i["name"] for i in r["items"] if queue is None or (i["type"] == "ID") == (queue == "ID")]


def selection(action, names_wanted, r):
    items = [i["item"] for i in r["items"] if i["name"] in names_wanted]
    return command("/api/selection", {"action": action, "items": ",".join(map(str, items)), "version": r["version"]})


def main():
    s, r = until("a normal item playing", lambda s, r: s["playing"] is not None and s["playing"]["queue"] == "normal",
                 20)
    status, body, headers = call("GET", "/")
    check("the page is served with its policy", status == 200 and "default-src 'self'" in
          headers.get("Content-Security-Policy", ""), str(headers))

    # Play next: the last normal item comes right after the playing one.
    playing = s["playing"]["name"]
    last = [n for n in names(r, "normal") if n != playing][-1]
    selection("next", [last], r)
    s, r = until("play next puts it after the playing item",
                 lambda s, r: s["playingRow"] >= 0 and names(r)[s["playingRow"] + 1:][:1] == [last])
    check("the page's next item is the one put next", s["next"] and s["next"]["name"] == last, json.dumps(s["next"]))
    command("/api/skip", {})
    s, r = until("skip starts the item put next", lambda s, r: s["playing"] and s["playing"]["name"] == last, 2)

    # Prolong: to the end of its own queue.
    first_other = [n for n in names(r, "normal") if n not in (playing, last)][0]
    selection("prolong", [first_other], r)
    until("prolong moves it to the end of its queue", lambda s, r: names(r, "normal")[-1] == first_other)

    # Set type ID, then normal again: to the end of the other queue and back.
    _, r = until("", lambda s, r: True)
    selection("id", [first_other], r)
    s, r = until("set type ID moves it into the ID queue", lambda s, r: names(r, "ID")[-1] == first_other)
    selection("normal", [first_other], r)
    until("set type normal moves it back", lambda s, r: names(r, "normal")[-1] == first_other)

    # Sort by file name, then randomize: each queue keeps its items.
    before = sorted(names(rows()))
    command("/api/order", {"how": "name"})
    s, r = until("sort by file name sorts the normal queue",
                 lambda s, r: names(r, "normal") == sorted(names(r, "normal"), key=lambda n: n.encode()))
    command("/api/order", {"how": "random"})
    command("/api/order", {"how": "path"})
    _, r = until("the orders keep every item", lambda s, r: sorted(names(r)) == before)

    # The filter: typed into the editor's box, the rows the editor shows.
    command("/api/filter", {"text": "tone_b"})
    s, r = until("the filter leaves the matching rows", lambda s, r: s["filter"] == "tone_b" and s["rows"] == 1)
    check("a filtered row names its item", names(r) == ["tone_b.wav"], str(names(r)))
    selection("prolong", ["tone_b.wav"], r)  # a selection in the filtered list
    command("/api/filter", {"text": ""})
    s, r = until("an empty filter shows every row", lambda s, r: s["rows"] == len(before))
    check("the filtered selection acted on its item", names(r, "normal")[-1] == "tone_b.wav", str(names(r)))

    # A stale version is refused, not carried out on other items.
    stale = r["version"] - 1
    got, body, _ = call("POST", "/api/selection", {"action": "remove", "items": "0", "version": stale})
    check("a selection from an older list is refused with 409", got == 409, f"{got} {body}")

    # Parameters through the editor's controls.
    command("/api/param", {"name": "IDint", "value": "2.5"})
    command("/api/param", {"name": "random", "value": "0"})
    until("the parameters follow", lambda s, r: s["params"]["IDint"] == 2.5 and s["params"]["random"] == 0)
    command("/api/param", {"name": "scupd", "value": "0"})
    until("scupd off", lambda s, r: s["params"]["scupd"] is False)
    command("/api/param", {"name": "scupd", "value": "1"})
    until("scupd on", lambda s, r: s["params"]["scupd"] is True)

    # Adding media: a file and a folder under the media folder; nothing from outside it.
    count = s["normalCount"]
    command("/api/add", {"path": "extra/new one.wav"})
    s, r = until("an added file joins the normal queue at its end",
                 lambda s, r: s["normalCount"] == count + 1 and names(r, "normal")[-1] == "new one.wav")
    command("/api/add", {"path": "extra"})
    until("an added folder adds its media", lambda s, r: s["normalCount"] == count + 3)
    command("/api/add", {"path": "inside/new one.wav"})  # a link that stays inside
    for refused in ["../outside.wav", "/etc", "out-link", "out-link/secret.wav", "file-out.wav", "C:/windows",
                    "missing.wav"]:
        command("/api/add", {"path": refused}, 403)
    status, body, _ = call("GET", "/api/media?dir=extra")
    check("the media folder lists", status == 200 and "new one.wav" in body, body)
    status, body, _ = call("GET", "/api/state", headers={"Host": "rebound.example:80"})
    check("a foreign host name is refused", status == 403, f"{status} {body}")

    # Remove: the item leaves its queue for good.
    s, r = until("", lambda s, r: True)
    command("/api/selection", {"action": "remove", "items": str(r["items"][-1]["item"]), "version": r["version"]})
    until("remove takes the item out", lambda s, r: s["normalCount"] + s["idCount"] == len(r["items"]) and
          len(r["items"]) == len(before) + 3)

    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
