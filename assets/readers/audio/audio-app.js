// The mp3 book player: the item's tracks (its package's spine) play through HTML5 audio from the
// content server, which answers the player's Range requests. A position is "<track>:<seconds>".
// Space plays and pauses, so the frame's paging keys stay off; at the end of the last track the
// next volume of the series is offered.
(function () {
  'use strict';

  var B = window.TindralBridge;
  var ui = window.TindralUi.create({ group: 'audio', paging: false });
  var player = document.getElementById('player');
  var list = document.getElementById('tracks');
  var launch = B.launch();
  // The tracking keys of the audio group.
  var KEYS = { contents: 'contents' };
  var TEXT = { contents: '목차' };
  var data = null;
  var tracks = [];
  var index = 0;
  var loadedOnce = false;

  function parseLocation(text) {
    var match = /^(\d+):(\d+(?:\.\d+)?)$/.exec(String(text || ''));
    return match ? { track: Number(match[1]), seconds: Number(match[2]) } : null;
  }

  function position() {
    var seconds = Math.floor(player.currentTime || 0);
    var within = player.duration > 0 ? Math.min(1, player.currentTime / player.duration) : 0;
    return {
      location: index + ':' + seconds,
      location_percent: B.percent((index + within) / Math.max(1, tracks.length))
    };
  }

  function state(name) {
    var at = position();
    B.post('audioState', { state: name, location: at.location, location_percent: at.location_percent });
  }

  function relocated() {
    var at = position();
    ui.setStatus((index + 1) + ' / ' + tracks.length);
    ui.setLocation(at.location);
    B.post('relocated', { location: at.location, location_percent: at.location_percent, updated_at: B.nowSeconds() });
  }

  function select(next, seconds, play) {
    if (next < 0 || next >= tracks.length) return;
    index = next;
    var track = tracks[index];
    document.getElementById('track').textContent = track.title || track.path;
    Array.prototype.forEach.call(list.children, function (item, i) { item.classList.toggle('current', i === index); });
    ui.hideEndBar();
    ui.setPrevEnabled(index > 0);
    ui.setNextEnabled(index < tracks.length - 1);
    player.src = B.itemUrl(data, launch.bookSeq, track.path);
    player.addEventListener('loadedmetadata', function once() {
      player.removeEventListener('loadedmetadata', once);
      if (seconds > 0 && seconds < player.duration) player.currentTime = seconds;
      var at = position();
      B.post('audio.load', { location: at.location, location_percent: at.location_percent });
      if (!loadedOnce) {
        loadedOnce = true;
        B.post('ready', { reader: 'audio' });
      }
      relocated();
      if (play) player.play().catch(function () {});
    });
    player.load();
  }

  function display(location) {
    var at = parseLocation(location);
    if (at) select(at.track, at.seconds, !player.paused);
  }

  window.__BRIDGE__ = Object.freeze({ display: display });

  player.addEventListener('play', function () { state('play'); });
  player.addEventListener('pause', function () {
    if (!player.ended) state('pause');
    relocated();
  });
  // The book's end: the next volume, when the series has one.
  function offerNextVolume() {
    var next = ui.nextSeriesBody(data);
    if (!next) return;
    ui.showEndBar(next.book_name || '', window.TindralUi.labels.nextVolume, function () {
      B.post('nextSeries', next);
    });
  }

  player.addEventListener('ended', function () {
    state('ended');
    if (index < tracks.length - 1) select(index + 1, 0, true);
    else offerNextVolume();
  });

  function togglePlay() {
    if (!tracks.length || !player.src) return;
    if (player.paused) player.play().catch(B.reportError);
    else player.pause();
  }

  // Space plays and pauses wherever the focus is (the player's own controls and the toolbar's
  // buttons included, which would act on it themselves), but in a field.
  document.addEventListener('keydown', function (event) {
    if (event.key !== ' ' && event.key !== 'Spacebar') return;
    if (event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return;
    var target = event.target;
    var tag = target && target.tagName ? target.tagName.toLowerCase() : '';
    if (tag === 'input' || tag === 'select' || tag === 'textarea' || (target && target.isContentEditable)) return;
    event.preventDefault();
    if (!event.repeat) togglePlay();
  }, true);
  player.addEventListener('error', function () { B.reportError('audio: ' + (player.src || '')); });

  B.request('getBookData').then(function (bookData) {
    data = bookData || {};
    document.getElementById('title').textContent = data.bookName || '';
    return window.TindralPackage.read(function (path) { return B.itemUrl(data, launch.bookSeq, path); });
  }).then(function (pkg) {
    tracks = pkg.items.filter(function (item) { return item.type === 'audio/mpeg'; });
    if (!tracks.length) throw new Error('the book has no tracks');
    tracks.forEach(function (track, i) {
      var item = document.createElement('li');
      var pick = document.createElement('button');
      pick.type = 'button';
      pick.id = 'track-' + (i + 1);
      pick.textContent = track.title || track.path;
      pick.addEventListener('click', function (event) {
        event.preventDefault();
        select(i, 0, !player.paused);
      });
      item.appendChild(pick);
      list.appendChild(item);
    });
    // The track list opens from the toolbar.
    ui.addButton('contents', TEXT.contents, function () {
      list.hidden = !list.hidden;
      if (!list.hidden) ui.track(KEYS.contents);
    });
    ui.onPrev(function () { select(index - 1, 0, !player.paused); });
    ui.onNext(function () { select(index + 1, 0, !player.paused); });
    var start = parseLocation(data.history && data.history.location) || { track: 0, seconds: 0 };
    select(Math.min(start.track, tracks.length - 1), start.seconds, false);
  }).catch(B.reportError);
})();
