// The web engine now and then refuses one of the reader's own files right after a reload (a
// private-network check that misreads the page's address): start again once rather than stay
// blank; a file that is really missing fails the second load too and is left at that.
// The assembly writes it inline into each page that names it: as a file of its own it could be the
// one refused.
(function () {
  var key = 'tindral-reload:' + location.pathname + location.search;
  var failed = false;
  window.addEventListener('error', function (event) {
    var target = event.target;
    if (!target || (target.tagName !== 'SCRIPT' && target.tagName !== 'LINK')) return;
    failed = true;
    if (sessionStorage.getItem(key)) return;
    sessionStorage.setItem(key, '1');
    location.reload();
  }, true);
  window.addEventListener('load', function () { if (!failed) sessionStorage.removeItem(key); });
})();
