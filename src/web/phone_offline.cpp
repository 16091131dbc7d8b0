/*
 * Supplies what lets the phone pages work without signal: the web app manifest, the app icon as
 * PNG, the service worker script, the page script and the certificate help section. Both scripts
 * begin with strict mode and then the shared IndexedDB queue functions, so the worker and the page
 * read and write the same store of waiting reports, keyed by submission id and listed in the order
 * each was first kept. The worker keeps report posts that fail; the page lists the queue, refills
 * forms from it and sends waiting reports again when the server answers.
 */
#include "web/phone_offline.h"

#include "common/app_icon.h"
#include "web/phone_pages.h"

#include <QBuffer>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>

#include <map>

namespace {

// The queue of reports kept on the phone (IndexedDB), shared by the service worker and the page.
const char *const QueueScript = R"JS(
var QUEUE_DB = 'sitelog-offline', QUEUE_STORE = 'reports';
function queueDb() {
  return new Promise(function (resolve, reject) {
    var r = indexedDB.open(QUEUE_DB, 1);
    r.onupgradeneeded = function () { r.result.createObjectStore(QUEUE_STORE, {keyPath: 'id'}); };
    r.onsuccess = function () { resolve(r.result); };
    r.onerror = function () { reject(r.error); };
  });
}
function queueWork(mode, work) {
  return queueDb().then(function (db) {
    return new Promise(function (resolve, reject) {
      var t = db.transaction(QUEUE_STORE, mode), req = work(t.objectStore(QUEUE_STORE)), out;
      if (req) req.onsuccess = function () { out = req.result; };
      t.oncomplete = function () { db.close(); resolve(out); };
      t.onerror = t.onabort = function () { db.close(); reject(t.error); };
    });
  });
}
function queued() {
  return queueWork('readonly', function (s) { return s.getAll(); }).then(function (items) {
    return (items || []).sort(function (a, b) { return a.at - b.at; });
  });
}
function queuedItem(id) { return queueWork('readonly', function (s) { return s.get(id); }); }
function keepQueued(item) { return queueWork('readwrite', function (s) { return s.put(item); }); }
function dropQueued(id) { return queueWork('readwrite', function (s) { return s.delete(id); }); }
function newSubmissionId() {
  if (self.crypto && self.crypto.randomUUID) return self.crypto.randomUUID();
  var a = new Uint8Array(16); self.crypto.getRandomValues(a);
  return Array.prototype.map.call(a, function (b) { return ('0' + b.toString(16)).slice(-2); }).join('');
}
)JS";

// Worker routing, same origin only. A report POST navigation goes to the network first, and only a
// failed fetch falls back to keep(); the request is cloned first because fetch reads the body. GET
// navigations go through page(): a good, unredirected answer is cached under pageKey, so
// '/report?project=7&date=2024-05-01' is kept as '/report?project=7' and each open replaces the
// last. Without signal that copy comes back with data-offline="1", or the 503 page when none
// exists. /suggest and /photo/ are network-first; static files, weather and the manifest are
// served from the cache and refreshed behind it.
const char *const ServiceWorker = R"JS(
var CACHE = 'sitelog-pages-1';
var STATIC = ['/static/app.css', '/static/app.js', '/static/offline.js', '/manifest.webmanifest',
              '/static/icon-192.png', '/static/icon-512.png'];

self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) {
    return Promise.all(STATIC.map(function (u) { return c.add(u).catch(function () {}); }));
  }).then(function () { return self.skipWaiting(); }));
});
self.addEventListener('activate', function (e) {
  e.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k !== CACHE; }).map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});
// Logging out takes the pages off the phone (the reports waiting to be sent stay).
self.addEventListener('message', function (e) {
  if (e.data === 'logout')
    e.waitUntil(caches.open(CACHE).then(function (c) {
      return c.keys().then(function (keys) {
        return Promise.all(keys.filter(function (r) {
          var p = new URL(r.url).pathname; return p === '/' || p === '/report' || p === '/suggest' || p.indexOf('/photo/') === 0;
        }).map(function (r) { return c.delete(r); }));
      });
    }));
});

