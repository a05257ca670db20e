// The image-episode engine: lays the episode's images (its package's spine) out as one vertical
// strip, in spine order, and reports which image is at the top. Served to the page through the
// content server's "/initialize_comic" route.
(function () {
  'use strict';

  var IMAGE_TYPES = /^image\//;

  // `container` (a positioned, scrolling element) receives one <img> per image;
  // `onPosition(index, count)` follows the scroll.
  function createStrip(container, pkg, fileUrl, onPosition) {
    var images = pkg.items.filter(function (item) { return IMAGE_TYPES.test(item.type); });
    var elements = images.map(function (item, i) {
      var img = document.createElement('img');
      img.className = 'comic-page';
      img.alt = String(i + 1);
      img.decoding = 'async';
      img.src = fileUrl(item.path);
      container.appendChild(img);
      return img;
    });
    var current = -1;

    function topIndex() {
      var top = container.scrollTop;
      // Scrolled to the end: the last image counts as reached even when it is shorter than the view.
      if (elements.length && top > 0 && top + container.clientHeight >= container.scrollHeight - 1) {
        return elements.length - 1;
      }
      for (var i = elements.length - 1; i >= 0; --i) {
        if (elements[i].offsetTop <= top + 1) return i;
      }
      return 0;
    }

    function update() {
      var index = topIndex();
      if (index === current) return;
      current = index;
      onPosition(index, elements.length);
    }

    function show(index) {
      if (index < 0 || index >= elements.length) return;
      container.scrollTop = elements[index].offsetTop;
      update();
    }

    container.addEventListener('scroll', update, { passive: true });

    // Resolves once every image has loaded or failed, so positions are final.
    var loaded = Promise.all(elements.map(function (img) {
      return img.complete ? Promise.resolve() : new Promise(function (resolve) {
        img.addEventListener('load', resolve);
        img.addEventListener('error', resolve);
      });
    }));

    return {
      count: elements.length,
      loaded: loaded,
      show: show,
      current: function () { return Math.max(0, current); },
      next: function () { show(Math.max(0, current) + 1); },
      prev: function () { show(Math.max(0, current) - 1); }
    };
  }

  window.TindralComic = Object.freeze({ createStrip: createStrip });
})();
