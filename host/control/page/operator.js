// The operator's page: polls the host's state, shows both queues in one
// virtual list and sends the editor's commands. Every change is made by the
// host through the plug-in's editor; the page only asks and shows.
'use strict';
(function () {
const ROW_H = 22;          // fixed row height the virtual list relies on (px)
const DRAW_EXTRA = 5;      // rows drawn above and below the view
const FETCH_EXTRA = 100;   // rows fetched above and below the view
const MAX_FETCH = 1000;    // the server's limit per /api/rows request
const FOLLOW_REACH = 8;    // how far a selected row may have moved and still be found
const FOLLOW_MAX = 20000;  // rows looked at, at most, to follow a selection
const FOLLOW_REQUESTS = 20;
const RUN_ON_MAX = 2;       // seconds the clocks run on without a fresh state
const QUICK_POLLS = 5, QUICK_POLL_MS = 100;  // after a command: its effect may reach the state a little later
const PARAM_HOLD_MS = 2000;
const POLL_MS = 500, TICK_MS = 200, FILTER_MS = 300, CONFIRM_OVER = 10;
const $ = (id) => document.getElementById(id);

window.sembroTimes = {firstRows: null, commands: []};

const page = {
  state: null, stateAt: 0,   // last /api/state answer and performance.now() when it came
  rowsVersion: -1, rowCount: 0,
  cache: new Map(),          // row -> record from /api/rows, all of rowsVersion
  selected: new Map(),       // item number -> {path, row}, in selVersion's numbering
  selVersion: -1,
  anchorRow: -1,             // where a Shift-click range starts
  fetching: false, fetchAgain: false,
  polling: false, pollAgain: false, pollTimer: 0, quickPolls: 0,
  filterTimer: 0, filterSending: false,
  following: null,          // the version a selection is being followed to
  paramBusy: new Map(),      // parameter name -> {value, until} just sent
  mediaDir: null, messageFromPoll: false,
  token: readToken(),
};

function readToken() {
  try { return sessionStorage.getItem('sembroToken') || ''; } catch (e) { return ''; }
}
function keepToken(value) {
  page.token = value;
  try { sessionStorage.setItem('sembroToken', value); } catch (e) { /* kept for this page only */ }
}

// m:ss, minutes not folded into hours.
function clock(seconds) {
  const s = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
}

const sentence = (text) => (/[.!?]$/.test(text) ? text : text + '.');

function say(text, kind) {
  const m = $('message');
  m.textContent = text || '';
  m.className = kind === 'info' ? 'info' : '';
  page.messageFromPoll = false;
}

// One request to the host; never throws. Answers {status, data}.
async function api(method, path, params) {
  const init = {method, headers: {}, cache: 'no-store'};
  if (page.token) init.headers['X-Sembro-Token'] = page.token;
  if (params) {
    init.headers['Content-Type'] = 'application/x-www-form-urlencoded';
    init.body = new URLSearchParams(params).toString();
  }
  let res;
  try { res = await fetch(path, init); } catch (e) {
    return {status: 0, data: {error: 'The host does not answer; is it still running?'}};
  }
  let data;
  try { data = await res.json(); } catch (e) { data = null; }
  if (!data || typeof data !== 'object') {
    data = {error: 'The host sent an answer the page cannot read (HTTP ' + res.status + ').'};
  }
  if (res.status === 403 && method === 'GET') $('token-box').hidden = false;  // a POST's 403 may be its path's
  if (res.status !== 200 && typeof data.error !== 'string') data.error = 'The host refused (HTTP ' + res.status + ').';
  return {status: res.status, data};
}

// ---- state ----------------------------------------------------------------

async function poll() {
  clearTimeout(page.pollTimer);
  if (page.polling) { page.pollAgain = true; return; }
  page.polling = true;
  const r = await api('GET', '/api/state');
  if (r.status === 200) {
    if (page.messageFromPoll) say('');
    showState(r.data);
  } else if ($('message').textContent !== r.data.error) {
    say(r.data.error);
    page.messageFromPoll = true;
  }
  page.polling = false;
  let wait = POLL_MS;
  if (page.pollAgain) wait = 0;
  else if (page.quickPolls > 0) { --page.quickPolls; wait = QUICK_POLL_MS; }
  page.pollTimer = setTimeout(poll, wait);
  page.pollAgain = false;
}

function showState(s) {
  const before = page.state;
  page.state = s;
  page.stateAt = performance.now();
  $('token-box').hidden = !s.tokenNeeded;
  $('next-name').textContent = s.next ? s.next.name : '';
  $('next-info').textContent = !s.next ? '(nothing)' : s.next.queue === 'ID' ? '(ID)' : '';
  $('playing-name').textContent = s.playing ? s.playing.name : '';
  $('playing-info').textContent = !s.playing ? '(nothing plays)' : s.playing.queue === 'ID' ? '(ID)' : '';
  showStream(s.stream);
  showParams(s.params || {});
  if (!page.filterTimer && !page.filterSending && document.activeElement !== $('filter')) {
    $('filter').value = s.filter || '';
  }
  $('row-count').textContent = s.rows + ' rows · ' + s.normalCount + ' normal, ' + s.idCount + ' ID';
  $('add-box').hidden = !s.canAdd;
  if (s.canAdd && page.mediaDir === null) openMedia('');
  tick();
  if (s.version !== page.rowsVersion || s.rows !== page.rowCount) fetchRows();
  else if (!before || before.playingRow !== s.playingRow) drawAndFetch();
}

function showStream(st) {
  const el = $('stream-state');
  if (!st) { el.textContent = 'No stream'; el.className = ''; return; }
  el.textContent = 'Stream: ' + st.state + (st.url ? ' ' + st.url : '') +
    ' · late blocks ' + st.lateBlocks + ' · dropped blocks ' + st.droppedBlocks + ' · outages ' + st.outages;
  el.className = st.state === 'reconnecting' ? 'away' : '';
}

// A value just sent stays in its field until the state shows it, or for
// PARAM_HOLD_MS: the host publishes a change a little after carrying it out.
function paramHeld(name, shown) {
  const held = page.paramBusy.get(name);
  if (!held) return false;
  if (held.until === null || (performance.now() < held.until && Number(shown) !== Number(held.value))) return true;
  page.paramBusy.delete(name);
  return false;
}

function showParams(p) {
  for (const name of ['Play', 'scupd']) {
    if (name in p && !paramHeld(name, p[name])) $('param-' + name).checked = !!p[name];
  }
  for (const name of ['IDint', 'random', 'Xfade']) {
    const el = $('param-' + name);
    if (name in p && !paramHeld(name, p[name]) && document.activeElement !== el) el.value = String(p[name]);
  }
}

// Between polls the clocks run on locally, so they tick smoothly.
function tick() {
  const s = page.state;
  if (!s) return;
  const running = s.params && s.params.Play;
  const passed = running ? Math.min(RUN_ON_MAX, (performance.now() - page.stateAt) / 1000) : 0;
  if (s.playing) {
    const length = s.playing.length > 0 ? s.playing.length : 0;  // 0: not known (yet)
    const elapsed = length ? Math.min(length, s.playing.elapsed + passed) : s.playing.elapsed + passed;
    $('playing-time').textContent = clock(elapsed) + ' elapsed' +
      (length ? ' · ' + clock(Math.ceil(length - elapsed)) + ' left' : '');
    $('playing-progress').value = length ? elapsed / length : 0;
  } else {
    $('playing-time').textContent = '';
    $('playing-progress').value = 0;
  }
  const due = s.idClock ? s.idClock.dueInSeconds - passed : 0;
  $('id-clock').textContent = !s.idCount ? 'No ID items' : due > 0 ? 'ID due in ' + clock(Math.ceil(due)) : 'ID due now';
}

// ---- the virtual list -----------------------------------------------------

function viewRows() {
  const list = $('list');
  const first = Math.floor(list.scrollTop / ROW_H);
  return {first, count: Math.ceil(list.clientHeight / ROW_H) + 1};
}

async function fetchRows() {
  if (page.fetching) { page.fetchAgain = true; return; }
  page.fetching = true;
  do {
    page.fetchAgain = false;
    const v = viewRows();
    const from = Math.max(0, v.first - FETCH_EXTRA);
    const count = Math.min(MAX_FETCH, v.count + 2 * FETCH_EXTRA);
    const r = await api('GET', '/api/rows?from=' + from + '&count=' + count);
    if (r.status !== 200) { say(r.data.error); break; }
    takeRows(r.data);
  } while (page.fetchAgain);
  page.fetching = false;
}

function takeRows(d) {
  if (d.version !== page.rowsVersion) {
    page.cache = new Map();
    page.rowsVersion = d.version;
  } else if (page.cache.size > 20 * MAX_FETCH) {
    page.cache = new Map();
  }
  page.rowCount = d.rows;
  for (const it of d.items) page.cache.set(it.row, it);
  if (page.selected.size && page.selVersion !== d.version) followSelection(d.version);
  draw();
  if (window.sembroTimes.firstRows === null) window.sembroTimes.firstRows = performance.now();
}

// The queues moved on (an item ended, someone else changed them): find the
// selected items again by path near the rows they had, so a selection
// survives the rotation. Rows not yet at hand are fetched, up to FOLLOW_MAX.
async function followSelection(version) {
  if (page.following === version) return;
  page.following = version;
  const near = new Map();  // row -> record of `version`
  for (const [row, rec] of page.cache) near.set(row, rec);
  const wanted = rowsAround([...page.selected.values()].map((e) => e.row)).filter((r) => !near.has(r));
  for (let i = 0, asked = 0; i < wanted.length && asked < FOLLOW_REQUESTS; ++asked) {
    const from = wanted[i];
    const r = await api('GET', '/api/rows?from=' + from + '&count=' + MAX_FETCH);
    if (r.status !== 200 || r.data.version !== version) { page.following = null; return; }  // a newer follow comes
    for (const it of r.data.items) near.set(it.row, it);
    while (i < wanted.length && wanted[i] < from + MAX_FETCH) ++i;
  }
  page.following = null;
  if (page.rowsVersion !== version || page.selVersion === version) return;
  const byPath = new Map();
  for (const it of near.values()) {
    if (!byPath.has(it.path)) byPath.set(it.path, []);
    byPath.get(it.path).push(it);
  }
  const kept = new Map();
  for (const [item, old] of page.selected) {
    let best = null;
    for (const c of byPath.get(old.path) || []) {
      if (!kept.has(c.item) && (!best || Math.abs(c.item - item) < Math.abs(best.item - item))) best = c;
    }
    if (best) kept.set(best.item, {path: best.path, row: best.row});
  }
  const lost = page.selected.size - kept.size;
  page.selected = kept;
  page.selVersion = version;
  page.anchorRow = -1;
  if (lost) say('The list changed: ' + lost + ' selected item(s) could not be found again and were deselected.', 'info');
  showSelectionButtons();
  draw();
}

// Rows within FOLLOW_REACH of the given ones, ascending, each once.
function rowsAround(rows) {
  const out = new Set();
  for (const row of rows) {
    for (let r = Math.max(0, row - FOLLOW_REACH); r <= row + FOLLOW_REACH && out.size <= FOLLOW_MAX; ++r) out.add(r);
  }
  return [...out].sort((a, b) => a - b);
}

function draw() {
  const list = $('list');
  $('spacer').style.height = (page.rowCount * ROW_H) + 'px';
  const v = viewRows();
  const first = Math.max(0, v.first - DRAW_EXTRA);
  const end = Math.min(page.rowCount, v.first + v.count + DRAW_EXTRA);
  const old = list.querySelectorAll('.row');
  const playingRow = page.state && page.state.version === page.rowsVersion ? page.state.playingRow : -1;
  let missing = false;
  for (let row = first, i = 0; row < end; ++row, ++i) {
    const el = old[i] || list.appendChild(makeRow());
    const rec = page.cache.get(row);
    if (!rec) missing = true;
    el.dataset.row = String(row);
    el.dataset.item = rec ? String(rec.item) : '';
    el.firstChild.textContent = rec ? rec.name : '…';
    el.lastChild.textContent = rec ? rec.type : '';
    el.title = rec ? rec.path : '';
    el.style.top = (row * ROW_H) + 'px';
    el.classList.toggle('pending', !rec);
    el.classList.toggle('playing', rec ? (playingRow >= 0 ? row === playingRow : rec.playing) : false);
    el.classList.toggle('selected', !!rec && page.selVersion === page.rowsVersion && page.selected.has(rec.item));
  }
  for (let i = Math.max(0, end - first); i < old.length; ++i) old[i].remove();
  return missing;
}

function drawAndFetch() {
  if (draw()) fetchRows();
}

function makeRow() {
  const el = document.createElement('div');
  el.className = 'row';
  el.append(document.createElement('span'), document.createElement('span'));
  el.firstChild.className = 'name';
  el.lastChild.className = 'type';
  return el;
}

// ---- selection ------------------------------------------------------------

function rowRecord(target) {
  const el = target.closest('.row');
  return el && !el.classList.contains('pending') ? page.cache.get(Number(el.dataset.row)) : null;
}

async function clickRow(e) {
  const rec = rowRecord(e.target);
  if (!rec) return;
  const toggle = e.ctrlKey || e.metaKey;
  if (page.selVersion !== page.rowsVersion) selectOnly(null);  // a selection still being followed
  if (e.shiftKey && page.anchorRow >= 0) {
    const range = await recordsBetween(page.anchorRow, rec.row);
    if (!range) return;
    if (!toggle) page.selected = new Map();
    for (const r of range) page.selected.set(r.item, {path: r.path, row: r.row});
  } else if (toggle) {
    if (page.selected.has(rec.item)) page.selected.delete(rec.item);
    else page.selected.set(rec.item, {path: rec.path, row: rec.row});
    page.anchorRow = rec.row;
  } else {
    selectOnly(rec);
  }
  draw();
  showSelectionButtons();
}

// Rows a..b of the current version, fetching those not at hand; null when
// the list moved on meanwhile.
async function recordsBetween(a, b) {
  const lo = Math.min(a, b), hi = Math.max(a, b), version = page.rowsVersion;
  const out = [];
  for (let row = lo; row <= hi;) {
    const rec = page.cache.get(row);
    if (rec) { out.push(rec); ++row; continue; }
    const r = await api('GET', '/api/rows?from=' + row + '&count=' + Math.min(MAX_FETCH, hi - row + 1));
    if (r.status !== 200) { say(r.data.error); return null; }
    if (r.data.version !== version || !r.data.items.length) {
      say('The list changed while the range was being selected; please select again.');
      return null;
    }
    for (const it of r.data.items) if (it.row <= hi) out.push(it);
    row = r.data.items[r.data.items.length - 1].row + 1;
  }
  if (page.rowsVersion !== version) {
    say('The list changed while the range was being selected; please select again.');
    return null;
  }
  return out;
}

function selectOnly(rec) {
  page.selected = rec ? new Map([[rec.item, {path: rec.path, row: rec.row}]]) : new Map();
  page.selVersion = page.rowsVersion;
  page.anchorRow = rec ? rec.row : -1;
}

function showSelectionButtons() {
  const none = page.selected.size === 0;
  $('selection-count').textContent = none ? '' : page.selected.size + ' selected';
  for (const id of ['play-next', 'remove', 'set-id', 'set-normal', 'prolong']) $(id).disabled = none;
}

// ---- commands -------------------------------------------------------------

async function command(what, path, params, quiet) {
  const rec = {what, sentAt: performance.now(), answeredAt: null, status: null};
  window.sembroTimes.commands.push(rec);
  const r = await api('POST', path, params);
  rec.answeredAt = performance.now();
  rec.status = r.status;
  if (r.status === 200) {
    if (!quiet) say('Done: ' + what + '.', 'info');
  } else if (r.status === 409) {
    say(sentence(r.data.error) + ' The list has been reloaded.');
    page.rowsVersion = -1;
  } else if (r.status === 413 && path === '/api/selection') {
    say(sentence(r.data.error) + ' Select fewer items at a time.');
  } else {
    say(r.data.error);
  }
  page.quickPolls = QUICK_POLLS;
  poll();
  return r.status === 200;
}

async function selectionCommand(action, what) {
  const items = [...page.selected.keys()].sort((x, y) => x - y);  // row order: rows ascend by item
  if (!items.length) { say('Select one or more rows first.'); return; }
  if (action === 'remove' && items.length > CONFIRM_OVER &&
      !confirm('Remove ' + items.length + ' selected items from the list?')) return;
  const ok = await command(what, '/api/selection', {action, items: items.join(','), version: page.selVersion});
  if (ok) { selectOnly(null); showSelectionButtons(); draw(); }
}

function sendFilter() {
  page.filterTimer = 0;
  page.filterSending = true;
  command('filter', '/api/filter', {text: $('filter').value}, true).then((ok) => {
    page.filterSending = false;
    if (ok) $('list').scrollTop = 0;
  });
}

async function sendParam(name, value) {
  const held = {value, until: null};  // null: no answer yet
  page.paramBusy.set(name, held);
  const ok = await command(name, '/api/param', {name, value}, true);
  if (page.paramBusy.get(name) !== held) return;  // a later change of the same field
  if (ok) held.until = performance.now() + PARAM_HOLD_MS;
  else page.paramBusy.delete(name);
  if (page.state) showParams(page.state.params || {});
}

function numberParam(name, label) {
  const el = $('param-' + name);
  el.addEventListener('change', () => {
    const v = el.value.trim();
    if (v === '' || !Number.isFinite(Number(v))) {
      say('Type a number for ' + label + '.');
      if (page.state) el.value = String(page.state.params[name]);
      return;
    }
    sendParam(name, v);
  });
}

// ---- the media folder -----------------------------------------------------

const joinPath = (dir, name) => (dir ? dir + '/' + name : name);

async function openMedia(dir) {
  page.mediaDir = dir;
  const r = await api('GET', '/api/media?dir=' + encodeURIComponent(dir));
  if (r.status !== 200) {
    if (r.status === 403) page.mediaDir = null;  // again once the token is right
    say(r.data.error);
    return;
  }
  $('media-dir').textContent = 'Media folder' + (r.data.dir ? ' / ' + r.data.dir : '');
  const list = $('media-list');
  list.replaceChildren();
  if (r.data.dir) list.append(mediaEntry('..', true, r.data.dir.split('/').slice(0, -1).join('/')));
  for (const e of r.data.entries) list.append(mediaEntry(e.name, e.folder, joinPath(r.data.dir, e.name)));
}

function mediaEntry(name, folder, path) {
  const li = document.createElement('li');
  li.textContent = name;
  li.title = path;
  if (folder) li.className = 'folder';
  li.addEventListener('click', () => {
    $('add-path').value = path;
    if (folder) openMedia(path);
  });
  return li;
}

// ---- wiring ---------------------------------------------------------------

function start() {
  const on = (id, fn) => $(id).addEventListener('click', fn);
  on('skip', () => command('skip', '/api/skip', {}));
  on('play-next', () => selectionCommand('next', 'play next'));
  on('remove', () => selectionCommand('remove', 'remove'));
  on('set-id', () => selectionCommand('id', 'set type ID'));
  on('set-normal', () => selectionCommand('normal', 'set type normal'));
  on('prolong', () => selectionCommand('prolong', 'move to the end'));
  on('sort-name', () => command('sort by filename', '/api/order', {how: 'name'}));
  on('sort-path', () => command('sort by path', '/api/order', {how: 'path'}));
  on('randomize', () => command('randomize', '/api/order', {how: 'random'}));
  on('add', () => {
    const path = $('add-path').value.trim();
    if (!path) { say('Type a file or folder under the media folder, or pick one below.'); return; }
    command('add media', '/api/add', {path});
  });
  const list = $('list');
  list.addEventListener('click', clickRow);
  list.addEventListener('dblclick', (e) => {
    const rec = rowRecord(e.target);
    if (!rec) return;
    selectOnly(rec);
    draw();
    selectionCommand('next', 'play next');
  });
  list.addEventListener('scroll', () => requestAnimationFrame(drawAndFetch));
  window.addEventListener('resize', () => requestAnimationFrame(drawAndFetch));
  $('filter').addEventListener('input', () => {
    clearTimeout(page.filterTimer);
    page.filterTimer = setTimeout(sendFilter, FILTER_MS);
  });
  for (const name of ['Play', 'scupd']) {
    const el = $('param-' + name);
    el.addEventListener('change', () => sendParam(name, el.checked ? '1' : '0'));
  }
  numberParam('IDint', 'the ID interval');
  numberParam('random', 'Random%');
  const token = $('token');
  token.value = page.token;
  token.addEventListener('change', () => { keepToken(token.value); say(''); poll(); });
  showSelectionButtons();
  setInterval(tick, TICK_MS);
  poll();
}

start();
})();