// The page a navigation is kept under: the project list, and per project the report last opened.
function pageKey(url) {
  if (url.pathname === '/') return '/';
  if (url.pathname === '/report' && url.searchParams.get('project') !== null)
    return '/report?project=' + encodeURIComponent(url.searchParams.get('project'));
  return null;
}
function html(text, status) {
  return new Response(text, {status: status, headers: {'Content-Type': 'text/html; charset=utf-8'}});
}
function page(req, url) {
  var key = pageKey(url);
  return fetch(req).then(function (res) {
    if (key && res.ok && res.type === 'basic' && !res.redirected) {
      var copy = res.clone();
      caches.open(CACHE).then(function (c) { return c.put(key, copy); });
    }
    return res;
  }, function () {
    // No signal: the page as it was last opened, marked so that its script knows.
    return caches.open(CACHE).then(function (c) { return key ? c.match(key) : undefined; }).then(function (r) {
      if (!r)
        return html('<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><meta name="viewport" ' +
                    'content="width=device-width, initial-scale=1"><title>電波がありません - 工事日報管理</title>' +
                    '<link rel="stylesheet" href="/static/app.css"></head><body data-offline="1"><main>' +
                    '<h1>電波がありません</h1><p class="notice error" id="message">この画面は、まだこの端末に' +
                    '保存されていません。電波のある所で一度開いてください。</p><p><a class="button" href="/">' +
                    '工事一覧へ</a></p></main></body></html>', 503);
      return r.text().then(function (t) { return html(t.replace('<body>', '<body data-offline="1">'), 200); });
    });
  });
}
// A report saved without signal (or whose answer was lost) stays on the phone and goes when the
// server is reachable again, with the same identifier: the server stores it once.
function keep(req) {
  return req.formData().then(function (form) {
    var entries = [], project = '', date = '', id = '';
    form.forEach(function (v, k) {
      if (typeof v !== 'string' && !v.size) return;  // a photo box left empty
      entries.push([k, v]);
      if (k === 'project') project = v;
      else if (k === 'date') date = v;
      else if (k === 'submission') id = v;
    });
    if (!id) { id = newSubmissionId(); entries.push(['submission', id]); }
    return queuedItem(id).then(function (old) {
      return keepQueued({id: id, at: old ? old.at : Date.now(), project: project, date: date, entries: entries});
    }).then(function () {
      return Response.redirect('/report?project=' + encodeURIComponent(project) + '&date=' +
                               encodeURIComponent(date) + '&queued=' + encodeURIComponent(id), 303);
    });
  });
}
function stored(req, refresh) {
  return caches.open(CACHE).then(function (c) {
    return c.match(req).then(function (r) {
      var net = fetch(req).then(function (res) { if (res.ok) c.put(req, res.clone()); return res; });
      if (r) { if (refresh) net.catch(function () {}); return r; }
      return net;
    });
  });
}
function networkFirst(req) {
  return fetch(req).then(function (res) {
    if (res.ok) { var copy = res.clone(); caches.open(CACHE).then(function (c) { return c.put(req, copy); }); }
    return res;
  }, function () { return caches.match(req).then(function (r) { return r || Response.error(); }); });
}
self.addEventListener('fetch', function (e) {
  var req = e.request, url = new URL(req.url);
  if (url.origin !== self.location.origin) return;
  if (req.method === 'POST') {
    if (req.mode === 'navigate' && url.pathname === '/report') {
      var copy = req.clone();
      e.respondWith(fetch(req).catch(function () { return keep(copy); }));
    }
    return;
  }
  if (req.method !== 'GET') return;
  if (req.mode === 'navigate') e.respondWith(page(req, url));
  else if (url.pathname === '/suggest' || url.pathname.indexOf('/photo/') === 0) e.respondWith(networkFirst(req));
  else if (url.pathname.indexOf('/static/') === 0 || url.pathname.indexOf('/weather/') === 0 ||
           url.pathname === '/manifest.webmanifest') e.respondWith(stored(req, true));
});
)JS";

