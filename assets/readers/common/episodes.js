// Moving between a serial's episodes from inside an episode reader (story, webtoon):
// - the episode list: asked with "getEpisodes" one page at a time, shown by `setEpisodes`;
// - another episode, picked from the list or past either end of this one: "openEpisode", answered
//   by `episodeDownloaded` (the page then reloads on that episode), with `downloadPercentage`
//   while the client downloads it;
// - at the episode's end, the review state ("getReviewData", answered by `onGetReviewData`),
//   whose button leaves for the review page ("moveToBookDetail").
// Everything the client sends is shown as text, never as markup.
// The controls send the tracking events ("ma") of the reader's content group, whose keys the
// reader names (the story group's by default).
(function () {
  'use strict';

  var B = window.TindralBridge;
  var PAGE_SIZE = 30;
  var ORDERING = 'sort_number';
  var STORY_KEYS = { list: 'episode_list', prev: 'prev', next: 'next' };
  var TEXT = {
    list: '목록',
    title: '회차 목록',
    close: '닫기',
    more: '더 보기',
    saved: '저장됨',
    listFailed: '목록을 불러오지 못했습니다',
    cannotOpen: '열 수 없습니다',
    reviewAsk: '이 작품은 어떠셨나요?',
    reviewDone: '리뷰를 남기셨습니다',
    writeReview: '리뷰 쓰기',
    seeReview: '리뷰 보기'
  };

  var element = window.TindralUi.element;

  function isDownloaded(episode) {
    return episode.is_download === true || episode.is_download === 'Y';
  }

  function episodeLabel(episode) {
    var parts = [episode.episode_label, episode.title].filter(function (part) {
      return typeof part === 'string' && part.length;
    });
    return parts.length ? parts.join(' ') : String(episode.episode_uuid || '');
  }

  function sameEpisode(a, b) {
    return !!a && !!b && !!a.episode_uuid && String(a.episode_uuid) === String(b.episode_uuid);
  }

  // `ui`: the reader's toolbar; `data`: the book data; `currentUuid`: the episode shown;
  // `options.keys`: the tracking keys {list, prev, next} of the reader's group.
  function attach(ui, data, currentUuid, options) {
    var keys = Object.assign({}, STORY_KEYS, options && options.keys);
    var opening = null;
    var page = 0;
    var asked = false;
    var reviewAsked = false;

    var toolbar = document.getElementById('toolbar');
    var listButton = element('button', 'episodes', TEXT.list);
    var status = document.getElementById('status');
    toolbar.insertBefore(listButton, status ? status.nextSibling : null);

    var panel = element('div', 'episode-panel');
    panel.hidden = true;
    var head = element('div', 'episode-panel-head');
    head.appendChild(element('span', null, TEXT.title));
    var closeButton = element('button', 'episode-close', TEXT.close);
    head.appendChild(closeButton);
    var list = element('ol', 'episode-list');
    var note = element('p', 'episode-note');
    var more = element('button', 'episode-more', TEXT.more);
    more.hidden = true;
    [head, list, note, more].forEach(function (e) { panel.appendChild(e); });
    document.body.appendChild(panel);

    var reviewBar = element('div', 'review-bar');
    reviewBar.hidden = true;
    var reviewText = element('span', 'review-text');
    var reviewButton = element('button', 'review', TEXT.writeReview);
    reviewBar.appendChild(reviewText);
    reviewBar.appendChild(reviewButton);
    document.body.appendChild(reviewBar);

    function onClick(e, action) {
      e.addEventListener('click', function (event) {
        event.preventDefault();
        try {
          action();
        } catch (error) {
          B.reportError(error);
        }
      });
    }

    function requestPage(number) {
      page = number;
      B.post('getEpisodes', { bookId: data.bookId, page: number, size: PAGE_SIZE, ordering: ORDERING });
    }

    // The episode as the client reads it: its book lends the type when the entry has none.
    function openBody(episode) {
      var body = Object.assign({}, episode, { isDownload: isDownloaded(episode) });
      if (!body.book && body.file_type_code === undefined) {
        body.book = { book_id: data.bookId, file_type_code: data.fileTypeCode, episode_type_code: data.episode_type_code };
      }
      return body;
    }

    function track(key) {
      if (key && typeof ui.track === 'function') ui.track(key);
    }

    function open(episode) {
      if (!episode || !episode.episode_uuid || opening) return false;
      opening = String(episode.episode_uuid);
      ui.setStatus('…');
      B.post('openEpisode', openBody(episode));
      return true;
    }

    // Past either end: the book data's previous or next episode.
    function openNeighbour(episode) {
      if (!episode || !episode.episode_uuid || opening) return false;
      if (sameEpisode(episode, data.prevEpisode)) track(keys.prev);
      else if (sameEpisode(episode, data.nextEpisode)) track(keys.next);
      return open(episode);
    }

    function addEntries(results) {
      results.forEach(function (episode) {
        if (!episode || !episode.episode_uuid) return;
        var item = element('li');
        var entry = element('button', 'episode-' + (list.children.length + 1), episodeLabel(episode));
        entry.className = 'episode';
        entry.setAttribute('data-uuid', String(episode.episode_uuid));
        if (String(episode.episode_uuid) === currentUuid) entry.setAttribute('aria-current', 'true');
        if (isDownloaded(episode)) {
          var saved = element('span', null, TEXT.saved);
          saved.className = 'episode-saved';
          entry.appendChild(saved);
        }
        onClick(entry, function () { open(episode); });
        item.appendChild(entry);
        list.appendChild(item);
      });
    }

    onClick(listButton, function () {
      panel.hidden = !panel.hidden;
      if (!panel.hidden) track(keys.list);
      if (!panel.hidden && !asked) {
        asked = true;
        requestPage(1);
      }
    });
    onClick(closeButton, function () { panel.hidden = true; });
    onClick(more, function () {
      more.hidden = true;
      requestPage(page + 1);
    });
    listButton.hidden = false;

    B.expose('setEpisodes', function (episodes) {
      if (!episodes || typeof episodes !== 'object') {
        note.textContent = TEXT.listFailed;
        // The first page is asked again the next time the list opens, a further one by its button.
        if (page <= 1) {
          asked = false;
        } else {
          page -= 1;
          more.hidden = false;
        }
        return;
      }
      note.textContent = '';
      if (page <= 1) list.textContent = '';
      addEntries(Array.isArray(episodes.results) ? episodes.results : []);
      more.hidden = !episodes.next;
    });
    B.expose('episodeDownloaded', function (result) {
      if (!result || result.errorMessage || !result.episode_uuid) {
        opening = null;
        ui.setStatus(result && result.errorMessage ? String(result.errorMessage) : TEXT.cannotOpen);
        return;
      }
      // The client serves the new episode now; the page starts again on it.
      var query = new URLSearchParams(window.location.search);
      query.set('bookSeq', String(result.episode_uuid));
      window.location.replace(window.location.pathname + '?' + query.toString());
    });
    B.expose('downloadPercentage', function (progress) {
      if (!progress || typeof progress.loadPercentage !== 'number') return;
      if (opening && String(progress.id) === opening) ui.setStatus(progress.loadPercentage + '%');
    });
    B.expose('onGetReviewData', function (review) {
      if (!review || typeof review.reviewWriteUrl !== 'string' || !review.reviewWriteUrl) return;
      var reviewed = review.hasReview === true;
      reviewText.textContent = reviewed ? TEXT.reviewDone : TEXT.reviewAsk;
      reviewButton.textContent = reviewed ? TEXT.seeReview : TEXT.writeReview;
      reviewButton.onclick = function (event) {
        event.preventDefault();
        B.post('moveToBookDetail', { url: review.reviewWriteUrl });
      };
      reviewBar.hidden = false;
    });

    return {
      // Asks for the next or previous episode; false when there is none (or one is opening).
      open: openNeighbour,
      // The member reached the episode's end: the review state is asked for once.
      reachedEnd: function () {
        if (reviewAsked) return;
        reviewAsked = true;
        B.post('getReviewData', null);
      }
    };
  }

  window.TindralEpisodes = Object.freeze({ attach: attach });
})();
