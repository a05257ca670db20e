// Editing highlights, shared by the EPUB, story and PDF readers:
// - menu(): a small menu at one highlight: its colours ("annotation-color-<colour>"), a memo
//   field edited in place ("annotation-memo", saved by "annotation-memo-save" or Enter) and
//   "삭제" ("annotation-remove"); "annotation-close" closes it. Never window.prompt: the client
//   answers the page's prompts itself.
// - list(ui, source): the toolbar button "형광펜 목록" ("highlight-list", tracked as
//   "highlight_list") opens a panel of the highlights ("highlight-item-<n>", 1-based);
//   "모두 삭제" ("highlight-remove-all") asks once more in place ("highlight-remove-all-confirm",
//   "highlight-remove-all-cancel") before it removes them all.
// Texts and memos of a book are shown as text, never as markup.
(function () {
  'use strict';

  var COLORS = ['yellow', 'green', 'blue', 'pink'];
  var TEXT = {
    colors: { yellow: '노랑', green: '초록', blue: '파랑', pink: '분홍' },
    memo: '메모',
    memoSave: '메모 저장',
    remove: '삭제',
    close: '닫기',
    list: '형광펜 목록',
    removeAll: '모두 삭제',
    removeAllAsk: '형광펜을 모두 지울까요?',
    cancel: '취소',
    empty: '형광펜이 없습니다'
  };
  // Space kept between the menu and the highlight, and from the window's edges.
  var MENU_GAP_PX = 8;

  var element = window.TindralUi.element;

  function colorOf(value) {
    return COLORS.indexOf(value) >= 0 ? value : COLORS[0];
  }

  function onClick(e, action) {
    e.addEventListener('click', function (event) {
      event.preventDefault();
      try {
        action();
      } catch (error) {
        window.TindralBridge.reportError(error);
      }
    });
  }

  // One menu element for the page; each open() hands it the actions of one highlight.
  var menuParts = null;
  var actions = null;

  function buildMenu() {
    var root = element('div', 'annotation-menu');
    root.hidden = true;
    root.setAttribute('role', 'dialog');
    var swatches = element('div', 'annotation-colors');
    var colorButtons = {};
    COLORS.forEach(function (color) {
      var swatch = element('button', 'annotation-color-' + color);
      swatch.className = 'annotation-swatch color-' + color;
      swatch.title = TEXT.colors[color];
      swatch.setAttribute('aria-label', TEXT.colors[color]);
      swatch.setAttribute('aria-pressed', 'false');
      onClick(swatch, function () {
        if (!actions) return;
        Object.keys(colorButtons).forEach(function (c) {
          colorButtons[c].setAttribute('aria-pressed', c === color ? 'true' : 'false');
        });
        if (actions.onColor) actions.onColor(color);
      });
      colorButtons[color] = swatch;
      swatches.appendChild(swatch);
    });
    var memo = element('textarea', 'annotation-memo');
    memo.rows = 2;
    memo.placeholder = TEXT.memo;
    memo.setAttribute('aria-label', TEXT.memo);
    var row = element('div', 'annotation-actions');
    var save = element('button', 'annotation-memo-save', TEXT.memoSave);
    var remove = element('button', 'annotation-remove', TEXT.remove);
    var close = element('button', 'annotation-close', TEXT.close);
    [save, remove, close].forEach(function (b) { row.appendChild(b); });
    [swatches, memo, row].forEach(function (e) { root.appendChild(e); });
    document.body.appendChild(root);

    function saveMemo() {
      if (actions && actions.onMemo) actions.onMemo(memo.value);
    }
    onClick(save, saveMemo);
    // Enter saves; shift+Enter starts a new line. Keys typed here never page the book.
    memo.addEventListener('keydown', function (event) {
      event.stopPropagation();
      if (event.key === 'Enter' && !event.shiftKey && !event.isComposing) {
        event.preventDefault();
        try {
          saveMemo();
        } catch (error) {
          window.TindralBridge.reportError(error);
        }
      }
    });
    onClick(remove, function () {
      var current = actions;
      hideMenu();
      if (current && current.onRemove) current.onRemove();
    });
    onClick(close, hideMenu);
    // A press elsewhere in this document closes it.
    document.addEventListener('mousedown', function (event) {
      if (!root.hidden && !root.contains(event.target)) hideMenu();
    }, true);
    return { root: root, memo: memo, colorButtons: colorButtons };
  }

  function hideMenu() {
    if (menuParts) menuParts.root.hidden = true;
    actions = null;
  }

  // Below the highlight when it fits, else above it; always inside the window.
  function place(root, rect) {
    root.style.left = '0px';
    root.style.top = '0px';
    var width = root.offsetWidth;
    var height = root.offsetHeight;
    var viewWidth = document.documentElement.clientWidth;
    var viewHeight = document.documentElement.clientHeight;
    var r = rect || {};
    var left = Number(r.left) || 0;
    var right = Number(r.right) || left;
    var top = Number(r.top) || 0;
    var bottom = Number(r.bottom) || top;
    var x = Math.round((left + right) / 2 - width / 2);
    var y = bottom + MENU_GAP_PX;
    if (y + height > viewHeight - MENU_GAP_PX) y = top - MENU_GAP_PX - height;
    x = Math.max(MENU_GAP_PX, Math.min(x, viewWidth - width - MENU_GAP_PX));
    y = Math.max(MENU_GAP_PX, Math.min(y, viewHeight - height - MENU_GAP_PX));
    root.style.left = x + 'px';
    root.style.top = y + 'px';
  }

  function menu() {
    if (!menuParts) menuParts = buildMenu();
    return {
      // `rect`: the highlight's box in this page's viewport; `highlight`: {color, memo}.
      open: function (rect, highlight, handlers) {
        actions = handlers || {};
        var current = colorOf(highlight && highlight.color);
        COLORS.forEach(function (c) {
          menuParts.colorButtons[c].setAttribute('aria-pressed', c === current ? 'true' : 'false');
        });
        menuParts.memo.value = highlight && typeof highlight.memo === 'string' ? highlight.memo : '';
        menuParts.root.hidden = false;
        place(menuParts.root, rect);
      },
      close: hideMenu,
      isOpen: function () { return !!menuParts && !menuParts.root.hidden; }
    };
  }

  // `source.items()` → [{text, color, memo}]; `onPick(index)`; `onRemoveAll()`.
  function list(ui, source) {
    var panel = element('div', 'highlight-panel');
    panel.hidden = true;
    var head = element('div', 'highlight-panel-head');
    head.appendChild(element('span', null, TEXT.list));
    var close = element('button', 'highlight-panel-close', TEXT.close);
    head.appendChild(close);
    var entries = element('ol', 'highlight-items');
    var note = element('p', 'highlight-note');
    var removeAll = element('button', 'highlight-remove-all', TEXT.removeAll);
    var confirmRow = element('div', 'highlight-confirm');
    confirmRow.hidden = true;
    confirmRow.appendChild(element('span', null, TEXT.removeAllAsk));
    var confirm = element('button', 'highlight-remove-all-confirm', TEXT.removeAll);
    var cancel = element('button', 'highlight-remove-all-cancel', TEXT.cancel);
    confirmRow.appendChild(confirm);
    confirmRow.appendChild(cancel);
    [head, entries, note, removeAll, confirmRow].forEach(function (e) { panel.appendChild(e); });
    document.body.appendChild(panel);

    function currentItems() {
      var items = source && source.items ? source.items() : [];
      return Array.isArray(items) ? items : [];
    }

    function refresh() {
      var items = currentItems();
      entries.textContent = '';
      items.forEach(function (item, index) {
        var li = element('li');
        var entry = element('button', 'highlight-item-' + (index + 1));
        entry.className = 'highlight-item';
        var mark = element('span');
        mark.className = 'highlight-mark color-' + colorOf(item && item.color);
        entry.appendChild(mark);
        entry.appendChild(element('span', null, String(item && item.text || '')));
        if (item && typeof item.memo === 'string' && item.memo.length) {
          var memo = element('span', null, item.memo);
          memo.className = 'highlight-memo';
          entry.appendChild(memo);
        }
        onClick(entry, function () {
          panel.hidden = true;
          if (source.onPick) source.onPick(index);
        });
        li.appendChild(entry);
        entries.appendChild(li);
      });
      note.textContent = items.length ? '' : TEXT.empty;
      removeAll.hidden = !items.length;
      confirmRow.hidden = true;
    }

    ui.addButton('highlight-list', TEXT.list, function () {
      if (panel.hidden) {
        ui.track('highlight_list');
        refresh();
      }
      panel.hidden = !panel.hidden;
    });
    onClick(close, function () { panel.hidden = true; });
    onClick(removeAll, function () {
      removeAll.hidden = true;
      confirmRow.hidden = false;
    });
    onClick(cancel, function () {
      confirmRow.hidden = true;
      removeAll.hidden = false;
    });
    onClick(confirm, function () {
      confirmRow.hidden = true;
      if (source.onRemoveAll) source.onRemoveAll();
      refresh();
    });

    return {
      // Shows the current highlights again while the panel is open.
      refresh: function () { if (!panel.hidden) refresh(); },
      close: function () { panel.hidden = true; }
    };
  }

  window.TindralAnnotations = Object.freeze({ COLORS: Object.freeze(COLORS.slice()), menu: menu, list: list });
})();