// Page side. When the page loads, the queued id named by 'sent' is dropped first. An id named by
// 'queued' refills the form from the phone; otherwise an offline page kept for another day is
// blanked into a new report for the day asked for, or for today. Every form gets a submission id
// so that a retry reuses it. sendWaiting sends unanswered items one after another in the order
// kept, and stops at the first failure or login request. It runs after load, on the 'online'
// event, and every 60 seconds while the queue is not empty; the sending flag stops two runs from
// overlapping.
const char *const OfflinePage = R"JS(
(function () {
  if ('serviceWorker' in navigator) navigator.serviceWorker.register('/sw.js').catch(function () {});
  if (!self.indexedDB) return;
  var SEP = '　';
  function param(name) { return new URLSearchParams(location.search).get(name); }
  function csrf() { var c = document.querySelector('input[name=csrf]'); return c ? c.value : ''; }
  function offline() { return document.body.dataset.offline === '1'; }
  function today() {
    var d = new Date(); d.setMinutes(d.getMinutes() - d.getTimezoneOffset());
    return d.toISOString().slice(0, 10);
  }
  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text) e.textContent = text;
    return e;
  }
  function dayText(date) { return (date || '').replace(/-/g, '/'); }
  function address(item) {
    return '/report?project=' + encodeURIComponent(item.project) + '&date=' + encodeURIComponent(item.date) +
           '&queued=' + encodeURIComponent(item.id);
  }
  // The list of reports waiting on the phone, at the top of every page.
  function show(items, notes) {
    var main = document.querySelector('main');
    if (!main) return;
    var p = document.getElementById('queue');
    if (!p) {
      p = el('section', 'queue');
      p.id = 'queue';
      var h1 = main.querySelector('h1');
      main.insertBefore(p, h1 ? h1.nextSibling : main.firstChild);
    }
    while (p.firstChild) p.removeChild(p.firstChild);
    (notes || []).forEach(function (n) { p.appendChild(el('p', 'notice info', n)); });
    p.hidden = !items.length && !(notes || []).length;
    if (!items.length) return;
    var count = el('h2', '', '送信を待っている日報: ' + items.length + '件');
    count.id = 'queue_count';
    p.appendChild(count);
    var ul = el('ul', 'waiting');
    items.forEach(function (i) {
      var li = el('li');
      li.appendChild(el('b', '', i.project + SEP + dayText(i.date)));
      li.appendChild(el('span', i.answer ? 'answer' : '', i.answer ? i.answer.message : '未送信（電波が戻ると送信します）'));
      if (i.answer) {
        var a = el('a', 'button', '開いて確認');
        a.href = address(i);
        li.appendChild(a);
      }
      ul.appendChild(li);
    });
    p.appendChild(ul);
  }
  function refresh(notes) { return queued().then(function (items) { show(items, notes); }); }

  function formOf(item) {
    var form = new FormData();
    item.entries.forEach(function (e) {
      var v = e[0] === 'csrf' ? csrf() : e[1];
      if (typeof v === 'string') form.append(e[0], v); else form.append(e[0], v, v.name || 'photo.jpg');
    });
    return form;
  }
  function messageOf(node) {
    return Array.prototype.map.call(node.childNodes, function (n) { return n.nodeName === 'BR' ? '\n' : n.textContent; }).join('');
  }
  // Sends one waiting report through the same save as 登　録; true to go on with the next.
  function sendOne(item, notes) {
    return fetch('/report', {method: 'POST', body: formOf(item), credentials: 'same-origin'}).then(function (res) {
      var to = new URL(res.url);
      if (res.redirected && to.searchParams.get('saved') === '1') {
        notes.push(item.project + SEP + dayText(item.date) + ' の日報を送信しました（正常に登録されました）');
        return dropQueued(item.id).then(function () {
          if (param('queued') === item.id) location.replace(res.url);  // the page showed it: show it stored
          return true;
        });
      }
      if (res.status === 403 || to.pathname === '/login') {
        notes.push('ログインし直すと、送信を待っている日報を送信します。');
        return false;
      }
      if (res.status >= 500) return false;  // the server could not store it now: later
      return res.text().then(function (text) {
        var doc = new DOMParser().parseFromString(text, 'text/html'), m = doc.getElementById('message');
        item.answer = {message: m ? messageOf(m) : '送信できませんでした（' + res.status + '）。',
                       kind: doc.getElementById('overlimit') ? 'overlimit' : doc.getElementById('overwrite') ? 'overwrite' : ''};
        notes.push(item.project + SEP + dayText(item.date) + ' の日報は、確認が必要です。「開いて確認」を押してください。');
        return keepQueued(item).then(function () { return true; });
      });
    }, function () { return false; });
  }
  var sending = false;
  function sendWaiting() {
    if (sending || offline() || !csrf()) return Promise.resolve();
    sending = true;
    var notes = [];
    return queued().then(function (items) {
      var chain = Promise.resolve(true);
      items.filter(function (i) { return !i.answer; }).forEach(function (item) {
        chain = chain.then(function (go) { return go ? sendOne(item, notes) : false; });
      });
      return chain;
    }).catch(function () {}).then(function () { sending = false; return refresh(notes); });
  }

  function labourRows(form, values) {
    ['own', 'sub'].forEach(function (list) {
      var rows = form.querySelector('#' + list + ' .rows'), tpl = document.getElementById('tpl_' + list);
      if (!rows || !tpl) return;
      while (rows.firstChild) rows.removeChild(rows.firstChild);
      var n = Math.max((values[list + '_type'] || []).length, 1);
      for (var i = 0; i < n; i++) rows.appendChild(tpl.content.cloneNode(true));
    });
  }
  // The form of a waiting report as it was typed, photos included.
  function refill(form, item) {
    var values = {};
    item.entries.forEach(function (e) { (values[e[0]] = values[e[0]] || []).push(e[1]); });
    labourRows(form, values);
    var used = {};
    Array.prototype.forEach.call(form.elements, function (e) {
      if (!e.name || e.name === 'csrf' || e.type === 'submit' || e.type === 'button') return;
      var list = values[e.name] || [];
      if (e.type === 'radio') { e.checked = list.indexOf(e.value) >= 0; return; }
      if (e.type === 'file') {
        var dt = new DataTransfer();
        list.forEach(function (f) { if (typeof f !== 'string') dt.items.add(f instanceof File ? f : new File([f], 'photo.jpg', {type: f.type})); });
        e.files = dt.files;
        e.dispatchEvent(new Event('change', {bubbles: true}));
        return;
      }
      var k = used[e.name] || 0;
      used[e.name] = k + 1;
      e.value = k < list.length ? list[k] : '';
    });
    var thumbs = form.querySelector('.thumbs');
    if (thumbs && String(values.id) === '0') thumbs.remove();
  }
  // The day's report to write without signal when the phone kept another day's page: a new one.
  function blank(form, day) {
    form.querySelector('input[name=id]').value = '0';
    form.querySelector('input[name=digest]').value = '';
    form.querySelector('input[name=date]').value = day;
    var user = document.querySelector('.bar .user');
    Array.prototype.forEach.call(form.querySelectorAll('input[type=text], textarea'), function (e) {
      e.value = e.name === 'inputman' && user ? user.textContent : e.name === 'suryou' ? '0' : '';
    });
    Array.prototype.forEach.call(form.querySelectorAll('input[type=radio]'), function (e) { e.checked = false; });
    labourRows(form, {});
    var thumbs = form.querySelector('.thumbs');
    if (thumbs) thumbs.remove();
  }
  function button(text, name, cls) {
    var b = el('button', cls, text);
    b.type = 'submit';
    b.name = name;
    b.value = '1';
    b.id = name;
    return b;
  }
  function showQueued(form, item) {
    refill(form, item);
    var old = document.getElementById('message');
    if (old) old.remove();
    var box = el('div', 'conflict');
    var note = el('p', 'notice ' + (item.answer ? 'error' : 'info'), item.answer ? item.answer.message : '未送信（電波が戻ると送信します）');
    note.id = 'queued_message';
    note.setAttribute('role', 'alert');
    box.appendChild(note);
    if (item.answer && item.answer.kind === 'overlimit') box.appendChild(button('このまま登録', 'overlimit', 'primary'));
    if (item.answer && item.answer.kind === 'overwrite') box.appendChild(button('この画面の内容で上書き', 'overwrite', 'primary'));
    if (item.answer) {
      var drop = el('button', '', 'この日報を送信せずに破棄');
      drop.type = 'button';
      drop.id = 'drop_queued';
      drop.addEventListener('click', function () {
        if (confirm('この端末に残っているこの日報を破棄します。よろしいですか？'))
          dropQueued(item.id).then(function () { location.href = '/report?project=' + encodeURIComponent(item.project); });
      });
      box.appendChild(drop);
    }
    form.insertBefore(box, form.querySelector('section'));
  }

  document.addEventListener('DOMContentLoaded', function () {
    var form = document.getElementById('report');
    var sent = param('sent'), id = param('queued');
    var ready = sent ? dropQueued(sent).catch(function () {}) : Promise.resolve();
    ready.then(function () { return id && form ? queuedItem(id) : null; }).then(function (item) {
      if (item) showQueued(form, item);
      else if (form && offline()) {
        var old = document.getElementById('message');
        if (old) old.remove();
        var day = param('date') || today();
        if (form.querySelector('input[name=date]').value !== day) blank(form, day);
      }
      if (form && !form.querySelector('input[name=submission]').value)
        form.querySelector('input[name=submission]').value = newSubmissionId();
      if (offline()) {
        var n = el('p', 'notice', '電波がありません。この端末に保存した画面です。登　録 した日報は、電波が戻ると送信します。');
        n.id = 'offline_note';
        var main = document.querySelector('main');
        main.insertBefore(n, main.firstChild);
      }
      return refresh();
    }).then(sendWaiting).catch(function () {});
    window.addEventListener('online', sendWaiting);
    // A phone on a site may say it is online without reaching the server: try again now and then.
    setInterval(function () { queued().then(function (items) { if (items.length) sendWaiting(); }); }, 60000);
    var logout = document.getElementById('logout');
    if (logout && navigator.serviceWorker && navigator.serviceWorker.controller)
      logout.addEventListener('click', function () { navigator.serviceWorker.controller.postMessage('logout'); });
  });
})();
)JS";

}  // namespace

