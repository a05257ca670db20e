// The webtoon reader: an image episode as one scrolling strip or one screen at a time, one image
// or two side by side, as the comic view setting of the book data says and the member changes it.
// A position is the 1-based number of the image at the top.
(function () {
  'use strict';

  var B = window.TindralBridge;
  var ui = window.TindralUi.create({ group: 'webtoon' });
  var launch = B.launch();
  // The tracking keys of the story-webtoon group.
  var KEYS = { list: 'episode_list', prev: 'prev', next: 'next', paging: 'paging', twoPage: 'two_page' };
  var TEXT = { paging: '페이지 보기', twoPage: '두쪽 보기' };
  // The comic view-setting values this reader writes: "flow" "scrolled" or "paginated" (one
  // screen at a time), "spread" "both" (two images side by side) or "none".
  var FLOWS = ['scrolled', 'paginated'];
  // One screen per wheel gesture when paging.
  var WHEEL_PAUSE_MS = 350;

  var data = null;
  var strip = null;
  var episodes = null;
  // The "comic" member of the view setting, other members of it kept as they came.
  var comic = {};
  var pagingButton = null;
  var twoPageButton = null;

  function fileUrl(path) {
    return B.itemUrl(data, launch.bookSeq, path);
  }

  function readComic(viewSetting) {
    var parsed = viewSetting;
    if (typeof viewSetting === 'string') {
      try {
        parsed = JSON.parse(viewSetting);
      } catch (e) {
        parsed = null;
      }
    }
    var value = parsed && typeof parsed === 'object' ? parsed.comic : null;
    return value && typeof value === 'object' && !Array.isArray(value) ? Object.assign({}, value) : {};
  }

  // A direction other than scrolling ("S") pages unless the member chose otherwise.
  function layoutOf(setting) {
    var direction = typeof setting.pageDirection === 'string' ? setting.pageDirection : 'S';
    var paged = FLOWS.indexOf(setting.flow) >= 0 ? setting.flow === 'paginated' : direction !== 'S';
    return {
      paged: paged,
      spread: setting.spread === 'both',
      firstSingle: setting.keepFirstSpreadAsSinglePage === true,
      rtl: direction === 'R'
    };
  }

  function applyLayout(index) {
    var layout = layoutOf(comic);
    strip.setLayout(layout, index);
    // Scrolling: keys move a screenful and the wheel scrolls; paging: both turn the page.
    ui.setScroller(layout.paged ? null : ui.content);
    ui.setReverse(layout.paged && layout.rtl);
    pagingButton.setAttribute('aria-pressed', layout.paged ? 'true' : 'false');
    twoPageButton.setAttribute('aria-pressed', layout.spread ? 'true' : 'false');
    document.body.classList.toggle('comic-dark', comic.theme === 'dark');
  }

  function storeSetting() {
    B.post('viewSettings', { comic: comic });
  }

  function report(index, count) {
    var location = String(index + 1);
    var percent = B.percent((index + 1) / Math.max(1, count));
    ui.setStatus(location + ' / ' + count);
    ui.setPrevEnabled(index > 0 || !!data.prevEpisode);
    ui.setNextEnabled(index < count - 1 || !!data.nextEpisode);
    if (index === count - 1) episodes.reachedEnd();
    ui.setLocation(location);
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

  function editable(target) {
    if (!target || !target.tagName) return false;
    var tag = target.tagName.toLowerCase();
    return tag === 'input' || tag === 'select' || tag === 'textarea' || tag === 'button' || !!target.isContentEditable;
  }

  function wireControls() {
    pagingButton = ui.addButton('paging', TEXT.paging, function () {
      var paged = !layoutOf(comic).paged;
      comic.flow = paged ? 'paginated' : 'scrolled';
      applyLayout();
      storeSetting();
      ui.track(KEYS.paging, paged ? 'page' : 'scroll');
    });
    twoPageButton = ui.addButton('two-page', TEXT.twoPage, function () {
      var spread = !layoutOf(comic).spread;
      comic.spread = spread ? 'both' : 'none';
      applyLayout();
      storeSetting();
      ui.track(KEYS.twoPage, spread);
    });
    ui.onPrev(goPrev);
    ui.onNext(goNext);
    // The frame's keys leave the arrows up and down to a scrolling reader: they go by image.
    document.addEventListener('keydown', function (event) {
      if (event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey || editable(event.target)) return;
      if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
      event.preventDefault();
      if (event.key === 'ArrowDown') goNext();
      else goPrev();
    });
    var lastWheel = 0;
    ui.content.addEventListener('wheel', function (event) {
      if (!layoutOf(comic).paged || event.ctrlKey || !event.deltaY || Math.abs(event.deltaY) < Math.abs(event.deltaX)) return;
      event.preventDefault();
      var now = Date.now();
      if (now - lastWheel < WHEEL_PAUSE_MS) return;
      lastWheel = now;
      if (event.deltaY > 0) goNext();
      else goPrev();
    }, { passive: false });
  }

  window.__BRIDGE__ = Object.freeze({
    display: function (location) {
      var number = parseInt(location, 10);
      if (strip && number >= 1) strip.show(number - 1);
    }
  });

  B.request('getBookData').then(function (bookData) {
    data = bookData || {};
    comic = readComic(data.viewSetting);
    episodes = window.TindralEpisodes.attach(ui, data, launch.bookSeq, { keys: KEYS });
    return B.loadScript(B.localBase(data) + '/initialize_comic');
  }).then(function () {
    if (!window.TindralComic) throw new Error('the comic engine did not load');
    return window.TindralPackage.read(fileUrl);
  }).then(function (pkg) {
    strip = window.TindralComic.createStrip(ui.content, pkg, fileUrl, report);
    if (!strip.count) throw new Error('the episode has no images');
    wireControls();
    var history = data.episodeHistory || data.history;
    var start = parseInt(history && history.location, 10);
    applyLayout(start >= 1 ? start - 1 : 0);
    return strip.settled();
  }).then(function () {
    var location = String(strip.current() + 1);
    B.post('load', { location: location, location_percent: B.percent((strip.current() + 1) / Math.max(1, strip.count)) });
    B.post('ready', { reader: 'webtoon', images: strip.count });
  }).catch(B.reportError);
})();
