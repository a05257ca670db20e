// The PDF reader's pages: one view per page number, each a box that can stand empty as a
// placeholder of the page's size and, once rendered, holds the canvas, the text layer (selectable
// text over the canvas), the highlight marks under it and the book's web links above it.
// Rendered pages can be released again, so that only the pages near the view hold canvases.
(function () {
  'use strict';

  var MARK_COLORS = {
    yellow: 'rgba(255, 230, 0, 0.4)',
    green: 'rgba(80, 200, 80, 0.35)',
    blue: 'rgba(60, 140, 255, 0.3)',
    pink: 'rgba(255, 100, 170, 0.35)'
  };
  // Pages whose size is learnt in the background per round, between layouts.
  var SIZE_BATCH = 25;

  function element(tag, className) {
    var e = document.createElement(tag);
    if (className) e.className = className;
    return e;
  }

  function isCancel(error) {
    var name = error && error.name;
    return name === 'RenderingCancelledException' || name === 'AbortException';
  }

  // Only web addresses become links; a book's other link kinds stay inert.
  function webAddress(annotation) {
    var url = annotation && annotation.subtype === 'Link' ? annotation.url : null;
    return typeof url === 'string' && /^https?:\/\//i.test(url) ? url : null;
  }

  // The text-layer range of [start, end) character offsets.
  function rangeIn(layer, start, end) {
    var walker = document.createTreeWalker(layer, NodeFilter.SHOW_TEXT);
    var range = document.createRange();
    var seen = 0;
    var begun = false;
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      var length = node.textContent.length;
      if (!begun && start < seen + length) {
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

  // Character offset of a boundary point inside the text layer; -1 outside it.
  function offsetIn(layer, container, offset) {
    if (!layer.contains(container)) return -1;
    var before = document.createRange();
    before.setStart(layer, 0);
    before.setEnd(container, offset);
    return before.toString().length;
  }

  function textOfContent(content) {
    return content.items.map(function (item) {
      return (item.str || '') + (item.hasEOL ? ' ' : '');
    }).join('');
  }

  // `pdf`: the open document; `options.marksOf(number)`: the highlights of a page,
  // [{start, end, color}]. The links are plain anchors: the reader's frame sends their clicks
  // to the member's browser.
  function create(pdf, options) {
    var views = {};
    var sizes = [];
    var fallback = null;
    var sizing = null;

    function PageView(number) {
      this.number = number;
      this.box = element('div', 'page');
      this.box.setAttribute('data-page', String(number));
      this.marks = element('div', 'marks');
      this.text = element('div', 'textLayer');
      this.links = element('div', 'links');
      this.box.appendChild(this.marks);
      this.box.appendChild(this.text);
      this.box.appendChild(this.links);
      this.canvas = null;
      this.scale = 0;
      this.state = 'empty';
      this.generation = 0;
      this.task = null;
      this.textTask = null;
      this.done = null;
    }

    // Sizes the box as the page at this scale, rendered or not.
    PageView.prototype.place = function (scale) {
      var size = sizeOf(this.number);
      this.box.style.width = Math.floor(size.width * scale) + 'px';
      this.box.style.height = Math.floor(size.height * scale) + 'px';
      if (this.state !== 'empty' && Math.abs(this.scale - scale) > 1e-6) this.release();
      this.scale = scale;
    };

    // Draws the page at its placed scale; the promise settles when it is shown (or dropped).
    PageView.prototype.render = function () {
      if (this.state !== 'empty') return this.done;
      var view = this;
      var generation = ++view.generation;
      var scale = view.scale;
      view.state = 'rendering';
      view.box.classList.add('rendering');
      function current() { return generation === view.generation; }
      view.done = pdf.getPage(view.number).then(function (page) {
        if (!current()) return null;
        var viewport = page.getViewport({ scale: scale });
        learn(view.number, page);
        var ratio = window.devicePixelRatio || 1;
        var canvas = element('canvas');
        canvas.width = Math.floor(viewport.width * ratio);
        canvas.height = Math.floor(viewport.height * ratio);
        canvas.style.width = Math.floor(viewport.width) + 'px';
        canvas.style.height = Math.floor(viewport.height) + 'px';
        var context = canvas.getContext('2d');
        context.setTransform(ratio, 0, 0, ratio, 0, 0);
        view.task = page.render({ canvasContext: context, viewport: viewport });
        return view.task.promise.then(function () {
          if (!current()) return null;
          view.box.insertBefore(canvas, view.marks);
          view.canvas = canvas;
          return Promise.all([page.getTextContent(), page.getAnnotations({ intent: 'display' })]);
        }).then(function (parts) {
          if (!parts || !current()) return null;
          view.text.textContent = '';
          view.text.style.setProperty('--scale-factor', String(scale));
          view.textTask = window.pdfjsLib.renderTextLayer({
            textContentSource: parts[0], container: view.text, viewport: viewport
          });
          view.drawLinks(parts[1], viewport);
          return view.textTask.promise;
        }).then(function () {
          if (!current()) return null;
          view.task = null;
          view.textTask = null;
          view.state = 'rendered';
          view.box.classList.remove('rendering');
          view.box.classList.add('rendered');
          view.drawMarks();
          return view;
        });
      }).catch(function (error) {
        if (isCancel(error) || !current()) return null;
        view.reset();
        throw error;
      });
      return view.done;
    };

    PageView.prototype.reset = function () {
      this.generation++;
      if (this.task) this.task.cancel();
      if (this.textTask) this.textTask.cancel();
      this.task = null;
      this.textTask = null;
      if (this.canvas) {
        // A zero-sized canvas gives its pixels back at once.
        this.canvas.width = 0;
        this.canvas.height = 0;
        this.box.removeChild(this.canvas);
        this.canvas = null;
      }
      this.text.textContent = '';
      this.links.textContent = '';
      this.marks.textContent = '';
      this.state = 'empty';
      this.done = null;
      this.box.classList.remove('rendering', 'rendered');
    };

    // Back to a placeholder; the page's parsed data goes too.
    PageView.prototype.release = function () {
      if (this.state === 'empty') return;
      this.reset();
      var number = this.number;
      pdf.getPage(number).then(function (page) {
        if (views[number] && views[number].state === 'empty') page.cleanup();
      }).catch(function () {});
    };

    PageView.prototype.drawLinks = function (annotations, viewport) {
      var layer = this.links;
      layer.textContent = '';
      (annotations || []).forEach(function (annotation) {
        var url = webAddress(annotation);
        if (!url || !Array.isArray(annotation.rect)) return;
        var r = viewport.convertToViewportRectangle(annotation.rect);
        var link = element('a', 'link');
        link.href = url;
        link.title = url;
        link.rel = 'noopener noreferrer';
        link.style.left = Math.min(r[0], r[2]) + 'px';
        link.style.top = Math.min(r[1], r[3]) + 'px';
        link.style.width = Math.abs(r[2] - r[0]) + 'px';
        link.style.height = Math.abs(r[3] - r[1]) + 'px';
        layer.appendChild(link);
      });
    };

    PageView.prototype.drawMarks = function () {
      var layer = this.marks;
      layer.textContent = '';
      if (this.state !== 'rendered') return;
      var box = this.box.getBoundingClientRect();
      var text = this.text;
      options.marksOf(this.number).forEach(function (mark) {
        var range = rangeIn(text, mark.start, mark.end);
        if (!range) return;
        Array.prototype.forEach.call(range.getClientRects(), function (rect) {
          var div = element('div', 'mark');
          div.setAttribute('data-color', MARK_COLORS[mark.color] ? mark.color : 'yellow');
          div.style.background = MARK_COLORS[mark.color] || MARK_COLORS.yellow;
          div.style.left = (rect.left - box.left) + 'px';
          div.style.top = (rect.top - box.top) + 'px';
          div.style.width = rect.width + 'px';
          div.style.height = rect.height + 'px';
          layer.appendChild(div);
        });
      });
    };

    // The client rectangles of a highlight on this page.
    PageView.prototype.rectsOf = function (mark) {
      if (this.state !== 'rendered') return [];
      var range = rangeIn(this.text, mark.start, mark.end);
      return range ? Array.prototype.slice.call(range.getClientRects()) : [];
    };

    PageView.prototype.offsetOf = function (container, offset) {
      return offsetIn(this.text, container, offset);
    };

    function learn(number, page) {
      var viewport = page.getViewport({ scale: 1 });
      sizes[number] = { width: viewport.width, height: viewport.height };
      if (!fallback) fallback = sizes[number];
    }

    // A page's size at scale 1: known once the page was asked for, else the first known one.
    function sizeOf(number) {
      return sizes[number] || fallback || { width: 595, height: 842 };
    }

    function view(number) {
      if (!views[number]) views[number] = new PageView(number);
      return views[number];
    }

    return {
      count: pdf.numPages,
      view: view,
      sizeOf: sizeOf,
      // Learns the sizes of these pages (those not yet known).
      prepare: function (numbers) {
        var unknown = numbers.filter(function (number) { return !sizes[number]; });
        return Promise.all(unknown.map(function (number) {
          return pdf.getPage(number).then(function (page) { learn(number, page); });
        }));
      },
      // Learns every page's size in the background; `changed(numbers)` after each batch
      // whose pages differ from the size they were placed at.
      learnAll: function (changed) {
        if (sizing) return sizing;
        var next = 1;
        function batch() {
          if (next > pdf.numPages) return null;
          var numbers = [];
          for (; next <= pdf.numPages && numbers.length < SIZE_BATCH; next++) {
            if (!sizes[next]) numbers.push(next);
          }
          if (!numbers.length) return batch();
          var before = numbers.map(sizeOf);
          return Promise.all(numbers.map(function (number) {
            return pdf.getPage(number).then(function (page) { learn(number, page); });
          })).then(function () {
            var moved = numbers.filter(function (number, i) {
              var now = sizeOf(number);
              return now.width !== before[i].width || now.height !== before[i].height;
            });
            if (moved.length) changed(moved);
            return new Promise(function (resolve) { setTimeout(resolve, 0); }).then(batch);
          });
        }
        sizing = batch();
        return sizing;
      },
      // The views that hold a rendered page (or one being drawn).
      live: function () {
        return Object.keys(views).map(function (key) { return views[key]; }).filter(function (v) {
          return v.state !== 'empty';
        });
      },
      releaseAll: function () {
        Object.keys(views).forEach(function (key) { views[key].release(); });
      },
      // The page's text, whitespace collapsed, rendered or not.
      textOf: function (number) {
        return pdf.getPage(number).then(function (page) {
          return page.getTextContent();
        }).then(function (content) {
          return textOfContent(content).replace(/\s+/g, ' ').trim();
        });
      }
    };
  }

  window.TindralPdfPages = Object.freeze({ create: create });
})();
