// The reader page's side of the client protocol, shared by every reader.
//
// Messages go out on the named interfaces (window.webkit.messageHandlers.<name>), or as a
// "[name, body]" web message when those are missing. Requests with a reply ("getBookData",
// "getHistory", "getPath", "getFontList") are asked as synchronous prompts first; when a prompt
// is left unanswered they go out as web messages, one at a time, since a web reply carries no
// name. Values the client sends back are JSON: they are parsed, never evaluated.
// The page's frame and its reader both ask for "getBookData" as they start: they share one answer
// until the page says "ready"; a later request asks again (its web form carries the port in use).
(function () {
  'use strict';

  var REQUESTS = ['getBookData', 'getHistory', 'getPath', 'getFontList'];
  var LOOPBACK = '127.0.0.1';
  // The shared answer to "getBookData" while the page starts.
  var startAnswer = null;

  function hasNamedInterfaces() {
    return !!(window.webkit && window.webkit.messageHandlers);
  }

  function webview() {
    return window.chrome && window.chrome.webview ? window.chrome.webview : null;
  }

  // Object bodies travel as their JSON text, as the client reads them.
  function encodeBody(body) {
    if (body === undefined || body === null) return null;
    return typeof body === 'object' ? JSON.stringify(body) : body;
  }

  function send(name, value) {
    if (name === 'ready') startAnswer = null;
    if (hasNamedInterfaces()) {
      window.webkit.messageHandlers[name].postMessage(value);
      return;
    }
    var channel = webview();
    if (channel) channel.postMessage(JSON.stringify([name, value]));
  }

  function post(name, body) {
    send(name, encodeBody(body));
  }

  // A body the client reads only as a decoded object ("setHistory"), never as its JSON text.
  function postValue(name, body) {
    send(name, body === undefined ? null : body);
  }

  function parseReply(text) {
    if (typeof text !== 'string') return null;
    try {
      return JSON.parse(text);
    } catch (e) {
      return null;
    }
  }

  // Web-message requests wait in line: each reply answers the oldest one.
  var pending = [];
  var listening = false;
  function listen() {
    var channel = webview();
    if (listening || !channel) return;
    listening = true;
    channel.addEventListener('message', function (event) {
      var next = pending.shift();
      if (next) next(parseReply(event.data));
      if (pending.length) pending[0].send();
    });
  }

  function requestByWebMessage(name) {
    return new Promise(function (resolve) {
      var channel = webview();
      if (!channel) {
        resolve(null);
        return;
      }
      listen();
      var entry = function (value) { resolve(value); };
      entry.send = function () { channel.postMessage(JSON.stringify([name, null])); };
      pending.push(entry);
      if (pending.length === 1) entry.send();
    });
  }

  // The reply of one request, parsed; null when the client gave none.
  function request(name) {
    if (REQUESTS.indexOf(name) < 0) return Promise.reject(new Error('not a request: ' + name));
    if (name !== 'getBookData') return ask(name);
    if (!startAnswer) startAnswer = ask(name);
    return startAnswer;
  }

  function ask(name) {
    var answer = null;
    try {
      answer = window.prompt(name);
    } catch (e) {
      answer = null;
    }
    if (typeof answer === 'string') return Promise.resolve(parseReply(answer));
    return requestByWebMessage(name);
  }

  function launch() {
    var query = new URLSearchParams(window.location.search);
    return {
      bookSeq: query.get('bookSeq') || '',
      memSeq: query.get('memSeq') || '',
      type: query.get('type') || ''
    };
  }

  // The content server's API port, where the item's files and the reader scripts are.
  function localBase(bookData) {
    var port = bookData && Number(bookData.localPort);
    if (!port || port !== Math.floor(port) || port <= 0 || port > 65535) throw new Error('no local port');
    return 'http://' + LOOPBACK + ':' + port;
  }

  // An item's file on the API port, each path segment percent-encoded.
  function itemUrl(bookData, itemId, path) {
    var segments = [itemId].concat(String(path || '').split('/').filter(function (s) { return s.length; }));
    return localBase(bookData) + '/' + segments.map(encodeURIComponent).join('/');
  }

  // A classic script (the routes send no content type, which module scripts refuse).
  function loadScript(url) {
    return new Promise(function (resolve, reject) {
      var script = document.createElement('script');
      script.src = url;
      script.async = false;
      script.onload = function () { resolve(); };
      script.onerror = function () { reject(new Error('script failed: ' + url)); };
      document.head.appendChild(script);
    });
  }

  function nowSeconds() {
    return Math.floor(Date.now() / 1000);
  }

  function isDeleted(row) {
    return !!row && (row.delete_yn === 'Y' || row.delete_yn === true);
  }

  // Percent with one decimal, within 0–100.
  function percent(fraction) {
    var value = Math.max(0, Math.min(1, Number(fraction) || 0)) * 100;
    return Math.round(value * 10) / 10;
  }

  function reportError(error) {
    post('viewer.error', String(error && error.message ? error.message : error));
  }

  // Page functions the client calls by name; each takes one JSON value.
  function expose(name, handler) {
    window[name] = function (value) {
      try {
        return handler(value);
      } catch (e) {
        reportError(e);
        return null;
      }
    };
  }

  window.TindralBridge = Object.freeze({
    post: post,
    postValue: postValue,
    request: request,
    launch: launch,
    localBase: localBase,
    itemUrl: itemUrl,
    loadScript: loadScript,
    nowSeconds: nowSeconds,
    isDeleted: isDeleted,
    percent: percent,
    reportError: reportError,
    expose: expose
  });
})();
