// The EPUB reader's engine, shared by the book reader ("epub") and the episode reader ("story"):
// epubjs renders the item's unpacked files from the content server's API port, with the book's
// own scripts kept off; the toolbar pages (keys and wheel inside the book too, right to left for
// right-to-left books), bookmarks and reads aloud; a selection becomes a highlight, which is
// edited where it is drawn; panels show the book's contents and its view settings (an installed
// font among them); the end of a book offers the next volume, and a place read on another device
// is offered once the book shows. Positions are CFIs.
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
  // own size), a line height (absent: the book's own), the flow and an installed font
  // ({name, path}; absent: the book's own fonts).
  var FONT_SIZES = [80, 90, 100, 115, 130, 150, 175];
  var DEFAULT_FONT_SIZE = 3;
  var LINE_HEIGHTS = [1.4, 1.6, 1.8, 2];
  var FLOWS = { paginated: 'paginated', scrolled: 'scrolled-doc' };
  var LINE_HEIGHT_BLOCKS = 'body, p, div, li, blockquote, dd, dt, td, th, h1, h2, h3, h4, h5, h6';
  // A chosen font is known to the book's frames by this family alone: its name and path never
  // reach a stylesheet.
  var CHOSEN_FAMILY = 'tindral-chosen-font';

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
    font: '글꼴',
    bookFont: '책 글꼴',
    fontFailed: '글꼴을 불러오지 못했습니다',
    nextVolume: '다음 권 보기',
    otherDevice: '다른 기기에서 읽은 위치로 이동',
    move: '이동'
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

  var element = window.TindralUi.element;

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
    var font = epub.font;
    if (isObject(font) && typeof font.path === 'string' && font.path) {
      settings.font = { name: typeof font.name === 'string' ? font.name : '', path: font.path };
    } else {
      delete settings.font;
    }
    return settings;
  }

  function viewCss(settings, withFont) {
    var css = 'html { font-size: ' + FONT_SIZES[settings.fontSize - 1] + '% !important; }\n';
    if (settings.lineHeight) css += LINE_HEIGHT_BLOCKS + ' { line-height: ' + settings.lineHeight + ' !important; }\n';
    if (withFont) css += 'body, body * { font-family: "' + CHOSEN_FAMILY + '" !important; }\n';
    return css;
  }

  // The font route's value: the path percent-encoded, then in URL-safe base64 (the route undoes
  // both, and a "+" would read as a space).
  function fontRouteValue(path) {
    return btoa(encodeURIComponent(path)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // An installed font's bytes from the content server, once per path.
  var fontBytes = {};
  function loadFontBytes(base, path) {
    if (!fontBytes[path]) {
      fontBytes[path] = fetch(base + '/fonts?path=' + fontRouteValue(path)).then(function (reply) {
        if (!reply.ok) throw new Error('font ' + reply.status);
        return reply.arrayBuffer();
      });
      fontBytes[path].catch(function () { delete fontBytes[path]; });
    }
    return fontBytes[path];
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
    // The chosen font's bytes while they apply ({path, bytes}); null: the book's own fonts.
    var chosenFont = null;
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
      if (!fixedLayout) {
        var withFont = addChosenFont(contents);
        contents.addStylesheetCss(viewCss(view, withFont), 'tindral-view');
      }
      updateDirection(contents);
    }

    // The chosen font as a face of the section's own document, made from the fetched bytes.
    function addChosenFont(contents) {
      if (!view.font || !chosenFont || chosenFont.path !== view.font.path || !contents.window.FontFace) return false;
      try {
        var face = new contents.window.FontFace(CHOSEN_FAMILY, chosenFont.bytes);
        contents.document.fonts.add(face);
        face.load().then(function () { if (contents.resizeCheck) contents.resizeCheck(); }).catch(function () {});
        return true;
      } catch (e) {
        return false;
      }
    }

    // Fetches the font the view settings name; the book's own fonts stay when it cannot be read.
    function prepareFont() {
      var font = view.font;
      if (!font) {
        chosenFont = null;
        return Promise.resolve(true);
      }
      return loadFontBytes(B.localBase(data), font.path).then(function (bytes) {
        chosenFont = { path: font.path, bytes: bytes };
        return true;
      }).catch(function () {
        chosenFont = null;
        return false;
      });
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
      var fontRow = row(TEXT.font);
      var fontChoice = element('select', 'font-family');
      var fontNote = element('span', 'font-note');
      fontNote.hidden = true;
      fontRow.appendChild(fontChoice);
      fontRow.appendChild(fontNote);
      // The installed fonts, asked once when the panel first opens; the stored font stays a
      // choice while the list has not come or no longer names it.
      var fonts = null;
      function fontOptions() {
        var choices = [];
        list(fonts).forEach(function (font) {
          if (!isObject(font) || typeof font.path !== 'string' || !font.path) return;
          var name = typeof font.name === 'string' && font.name ? font.name : font.path;
          for (var i = 0; i < choices.length; ++i) if (choices[i].path === font.path) return;
          choices.push({ name: name, path: font.path });
        });
        if (view.font && !choices.some(function (c) { return c.path === view.font.path; })) {
          choices.unshift({ name: view.font.name || view.font.path, path: view.font.path });
        }
        fontChoice.textContent = '';
        var own = element('option', null, TEXT.bookFont);
        own.value = '';
        fontChoice.appendChild(own);
        choices.forEach(function (choice, index) {
          var option = element('option', null, choice.name);
          option.value = String(index + 1);
          option.selected = !!view.font && view.font.path === choice.path;
          fontChoice.appendChild(option);
        });
        return choices;
      }
      var fontChoices = fontOptions();
      fontChoice.addEventListener('change', function () {
        var picked = fontChoices[Number(fontChoice.value) - 1] || null;
        fontNote.hidden = true;
        var before = view.font;
        if (picked) view.font = { name: picked.name, path: picked.path };
        else delete view.font;
        prepareFont().then(function (loaded) {
          if (!loaded) {
            if (before) view.font = before;
            else delete view.font;
            fontNote.textContent = TEXT.fontFailed;
            fontNote.hidden = false;
            fontChoices = fontOptions();
            return prepareFont();
          }
          changeView(function () {});
          show();
          return null;
        }).catch(B.reportError);
      });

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
        fontChoice.disabled = fixedLayout;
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
        if (!settings.toggle()) return;
        if (keys.track.settings) ui.track(keys.track.settings);
        if (fonts) return;
        fonts = [];
        B.request('getFontList').then(function (reply) {
          fonts = list(reply);
          fontChoices = fontOptions();
        }).catch(B.reportError);
      });
    }

    // The service's reading history of the book: a position of this book other than the one
    // shown is offered in a bar; none (offline, nothing read elsewhere) shows nothing.
    function offerHistory(reply) {
      if (!isObject(reply) || reply.is_pdf === true) return;
      var latest = null;
      list(reply.history).forEach(function (entry) {
        if (!isObject(entry) || B.isDeleted(entry) || typeof entry.location !== 'string') return;
        if (entry.location.indexOf('epubcfi(') !== 0 || !book.spine.get(entry.location)) return;
        if (!latest || (Number(entry.updated_at) || 0) > (Number(latest.updated_at) || 0)) latest = entry;
      });
      if (!latest || latest.location === position().location) return;
      var bar = element('div', 'history-bar');
      bar.appendChild(element('span', 'history-text', TEXT.otherDevice));
      var percent = parseFloat(String(latest.location_percent === undefined ? '' : latest.location_percent));
      if (isFinite(percent)) bar.appendChild(element('span', 'history-percent', B.percent(percent / 100).toFixed(1) + '%'));
      var go = element('button', 'history-go', TEXT.move);
      var dismiss = element('button', 'history-close', TEXT.close);
      bar.appendChild(go);
      bar.appendChild(dismiss);
      document.body.appendChild(bar);
      var target = latest.location;
      go.addEventListener('click', function () {
        bar.hidden = true;
        rendition.display(target).catch(B.reportError);
      });
      dismiss.addEventListener('click', function () { bar.hidden = true; });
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
        return prepareFont().then(function () { return display(history && history.location); });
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
        if (kind === 'epub') B.request('getHistory').then(offerHistory).catch(B.reportError);
        book.locations.generate(LOCATION_CHARS).catch(function () {});
      });
    }

    B.request('getBookData').then(run).catch(B.reportError);
  }

  window.TindralEpubReader = Object.freeze({ start: start });
})();
