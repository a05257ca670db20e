// The image-episode engine: lays the episode's images (its package's spine) out in spine order,
// as one vertical strip that scrolls or one screen at a time, one image or two side by side per
// row, and reports which image is at the top. Served to the page through the content server's
// "/initialize_comic" route.
//
// Episodes run to hundreds of tall images: an image loads only near the view and is let go far
// from it. Its box stays meanwhile, sized from the package's width and height or from a guess
// that the first loaded image corrects, so the strip's length and every image's place are known
// before anything loads, and the image at the top stays there while boxes above it change.
(function () {
  'use strict';

  var IMAGE_TYPES = /^image\//;
  // The guess for images of unknown size until one of them has loaded.
  var DEFAULT_SIZE = { width: 800, height: 1200 };
  // Scrolling: images load within NEAR_SCREENS screens of the view and go beyond FAR_SCREENS.
  var NEAR_SCREENS = 1.5;
  var FAR_SCREENS = 6;
  // One row per screen: the same, in rows.
  var NEAR_ROWS = 1;
  var FAR_ROWS = 4;

  // `container` (a positioned, scrolling element) receives the rows of images;
  // `onPosition(index, count)` follows the image at the top (the last one once the end is reached).
  function createStrip(container, pkg, fileUrl, onPosition) {
    var pages = pkg.items.filter(function (item) { return IMAGE_TYPES.test(item.type); }).map(function (item, i) {
      var img = document.createElement('img');
      img.className = 'comic-page';
      img.alt = '';
      img.decoding = 'async';
      img.setAttribute('data-page', String(i + 1));
      var page = {
        url: fileUrl(item.path),
        img: img,
        width: item.width || 0,
        height: item.height || 0,
        known: item.width > 0 && item.height > 0,
        state: 'idle'
      };
      img.addEventListener('load', function () { onLoaded(page); });
      img.addEventListener('error', function () { onFailed(page); });
      return page;
    });
    var guess = { width: DEFAULT_SIZE.width, height: DEFAULT_SIZE.height };
    var layout = { paged: false, spread: false, firstSingle: false, rtl: false };
    var rows = [];
    var rowOf = [];
    var shownRow = 0;
    var current = -1;
    var waiting = [];

    function size(page) {
      return page.known ? page : guess;
    }

    // Pairs for two pages side by side; the first image alone when the setting keeps it so.
    function buildRows() {
      rows = [];
      rowOf = [];
      container.textContent = '';
      var i = 0;
      while (i < pages.length) {
        var members = [i];
        var single = !layout.spread || (layout.firstSingle && i === 0) || i === pages.length - 1;
        if (!single) members.push(i + 1);
        var element = document.createElement('div');
        element.className = 'comic-row';
        members.forEach(function (index) {
          element.appendChild(pages[index].img);
          rowOf[index] = rows.length;
        });
        container.appendChild(element);
        rows.push({ element: element, pages: members });
        i += members.length;
      }
      container.classList.toggle('comic-paged', layout.paged);
      container.classList.toggle('comic-rtl', layout.rtl);
    }

    // Boxes in whole pixels: a strip row at the images' own size, narrowed to the view; a
    // screen row fitted into the view. A view of no size (a window going away) keeps them.
    function sizeRows() {
      var width = container.clientWidth;
      var height = container.clientHeight;
      if (!width || !height) return;
      rows.forEach(function (row) {
        var sizes = row.pages.map(function (index) { return size(pages[index]); });
        var scale;
        if (layout.paged) {
          var aspect = sizes.reduce(function (sum, s) { return sum + s.width / s.height; }, 0);
          var rowHeight = Math.min(height, width / aspect);
          scale = function (s) { return rowHeight / s.height; };
        } else {
          var total = sizes.reduce(function (sum, s) { return sum + s.width; }, 0);
          var factor = Math.min(1, width / total);
          scale = function () { return factor; };
        }
        row.pages.forEach(function (index, k) {
          var s = sizes[k];
          var style = pages[index].img.style;
          style.width = Math.max(1, Math.round(s.width * scale(s))) + 'px';
          style.height = Math.max(1, Math.round(s.height * scale(s))) + 'px';
        });
      });
    }

    // The last row whose top is at or above the view's top.
    function topRow() {
      var top = container.scrollTop + 1;
      var low = 0;
      var high = rows.length - 1;
      while (low < high) {
        var middle = Math.ceil((low + high) / 2);
        if (rows[middle].element.offsetTop <= top) low = middle;
        else high = middle - 1;
      }
      return low;
    }

    function atEnd() {
      if (layout.paged) return shownRow === rows.length - 1;
      var top = container.scrollTop;
      return top > 0 && top + container.clientHeight >= container.scrollHeight - 1;
    }

    // The image at the top; once the end is reached the last one counts, though it may be
    // shorter than the view or share the last row.
    function topIndex() {
      if (!rows.length) return 0;
      if (atEnd()) return pages.length - 1;
      return rows[layout.paged ? shownRow : topRow()].pages[0];
    }

    function load(page) {
      if (page.state !== 'idle') return;
      page.state = 'loading';
      page.img.src = page.url;
    }

    function release(page) {
      if (page.state === 'idle') return;
      page.state = 'idle';
      page.img.removeAttribute('src');
    }

    function loadRows(first, last, keepFirst, keepLast) {
      rows.forEach(function (row, r) {
        row.pages.forEach(function (index) {
          if (r >= first && r <= last) load(pages[index]);
          else if (r < keepFirst || r > keepLast) release(pages[index]);
        });
      });
    }

    // The rows within `screens` screens of the view.
    function rowsAround(screens) {
      var view = container.clientHeight;
      var from = container.scrollTop - screens * view;
      var to = container.scrollTop + view + screens * view;
      var first = topRow();
      while (first > 0 && rows[first - 1].element.offsetTop + rows[first - 1].element.offsetHeight > from) --first;
      var last = topRow();
      while (last < rows.length - 1 && rows[last + 1].element.offsetTop < to) ++last;
      return [first, last];
    }

    function loadAround() {
      if (!rows.length) return;
      if (layout.paged) {
        loadRows(shownRow - NEAR_ROWS, shownRow + NEAR_ROWS, shownRow - FAR_ROWS, shownRow + FAR_ROWS);
        return;
      }
      var near = rowsAround(NEAR_SCREENS);
      var far = rowsAround(FAR_SCREENS);
      loadRows(near[0], near[1], far[0], far[1]);
    }

    function checkSettled() {
      if (!waiting.length) return;
      if (pages.some(function (page) { return page.state === 'loading'; })) return;
      var resolvers = waiting;
      waiting = [];
      resolvers.forEach(function (resolve) { resolve(); });
    }

    function update() {
      loadAround();
      var index = topIndex();
      if (index !== current) {
        current = index;
        onPosition(index, pages.length);
      }
      checkSettled();
    }

    // Where the view's top is, as a row and a fraction of it, to come back to after boxes change.
    function anchor() {
      if (layout.paged || !rows.length) return null;
      var row = topRow();
      var element = rows[row].element;
      var fraction = element.offsetHeight ? (container.scrollTop - element.offsetTop) / element.offsetHeight : 0;
      return { row: row, fraction: fraction };
    }

    function relayout() {
      var kept = anchor();
      sizeRows();
      if (kept) {
        var element = rows[kept.row].element;
        container.scrollTop = Math.round(element.offsetTop + kept.fraction * element.offsetHeight);
      }
      update();
    }

    function onLoaded(page) {
      if (page.state !== 'loading' || page.img.getAttribute('src') !== page.url) return;
      page.state = 'loaded';
      var width = page.img.naturalWidth;
      var height = page.img.naturalHeight;
      if (width > 0 && height > 0 && (width !== page.width || height !== page.height || !page.known)) {
        // Images of one episode are mostly alike: the unknown ones take this one's size.
        if (!page.known) guess = { width: width, height: height };
        page.width = width;
        page.height = height;
        page.known = true;
        relayout();
      }
      checkSettled();
    }

    function onFailed(page) {
      if (page.state !== 'loading') return;
      page.state = 'failed';
      checkSettled();
    }

    function show(index) {
      if (!rows.length) return;
      var row = rowOf[Math.max(0, Math.min(pages.length - 1, index))];
      if (layout.paged) {
        shownRow = row;
        rows.forEach(function (r, i) { r.element.hidden = i !== shownRow; });
        container.scrollTop = 0;
      } else {
        container.scrollTop = rows[row].element.offsetTop;
      }
      update();
    }

    function step(forward) {
      if (!rows.length) return;
      var row;
      if (layout.paged) {
        row = shownRow + (forward ? 1 : -1);
      } else if (forward) {
        if (atEnd()) return;
        row = topRow() + 1;
      } else {
        // Back to the top of the row partly scrolled past, else to the row before.
        row = topRow();
        if (container.scrollTop <= rows[row].element.offsetTop + 1) row -= 1;
      }
      if (row < 0 || row >= rows.length) return;
      show(rows[row].pages[0]);
    }

    container.addEventListener('scroll', function () {
      if (!layout.paged) update();
    }, { passive: true });
    window.addEventListener('resize', relayout);

    return {
      count: pages.length,
      show: show,
      current: function () { return Math.max(0, current); },
      next: function () { step(true); },
      prev: function () { step(false); },
      // {paged, spread, firstSingle, rtl}; the image `index` (else the current one) stays shown.
      setLayout: function (value, index) {
        var keep = index === undefined ? Math.max(0, current) : index;
        layout = {
          paged: !!value.paged,
          spread: !!value.spread,
          firstSingle: !!value.firstSingle,
          rtl: !!value.rtl
        };
        buildRows();
        sizeRows();
        current = -1;
        show(keep);
      },
      // Resolves once no image is loading: the images near the view are shown or failed.
      settled: function () {
        return new Promise(function (resolve) {
          waiting.push(resolve);
          checkSettled();
        });
      }
    };
  }

  window.TindralComic = Object.freeze({ createStrip: createStrip });
})();
