#!/usr/bin/python3
"""Drives the operator's page in headless Chromium, as a person would.

  operator_browser.py --url http://127.0.0.1:PORT/ --do skip-then-next --out result.json
  operator_browser.py --url http://127.0.0.1:PORT/ --do load --expect-rows N --out result.json

skip-then-next: skips what plays, picks another normal row, asks for it next
and waits until it plays. load: checks that a long list opens, scrolls to its
last row and keeps only the rows in view in the page. Prints one line per
step; on failure prints one clear line and exits 1.
"""
import argparse
import json
import os
import re
import socket
import sys
import tempfile
import time
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'
STEP_SECONDS = 20
MAX_DOM_ROWS = 200

# Notes, in the page's own clock, when a button was clicked and when the
# shown names changed, so the times measured leave out this program's polling.
PROBE = """
if (!window.sembroProbe) {
  const probe = window.sembroProbe = {clicks: {}, changes: []};
  document.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (b && b.id) probe.clicks[b.id] = performance.now();
  }, true);
  for (const id of ['playing-name', 'next-name']) {
    const el = document.getElementById(id);
    new MutationObserver(() => probe.changes.push({id, text: el.textContent, at: performance.now()}))
      .observe(el, {childList: true, characterData: true, subtree: true});
  }
}
"""

# The rows wholly inside the list's view: [{row, item, name, type, playing}].
VISIBLE_ROWS = """
const list = document.getElementById('list'), box = list.getBoundingClientRect();
return [...list.querySelectorAll('.row')].filter((el) => {
  const r = el.getBoundingClientRect();
  return el.dataset.item !== '' && r.top >= box.top && r.bottom <= box.top + list.clientHeight;
}).map((el) => ({row: +el.dataset.row, item: +el.dataset.item, name: el.querySelector('.name').textContent,
                 type: el.querySelector('.type').textContent, playing: el.classList.contains('playing')}));
"""


class Failure(Exception):
    pass


def step(text):
    print(text, flush=True)


def open_browser(user_dir):
    # chromedriver and Selenium reach each other and the browser as "localhost".
    try:
        socket.gethostbyname('localhost')
    except OSError:
        raise Failure('the name localhost does not resolve, and chromedriver reaches the browser by it: '
                      'add "127.0.0.1 localhost" to /etc/hosts (scripts/setup.sh does)')
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                '--user-data-dir=' + user_dir, '--window-size=1024,768', '--lang=en-US'):
        options.add_argument(arg)
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def text_of(driver, element_id):
    return driver.execute_script(
        "const e = document.getElementById(arguments[0]); return e ? e.textContent : null;", element_id)


def wait_for(driver, failure, seconds, probe):
    """Calls probe() until it answers something true; else fails with `failure`, {s} the seconds."""
    end = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= end:
            said = text_of(driver, 'message')
            raise Failure(failure.replace('{s}', '%g' % seconds) + (' (it says: %s)' % said if said else ''))
        time.sleep(0.05)


def check_answers(url):
    """Fails clearly when nothing serves the page, before a browser starts."""
    try:
        with urllib.request.urlopen(url, timeout=STEP_SECONDS) as answer:
            answer.read(1)
    except urllib.error.HTTPError as e:
        raise Failure('%s answers HTTP %d, not the operator\'s page' % (url, e.code))
    except (urllib.error.URLError, OSError) as e:
        raise Failure('nothing answers at %s (%s)' % (url, getattr(e, 'reason', e)))


def open_page(driver, url, token):
    try:
        driver.get(url)
    except WebDriverException as e:
        raise Failure('the browser could not open %s: %s' % (url, e.msg or e))
    if text_of(driver, 'playing-name') is None:
        raise Failure('%s is not the operator\'s page (no #playing-name)' % url)
    driver.execute_script(PROBE)
    if token:
        field = driver.find_element(By.ID, 'token')
        driver.execute_script('arguments[0].value = arguments[1];'
                              'arguments[0].dispatchEvent(new Event("change"));', field, token)


def shown_after(driver, element_id, text, since):
    """ms from `since` to the first change of element_id to text, page clock."""
    changes = driver.execute_script('return window.sembroProbe.changes;')
    for c in changes:
        if c['id'] == element_id and c['text'] == text and c['at'] >= since:
            return round(c['at'] - since, 1)
    return None


def pick_row(driver, avoid):
    """A visible normal row not playing whose name is none of `avoid`; scrolls down a page at a time."""
    for _ in range(1000):
        rows = driver.execute_script(VISIBLE_ROWS)
        names = [r['name'] for r in rows]
        fit = [r for r in rows if r['type'] == '' and not r['playing'] and r['name'] not in avoid
               and names.count(r['name']) == 1]
        if fit:
            return fit[-1]
        at_end = driver.execute_script(
            "const l = document.getElementById('list'); const before = l.scrollTop;"
            "l.scrollTop += l.clientHeight; return l.scrollTop === before;")
        if at_end:
            break
        time.sleep(0.3)  # lets the page fetch the rows now in view
    raise Failure('the list has no normal row other than what plays and comes next')


def choose_next(driver, avoid):
    """Selects a row and clicks Play next; retries when the list moved under the click."""
    for attempt in range(3):
        x = pick_row(driver, avoid)
        driver.find_element(By.CSS_SELECTOR, '.row[data-row="%d"]' % x['row']).click()
        selected = driver.execute_script(
            "return [...document.querySelectorAll('.row.selected .name')].map((e) => e.textContent);")
        if selected != [x['name']]:
            step('the list moved while selecting; picking again')
            continue
        sent = len(driver.execute_script('return window.sembroTimes.commands;'))
        driver.find_element(By.ID, 'play-next').click()
        answer = wait_for(driver, 'the host gave no answer to "play next" within {s} s', STEP_SECONDS, lambda: driver.execute_script(
            'const c = window.sembroTimes.commands; return c.length > arguments[0] && c[c.length - 1].status !== null'
            ' ? c[c.length - 1] : null;', sent))
        if answer['status'] == 200:
            return x
        if answer['status'] != 409 or attempt == 2:
            raise Failure('"play next" failed: %s' % text_of(driver, 'message'))
        step('the list changed before "play next" arrived; picking again')
    raise Failure('could not select a row: the list kept changing')


