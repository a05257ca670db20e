// The EPUB reader's engine, shared by the book reader ("epub") and the episode reader ("story"):
// epubjs renders the item's unpacked files from the content server's API port, with the book's
// own scripts kept off; the toolbar pages (keys and wheel inside the book too, right to left for
// right-to-left books), bookmarks and reads aloud; a selection becomes a highlight, which is
// edited where it is drawn; panels show the book's contents and its view settings; the end of a
// book offers the next volume. Positions are CFIs.
(function () {
  'use strict';

  var B = window.TindralBridge;
  var HIGHLIGHT_CLASS = 'tindral-highlight';
  var HIGHLIGHT_FILLS = { yellow: '#ffd33d', green: '#8fd46a', blue: '#6cb4ff', pink: '#ff8fc0' };
  var DEFAULT_COLOR = 'yellow';
  var LOCATION_CHARS = 600;
  var PREVIEW_CHARS = 40;
  var SENTENCE = /[^.!?。？！\n]+[.!?。？！]*["'”’)」』]*\s*/g;
  var FIXED_LAYOUT = 'pre-paginated';
  // A scrolled book reports where it is once its scrolling has paused this long.
  var SCROLL_SETTLE_MS = 150;

  // View settings, stored by the client as {"epub": {...}}: a font size step (3 is the book's
  // own size), a line height (absent: the book's own) and the flow.
  var FONT_SIZES = [80, 90, 100, 115, 130, 150, 175];
  var DEFAULT_FONT_SIZE = 3;
  var LINE_HEIGHTS = [1.4, 1.6, 1.8, 2];
  var FLOWS = { paginated: 'paginated', scrolled: 'scrolled-doc' };
  var LINE_HEIGHT_BLOCKS = 'body, p, div, li, blockquote, dd, dt, td, th, h1, h2, h3, h4, h5, h6';

  var TEXT = {
    contents: '목차',
    noContents: '목차가 없습니다',
    settings: '보기 설정',
    close: '닫기',
    fontSize: '글자 크기',
    smaller: '작게',
    larger: '크게',
    lineHeight: '줄 간격',
    bookLineHeight: '기본',
    flow: '넘기기',
    paginated: '페이지',
    scrolled: '스크롤',
    nextVolume: '다음 권 보기'
  };

  // Which settings of the book data carry the annotations and position, and the tracking keys of
  // the content group (the flow's key carries "page" or "scroll").
  var KINDS = {
    epub: {
      history: 'history', highlights: 'highlight', bookmarks: 'bookmark', group: 'book',
      track: { contents: 'contents', pick: null, settings: 'viewer_setting', flow: 'paging' }
    },
    story: {
      history: 'episodeHistory', highlights: 'episodeHighlight', bookmarks: 'episodeBookmark', group: 'story',
      track: { contents: 'chapter_list', pick: 'select_chapter', settings: null, flow: 'view' }
    }
  };

  function list(value) {
    return Array.isArray(value) ? value : [];
  }

  function isObject(value) {
    return !!value && typeof value === 'object' && !Array.isArray(value);
  }

  function element(tag, id, text) {
    var e = document.createElement(tag);
    if (id) e.id = id;
    if (text !== undefined) e.textContent = text;
    if (tag === 'button') e.type = 'button';
    return e;
  }

  // The stored view settings' "epub" member, with the values this reader knows checked; other
  // members are kept and stored back as they came.
  function readViewSettings(text) {
    var stored = text;
    if (typeof text === 'string') {
      try {
        stored = JSON.parse(text);
      } catch (e) {
        stored = null;
      }
    }
    var epub = isObject(stored) && isObject(stored.epub) ? stored.epub : {};
    var settings = {};
    Object.keys(epub).forEach(function (key) { settings[key] = epub[key]; });
    var size = Number(epub.fontSize);
    settings.fontSize = size === Math.floor(size) && size >= 1 && size <= FONT_SIZES.length ? size : DEFAULT_FONT_SIZE;
    if (LINE_HEIGHTS.indexOf(Number(epub.lineHeight)) >= 0) settings.lineHeight = Number(epub.lineHeight);
    else delete settings.lineHeight;
    settings.flow = Object.prototype.hasOwnProperty.call(FLOWS, epub.flow) ? epub.flow : 'paginated';
    return settings;
  }

  function viewCss(settings) {
    var css = 'html { font-size: ' + FONT_SIZES[settings.fontSize - 1] + '% !important; }\n';
    if (settings.lineHeight) css += LINE_HEIGHT_BLOCKS + ' { line-height: ' + settings.lineHeight + ' !important; }\n';
    return css;
  }

  // A side panel with a title and a close button; one panel of the reader is open at a time.
  var openPanel = null;
  function panel(id, title) {
    var root = element('div', id);
    root.className = 'epub-panel';
    root.hidden = true;
    var head = element('div');
    head.className = 'epub-panel-head';
    head.appendChild(element('span', null, title));
    var close = element('button', id + '-close', TEXT.close);
    close.addEventListener('click', function () { hide(); });
    head.appendChild(close);
    var body = element('div');
    body.className = 'epub-panel-body';
    root.appendChild(head);
    root.appendChild(body);
    document.body.appendChild(root);
    function hide() {
      root.hidden = true;
      if (openPanel === root) openPanel = null;
    }
    return {
      body: body,
      hide: hide,
      // Opens it (closing another) or closes it; true when it opened.
      toggle: function () {
        if (!root.hidden) {
          hide();
          return false;
        }
        if (openPanel) openPanel.hidden = true;
        openPanel = root;
        root.hidden = false;
        return true;
      }
    };
  }

  function start(kind, options) {
    var keys = KINDS[kind];
    var ui = window.TindralUi.create({ group: keys.group });
    var A = window.TindralAnnotations || null;
    var launch = B.launch();
    var data = null;
    var book = null;
    var rendition = null;
    var current = null;
    var bookmarks = {};
    var highlights = [];
    var selection = null;
    var tts = { state: 'idle', sentence: null };
    var view = readViewSettings(null);
    var fixedLayout = false;
    var bookReverse = false;
    var nextBook = null;
    var highlightMenu = A ? A.menu() : null;
    var highlightList = null;
    var reported = null;
    // The episode list and switches, for the episode reader.
    var episodes = null;

    // By counted characters once a book has more of them than sections; by section and page until
    // then, and for books so short that the count says less.
    function percentOf(location) {
      if (book.locations.length() > book.spine.length) {
        return B.percent(book.locations.percentageFromCfi(location.start.cfi));
      }
      var spine = book.spine.length || 1;
      var displayed = location.start.displayed || { page: 1, total: 1 };
      return B.percent((location.start.index + (displayed.page - 1) / Math.max(1, displayed.total)) / spine);
    }

    function position() {
      return { location: current ? current.start.cfi : '', location_percent: current ? percentOf(current) : 0 };
    }

    function onRelocated(location) {
      current = location;
      var at = position();
      ui.setLocation(at.location);
      ui.setStatus(at.location_percent.toFixed(1) + '%');
      ui.setBookmarked(!!bookmarks[at.location]);
      ui.setPrevEnabled(!location.atStart || !!data.prevEpisode);
      ui.setNextEnabled(!location.atEnd || !!data.nextEpisode);
      if (location.atEnd && episodes) episodes.reachedEnd();
      if (location.atEnd && nextBook) {
        ui.showEndBar(nextBook.book_name || '', TEXT.nextVolume, function () { B.post('nextSeries', nextBook); });
      } else {
        ui.hideEndBar();
      }
      // A place shown again (a view setting, a scroll that ended where it began) is no new position.
      if (reported && reported.location === at.location && reported.location_percent === at.location_percent) return;
      reported = at;
      B.post('relocated', { location: at.location, location_percent: at.location_percent, updated_at: B.nowSeconds() });
    }

    function previewOf(location) {
      return book.getRange(location.start.cfi).then(function (range) {
        if (!range) return '';
        var node = range.startContainer;
        var text = node.nodeType === Node.TEXT_NODE ? node.textContent.slice(range.startOffset) : node.textContent;
        return (text || '').replace(/\s+/g, ' ').trim().slice(0, PREVIEW_CHARS);
      }).catch(function () { return ''; });
    }

    function toggleBookmark() {
      if (!current) return;
      var location = current;
      var cfi = location.start.cfi;
      var page = location.start.displayed ? location.start.displayed.page : null;
      ui.track('bookmark');
      previewOf(location).then(function (preview) {
        var marked = !bookmarks[cfi];
        var body = { cfi: cfi, page: page, preview: preview, updated_at: B.nowSeconds(), delete_yn: marked ? 'N' : 'Y' };
        if (marked) bookmarks[cfi] = true;
        else delete bookmarks[cfi];
        ui.setBookmarked(marked);
        B.post(marked ? 'insertBookmark' : 'removeBookmark', body);
      });
    }

    // Highlights: drawn by epubjs, each with the colour the member chose; a click on one opens
    // its menu, whose edits go to the client and redraw it.
    function colorOf(value) {
      return Object.prototype.hasOwnProperty.call(HIGHLIGHT_FILLS, value) ? value : DEFAULT_COLOR;
    }

    function highlightAt(cfi) {
      for (var i = 0; i < highlights.length; ++i) if (highlights[i].cfi === cfi) return highlights[i];
      return null;
    }

    function highlightBody(highlight, deleted) {
      return {
        cfi: highlight.cfi, text: highlight.text, color: highlight.color, memo: highlight.memo,
        updated_at: B.nowSeconds(), delete_yn: deleted ? 'Y' : 'N'
      };
    }

    function undraw(cfi) {
      // epubjs keeps a removed mark's section entry unless a view is shown.
      if (rendition.views().length) rendition.annotations.remove(cfi, 'highlight');
    }

    function draw(highlight) {
      undraw(highlight.cfi);
      var color = colorOf(highlight.color);
      rendition.annotations.highlight(highlight.cfi, { color: color }, function () { openHighlightMenu(highlight.cfi); },
        HIGHLIGHT_CLASS, { fill: HIGHLIGHT_FILLS[color], 'fill-opacity': '0.4', 'mix-blend-mode': 'multiply' });
    }

    // The highlight's box in the top page's viewport.
    function highlightRect(cfi) {
      var found = null;
      rendition.getContents().forEach(function (contents) {
        if (found) return;
        var range = null;
        try {
          range = contents.range(cfi);
        } catch (e) {
          range = null;
        }
        var frame = contents.window && contents.window.frameElement;
        if (!range || !frame) return;
        var inner = range.getBoundingClientRect();
        var outer = frame.getBoundingClientRect();
        found = {
          left: outer.left + inner.left, right: outer.left + inner.right,
          top: outer.top + inner.top, bottom: outer.top + inner.bottom
        };
      });
      return found;
    }

    function openHighlightMenu(cfi) {
      var highlight = highlightAt(cfi);
      if (!highlight || !highlightMenu) return;
      highlightMenu.open(highlightRect(cfi), highlight, {
        onColor: function (color) {
          highlight.color = colorOf(color);
          draw(highlight);
          B.post('updateHighlight', highlightBody(highlight, false));
        },
        onMemo: function (memo) {
          highlight.memo = String(memo || '');
          highlightMenu.close();
          B.post('updateHighlight', highlightBody(highlight, false));
        },
        onRemove: function () {
          highlights.splice(highlights.indexOf(highlight), 1);
          undraw(highlight.cfi);
          B.post('removeHighlight', highlightBody(highlight, true));
          if (highlightList) highlightList.refresh();
        }
      });
    }

    function sortedHighlights() {
      var compare = new window.ePub.CFI();
      return highlights.slice().sort(function (a, b) {
        try {
          return compare.compare(a.cfi, b.cfi);
        } catch (e) {
          return 0;
        }
      });
    }

    function listHighlights() {
      if (!A) return;
      highlightList = A.list(ui, {
        items: function () {
          return sortedHighlights().map(function (h) { return { text: h.text, color: h.color, memo: h.memo }; });
        },
        onPick: function (index) {
          var picked = sortedHighlights()[index];
          if (picked) display(picked.cfi);
        },
        onRemoveAll: function () {
          highlights.splice(0).forEach(function (h) { undraw(h.cfi); });
          B.post('removeAllHighlight', {});
        }
      });
    }

    function highlightSelection() {
      if (!selection) return;
      var chosen = selection;
      selection = null;
      ui.showSelectionMenu(false);
      if (chosen.contents && chosen.contents.window) chosen.contents.window.getSelection().removeAllRanges();
      var highlight = highlightAt(chosen.cfi);
      if (!highlight) {
        highlight = { cfi: chosen.cfi, text: chosen.text, color: DEFAULT_COLOR, memo: '' };
        highlights.push(highlight);
      }
      draw(highlight);
      B.post('insertHighlight', highlightBody(highlight, false));
    }

    // Past either end of an episode, the previous or next episode opens.
    function openEpisode(episode) {
      return !!episodes && episodes.open(episode);
    }

    // Fixed-layout pages turn a spread at a time by section: epubjs's own turn scrolls, which
    // cannot move a right-to-left spread that fills the window.
    function turn(forward) {
      if (!fixedLayout || !current) return forward ? rendition.next() : rendition.prev();
      var spread = (rendition.manager.layout && rendition.manager.layout.divisor) || 1;
      var section = book.spine.get(forward ? current.end.index + 1 : Math.max(0, current.start.index - spread));
      return section ? rendition.display(section.href) : Promise.resolve();
    }

    function goPrev() {
      if (current && current.atStart && openEpisode(data.prevEpisode)) return;
      turn(false);
    }

    function goNext() {
      if (current && current.atEnd && openEpisode(data.nextEpisode)) return;
      turn(true);
    }

    // Reading aloud: the page hands the client one sentence at a time, each with its CFI.
    function sentences() {
      var found = [];
      rendition.getContents().forEach(function (contents) {
        var body = contents.document && contents.document.body;
        if (!body) return;
        var walker = contents.document.createTreeWalker(body, NodeFilter.SHOW_TEXT);
        for (var node = walker.nextNode(); node; node = walker.nextNode()) {
          var text = node.textContent;
          SENTENCE.lastIndex = 0;
          for (var match = SENTENCE.exec(text); match; match = SENTENCE.exec(text)) {
            if (!match[0].trim()) continue;
            var range = contents.document.createRange();
            range.setStart(node, match.index);
            range.setEnd(node, match.index + match[0].length);
            found.push({ text: match[0].trim(), cfi: contents.cfiFromRange(range) });
          }
        }
      });
      return found;
    }

    function firstOnPage(all) {
      if (!current) return 0;
      var compare = new window.ePub.CFI();
      for (var i = 0; i < all.length; ++i) {
        try {
          if (compare.compare(all[i].cfi, current.start.cfi) >= 0) return i;
        } catch (e) {
          return 0;
        }
      }
      return 0;
    }

    function sendSentence(sentence, isPrev) {
      tts.sentence = sentence;
      var at = position();
      B.post('loadTtsText', {
        text: sentence.text, cfi: sentence.cfi, location: at.location, location_percent: at.location_percent, isPrev: isPrev
      });
    }

    function stepSentence(option, step) {
      ui.setTtsOptions(option);
      if (tts.state === 'idle') return;
      var all = sentences();
      var cfi = option && typeof option.cfi === 'string' ? option.cfi : '';
      var index = -1;
      for (var i = 0; i < all.length; ++i) if (all[i].cfi === cfi) index = i;
      var target = index < 0 ? firstOnPage(all) : index + step;
      if (target >= 0 && target < all.length) {
        sendSentence(all[target], step < 0);
        return;
      }
      var edge = step > 0 ? current && current.atEnd : current && current.atStart;
      var turned;
      if (edge && step > 0 && ui.ttsLoop()) {
        // Read in a loop: on from the book's start.
        turned = rendition.display();
      } else if (edge) {
        stopTts();
        return;
      } else {
        turned = turn(step > 0);
      }
      turned.then(function () {
        var shown = sentences();
        if (shown.length) sendSentence(step > 0 ? shown[0] : shown[shown.length - 1], step < 0);
      });
    }

    function stopTts() {
      tts.state = 'idle';
      ui.setTtsLabel(window.TindralUi.labels.tts);
      B.post('stopTtsText', null);
    }

    function toggleTts() {
      if (tts.state === 'idle') {
        tts.state = 'playing';
        ui.setTtsLabel('일시정지');
        ui.track('topTts');
        B.post('initTts', { cfi: '' });
      } else if (tts.state === 'playing') {
        tts.state = 'paused';
        ui.setTtsLabel('계속');
        B.post('pauseTtsText', null);
      } else {
        tts.state = 'playing';
        ui.setTtsLabel('일시정지');
        var sentence = tts.sentence || { text: '', cfi: '' };
        var at = position();
        B.post('resumeTtsText', {
          text: sentence.text, cfi: sentence.cfi, location: at.location, location_percent: at.location_percent, isPrev: false
        });
      }
    }

    B.expose('loadTtsPlayerOption', function (option) { stepSentence(option, 1); });
    B.expose('prevLoadTtsPlayerOption', function (option) { stepSentence(option, -1); });
    window.__BRIDGE__ = Object.freeze({
      display: function (location) {
        if (rendition && typeof location === 'string' && location) return rendition.display(location);
        return null;
      }
    });

    function display(location) {
      if (!location) return rendition.display();
      return rendition.display(location).catch(function () { return rendition.display(); });
    }

    // Shown again at the same place, laid out anew (view settings, flow).
    function redisplay() {
      var at = current ? current.start.cfi : null;
      rendition.clear();
      return display(at);
    }

    // Right to left: a book whose spine says so, or a section set in vertical-rl lines.
    function updateDirection(contents) {
      var mode = '';
      try {
        mode = contents ? contents.writingMode() : '';
      } catch (e) {
        mode = '';
      }
      ui.setReverse(bookReverse || mode.indexOf('vertical-rl') === 0);
    }

    function scrolled() {
      return !fixedLayout && view.flow === 'scrolled';
    }

    // Every rendered section: its keys page, its web links leave for the browser, the wheel
    // pages it, and the view settings apply.
    function onContent(contents) {
      var doc = contents.document;
      ui.listenKeys(doc);
      ui.watchLinks(doc);
      if (!scrolled()) ui.pageByWheel(doc);
      doc.addEventListener('mousedown', function () { if (highlightMenu) highlightMenu.close(); });
      if (!fixedLayout) contents.addStylesheetCss(viewCss(view), 'tindral-view');
      updateDirection(contents);
    }

    function applyFlow() {
      var manager = rendition.manager;
      ui.setScroller(scrolled() && manager ? manager.container : null);
    }

    function storeView() {
      var stored = {};
      Object.keys(view).forEach(function (key) { stored[key] = view[key]; });
      B.post('viewSettings', { epub: stored });
    }

    function changeView(change) {
      var flowBefore = view.flow;
      change(view);
      storeView();
      if (view.flow !== flowBefore) {
        ui.track(keys.track.flow, view.flow === 'scrolled' ? 'scroll' : 'page');
        rendition.flow(FLOWS[view.flow]);
        applyFlow();
        return;
      }
      redisplay();
    }

    function contentsPanel() {
      var contents = panel('contents-panel', TEXT.contents);
      var entries = [];
      function add(items, depth) {
        items.forEach(function (item) {
          entries.push({ label: String(item.label || '').replace(/\s+/g, ' ').trim(), href: item.href, depth: depth });
          add(list(item.subitems), depth + 1);
        });
      }
      add(list(book.navigation && book.navigation.toc), 0);
      var ol = element('ol', 'contents-items');
      entries.forEach(function (entry, index) {
        var li = element('li');
        var go = element('button', 'contents-item-' + (index + 1), entry.label);
        go.className = 'contents-item';
        go.style.paddingLeft = (10 + entry.depth * 16) + 'px';
        go.addEventListener('click', function () {
          contents.hide();
          if (keys.track.pick) ui.track(keys.track.pick, entry.label);
          display(sectionTarget(entry.href));
        });
        li.appendChild(go);
        ol.appendChild(li);
      });
      contents.body.appendChild(entries.length ? ol : element('p', 'contents-note', TEXT.noContents));
      ui.addButton('contents', TEXT.contents, function () {
        if (contents.toggle()) ui.track(keys.track.contents);
      });
    }

    // A table-of-contents link is relative to the navigation document, which may sit in a folder
    // of its own; the spine knows its sections relative to the package.
    function sectionTarget(href) {
      var nav = book.packaging && (book.packaging.navPath || book.packaging.ncxPath);
      if (!href || !nav || book.spine.get(href)) return href;
      try {
        var base = 'http://package.invalid/';
        var url = new URL(href, base + nav);
        var path = decodeURI(url.pathname.slice(1)) + url.hash;
        return url.origin + '/' === base && book.spine.get(path) ? path : href;
      } catch (e) {
        return href;
      }
    }

    function settingsPanel() {
      var settings = panel('view-settings-panel', TEXT.settings);
      function row(label) {
        var r = element('div');
        r.className = 'epub-setting';
        r.appendChild(element('span', null, label));
        settings.body.appendChild(r);
        return r;
      }
      var sizeRow = row(TEXT.fontSize);
      var smaller = element('button', 'font-smaller', TEXT.smaller);
      var size = element('span', 'font-size-value');
      var larger = element('button', 'font-larger', TEXT.larger);
      [smaller, size, larger].forEach(function (e) { sizeRow.appendChild(e); });
      var lineRow = row(TEXT.lineHeight);
      var line = element('select', 'line-height');
      [''].concat(LINE_HEIGHTS).forEach(function (value) {
        var option = element('option', null, value === '' ? TEXT.bookLineHeight : value.toFixed(1));
        option.value = String(value);
        line.appendChild(option);
      });
      lineRow.appendChild(line);
      var flowRow = row(TEXT.flow);
      var paginated = element('button', 'flow-paginated', TEXT.paginated);
      var scroll = element('button', 'flow-scrolled', TEXT.scrolled);
      flowRow.appendChild(paginated);
      flowRow.appendChild(scroll);

      function show() {
        size.textContent = FONT_SIZES[view.fontSize - 1] + '%';
        smaller.disabled = fixedLayout || view.fontSize <= 1;
        larger.disabled = fixedLayout || view.fontSize >= FONT_SIZES.length;
        line.value = view.lineHeight ? String(view.lineHeight) : '';
        line.disabled = fixedLayout;
        paginated.setAttribute('aria-pressed', view.flow === 'paginated' ? 'true' : 'false');
        scroll.setAttribute('aria-pressed', view.flow === 'scrolled' ? 'true' : 'false');
        paginated.disabled = fixedLayout;
        scroll.disabled = fixedLayout;
      }
      function on(control, event, change) {
        control.addEventListener(event, function () {
          try {
            changeView(change);
            show();
          } catch (e) {
            B.reportError(e);
          }
        });
      }
      on(smaller, 'click', function (v) { v.fontSize = Math.max(1, v.fontSize - 1); });
      on(larger, 'click', function (v) { v.fontSize = Math.min(FONT_SIZES.length, v.fontSize + 1); });
      on(line, 'change', function (v) {
        if (line.value) v.lineHeight = Number(line.value);
        else delete v.lineHeight;
      });
      on(paginated, 'click', function (v) { v.flow = 'paginated'; });
      on(scroll, 'click', function (v) { v.flow = 'scrolled'; });
      show();
      ui.addButton('view-settings', TEXT.settings, function () {
        if (settings.toggle() && keys.track.settings) ui.track(keys.track.settings);
      });
    }

    function run(bookData) {
      data = bookData || {};
      if (options && options.redirect && options.redirect(data)) return null;
      if (kind === 'story' && window.TindralEpisodes) episodes = window.TindralEpisodes.attach(ui, data, launch.bookSeq);
      if (kind === 'epub') nextBook = ui.nextSeriesBody(data);
      view = readViewSettings(data.viewSetting);
      var base = B.localBase(data);
      return B.loadScript(base + '/initialize_epub').then(function () {
        if (!window.ePub) throw new Error('the EPUB engine did not load');
        book = window.ePub(B.itemUrl(data, launch.bookSeq, '') + '/', { openAs: 'directory' });
        return book.ready;
      }).then(function () {
        var metadata = book.package.metadata || {};
        fixedLayout = metadata.layout === FIXED_LAYOUT;
        bookReverse = metadata.direction === 'rtl';
        ui.setReverse(bookReverse);
        // Fixed-layout pages pair up when the window is wide enough; text reads one page at a time.
        rendition = book.renderTo(ui.content, {
          width: '100%', height: '100%', flow: scrolled() ? FLOWS.scrolled : FLOWS.paginated,
          spread: fixedLayout ? (metadata.spread || 'auto') : 'none',
          allowScriptedContent: false, allowPopups: false
        });
        rendition.hooks.content.register(function (contents) {
          try {
            onContent(contents);
          } catch (e) {
            B.reportError(e);
          }
        });
        list(data[keys.bookmarks]).forEach(function (row) {
          if (!B.isDeleted(row) && row.location) bookmarks[row.location] = true;
        });
        list(data[keys.highlights]).forEach(function (row) {
          var cfi = row.cfi || row.location;
          if (B.isDeleted(row) || typeof cfi !== 'string' || !cfi || highlightAt(cfi)) return;
          highlights.push({
            cfi: cfi, text: String(row.preview || row.text || ''), color: colorOf(row.color),
            memo: typeof row.memo === 'string' ? row.memo : ''
          });
        });
        rendition.on('relocated', onRelocated);
        rendition.on('selected', function (cfi, contents) {
          var range = contents.range(cfi);
          var text = range ? range.toString() : '';
          selection = text.trim() ? { cfi: cfi, text: text, contents: contents } : null;
          ui.showSelectionMenu(!!selection);
        });
        var history = data[keys.history];
        return display(history && history.location);
      }).then(function () {
        highlights.forEach(draw);
        applyFlow();
        // While the book scrolls, the wheel over its margins scrolls it too, and every scroll
        // reports the place (epubjs passes over the first scroll after it moved the book itself).
        ui.pageByWheel(ui.content);
        var container = rendition.manager.container;
        var settle = null;
        container.addEventListener('wheel', function (event) {
          if (scrolled()) event.stopPropagation();
        });
        container.addEventListener('scroll', function () {
          if (!scrolled()) return;
          clearTimeout(settle);
          settle = setTimeout(function () { rendition.reportLocation(); }, SCROLL_SETTLE_MS);
        });
        ui.onPrev(goPrev);
        ui.onNext(goNext);
        ui.onBookmark(toggleBookmark);
        ui.onHighlight(highlightSelection);
        ui.onTts(toggleTts, stopTts);
        ui.onTtsOptions(function (changed) { B.post('updateSetting', changed); });
        contentsPanel();
        settingsPanel();
        listHighlights();
        var at = position();
        B.post('load', { location: at.location, location_percent: at.location_percent });
        B.post('ready', { reader: kind });
        book.locations.generate(LOCATION_CHARS).catch(function () {});
      });
    }

    B.request('getBookData').then(run).catch(B.reportError);
  }

  window.TindralEpubReader = Object.freeze({ start: start });
})();
