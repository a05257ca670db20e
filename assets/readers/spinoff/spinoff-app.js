// The spin-off reader frames the book's docent page, which the client names through
// window.loadDocentView({host, memSeq, bookSeq, sessionId}). Only a page of the content server's
// API port is framed; the session value stays in this page. The window frame (full screen,
// close, the window's events) is the readers' own; keys stay the docent page's (no paging).
(function () {
  'use strict';

  var B = window.TindralBridge;
  window.TindralUi.create({ group: 'book', paging: false });
  var frame = document.getElementById('docent');
  var localOrigin = null;
  var waiting = null;

  function frameView(view) {
    if (!view || typeof view.host !== 'string') return false;
    var url;
    try {
      url = new URL(view.host);
    } catch (e) {
      return false;
    }
    if (url.origin !== localOrigin || url.protocol !== 'http:') {
      B.reportError('docent page refused: not on the content server');
      return false;
    }
    // Asked twice while the viewer opens: the frame loads once.
    if (frame.getAttribute('src') !== url.href) frame.setAttribute('src', url.href);
    return true;
  }

  B.expose('loadDocentView', function (view) {
    if (!localOrigin) {
      waiting = view;
      return true;
    }
    return frameView(view);
  });

  B.request('getBookData').then(function (data) {
    localOrigin = new URL(B.localBase(data || {})).origin;
    if (waiting) frameView(waiting);
    waiting = null;
    B.post('ready', { reader: 'spinoff' });
  }).catch(B.reportError);
})();