// The manifest that lets the phone install the pages as a standalone app; its icon addresses are
// also on the worker's list of files to cache.
QByteArray webAppManifest()
{
    // Built as a QString and converted with toUtf8 so that the Japanese names reach the phone as
    // UTF-8 bytes.
    return QStringLiteral(
               R"({"name":"工事日報管理","short_name":"工事日報","lang":"ja","dir":"ltr",)"
               R"("start_url":"/","scope":"/","display":"standalone","orientation":"portrait",)"
               R"("background_color":"#f4f4f0","theme_color":"#226655","icons":[)"
               R"({"src":"/static/icon-192.png","sizes":"192x192","type":"image/png","purpose":"any"},)"
               R"({"src":"/static/icon-512.png","sizes":"512x512","type":"image/png","purpose":"any"}]})")
        .toUtf8();
}

// Returns the PNG bytes of the app icon at the given pixel size, drawn the first time that size is
// asked for.
QByteArray appIconPng(int size)
{
    // Drawn once per size and kept: every phone asks for it.
    static QMutex mutex;
    // One entry per size ever requested; the entry stays for the life of the process.
    static std::map<int, QByteArray> drawn;
    // The lock covers the lookup and the drawing, so two requests for a new size draw it once and
    // neither reads a half-written buffer.
    const QMutexLocker lock(&mutex);
    // operator[] creates an empty entry for a new size, and that empty entry is what marks the
    // size as not yet drawn.
    QByteArray &png = drawn[size];
    // If saving ever left the bytes empty, the next call draws again instead of keeping a failure.
    if (png.isEmpty()) {
        // The buffer writes straight into the map's entry, so nothing has to be copied back
        // afterwards.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        drawAppIcon(size).save(&buffer, "PNG");
    }
    // Returned as a QByteArray copy of the entry, so callers can use it after the lock is
    // released.
    return png;
}

