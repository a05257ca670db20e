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

    // Arrow keys page too, once the reader has its own controls wired.
    document.addEventListener('keydown', function (event) {
      if (event.key === 'ArrowRight' && !next.hidden) next.click();
      if (event.key === 'ArrowLeft' && !prev.hidden) prev.click();
    });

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
      setNextEnabled: function (enabled) { next.disabled = !enabled; }
    };
  }

  window.TindralUi = Object.freeze({ create: create, labels: LABELS });
})();