def seconds_left(driver):
    m = re.search(r'(\d+):(\d\d) left', text_of(driver, 'playing-time') or '')
    return int(m.group(1)) * 60 + int(m.group(2)) if m else 0


def skip_then_next(driver, args):
    open_page(driver, args.url, args.token)
    # An item about to end could change under the click: skip one with time to go, as a person would.
    a = wait_for(driver, 'the page showed no playing item with 3 s or more left within {s} s', STEP_SECONDS,
                 lambda: seconds_left(driver) >= 3 and text_of(driver, 'playing-name'))
    step('playing: %s' % a)
    driver.find_element(By.ID, 'skip').click()
    clicked = driver.execute_script('return window.sembroProbe.clicks.skip;')
    b = wait_for(driver, 'the page showed no new playing item within {s} s of clicking #skip', STEP_SECONDS,
                 lambda: (lambda t: t if t and t != a else None)(text_of(driver, 'playing-name')))
    skip_ms = shown_after(driver, 'playing-name', b, clicked)
    step('skipped; now playing: %s (shown %s ms after the click)' % (b, skip_ms))
    upcoming = text_of(driver, 'next-name')
    x = choose_next(driver, {a, b, upcoming})
    clicked = driver.execute_script("return window.sembroProbe.clicks['play-next'];")
    wait_for(driver, 'the page did not show "%s" as next within {s} s' % x['name'], args.wait, lambda: text_of(driver, 'next-name') == x['name'])
    next_ms = shown_after(driver, 'next-name', x['name'], clicked)
    step('next: %s (shown %s ms after the click)' % (x['name'], next_ms))
    wait_for(driver, 'the page did not show "%s" playing within {s} s' % x['name'], args.wait, lambda: text_of(driver, 'playing-name') == x['name'])
    step('playing: %s' % x['name'])
    return {'skipped': a, 'then': b, 'next': x['name'], 'skipShownMs': skip_ms, 'nextShownMs': next_ms,
            'commands': driver.execute_script('return window.sembroTimes.commands;')}


def shown_row_count(driver):
    m = re.match(r'\s*(\d+)', text_of(driver, 'row-count') or '')
    return int(m.group(1)) if m else None


def load(driver, args):
    n = args.expect_rows
    open_page(driver, args.url, args.token)
    first = wait_for(driver, 'the page drew no rows within {s} s', STEP_SECONDS,
                     lambda: driver.execute_script('return window.sembroTimes.firstRows;'))
    step('first rows drawn %.1f ms after the page started' % first)
    count = shown_row_count(driver)
    if count != n:
        raise Failure('the list shows %s rows, expected %d' % (count, n))
    step('the list shows %d rows' % count)
    last_shown = True
    if n:
        driver.execute_script("const l = document.getElementById('list'); l.scrollTop = l.scrollHeight;")
        wait_for(driver, 'the page did not draw the last row (row %d) within {s} s of scrolling to the end' % (n - 1), STEP_SECONDS,
                 lambda: driver.execute_script(
                     "const e = document.querySelector('.row[data-row=\"' + arguments[0] + '\"]');"
                     "return !!e && e.dataset.item !== '';", n - 1))
        step('scrolled to the end: row %d is drawn' % (n - 1))
    dom_rows = driver.execute_script("return document.querySelectorAll('.row').length;")
    if dom_rows >= MAX_DOM_ROWS:
        raise Failure('the page holds %d row elements; a list this long must keep only those in view' % dom_rows)
    step('%d row elements in the page' % dom_rows)
    return {'firstRowsMs': first, 'domRows': dom_rows, 'lastRowShown': last_shown}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--url', required=True, help='the operator page, e.g. http://127.0.0.1:PORT/')
    parser.add_argument('--do', required=True, choices=('skip-then-next', 'load'))
    parser.add_argument('--expect-rows', type=int, help='load: the rows the list must show')
    parser.add_argument('--wait', type=float, default=60, help='skip-then-next: seconds to wait for the chosen item')
    parser.add_argument('--out', required=True, help='where to write the result as JSON')
    parser.add_argument('--token', default='', help='the control password, when the host asks for one')
    args = parser.parse_args()
    if args.do == 'load' and (args.expect_rows is None or args.expect_rows < 0):
        parser.error('--do load needs --expect-rows N (N >= 0)')
    out_dir = os.path.dirname(os.path.abspath(args.out))
    if not os.access(out_dir, os.W_OK):
        parser.error('cannot write %s: no writable folder %s' % (args.out, out_dir))

    driver = None
    try:
        check_answers(args.url)
        with tempfile.TemporaryDirectory(prefix='operator-browser-') as user_dir:
            try:
                driver = open_browser(user_dir)
                driver.set_script_timeout(STEP_SECONDS)
                result = (skip_then_next if args.do == 'skip-then-next' else load)(driver, args)
            finally:
                if driver:
                    driver.quit()
    except Failure as e:
        print('operator_browser: %s' % e, file=sys.stderr)
        return 1
    except WebDriverException as e:
        print('operator_browser: the browser failed: %s' % (e.msg or e).splitlines()[0], file=sys.stderr)
        return 1
    with open(args.out, 'w', encoding='utf-8') as out:
        json.dump(result, out, ensure_ascii=False, indent=1)
        out.write('\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
