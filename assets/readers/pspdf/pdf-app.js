// The PDF reader (also comics): pdf.js draws the book from the content server in one of four
// layouts — one page, two pages side by side (left to right, or right to left), or all pages in
// one scrolling column where only the pages near the view are drawn. The CMaps and standard fonts
// ship beside it so that text in fonts a file does not embed still shows.
// A position is a page number (in a spread its first page; in the column the page at the top);
// a highlight's position is "page:<n>;chars:<start>-<end>", offsets into that page's text layer.
(function () {
  'use strict';

  var B = window.TindralBridge;
  var ui = window.TindralUi.create({ group: 'book' });
  var launch = B.launch();
  var content = document.getElementById('content');

  var PER_PAGE = 'PER_PAGE';
  var CONTINUOUS = 'CONTINUOUS';
  var PER_SPREAD = 'PER_SPREAD';
  var PER_SPREAD_REVERSE = 'PER_SPREAD_REVERSE';
  var LAYOUTS = [
    { flow: PER_PAGE, id: 'layout-page', label: '한 쪽' },
    { flow: CONTINUOUS, id: 'layout-scroll', label: '스크롤' },
    { flow: PER_SPREAD, id: 'layout-spread', label: '두 쪽' },
    { flow: PER_SPREAD_REVERSE, id: 'layout-spread-reverse', label: '두 쪽 (오른쪽부터)' }
  ];
  var TEXT = { viewSetting: '보기 설정', nextVolume: '다음 권 보기' };
  var HIGHLIGHT_COLOR = 'yellow';
  var PREVIEW_CHARS = 40;
  var PAGE_GAP = 12;
  // The column draws pages within a screenful of the view and lets them go four screenfuls away.
  var DRAW_MARGIN = '100% 0px';
  var KEEP_MARGIN = '400% 0px';
  // A scroll reports its position once it has rested this long.
  var RELOCATE_QUIET_MS = 150;
  var RESIZE_QUIET_MS = 150;
  var MARK = /^page:(\d+);chars:(\d+)-(\d+)$/;

  var data = null;
  var settings = {};
  var pdf = null;
  var pages = null;
  var layout = null;
  var flow = PER_PAGE;
  var highlights = [];
  var bookmarks = {};
  var selection = null;
  var reported = null;
  var endShown = false;
  var posting = Promise.resolve();
  var marksMenu = null;

  var element = window.TindralUi.element;

  function asset(path) {
    return new URL(path, window.location.href).href;
  }

  function clamp(number) {
    return Math.max(1, Math.min(pdf.numPages, number));
  }

  function knownFlow(value) {
    return LAYOUTS.some(function (choice) { return choice.flow === value; }) ? value : PER_PAGE;
  }

  // "viewSetting" is JSON text (an object is taken as it is); anything else counts as none.
  function parseSettings(value) {
    var parsed = value;
    if (typeof value === 'string') {
      try {
        parsed = JSON.parse(value);
      } catch (e) {
        parsed = null;
      }
    }
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  }

  function pdfSettings() {
    var member = settings.pdf;
    return member && typeof member === 'object' && !Array.isArray(member) ? member : {};
  }

  function viewOfNode(node) {
    var e = node && (node.nodeType === 1 ? node : node.parentElement);
    var box = e && e.closest ? e.closest('.page') : null;
    var number = box ? parseInt(box.getAttribute('data-page'), 10) : NaN;
    return number >= 1 && pages ? pages.view(number) : null;
  }

  // ---- The layouts. Each shows a position and steps from it; `position()` is its first page
  // shown, `last()` the last one wholly reached, `shown()` the pages the toolbar acts on.

  function pagedLayout(kind) {
    var spread = kind !== PER_PAGE;
    var stage = element('div');
    stage.className = 'stage paged' + (kind === PER_SPREAD_REVERSE ? ' reverse' : '') + (spread ? ' spread' : '');
    content.className = 'paged';
    content.appendChild(stage);
    ui.setScroller(null);
    ui.pageByWheel(stage);
    var shown = [];
    var showing = 0;

    function spreadOf(number) {
      number = clamp(number);
      if (!spread) return [number];
      var first = number % 2 ? number : number - 1;
      return first < pdf.numPages ? [first, first + 1] : [first];
    }

    // The whole spread fits the view.
    function scaleFor(numbers) {
      var width = (content.clientWidth - PAGE_GAP * 2) / numbers.length;
      var height = content.clientHeight - PAGE_GAP * 2;
      var scale = Infinity;
      numbers.forEach(function (number) {
        var size = pages.sizeOf(number);
        scale = Math.min(scale, width / size.width, height / size.height);
      });
      return Math.max(0.1, scale);
    }

    function placed(numbers) {
      var scale = scaleFor(numbers);
      numbers.forEach(function (n) { pages.view(n).place(scale); });
    }

    // The spreads either side are drawn off the page while the member reads, so that a step
    // shows its pages at once; everything further away goes.
    function drawAround(numbers, token) {
      var before = numbers[0] > 1 ? spreadOf(numbers[0] - 1) : [];
      var after = numbers[numbers.length - 1] < pdf.numPages ? spreadOf(numbers[numbers.length - 1] + 1) : [];
      var around = before.concat(after);
      var keep = numbers.concat(around);
      pages.live().forEach(function (view) {
        if (keep.indexOf(view.number) < 0) view.release();
      });
      return pages.prepare(around).then(function () {
        if (token !== showing) return null;
        [before, after].forEach(function (spread_) { if (spread_.length) placed(spread_); });
        return Promise.all(around.map(function (n) { return pages.view(n).render(); }));
      });
    }

    function show(number) {
      var numbers = spreadOf(number);
      var token = ++showing;
      shown = numbers;
      return pages.prepare(numbers).then(function () {
        if (token !== showing) return null;
        placed(numbers);
        stage.textContent = '';
        numbers.forEach(function (n) { stage.appendChild(pages.view(n).box); });
        return Promise.all(numbers.map(function (n) { return pages.view(n).render(); }));
      }).then(function (views) {
        if (token !== showing || !views) return null;
        // Marks of pages drawn off the page are laid out now that the pages are in place.
        views.forEach(function (view) { if (view) view.drawMarks(); });
        relocated();
        drawAround(numbers, token).catch(B.reportError);
        return null;
      });
    }

    return {
      flow: kind,
      start: show,
      go: show,
      step: function (forward) {
        if (!shown.length) return null;
        var target = forward ? shown[shown.length - 1] + 1 : shown[0] - 1;
        return target >= 1 && target <= pdf.numPages ? show(target) : null;
      },
      position: function () { return shown[0] || 1; },
      last: function () { return shown[shown.length - 1] || 1; },
      shown: function () { return shown.slice(); },
      atEnd: function () { return shown.indexOf(pdf.numPages) >= 0; },
      refit: function () { return shown.length ? show(shown[0]) : null; },
      sized: function () {},
      destroy: function () {
        showing++;
        pages.releaseAll();
        content.removeChild(stage);
      }
    };
  }

  function continuousLayout() {
    var stage = element('div');
    stage.className = 'stage column';
    content.className = 'column';
    content.appendChild(stage);
    ui.setScroller(content);
    var boxes = [];
    var quiet = null;
    var framed = false;

    function fitScale(number) {
      return Math.max(0.1, (content.clientWidth - PAGE_GAP * 2) / pages.sizeOf(number).width);
    }

    for (var number = 1; number <= pdf.numPages; number++) {
      var view = pages.view(number);
      view.place(fitScale(number));
      stage.appendChild(view.box);
      boxes.push(view.box);
    }

    var draw = new IntersectionObserver(function (entries) {
      entries.forEach(function (entry) {
        if (!entry.isIntersecting) return;
        var view = viewOfNode(entry.target);
        if (view) view.render().catch(B.reportError);
      });
    }, { root: content, rootMargin: DRAW_MARGIN });
    var keep = new IntersectionObserver(function (entries) {
      entries.forEach(function (entry) {
        var view = entry.isIntersecting ? null : viewOfNode(entry.target);
        if (view) view.release();
      });
    }, { root: content, rootMargin: KEEP_MARGIN });

    // Observing again hands every box's state over afresh: pages placed anew in view get drawn.
    function observe() {
      draw.disconnect();
      keep.disconnect();
      boxes.forEach(function (box) {
        draw.observe(box);
        keep.observe(box);
      });
    }

    // The page whose box holds the top of the view.
    function top() {
      var at = content.scrollTop + PAGE_GAP;
      var low = 0;
      var high = boxes.length - 1;
      while (low < high) {
        var middle = Math.ceil((low + high) / 2);
        if (boxes[middle].offsetTop <= at) low = middle;
        else high = middle - 1;
      }
      return low + 1;
    }

    function atBottom() {
      return content.scrollTop + content.clientHeight >= content.scrollHeight - 2;
    }

    function go(number) {
      content.scrollTop = boxes[clamp(number) - 1].offsetTop - PAGE_GAP / 2;
      onScroll();
    }

    // Keeps the page at the top, and the share of it scrolled past, across a change of sizes.
    function anchored(change) {
      var number = top();
      var box = boxes[number - 1];
      var share = box.offsetHeight ? (content.scrollTop - box.offsetTop) / box.offsetHeight : 0;
      change();
      content.scrollTop = box.offsetTop + share * box.offsetHeight;
      observe();
    }

    function onScroll() {
      if (!framed) {
        framed = true;
        window.requestAnimationFrame(function () {
          framed = false;
          showStatus();
        });
      }
      clearTimeout(quiet);
      quiet = setTimeout(relocated, RELOCATE_QUIET_MS);
    }
    content.addEventListener('scroll', onScroll);

    return {
      flow: CONTINUOUS,
      start: function (number) {
        go(number);
        observe();
        relocated();
        return Promise.resolve();
      },
      go: function (number) {
        go(number);
        return Promise.resolve();
      },
      step: function (forward) {
        var number = top();
        var box = boxes[number - 1];
        var into = content.scrollTop - (box.offsetTop - PAGE_GAP / 2);
        if (forward) {
          if (number < pdf.numPages && !atBottom()) go(number + 1);
        } else {
          go(into > 1 ? number : number - 1);
        }
        return null;
      },
      position: top,
      last: function () { return atBottom() ? pdf.numPages : top(); },
      shown: function () { return [top()]; },
      atEnd: function () { return top() === pdf.numPages || atBottom(); },
      refit: function () {
        anchored(function () {
          boxes.forEach(function (box, i) { pages.view(i + 1).place(fitScale(i + 1)); });
        });
      },
      // Pages whose true size became known after they were placed.
      sized: function (numbers) {
        anchored(function () {
          numbers.forEach(function (n) { pages.view(n).place(fitScale(n)); });
        });
      },
      destroy: function () {
        clearTimeout(quiet);
        draw.disconnect();
        keep.disconnect();
        content.removeEventListener('scroll', onScroll);
        pages.releaseAll();
        content.removeChild(stage);
        content.scrollTop = 0;
      }
    };
  }

  function useLayout(kind, number) {
    if (layout) layout.destroy();
    flow = kind;
    ui.setReverse(kind === PER_SPREAD_REVERSE);
    layout = kind === CONTINUOUS ? continuousLayout() : pagedLayout(kind);
    LAYOUTS.forEach(function (choice) {
      var button = document.getElementById(choice.id);
      if (button) button.setAttribute('aria-pressed', choice.flow === kind ? 'true' : 'false');
    });
    return layout.start(number);
  }

  // ---- Where the reader is.

  function position() {
    var last = layout.last();
    return { location: String(layout.position()), location_percent: B.percent(last / pdf.numPages) };
  }

  // The page at the position carries the ids "page", "text" and "marks": the one handle that
  // scripts and tests have on the page being read, whatever the layout.
  function markCurrent() {
    ['page', 'text', 'marks'].forEach(function (id) {
      var old = document.getElementById(id);
      if (old) old.removeAttribute('id');
    });
    var view = pages.view(layout.position());
    view.box.id = 'page';
    view.text.id = 'text';
    view.marks.id = 'marks';
  }

  function showStatus() {
    var shown = layout.shown();
    var first = shown[0];
    var last = shown[shown.length - 1];
    ui.setStatus((first === last ? first : first + '-' + last) + ' / ' + pdf.numPages);
    ui.setBookmarked(shown.some(function (n) { return !!bookmarks[String(n)]; }));
    ui.setPrevEnabled(layout.position() > 1);
    ui.setNextEnabled(!layout.atEnd());
    markCurrent();
    showEndBar(layout.atEnd());
  }

  function relocated() {
    showStatus();
    var at = position();
    var key = at.location + ' ' + at.location_percent;
    if (key === reported) return;
    reported = key;
    ui.setLocation(at.location);
    B.post('relocated', { location: at.location, location_percent: at.location_percent, updated_at: B.nowSeconds() });
  }

  // The next volume, offered at the last page when the book data names one.
  function showEndBar(atEnd) {
    var next = atEnd && typeof ui.nextSeriesBody === 'function' ? ui.nextSeriesBody(data) : null;
    if (next && typeof ui.showEndBar === 'function') {
      if (endShown) return;
      endShown = true;
      ui.showEndBar(String(next.book_name || ''), TEXT.nextVolume, function () {
        B.post('nextSeries', next);
      });
    } else if (endShown) {
      endShown = false;
      if (typeof ui.hideEndBar === 'function') ui.hideEndBar();
    }
  }

  // ---- Bookmarks: one per page, on the page at the position.

  function deviceDate(date) {
    function two(n) { return (n < 10 ? '0' : '') + n; }
    return date.getFullYear() + '-' + two(date.getMonth() + 1) + '-' + two(date.getDate()) + ' ' +
      two(date.getHours()) + ':' + two(date.getMinutes()) + ':' + two(date.getSeconds());
  }

  function bookmarkBody(number, marked, description) {
    var now = new Date();
    var key = String(number);
    return {
      chapterindex: number - 1,
      positionbook: key,
      positionchapter: key,
      description: description.slice(0, PREVIEW_CHARS),
      chaptertitle: '',
      createddate: deviceDate(now),
      device_date: now.getTime(),
      delete_yn: marked ? 'N' : 'Y'
    };
  }

  // Posts in the order of the presses, each once its page's text is known.
  function postBookmark(number, marked) {
    posting = posting.then(function () {
      return pages.textOf(number).catch(function () { return ''; });
    }).then(function (description) {
      B.post(marked ? 'insertBookmark' : 'removeBookmark', bookmarkBody(number, marked, description));
    }).catch(B.reportError);
  }

  function toggleBookmark() {
    ui.track('bookmark');
    var marked = layout.shown().filter(function (n) { return !!bookmarks[String(n)]; });
    if (marked.length) {
      marked.forEach(function (n) {
        delete bookmarks[String(n)];
        postBookmark(n, false);
      });
    } else {
      var number = layout.position();
      bookmarks[String(number)] = true;
      postBookmark(number, true);
    }
    showStatus();
  }

  // ---- Highlights.

  function marksOf(number) {
    return highlights.filter(function (mark) { return mark.page === number; });
  }

  function redraw(number) {
    pages.view(number).drawMarks();
  }

  function highlightBody(mark, deleted) {
    return {
      cfi: 'page:' + mark.page + ';chars:' + mark.start + '-' + mark.end,
      text: mark.text, color: mark.color, memo: mark.memo, updated_at: B.nowSeconds(), delete_yn: deleted ? 'Y' : 'N'
    };
  }

  function highlightSelection() {
    if (!selection) return;
    var chosen = selection;
    selection = null;
    ui.showSelectionMenu(false);
    window.getSelection().removeAllRanges();
    chosen.color = HIGHLIGHT_COLOR;
    chosen.memo = '';
    highlights.push(chosen);
    redraw(chosen.page);
    B.post('insertHighlight', highlightBody(chosen, false));
  }

  document.addEventListener('selectionchange', function () {
    var current = window.getSelection();
    selection = null;
    if (pages && current.rangeCount && !current.isCollapsed) {
      var range = current.getRangeAt(0);
      var view = viewOfNode(range.startContainer);
      if (view && view === viewOfNode(range.endContainer)) {
        var start = view.offsetOf(range.startContainer, range.startOffset);
        var end = view.offsetOf(range.endContainer, range.endOffset);
        var text = range.toString();
        if (start >= 0 && end > start && text.trim()) {
          selection = { page: view.number, start: start, end: end, text: text };
        }
      }
    }
    ui.showSelectionMenu(!!selection);
  });

  function editHighlight(mark) {
    B.post('updateHighlight', highlightBody(mark, false));
    redraw(mark.page);
  }

  function removeHighlight(mark) {
    var index = highlights.indexOf(mark);
    if (index < 0) return;
    highlights.splice(index, 1);
    redraw(mark.page);
    B.post('removeHighlight', highlightBody(mark, true));
  }

  // A click on drawn highlight opens its menu (not the end of a drag that selected text).
  function openMarkMenu(event) {
    var A = window.TindralAnnotations;
    var chosen = window.getSelection();
    if (!A || (chosen && !chosen.isCollapsed)) return;
    var view = viewOfNode(event.target);
    if (!view) return;
    var hit = null;
    var at = null;
    marksOf(view.number).some(function (mark) {
      return view.rectsOf(mark).some(function (rect) {
        if (event.clientX < rect.left || event.clientX > rect.right ||
            event.clientY < rect.top || event.clientY > rect.bottom) return false;
        hit = mark;
        at = rect;
        return true;
      });
    });
    if (!hit) return;
    if (!marksMenu) marksMenu = A.menu();
    var mark = hit;
    marksMenu.open(at, { text: mark.text, color: mark.color, memo: mark.memo }, {
      onColor: function (color) {
        mark.color = color;
        editHighlight(mark);
      },
      onMemo: function (text) {
        mark.memo = String(text || '');
        editHighlight(mark);
      },
      onRemove: function () {
        removeHighlight(mark);
        marksMenu.close();
      }
    });
  }

  function attachHighlightList() {
    var A = window.TindralAnnotations;
    if (!A || typeof A.list !== 'function') return;
    A.list(ui, {
      items: function () {
        return highlights.map(function (mark) { return { text: mark.text, color: mark.color, memo: mark.memo }; });
      },
      onPick: function (index) {
        var mark = highlights[index];
        if (mark) layout.go(mark.page);
      },
      onRemoveAll: function () {
        var touched = highlights.map(function (mark) { return mark.page; });
        highlights = [];
        touched.forEach(redraw);
        B.post('removeAllHighlight', {});
      }
    });
  }

  // ---- The layout control.

  function attachLayoutControl() {
    var panel = element('div', 'layout-panel');
    panel.hidden = true;
    panel.setAttribute('role', 'group');
    panel.setAttribute('aria-label', TEXT.viewSetting);
    LAYOUTS.forEach(function (choice) {
      var button = element('button', choice.id, choice.label);
      button.setAttribute('aria-pressed', choice.flow === flow ? 'true' : 'false');
      button.addEventListener('click', function (event) {
        event.preventDefault();
        panel.hidden = true;
        chooseLayout(choice.flow);
      });
      panel.appendChild(button);
    });
    document.body.appendChild(panel);
    ui.addButton('view-setting', TEXT.viewSetting, function () {
      panel.hidden = !panel.hidden;
      if (!panel.hidden) ui.track('viewer_setting');
    });
  }

  function chooseLayout(kind) {
    if (kind === flow) return;
    var stored = {};
    var current = pdfSettings();
    Object.keys(current).forEach(function (key) { stored[key] = current[key]; });
    stored.flow = kind;
    settings.pdf = stored;
    B.post('viewSettings', { pdf: stored });
    ui.track('paging', kind === CONTINUOUS ? 'scroll' : 'page');
    if (kind !== CONTINUOUS) ui.track('view', kind === PER_PAGE ? 'one_side' : 'two_side');
    var at = layout.position();
    useLayout(kind, at).catch(B.reportError);
  }

  // ---- Start.

  window.__BRIDGE__ = Object.freeze({
    display: function (location) {
      var number = parseInt(location, 10);
      if (layout && number >= 1 && number <= pdf.numPages) layout.go(number).catch(B.reportError);
    }
  });

  var resizing = null;
  window.addEventListener('resize', function () {
    clearTimeout(resizing);
    resizing = setTimeout(function () {
      if (layout) Promise.resolve(layout.refit()).catch(B.reportError);
    }, RESIZE_QUIET_MS);
  });
  content.addEventListener('click', openMarkMenu);

  B.request('getBookData').then(function (bookData) {
    data = bookData || {};
    settings = parseSettings(data.viewSetting);
    flow = knownFlow(pdfSettings().flow);
    if (data.isComic === true) document.body.classList.add('comic');
    return B.loadScript(B.localBase(data) + '/initialize_pspdf');
  }).then(function () {
    var lib = window.pdfjsLib;
    if (!lib) throw new Error('the PDF engine did not load');
    lib.GlobalWorkerOptions.workerSrc = asset('lib/pdf.worker.min.js');
    return lib.getDocument({
      url: B.localBase(data) + '/' + encodeURIComponent(launch.bookSeq) + '.pdf',
      cMapUrl: asset('cmaps/'),
      cMapPacked: true,
      standardFontDataUrl: asset('standard_fonts/'),
      // The content server answers a PDF whole; nothing in a book may run as code.
      disableRange: true,
      disableStream: true,
      isEvalSupported: false,
      enableXfa: false
    }).promise;
  }).then(function (document_) {
    pdf = document_;
    pages = window.TindralPdfPages.create(pdf, { marksOf: marksOf });
    ui.watchLinks(document);
    (Array.isArray(data.bookmark) ? data.bookmark : []).forEach(function (row) {
      if (!B.isDeleted(row) && row.positionbook !== undefined && row.positionbook !== null) {
        bookmarks[String(row.positionbook)] = true;
      }
    });
    (Array.isArray(data.highlight) ? data.highlight : []).forEach(function (row) {
      var match = MARK.exec(String(row.cfi || row.location || ''));
      if (!B.isDeleted(row) && match) {
        highlights.push({
          page: Number(match[1]), start: Number(match[2]), end: Number(match[3]),
          text: String(row.preview || row.text || ''), color: String(row.color || HIGHLIGHT_COLOR),
          memo: String(row.memo || '')
        });
      }
    });
    ui.onPrev(function () { Promise.resolve(layout.step(false)).catch(B.reportError); });
    ui.onNext(function () { Promise.resolve(layout.step(true)).catch(B.reportError); });
    ui.onBookmark(toggleBookmark);
    ui.onHighlight(highlightSelection);
    attachLayoutControl();
    attachHighlightList();
    var start = parseInt(data.history && data.history.location, 10);
    start = start >= 1 && start <= pdf.numPages ? start : 1;
    return pages.prepare([start]).then(function () { return useLayout(flow, start); });
  }).then(function () {
    var at = position();
    B.post('load', { location: at.location, location_percent: at.location_percent });
    B.post('ready', { reader: 'pdf' });
    // Page sizes of the whole book, learnt while the member reads.
    pages.learnAll(function (numbers) { if (layout) layout.sized(numbers); });
  }).catch(B.reportError);
})();
