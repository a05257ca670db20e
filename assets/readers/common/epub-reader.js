// The EPUB reader's engine, shared by the book reader ("epub") and the episode reader ("story"):
// epubjs renders the item's unpacked files from the content server's API port, with the book's
// own scripts kept off; the toolbar pages, bookmarks and reads aloud; a selection becomes a
// highlight. Positions are CFIs.
(function () {
  'use strict';

  var B = window.TindralBridge;
  var HIGHLIGHT_COLOR = 'yellow';
  var HIGHLIGHT_STYLE = { fill: HIGHLIGHT_COLOR, 'fill-opacity': '0.35', 'mix-blend-mode': 'multiply' };
  var LOCATION_CHARS = 600;
  var PREVIEW_CHARS = 40;
  var SENTENCE = /[^.!?。？！\n]+[.!?。？！]*["'”’)]*\s*/g;

  // Which settings of the book data carry the annotations and position.
  var KINDS = {
    epub: { history: 'history', highlights: 'highlight', bookmarks: 'bookmark' },
    story: { history: 'episodeHistory', highlights: 'episodeHighlight', bookmarks: 'episodeBookmark' }
  };

  function list(value) {
    return Array.isArray(value) ? value : [];
  }

  function start(kind, options) {
    var keys = KINDS[kind];
    var ui = window.TindralUi.create();
    var launch = B.launch();
    var data = null;
    var book = null;
    var rendition = null;
    var current = null;
    var bookmarks = {};
    var selection = null;
    var tts = { state: 'idle', sentence: null };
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
      ui.setStatus(at.location_percent.toFixed(1) + '%');
      ui.setBookmarked(!!bookmarks[at.location]);
      ui.setPrevEnabled(!location.atStart || !!data.prevEpisode);
      ui.setNextEnabled(!location.atEnd || !!data.nextEpisode);
      if (location.atEnd && episodes) episodes.reachedEnd();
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
      previewOf(location).then(function (preview) {
        var marked = !bookmarks[cfi];
        var body = { cfi: cfi, page: page, preview: preview, updated_at: B.nowSeconds(), delete_yn: marked ? 'N' : 'Y' };
        if (marked) bookmarks[cfi] = true;
        else delete bookmarks[cfi];
        ui.setBookmarked(marked);
        B.post(marked ? 'insertBookmark' : 'removeBookmark', body);
      });
    }

    function markHighlight(cfi) {
      rendition.annotations.highlight(cfi, {}, null, 'tindral-highlight', HIGHLIGHT_STYLE);
    }

    function highlightSelection() {
      if (!selection) return;
      var chosen = selection;
      selection = null;
      ui.showSelectionMenu(false);
      markHighlight(chosen.cfi);
      if (chosen.contents && chosen.contents.window) chosen.contents.window.getSelection().removeAllRanges();
      B.post('insertHighlight', {
        cfi: chosen.cfi, text: chosen.text, color: HIGHLIGHT_COLOR, memo: '', updated_at: B.nowSeconds(), delete_yn: 'N'
      });
    }

    // Past either end of an episode, the previous or next episode opens.
    function openEpisode(episode) {
      return !!episodes && episodes.open(episode);
    }

    function goPrev() {
      if (current && current.atStart && openEpisode(data.prevEpisode)) return;
      rendition.prev();
    }

    function goNext() {
      if (current && current.atEnd && openEpisode(data.nextEpisode)) return;
      rendition.next();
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
      if (edge) {
        stopTts();
        return;
      }
      (step > 0 ? rendition.next() : rendition.prev()).then(function () {
        var turned = sentences();
        if (turned.length) sendSentence(step > 0 ? turned[0] : turned[turned.length - 1], step < 0);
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

    function run(bookData) {
      data = bookData || {};
      if (options && options.redirect && options.redirect(data)) return null;
      if (kind === 'story' && window.TindralEpisodes) episodes = window.TindralEpisodes.attach(ui, data, launch.bookSeq);
      var base = B.localBase(data);
      return B.loadScript(base + '/initialize_epub').then(function () {
        if (!window.ePub) throw new Error('the EPUB engine did not load');
        book = window.ePub(B.itemUrl(data, launch.bookSeq, '') + '/', { openAs: 'directory' });
        rendition = book.renderTo(ui.content, {
          width: '100%', height: '100%', flow: 'paginated', spread: 'none', allowScriptedContent: false, allowPopups: false
        });
        list(data[keys.bookmarks]).forEach(function (row) {
          if (!B.isDeleted(row) && row.location) bookmarks[row.location] = true;
        });
        rendition.on('relocated', onRelocated);
        rendition.on('selected', function (cfi, contents) {
          var range = contents.range(cfi);
          var text = range ? range.toString() : '';
          selection = text.trim() ? { cfi: cfi, text: text, contents: contents } : null;
          ui.showSelectionMenu(!!selection);
        });
        var history = data[keys.history];
        return book.ready.then(function () { return display(history && history.location); });
      }).then(function () {
        list(data[keys.highlights]).forEach(function (row) {
          var cfi = row.cfi || row.location;
          if (!B.isDeleted(row) && cfi) markHighlight(cfi);
        });
        ui.onPrev(goPrev);
        ui.onNext(goNext);
        ui.onBookmark(toggleBookmark);
        ui.onHighlight(highlightSelection);
        ui.onTts(toggleTts, stopTts);
        ui.onTtsOptions(function (changed) { B.post('updateSetting', changed); });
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