// The queue functions come before the worker text because keep() calls queuedItem, keepQueued and
// newSubmissionId. newSubmissionId uses randomUUID where the browser has it, and otherwise 16
// random bytes written as 32 hex digits. queued() sorts by the 'at' time, and keep() keeps the old
// 'at' when a report is kept again under the same id, so a report that is saved again keeps its
// place in the queue.
QByteArray serviceWorkerScript()
{
    // The weather pictures are kept as the report page shows them (not here: an install fails
    // as a whole when one address does).
    return QByteArrayLiteral("'use strict';\n") + QueueScript + ServiceWorker;
}

// Sends the page script with the same queue functions as the worker, so both work on the same
// object store and database version.
QByteArray offlineScript()
{
    // In sendOne only a redirect carrying saved=1 counts as stored. A 403 or a redirect to /login
    // and any status from 500 up stop the run and leave the item waiting. Any other answer is
    // parsed for its #message and its overlimit or overwrite marker and stored on the item, so
    // later runs skip it until the user opens it. formOf uses the page's current csrf value in
    // place of the one saved with the entries.
    return QByteArrayLiteral("'use strict';\n") + QueueScript + OfflinePage;
}

// Returns an HTML block that offers the CA certificate download and shows its fingerprint for the
// user to compare.
QString trustSection(const QString &caFingerprint)
{
    // With no fingerprint there is nothing to compare against, so the pages get no section at all.
    if (caFingerprint.isEmpty())
        return QString();
    // The fingerprint is escaped before it is placed inside the code element; the text around it
    // is fixed HTML.
    return QStringLiteral(
               "<details class=\"trust\" "
               "id=\"trust\"><summary>この端末に事務所の証明書を入れる（初めての端末で一度だけ）"
               "</"
               "summary><p>"
               "入れると、この端末のブラウザーは警告なしにこのページを開き、電波のない所でも日報を書けます。"
               "</p><p><a class=\"button\" id=\"ca_download\" href=\"/sitelog-ca.crt\" "
               "download=\"sitelog-ca.crt\">"
               "事務所の証明書をダウンロード</a></p>"
               "<p><b>Android</b>: ダウンロードした後、設定 →「セキュリティ」→「暗号化と認証情報」→"
               "「証明書のインストール」→「CA 証明書」で sitelog-ca.crt "
               "を選びます（機種により「その他のセキュリティ設定」の中）。"
               "</p><p><b>iPhone</b>: Safari でダウンロードして「許可」→ 設定 →「ダウンロード済みのプロファイル」→"
               "「インストール」。続けて 設定 "
               "→「一般」→「情報」→「証明書信頼設定」で「工事日報管理」の認証局をオンにします。"
               "</"
               "p><p>入れるとき、証明書の指紋（SHA-"
               "256）が事務所のパソコンに表示されたものと同じことを確かめてください:"
               "<br><code id=\"ca_fingerprint\">%1</code></p></details>")
        .arg(htmlEscape(caFingerprint));
}
