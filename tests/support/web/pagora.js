// The service's page script, as the fake web host serves it: talks to the client over
// tindralChannel, takes its replies through callAppCallback, shows the member of the login cookie
// and the stored theme, and reports what it sees to the web host (/__loaded, /__event) so that
// tests can read it from the recorded requests.
(function () {
  'use strict';

  var pending = {};
  var nextId = 1;

  function report(kind, data) {
    var query = 'kind=' + encodeURIComponent(kind) + '&data=' + encodeURIComponent(JSON.stringify(data));
    fetch('/__event?' + query, { cache: 'no-store' }).catch(function () {});
  }

  function status(text) {
    var element = document.getElementById('status');
    if (element) element.textContent = text;
  }

  // Sends {function, parameter}; with onReply, the parameter carries a fresh id and the reply
  // with that id goes to onReply.
  function post(name, parameter, onReply) {
    parameter = parameter || {};
    if (onReply) {
      parameter.id = 'm' + nextId++;
      pending[parameter.id] = onReply;
    }
    if (!window.tindralChannel) {
      status('앱 연결 없음');
      return;
    }
    window.tindralChannel.postMessage(JSON.stringify({ function: name, parameter: parameter }));
  }

  function readCookie(name) {
    var parts = document.cookie ? document.cookie.split('; ') : [];
    for (var i = 0; i < parts.length; i++) {
      var eq = parts[i].indexOf('=');
      if (parts[i].substring(0, eq) === name) return parts[i].substring(eq + 1);
    }
    return null;
  }

  function showMember() {
    var text = readCookie('pagora');
    var member = null;
    try { member = text ? JSON.parse(text) : null; } catch (e) { member = null; }
    var element = document.getElementById('member');
    if (element) {
      element.textContent = member && member.mem_seq !== 'null' ? '회원 ' + member.mem_seq : '로그인 전';
    }
    report('member', member);
  }

  function applyTheme() {
    document.documentElement.classList.toggle('dark', localStorage.getItem('theme') === 'dark');
  }

  window.callAppCallback = function (text) {
    var reply;
    try { reply = typeof text === 'string' ? JSON.parse(text) : text; } catch (e) { return; }
    report('reply', reply);
    if (reply && reply.funcName === 'myShelf') {
      status('서재 ' + (reply.params && reply.params.library_seq));
      return;
    }
    var handler = reply && reply.id !== undefined && reply.id !== null ? pending[reply.id] : undefined;
    if (handler) {
      delete pending[reply.id];
      handler(reply.data, reply);
    }
  };

  window.userDataCallback = function (text) {
    var data = null;
    try { data = JSON.parse(text); } catch (e) { data = null; }
    report('userData', data);
  };

  window.appMoveToPage = function () {
    report('appMoveToPage', location.pathname);
  };

  function bookOf(button) {
    var item = button.closest('[data-book-seq]');
    return item ? { seq: item.dataset.bookSeq, type: Number(item.dataset.fileType) } : null;
  }

  function wireBooks() {
    document.querySelectorAll('button.read').forEach(function (button) {
      button.addEventListener('click', function () {
        var book = bookOf(button) || { seq: location.pathname.split('/').pop() };
        post('openBook', { book_seq: [book.seq] }, function (data) {
          status(data === false ? '열 수 없는 책입니다' : '책을 열었습니다');
        });
      });
    });
    document.querySelectorAll('button.download').forEach(function (button) {
      button.addEventListener('click', function () {
        var book = bookOf(button);
        var entry = { book_seq: book.seq, file_type_code: book.type, is_episode: false, is_series: false };
        post('bookListDownload', { books: [entry] }, function (data) {
          status(data ? '다운로드를 시작했습니다' : '다운로드할 수 없습니다');
        });
      });
    });
    document.querySelectorAll('button.back').forEach(function (button) {
      button.addEventListener('click', function () { post('bookDetailBack', {}); });
    });
  }

  function button(text, onClick) {
    var element = document.createElement('button');
    element.type = 'button';
    element.textContent = text;
    element.addEventListener('click', onClick);
    return element;
  }

  // The library page: the count and list of downloaded books, each to read or delete, and the
  // tab the member last read in.
  function listDownloaded() {
    var list = document.getElementById('downloaded');
    if (!list) return;
    post('getBookDownloadCount', {}, function (data) {
      var count = document.getElementById('download-count');
      if (count) count.textContent = '내려받은 책 ' + (data && data.count || 0) + '권';
    });
    post('getFirstOpenTab', {}, function (data) {
      var tab = document.getElementById('first-tab');
      if (tab) tab.textContent = data && data.menu_id === 'story' ? '웹소설·웹툰' : '책';
    });
    post('getBookDownloadInfoList', { sort: '-created_at', page: 1 }, function (books) {
      list.textContent = '';
      (books || []).forEach(function (book) {
        var item = document.createElement('li');
        item.dataset.bookSeq = book.book_seq;
        var title = document.createElement('span');
        title.textContent = book.book_seq + ' · ' + (book.read_percent || 0) + '%';
        item.appendChild(title);
        item.appendChild(button('읽기', function () {
          post('openBook', { book_seq: [String(book.book_seq)] }, function (data) {
            status(data === false ? '열 수 없는 책입니다' : '책을 열었습니다');
          });
        }));
        item.appendChild(button('삭제', function () {
          post('deleteBookFile', { books: [{ book_seq: String(book.book_seq) }] }, function (data) {
            status(data && data.is_delete_yn ? '삭제했습니다' : '삭제하지 못했습니다');
            listDownloaded();
          });
        }));
        list.appendChild(item);
      });
    });
  }

  // The detail page: whether this book is on the device, and sharing its address.
  function showDownloadState() {
    var state = document.getElementById('download-state');
    if (!state) return;
    var seq = location.pathname.split('/').pop();
    post('getBookDownloadInfo', { book_seq: [seq] }, function (data) {
      state.textContent = data && data.is_download ? '이 기기에 있음' : '내려받지 않음';
    });
    document.querySelectorAll('button.share').forEach(function (element) {
      element.addEventListener('click', function () { post('share', { url: location.href }); });
    });
  }

  // A page opened with ?autopost=<text> (in a frame, say) tries to post that text at once and
  // reports how it went.
  function autopost() {
    var text = new URLSearchParams(location.search).get('autopost');
    if (text === null) return;
    var outcome = 'posted';
    try {
      var channel = window.tindralChannel || window.parent.tindralChannel;
      if (!channel) outcome = 'no channel';
      else channel.postMessage(text);
    } catch (e) {
      outcome = e.name;
    }
    report('autopost', outcome);
  }

  window.pagora = { post: post, report: report };

  applyTheme();
  document.addEventListener('DOMContentLoaded', function () {
    report('proxy', window.proxySettings || null);
    autopost();
    showMember();
    wireBooks();
    listDownloaded();
    showDownloadState();
    var toggle = document.getElementById('theme-toggle');
    if (toggle) toggle.addEventListener('click', function () {
      localStorage.setItem('theme', localStorage.getItem('theme') === 'dark' ? 'light' : 'dark');
      applyTheme();
    });
  });
  window.addEventListener('load', function () {
    fetch('/__loaded?path=' + encodeURIComponent(location.pathname), { cache: 'no-store' }).catch(function () {});
  });
})();
