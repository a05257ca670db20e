// The readers' toolbar (previous, next, bookmark, read aloud, page status) and the selection menu
// that turns a selection into a highlight. Each reader wires the actions it has; the rest are
// hidden.
(function () {
  'use strict';

  var LABELS = {
    prev: '이전',
    next: '다음',
    bookmark: '북마크',
    tts: '듣기',
    ttsStop: '정지',
    ttsParens: '괄호 읽기',
    highlight: '형광펜'
  };

  function button(id, label) {
    var element = document.createElement('button');
    element.id = id;
    element.type = 'button';
    element.textContent = label;
    element.hidden = true;
    return element;
  }

  // The read-aloud options: the voices by the speaker names the client knows, and speeds.
  var VOICES = ['Yujin', 'Sujin', 'Minjun', 'Maru', 'Richard', 'Sarah'];
  var SPEEDS = ['0.8', '1.0', '1.2', '1.5', '2.0'];

  function select(id, values, label) {
    var element = document.createElement('select');
    element.id = id;
    element.hidden = true;
    values.forEach(function (value) {
      var option = document.createElement('option');
      option.value = value;
      option.textContent = label(value);
      element.appendChild(option);
    });
    return element;
  }

  function create() {
    var content = document.getElementById('content');
    var toolbar = document.createElement('div');
    toolbar.id = 'toolbar';
    var prev = button('prev', LABELS.prev);
    var status = document.createElement('span');
    status.id = 'status';
    var bookmark = button('bookmark', LABELS.bookmark);
    bookmark.setAttribute('aria-pressed', 'false');
    var tts = button('tts', LABELS.tts);
    var ttsStop = button('tts-stop', LABELS.ttsStop);
    var ttsVoice = select('tts-voice', VOICES, function (v) { return v; });
    var ttsSpeed = select('tts-speed', SPEEDS, function (v) { return v + '×'; });
    ttsSpeed.value = '1.0';
    var ttsParens = button('tts-parens', LABELS.ttsParens);
    ttsParens.setAttribute('aria-pressed', 'true');
    var next = button('next', LABELS.next);
    [prev, status, bookmark, tts, ttsStop, ttsVoice, ttsSpeed, ttsParens, next].forEach(function (e) {
      toolbar.appendChild(e);
    });
    document.body.appendChild(toolbar);

    var menu = document.createElement('div');
    menu.id = 'selection-menu';
    var highlight = button('highlight', LABELS.highlight);
    highlight.hidden = false;
    menu.appendChild(highlight);
    document.body.appendChild(menu);
    // Pressing a menu button must not drop the selection it acts on.
    menu.addEventListener('mousedown', function (event) { event.preventDefault(); });

    function on(element, action) {
      element.hidden = false;
      element.addEventListener('click', function (event) {
        event.preventDefault();
        try {
          action();
        } catch (e) {
          window.TindralBridge.reportError(e);
        }
      });
    }

    // Keys page in the top document and in every document the reader hands over (a book's own
    // frames take the focus after a click into them). Arrows follow the reading direction;
    // Page Up/Down and space go back and forth; a reader that scrolls pages by screenfuls.
    var reverse = false;
    var scroller = null;
    var currentLocation = '';

    function editable(target) {
      if (!target || !target.tagName) return false;
      var tag = target.tagName.toLowerCase();
      return tag === 'input' || tag === 'select' || tag === 'textarea' || tag === 'button' || !!target.isContentEditable;
    }

    function step(forward) {
      var target = forward ? next : prev;
      if (!target.hidden && !target.disabled) target.click();
    }

    function scrollBy(fraction) {
      scroller.scrollBy({ top: Math.round(scroller.clientHeight * fraction), behavior: 'auto' });
    }

    function onKey(event) {
      if (event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey || editable(event.target)) return;
      var key = event.key;
      var forward = null;
      if (key === 'ArrowRight' || key === 'ArrowLeft') {
        forward = (key === 'ArrowRight') !== reverse;
      } else if (key === 'PageDown' || key === 'PageUp' || key === ' ' || key === 'Spacebar') {
        forward = key === 'PageDown' || ((key === ' ' || key === 'Spacebar') && !event.shiftKey);
        if (scroller) {
          event.preventDefault();
          scrollBy(forward ? 0.9 : -0.9);
          return;
        }
      } else if ((key === 'ArrowDown' || key === 'ArrowUp') && !scroller) {
        forward = key === 'ArrowDown';
      }
      if (forward === null) return;
      event.preventDefault();
      step(forward);
    }
    document.addEventListener('keydown', onKey);

    return {
      content: content,
      onPrev: function (action) { on(prev, action); },
      onNext: function (action) { on(next, action); },
      onBookmark: function (action) { on(bookmark, action); },
      onTts: function (start, stop) { on(tts, start); on(ttsStop, stop); },
      // `changed` gets one changed option: {speaker}, {speed} (a number) or {parens} (a flag).
      onTtsOptions: function (changed) {
        ttsVoice.hidden = false;
        ttsSpeed.hidden = false;
        ttsVoice.addEventListener('change', function () { changed({ speaker: ttsVoice.value }); });
        ttsSpeed.addEventListener('change', function () { changed({ speed: parseFloat(ttsSpeed.value) }); });
        on(ttsParens, function () {
          var reading = ttsParens.getAttribute('aria-pressed') !== 'true';
          ttsParens.setAttribute('aria-pressed', reading ? 'true' : 'false');
          changed({ parens: reading });
        });
      },
      // The options the client handed over with a sentence request ("null" when it has none).
      setTtsOptions: function (option) {
        if (!option) return;
        if (VOICES.indexOf(option.speaker) >= 0) ttsVoice.value = option.speaker;
        if (SPEEDS.indexOf(option.speed) >= 0) ttsSpeed.value = option.speed;
        if (option.parens === 'true' || option.parens === 'false') ttsParens.setAttribute('aria-pressed', option.parens);
      },
      onHighlight: function (action) { on(highlight, action); menu.classList.remove('open'); },
      setStatus: function (text) { status.textContent = text; },
      setBookmarked: function (marked) { bookmark.setAttribute('aria-pressed', marked ? 'true' : 'false'); },
      setTtsLabel: function (text) { tts.textContent = text; },
      showSelectionMenu: function (shown) { menu.classList.toggle('open', !!shown); },
      setPrevEnabled: function (enabled) { prev.disabled = !enabled; },
      setNextEnabled: function (enabled) { next.disabled = !enabled; },
      // A toolbar button of the reader's own, shown before "next".
      addButton: function (id, label, action) {
        var element = button(id, label);
        toolbar.insertBefore(element, next);
        on(element, action);
        return element;
      },
      // A tracking event ("ma") of a control.
      track: function (key, value) {
        window.TindralBridge.post('ma', value === undefined ? { key: key } : { key: key, value: value });
      },
      // The current position, as the reader reports it ("setHistory" carries it).
      setLocation: function (value) { currentLocation = String(value || ''); },
      location: function () { return currentLocation; },
      // Keys pressed in another document (a book's frame) page like those of this page.
      listenKeys: function (doc) {
        if (doc && doc !== document) doc.addEventListener('keydown', onKey);
      },
      // Right-to-left reading: the arrow keys swap.
      setReverse: function (value) { reverse = !!value; },
      // A reader that scrolls: Page Up/Down and space move this element by a screenful.
      setScroller: function (element) { scroller = element || null; },
      // The wheel pages a paginated reader, one page per gesture.
      pageByWheel: function (target) {
        var last = 0;
        target.addEventListener('wheel', function (event) {
          if (event.ctrlKey || Math.abs(event.deltaY) < Math.abs(event.deltaX) || !event.deltaY) return;
          event.preventDefault();
          var now = Date.now();
          if (now - last < 350) return;
          last = now;
          step(event.deltaY > 0);
        }, { passive: false });
      }
    };
  }

  window.TindralUi = Object.freeze({ create: create, labels: LABELS });
})();
