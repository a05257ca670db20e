// The readers' toolbar (previous, next, bookmark, read aloud, page status), the selection menu
// that turns a selection into a highlight, and the window frame every reader shares: full screen,
// opacity, the toolbar's auto-hide, close, and the window's focus, state, size and place, all
// reported to the client. Each reader wires the actions it has; the rest are hidden.
(function () {
  'use strict';

  var LABELS = {
    prev: '이전',
    next: '다음',
    bookmark: '북마크',
    tts: '듣기',
    ttsStop: '정지',
    ttsParens: '괄호 읽기',
    ttsLoop: '반복',
    ttsOptions: '듣기 설정',
    highlight: '형광펜',
    opacity: '불투명도',
    pin: '툴바 고정',
    fullScreen: '전체 화면',
    close: '닫기',
    nextVolume: '다음 권 보기'
  };

  // The tracking key of the full-screen control per content group.
  var FULL_SCREEN_KEYS = { book: 'full_screen', story: 'full_screen', audio: 'full_screen', webtoon: 'fullscreen' };
  // Window opacity in percent: the client takes 0 as "no number", so the control stays above it.
  var OPACITY_MIN = 20;
  var OPACITY_MAX = 100;
  var OPACITY_STEP = 5;
  // The hidden toolbar comes back when the pointer is this close to the bottom.
  var TOOLBAR_REVEAL_PX = 72;
  // A hidden toolbar shows this long after the page opens, so the member sees it is there.
  var TOOLBAR_FIRST_SHOW_MS = 2000;
  // A resize is reported once the window has kept its size this long.
  var RESIZE_SETTLE_MS = 500;
  // Moves of the window raise no event: its place (and focus) is looked at this often.
  var WINDOW_POLL_MS = 1000;
  // Links to these hosts are the book's own files, never the outside web.
  var LOOPBACK_HOSTS = ['127.0.0.1', 'localhost', '[::1]'];
  // The next volume's keys the client reads from "nextSeries".
  var NEXT_BOOK_KEYS = ['book_seq', 'book_id', 'order_num', 'book_name', 'author', 'book_cover_image', 'type',
    'audio_code'];

  // An element with an id and text (never markup); a button never submits.
  function element(tag, id, text) {
    var e = document.createElement(tag);
    if (id) e.id = id;
    if (text !== undefined) e.textContent = text;
    if (tag === 'button') e.type = 'button';
    return e;
  }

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

  function toggleButton(id, label, pressed) {
    var element = button(id, label);
    element.setAttribute('aria-pressed', pressed ? 'true' : 'false');
    return element;
  }

  function isPressed(element) {
    return element.getAttribute('aria-pressed') === 'true';
  }

  // The next volume of a series as the client reads it from "nextSeries": the book data's
  // nextSeries.data.after_book, or null when the series has none.
  function nextSeriesBody(data) {
    var series = data && data.nextSeries;
    var next = series && series.data && series.data.after_book;
    if (!next || typeof next !== 'object' || Array.isArray(next)) return null;
    if ((next.book_id === undefined || next.book_id === null) && (next.book_seq === undefined || next.book_seq === null)) {
      return null;
    }
    var body = {};
    NEXT_BOOK_KEYS.forEach(function (key) {
      if (next[key] !== undefined) body[key] = next[key];
    });
    return body;
  }

  // The address of a link that leaves for the web, or null for the book's own links and others.
  function externalAddress(anchor, doc) {
    var raw = anchor.getAttribute('href') || anchor.getAttributeNS('http://www.w3.org/1999/xlink', 'href');
    if (!raw) return null;
    var url;
    try {
      url = new URL(raw, doc.baseURI);
    } catch (e) {
      return null;
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
    if (LOOPBACK_HOSTS.indexOf(url.hostname) >= 0) return null;
    return url.href;
  }

  function clampOpacity(value) {
    var number = Number(value);
    if (value === null || value === undefined || value === '' || !isFinite(number) || number <= 0) return OPACITY_MAX;
    return Math.max(OPACITY_MIN, Math.min(OPACITY_MAX, Math.round(number)));
  }

  // `options.group` ('book', 'story', 'webtoon' or 'audio') picks the tracking key of full screen;
  // `options.paging` false leaves the keys alone (a page whose keys mean something else).
  function create(options) {
    var settings = options || {};
    var group = Object.prototype.hasOwnProperty.call(FULL_SCREEN_KEYS, settings.group) ? settings.group : 'book';
    var paging = settings.paging !== false;
    var B = window.TindralBridge;

    var content = document.getElementById('content');
    var toolbar = document.createElement('div');
    toolbar.id = 'toolbar';
    var prev = button('prev', LABELS.prev);
    var status = document.createElement('span');
    status.id = 'status';
    var bookmark = toggleButton('bookmark', LABELS.bookmark, false);
    var tts = button('tts', LABELS.tts);
    var ttsStop = button('tts-stop', LABELS.ttsStop);
    var ttsVoice = select('tts-voice', VOICES, function (v) { return v; });
    var ttsSpeed = select('tts-speed', SPEEDS, function (v) { return v + '×'; });
    ttsSpeed.value = '1.0';
    var ttsParens = toggleButton('tts-parens', LABELS.ttsParens, true);
    var ttsLoop = toggleButton('tts-loop', LABELS.ttsLoop, false);
    // The read-aloud options open above the toolbar, which has no room for them beside the rest.
    var ttsOptionsToggle = toggleButton('tts-options-toggle', LABELS.ttsOptions, false);
    var ttsOptions = document.createElement('div');
    ttsOptions.id = 'tts-options';
    ttsOptions.hidden = true;
    [ttsVoice, ttsSpeed, ttsParens, ttsLoop].forEach(function (e) { ttsOptions.appendChild(e); });
    var next = button('next', LABELS.next);

    // The frame's own controls, after the reader's.
    var frame = document.createElement('span');
    frame.id = 'frame-controls';
    var opacityLabel = document.createElement('label');
    opacityLabel.id = 'opacity-label';
    opacityLabel.textContent = LABELS.opacity;
    var opacity = document.createElement('input');
    opacity.id = 'opacity';
    opacity.type = 'range';
    opacity.min = String(OPACITY_MIN);
    opacity.max = String(OPACITY_MAX);
    opacity.step = String(OPACITY_STEP);
    opacity.value = String(OPACITY_MAX);
    opacityLabel.htmlFor = 'opacity';
    var pin = toggleButton('toolbar-pin', LABELS.pin, false);
    var fullScreen = button('fullscreen', LABELS.fullScreen);
    var close = button('close', LABELS.close);
    [opacityLabel, opacity, pin, fullScreen, close].forEach(function (e) { frame.appendChild(e); });

    [prev, status, bookmark, tts, ttsStop, ttsOptionsToggle, next, frame].forEach(function (e) {
      toolbar.appendChild(e);
    });
    document.body.appendChild(toolbar);
    document.body.appendChild(ttsOptions);

    var menu = document.createElement('div');
    menu.id = 'selection-menu';
    var highlight = button('highlight', LABELS.highlight);
    highlight.hidden = false;
    menu.appendChild(highlight);
    document.body.appendChild(menu);
    // Pressing a menu button must not drop the selection it acts on.
    menu.addEventListener('mousedown', function (event) { event.preventDefault(); });

    // The bar above the toolbar at a book's end (the next volume).
    var endBar = document.createElement('div');
    endBar.id = 'end-bar';
    endBar.hidden = true;
    var endText = document.createElement('span');
    endText.id = 'end-text';
    var endAction = button('end-action', '');
    endAction.hidden = false;
    endBar.appendChild(endText);
    endBar.appendChild(endAction);
    document.body.appendChild(endBar);
    var endBarAction = null;

    function guarded(action) {
      return function () {
        try {
          action();
        } catch (e) {
          B.reportError(e);
        }
      };
    }

    function on(element, action) {
      element.hidden = false;
      var run = guarded(action);
      element.addEventListener('click', function (event) {
        event.preventDefault();
        run();
      });
    }

    function track(key, value) {
      B.post('ma', value === undefined ? { key: key } : { key: key, value: value });
    }

    on(endAction, function () { if (endBarAction) endBarAction(); });

    // Keys page in the top document and in every document the reader hands over (a book's own
    // frames take the focus after a click into them). Arrows follow the reading direction;
    // Page Up/Down and space go back and forth; a reader that scrolls pages by screenfuls.
    var reverse = false;
    var scroller = null;
    var currentLocation = '';

    // Keys a focused control uses itself. A button keeps the focus after a click but only takes
    // space and Enter: the paging keys still page.
    function ownsKey(target, key) {
      if (!target || !target.tagName) return false;
      var tag = target.tagName.toLowerCase();
      if (tag === 'button') return key === ' ' || key === 'Spacebar' || key === 'Enter';
      return tag === 'input' || tag === 'select' || tag === 'textarea' || !!target.isContentEditable;
    }

    function step(forward) {
      var target = forward ? next : prev;
      if (!target.hidden && !target.disabled) target.click();
    }

    function scrollBy(fraction) {
      scroller.scrollBy({ top: Math.round(scroller.clientHeight * fraction), behavior: 'auto' });
    }

    function onKey(event) {
      if (!paging) return;
      if (event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey || ownsKey(event.target, event.key)) return;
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

    // Toolbar auto-hide: faded while the pointer is away, back when it nears the bottom or the
    // keyboard moves into the toolbar. It keeps its box, so a click at its place still works.
    var autoHide = true;
    var pointerNear = true;
    var pointerMoved = false;
    var byKeyboard = false;

    function updateToolbar() {
      var keyboardInside = byKeyboard && toolbar.contains(document.activeElement);
      toolbar.classList.toggle('faded', autoHide && !pointerNear && !keyboardInside);
      pin.setAttribute('aria-pressed', autoHide ? 'false' : 'true');
    }
    document.addEventListener('mousemove', function (event) {
      pointerMoved = true;
      var near = event.clientY >= window.innerHeight - TOOLBAR_REVEAL_PX;
      if (near === pointerNear) return;
      pointerNear = near;
      updateToolbar();
    });
    document.documentElement.addEventListener('mouseleave', function () {
      pointerNear = false;
      updateToolbar();
    });
    document.addEventListener('mousedown', function () { byKeyboard = false; }, true);
    document.addEventListener('keydown', function () { byKeyboard = true; }, true);
    toolbar.addEventListener('focusin', updateToolbar);
    toolbar.addEventListener('focusout', function () { setTimeout(updateToolbar, 0); });
    setTimeout(function () {
      if (pointerMoved) return;
      pointerNear = false;
      updateToolbar();
    }, TOOLBAR_FIRST_SHOW_MS);
    on(pin, function () {
      autoHide = !autoHide;
      updateToolbar();
      B.post('hideTaskbar', autoHide ? 'true' : 'false');
    });

    on(fullScreen, function () {
      B.post('toggleFullScreen', null);
      track(FULL_SCREEN_KEYS[group]);
    });

    // Released (or moved by the keyboard) the opacity goes to the client, which applies and keeps it.
    opacity.addEventListener('change', guarded(function () {
      B.post('opacity', String(clampOpacity(opacity.value)));
    }));

    // The position goes to the service before the window closes; the client reads it only as an object.
    on(close, function () {
      if (currentLocation) B.postValue('setHistory', { body: { location: currentLocation } });
      B.post('closeWindow', null);
    });

    B.request('getBookData').then(function (data) {
      var book = data || {};
      opacity.value = String(clampOpacity(book.opacity));
      // Auto-hide unless the member pinned the toolbar for this book.
      autoHide = !(book.hideTaskbar === 'false' || book.hideTaskbar === false);
      updateToolbar();
    }).catch(B.reportError);

    // The window's focus, state, size and place. Focus moves into a book's frame count as the
    // page's own: only the document as a whole gaining or losing it is reported.
    var focused = document.hasFocus();
    function checkFocus() {
      var now = document.hasFocus();
      if (now === focused) return;
      focused = now;
      if (now) {
        B.post('onWindowFocus', null);
        B.post('window.focus', null);
      } else {
        B.post('onWindowUnfocus', null);
      }
    }
    function checkFocusSoon() { setTimeout(checkFocus, 0); }
    window.addEventListener('focus', checkFocusSoon);
    window.addEventListener('blur', checkFocusSoon);

    var minimized = false;
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') {
        if (minimized) return;
        minimized = true;
        B.post('onWindowMinimize', null);
      } else if (minimized) {
        minimized = false;
        B.post('onWindowRestore', null);
      }
    });

    function fillsScreen() {
      var screen = window.screen;
      return !!screen && screen.availWidth > 0 && screen.availHeight > 0 &&
        window.outerWidth >= screen.availWidth && window.outerHeight >= screen.availHeight;
    }
    var maximized = fillsScreen();
    var resizeTimer = null;
    // A window filling the screen (maximised or full screen) is not the size or place to open
    // the next one at.
    function sendSize() {
      if (fillsScreen()) return;
      B.post('resize', { width: Math.round(window.innerWidth), height: Math.round(window.innerHeight) });
    }
    window.addEventListener('resize', function () {
      var filling = fillsScreen();
      if (filling !== maximized) {
        maximized = filling;
        B.post(filling ? 'onWindowMaximize' : 'onWindowRestore', null);
      }
      clearTimeout(resizeTimer);
      resizeTimer = setTimeout(guarded(sendSize), RESIZE_SETTLE_MS);
    });

    // The client places the next window by its inner corner; screenX/screenY name the outer
    // frame's, so the frame's side border and its top (title bar) are added, or every opening
    // would move the window by its frame.
    var place = null;
    function checkPlace() {
      if (fillsScreen()) return;
      var side = Math.max(0, Math.round((window.outerWidth - window.innerWidth) / 2));
      var top = Math.max(0, Math.round(window.outerHeight - window.innerHeight) - side);
      var x = Math.round(window.screenX) + side;
      var y = Math.round(window.screenY) + top;
      if (!isFinite(x) || !isFinite(y) || (place && place.x === x && place.y === y)) return;
      place = { x: x, y: y };
      B.post('getWindowPosition', place);
    }
    checkPlace();
    setInterval(guarded(function () {
      checkPlace();
      checkFocus();
    }), WINDOW_POLL_MS);

    return {
      content: content,
      onPrev: function (action) { on(prev, action); },
      onNext: function (action) { on(next, action); },
      onBookmark: function (action) { on(bookmark, action); },
      onTts: function (start, stop) { on(tts, start); on(ttsStop, stop); },
      // `changed` gets one changed option: {speaker}, {speed} (a number), {parens} or {isLoop} (flags).
      onTtsOptions: function (changed) {
        ttsVoice.hidden = false;
        ttsSpeed.hidden = false;
        on(ttsOptionsToggle, function () {
          ttsOptions.hidden = !ttsOptions.hidden;
          ttsOptionsToggle.setAttribute('aria-pressed', ttsOptions.hidden ? 'false' : 'true');
        });
        ttsVoice.addEventListener('change', function () { changed({ speaker: ttsVoice.value }); });
        ttsSpeed.addEventListener('change', function () { changed({ speed: parseFloat(ttsSpeed.value) }); });
        on(ttsParens, function () {
          var reading = !isPressed(ttsParens);
          ttsParens.setAttribute('aria-pressed', reading ? 'true' : 'false');
          changed({ parens: reading });
        });
        on(ttsLoop, function () {
          var looping = !isPressed(ttsLoop);
          ttsLoop.setAttribute('aria-pressed', looping ? 'true' : 'false');
          changed({ isLoop: looping });
        });
      },
      // The options the client handed over with a sentence request ("null" when it has none).
      setTtsOptions: function (option) {
        if (!option) return;
        if (VOICES.indexOf(option.speaker) >= 0) ttsVoice.value = option.speaker;
        if (SPEEDS.indexOf(option.speed) >= 0) ttsSpeed.value = option.speed;
        if (option.parens === 'true' || option.parens === 'false') ttsParens.setAttribute('aria-pressed', option.parens);
        if (option.isLoop === 'true' || option.isLoop === 'false') ttsLoop.setAttribute('aria-pressed', option.isLoop);
      },
      // Whether reading aloud starts over at the end.
      ttsLoop: function () { return isPressed(ttsLoop); },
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
      track: track,
      // The current position, as the reader reports it ("setHistory" carries it).
      setLocation: function (value) { currentLocation = String(value || ''); },
      location: function () { return currentLocation; },
      // Keys pressed in another document (a book's frame) page like those of this page, and its
      // window's focus counts as this page's.
      listenKeys: function (doc) {
        if (!doc || doc === document) return;
        doc.addEventListener('keydown', onKey);
        doc.addEventListener('keydown', function () { byKeyboard = true; }, true);
        var view = doc.defaultView;
        if (view) {
          view.addEventListener('focus', checkFocusSoon);
          view.addEventListener('blur', checkFocusSoon);
        }
      },
      // Clicks on web links in that document go to the member's browser; the reader stays.
      watchLinks: function (doc) {
        if (!doc) return;
        doc.addEventListener('click', function (event) {
          var target = event.target;
          var anchor = target && target.closest ? target.closest('a') : null;
          var address = anchor ? externalAddress(anchor, doc) : null;
          if (!address) return;
          event.preventDefault();
          event.stopPropagation();
          B.post('externalLink', address);
        }, true);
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
      },
      // The bar above the toolbar at a book's end: `text` shown as text, a button `label` that runs `action`.
      showEndBar: function (text, label, action) {
        endText.textContent = String(text === undefined || text === null ? '' : text);
        endAction.textContent = String(label || LABELS.nextVolume);
        endBarAction = action || null;
        endBar.hidden = false;
      },
      hideEndBar: function () {
        endBar.hidden = true;
        endBarAction = null;
      },
      nextSeriesBody: nextSeriesBody
    };
  }

  window.TindralUi = Object.freeze({
    create: create, labels: LABELS, nextSeriesBody: nextSeriesBody, element: element
  });
})();
