// The PDF reader (also comics): pdf.js renders one page at a time from the content server, with
// its text layer over the canvas so text can be selected and highlighted, and with the CMaps and
// standard fonts shipped beside it so text in fonts the file does not embed still shows.
// A position is the page number; a highlight's position is "page:<n>;chars:<start>-<end>",
// character offsets into that page's text layer.
(function () {
  'use strict';

  var B = window.TindralBridge;
  var ui = window.TindralUi.create();
  var launch = B.launch();
  var canvas = document.getElementById('canvas');
  var textLayer = document.getElementById('text');
  var marks = document.getElementById('marks');
  var pageBox = document.getElementById('page');
  var HIGHLIGHT_COLOR = 'yellow';
  var PREVIEW_CHARS = 40;
  var MARK = /^page:(\d+);chars:(\d+)-(\d+)$/;
  var data = null;
  var pdf = null;
  var pageNumber = 1;
  var rendering = Promise.resolve();
  var highlights = [];
  var bookmarks = {};
  var selection = null;

  function asset(path) {
    return new URL(path, window.location.href).href;
  }

  function position() {
    return { location: String(pageNumber), location_percent: B.percent(pageNumber / pdf.numPages) };
  }

  function pageText() {
    return textLayer.textContent || '';
  }

  // The text-layer range of [start, end) character offsets.
  function rangeOf(start, end) {
    var walker = document.createTreeWalker(textLayer, NodeFilter.SHOW_TEXT);
    var range = document.createRange();
    var seen = 0;
    var begun = false;
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      var length = node.textContent.length;
      if (!begun && start <= seen + length) {
        range.setStart(node, start - seen);
        begun = true;
      }
      if (begun && end <= seen + length) {
        range.setEnd(node, end - seen);
        return range;
      }
      seen += length;
    }
    return null;
  }

  // Character offset of a point in the text layer.
  function offsetOf(container, offset) {
    var walker = document.createTreeWalker(textLayer, NodeFilter.SHOW_TEXT);
    var seen = 0;
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node === container) return seen + offset;
      seen += node.textContent.length;
    }
    return -1;
  }

  function drawMarks() {
    marks.textContent = '';
    var box = pageBox.getBoundingClientRect();
    highlights.forEach(function (mark) {
      if (mark.page !== pageNumber) return;
      var range = rangeOf(mark.start, mark.end);
      if (!range) return;
      Array.prototype.forEach.call(range.getClientRects(), function (rect) {
        var div = document.createElement('div');
        div.style.left = (rect.left - box.left) + 'px';
        div.style.top = (rect.top - box.top) + 'px';
        div.style.width = rect.width + 'px';
        div.style.height = rect.height + 'px';
        marks.appendChild(div);
      });
    });
  }

  function render(number) {
    rendering = rendering.then(function () {
      return pdf.getPage(number);
    }).then(function (page) {
      pageNumber = number;
      var width = Math.max(200, document.getElementById('content').clientWidth - 24);
      var scale = width / page.getViewport({ scale: 1 }).width;
      var viewport = page.getViewport({ scale: scale });
      var ratio = window.devicePixelRatio || 1;
      canvas.width = Math.floor(viewport.width * ratio);
      canvas.height = Math.floor(viewport.height * ratio);
      canvas.style.width = viewport.width + 'px';
      canvas.style.height = viewport.height + 'px';
      pageBox.style.width = viewport.width + 'px';
      pageBox.style.height = viewport.height + 'px';
      var context = canvas.getContext('2d');
      context.setTransform(ratio, 0, 0, ratio, 0, 0);
      textLayer.textContent = '';
      textLayer.style.setProperty('--scale-factor', String(scale));
      return page.render({ canvasContext: context, viewport: viewport }).promise.then(function () {
        return page.getTextContent();
      }).then(function (content) {
        return window.pdfjsLib.renderTextLayer({
          textContentSource: content, container: textLayer, viewport: viewport
        }).promise;
      });
    }).then(function () {
      drawMarks();
      var at = position();
      ui.setStatus(pageNumber + ' / ' + pdf.numPages);
      ui.setBookmarked(!!bookmarks[String(pageNumber)]);
      ui.setPrevEnabled(pageNumber > 1);
      ui.setNextEnabled(pageNumber < pdf.numPages);
      B.post('relocated', { location: at.location, location_percent: at.location_percent, updated_at: B.nowSeconds() });
    }).catch(B.reportError);
    return rendering;
  }

  function deviceDate(date) {
    function two(n) { return (n < 10 ? '0' : '') + n; }
    return date.getFullYear() + '-' + two(date.getMonth() + 1) + '-' + two(date.getDate()) + ' ' +
      two(date.getHours()) + ':' + two(date.getMinutes()) + ':' + two(date.getSeconds());
  }

  function toggleBookmark() {
    var key = String(pageNumber);
    var marked = !bookmarks[key];
    var now = new Date();
    var body = {
      chapterindex: pageNumber - 1,
      positionbook: key,
      positionchapter: key,
      description: pageText().replace(/\s+/g, ' ').trim().slice(0, PREVIEW_CHARS),
      chaptertitle: '',
      createddate: deviceDate(now),
      device_date: now.getTime(),
      delete_yn: marked ? 'N' : 'Y'
    };
    if (marked) bookmarks[key] = true;
    else delete bookmarks[key];
    ui.setBookmarked(marked);
    B.post(marked ? 'insertBookmark' : 'removeBookmark', body);
  }

  function highlightSelection() {
    if (!selection) return;
    var chosen = selection;
    selection = null;
    ui.showSelectionMenu(false);
    window.getSelection().removeAllRanges();
    highlights.push(chosen);
    drawMarks();
    B.post('insertHighlight', {
      cfi: 'page:' + chosen.page + ';chars:' + chosen.start + '-' + chosen.end,
      text: chosen.text, color: HIGHLIGHT_COLOR, memo: '', updated_at: B.nowSeconds(), delete_yn: 'N'
    });
  }

  document.addEventListener('selectionchange', function () {
    var current = window.getSelection();
    selection = null;
    if (current.rangeCount && !current.isCollapsed) {
      var range = current.getRangeAt(0);
      var start = offsetOf(range.startContainer, range.startOffset);
      var end = offsetOf(range.endContainer, range.endOffset);
      var text = range.toString();
      if (start >= 0 && end > start && text.trim()) selection = { page: pageNumber, start: start, end: end, text: text };
    }
    ui.showSelectionMenu(!!selection);
  });

  window.__BRIDGE__ = Object.freeze({
    display: function (location) {
      var number = parseInt(location, 10);
      if (pdf && number >= 1 && number <= pdf.numPages) render(number);
    }
  });

  B.request('getBookData').then(function (bookData) {
    data = bookData || {};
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
    (Array.isArray(data.bookmark) ? data.bookmark : []).forEach(function (row) {
      if (!B.isDeleted(row) && row.positionbook !== undefined && row.positionbook !== null) {
        bookmarks[String(row.positionbook)] = true;
      }
    });
    (Array.isArray(data.highlight) ? data.highlight : []).forEach(function (row) {
      var match = MARK.exec(String(row.cfi || row.location || ''));
      if (!B.isDeleted(row) && match) {
        highlights.push({ page: Number(match[1]), start: Number(match[2]), end: Number(match[3]) });
      }
    });
    ui.onPrev(function () { if (pageNumber > 1) render(pageNumber - 1); });
    ui.onNext(function () { if (pageNumber < pdf.numPages) render(pageNumber + 1); });
    ui.onBookmark(toggleBookmark);
    ui.onHighlight(highlightSelection);
    var start = parseInt(data.history && data.history.location, 10);
    return render(start >= 1 && start <= pdf.numPages ? start : 1);
  }).then(function () {
    var at = position();
    B.post('load', { location: at.location, location_percent: at.location_percent });
    B.post('ready', { reader: 'pdf' });
  }).catch(B.reportError);
})();
