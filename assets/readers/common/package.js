// Reads an item's package the way EPUB does: META-INF/container.xml names the OPF file, whose
// spine lists the item's parts in reading order. Image episodes and mp3 books are laid out so.
(function () {
  'use strict';

  var CONTAINER = 'META-INF/container.xml';

  function fetchXml(url) {
    return fetch(url).then(function (reply) {
      if (!reply.ok) throw new Error('cannot read ' + url + ' (' + reply.status + ')');
      return reply.text();
    }).then(function (text) {
      var doc = new DOMParser().parseFromString(text, 'application/xml');
      if (doc.getElementsByTagName('parsererror').length) throw new Error('not XML: ' + url);
      return doc;
    });
  }

  function byLocalName(node, name) {
    return Array.prototype.slice.call(node.getElementsByTagNameNS('*', name));
  }

  // Resolves a package path against a folder path, refusing anything that climbs out of the item.
  function join(folder, href) {
    var parts = folder ? folder.split('/') : [];
    var out = [];
    parts.concat(decodeURIComponent(href.split('#')[0]).split('/')).forEach(function (part) {
      if (!part || part === '.') return;
      if (part === '..') {
        if (!out.length) throw new Error('path outside the item: ' + href);
        out.pop();
        return;
      }
      out.push(part);
    });
    return out.join('/');
  }

  // A manifest item's size in pixels, when the package gives one (image episodes may).
  function dimension(item, name) {
    var value = Number(item.getAttribute(name));
    return value > 0 && value === Math.floor(value) ? value : 0;
  }

  // { title, items: [{ path, type, title, width, height }] } in spine order (width and height 0
  // when unknown); `fileUrl(path)` addresses a file.
  function read(fileUrl) {
    return fetchXml(fileUrl(CONTAINER)).then(function (container) {
      var rootfile = byLocalName(container, 'rootfile')[0];
      var opfPath = rootfile && rootfile.getAttribute('full-path');
      if (!opfPath) throw new Error('no package file named');
      opfPath = join('', opfPath);
      var folder = opfPath.indexOf('/') < 0 ? '' : opfPath.slice(0, opfPath.lastIndexOf('/'));
      return fetchXml(fileUrl(opfPath)).then(function (opf) {
        var manifest = {};
        byLocalName(opf, 'item').forEach(function (item) {
          manifest[item.getAttribute('id')] = {
            path: join(folder, item.getAttribute('href') || ''),
            type: item.getAttribute('media-type') || '',
            title: item.getAttribute('title') || '',
            width: dimension(item, 'width'),
            height: dimension(item, 'height')
          };
        });
        var items = byLocalName(opf, 'itemref').map(function (ref) {
          return manifest[ref.getAttribute('idref')];
        }).filter(function (item) { return !!item && !!item.path; });
        var titleNode = byLocalName(opf, 'title')[0];
        return { title: titleNode ? titleNode.textContent.trim() : '', items: items };
      });
    });
  }

  window.TindralPackage = Object.freeze({ read: read, join: join });
})();
