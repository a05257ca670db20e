// The webtoon reader: an image episode as one strip. A position is the 1-based number of the
// image at the top.
(function () {
  'use strict';

  var B = window.TindralBridge;
  var ui = window.TindralUi.create();
  var launch = B.launch();
  var data = null;
  var strip = null;
  // The episode list and switches.
  var episodes = null;

  function report(index, count) {
    var location = String(index + 1);
    var percent = B.percent((index + 1) / Math.max(1, count));
    ui.setStatus(location + ' / ' + count);
    ui.setPrevEnabled(index > 0 || !!data.prevEpisode);
    ui.setNextEnabled(index < count - 1 || !!data.nextEpisode);
    if (index === count - 1) episodes.reachedEnd();
    B.post('relocated', { location: location, location_percent: percent, updated_at: B.nowSeconds() });
  }

  // Past the first or last image, the previous or next episode opens.
  function goPrev() {
    if (strip.current() === 0 && episodes.open(data.prevEpisode)) return;
    strip.prev();
  }

  function goNext() {
    if (strip.current() === strip.count - 1 && episodes.open(data.nextEpisode)) return;
    strip.next();
  }

  window.__BRIDGE__ = Object.freeze({
    display: function (location) {
      var number = parseInt(location, 10);
      if (strip && number >= 1) strip.show(number - 1);
    }
  });

  B.request('getBookData').then(function (bookData) {
    data = bookData || {};
    episodes = window.TindralEpisodes.attach(ui, data, launch.bookSeq);
    return B.loadScript(B.localBase(data) + '/initialize_comic');
  }).then(function () {
    if (!window.TindralComic) throw new Error('the comic engine did not load');
    var fileUrl = function (path) { return B.itemUrl(data, launch.bookSeq, path); };
    return window.TindralPackage.read(fileUrl).then(function (pkg) {
      strip = window.TindralComic.createStrip(ui.content, pkg, fileUrl, report);
      return strip.loaded;
    });
  }).then(function () {
    ui.onPrev(goPrev);
    ui.onNext(goNext);
    var history = data.episodeHistory || data.history;
    var start = parseInt(history && history.location, 10);
    strip.show(start >= 1 ? start - 1 : 0);
    var location = String(strip.current() + 1);
    B.post('load', { location: location, location_percent: B.percent((strip.current() + 1) / Math.max(1, strip.count)) });
    B.post('ready', { reader: 'webtoon', images: strip.count });
  }).catch(B.reportError);
})();
