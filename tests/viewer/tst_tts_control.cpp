// Reading aloud as the reader page drives it, in a real viewer window over the real database:
// sentence requests debounced on a manual clock, pause, resume, stop and option changes, the page
// calls that ask for the next or previous sentence, the engine's statuses, the settings stored
// per member and the viewer's close. The engine is a recording stand-in whose statuses the test
// reports itself; the tracking events reach the fake user-action host.

#include "listener_fixture.h"
#include "support/manual_clock.h"
#include "support/recording_speech_engine.h"
#include "viewer/reports/report_settings.h"
#include "viewer/reports/tracking_data_util.h"
#include "viewer/reports/user_act_state_notifier.h"
#include "viewer/tts/tts_state.h"
#include "viewer/tts/viewer_tts_handlers.h"

#include <QJsonArray>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A and B lie in the same text at offsets 0 and 40, and C lies in another element. The tests use
// them as three distinct sentence positions.
const QString kCfiA = u"epubcfi(/6/4!/4/2/1:0)"_s;
const QString kCfiB = u"epubcfi(/6/4!/4/2/1:40)"_s;
const QString kCfiC = u"epubcfi(/6/4!/4/4/1:0)"_s;

// Records the page calls of reading aloud in the page, as [kind, option] pairs.
constexpr auto kRecordPageCalls = R"JS(
window.__tts = [];
window.loadTtsPlayerOption = function (o) { window.__tts.push(['next', o]); };
window.prevLoadTtsPlayerOption = function (o) { window.__tts.push(['prev', o]); };
true)JS";

// Builds the body the page sends for one sentence. The position fills both cfi and location;
// isPrev tells in which direction to go on if the sentence has nothing to say.
QJsonObject sentence(const QString &text, const QString &cfi, bool isPrev = false)
{
    return {{u"text"_s, text},
            {u"cfi"_s, cfi},
            {u"location"_s, cfi},
            {u"location_percent"_s, u"12%"_s},
            {u"isPrev"_s, isPrev}};
}

// Every field is text, including the speed and the flags, so comparisons expect "1.0" and "false"
// and not 1 and false.
QJsonObject option(const QString &cfi, const QString &speaker, const QString &speed, const QString &isLoop,
                   const QString &parens)
{
    return {
        {u"cfi"_s, cfi}, {u"speaker"_s, speaker}, {u"speed"_s, speed}, {u"isLoop"_s, isLoop}, {u"parens"_s, parens}};
}

// The settings of a member who has stored nothing: speaker Yujin, speed 1.0, no loop, brackets
// read. Tests that change no settings expect the page to receive these.
QJsonObject defaultOption(const QString &cfi) { return option(cfi, u"Yujin"_s, u"1.0"_s, u"false"_s, u"true"_s); }

// Drives reading aloud from both ends: post plays the page, engine->report plays the speech
// engine, and advance moves the debounce between them. Results are read from the engine's calls,
// the page's recorded calls, the container's state and the database.
struct TtsClient
{
    // Before the client: the debouncers wait on it until the client goes.
    ManualClock clock;
    // The container owns the engine. This pointer is set while l is being constructed, so it must
    // be declared before l; declared after it, its nullptr initializer would run later and wipe
    // the address.
    RecordingSpeechEngine *engine = nullptr;
    ListenerHarness l{[this](Container &container) {
        engine = static_cast<RecordingSpeechEngine *>(
            &container.put<platform::SpeechEngine>(std::make_unique<RecordingSpeechEngine>()));
        // Tracking takes both its waits and its current time from the same manual clock as the
        // rest of the test, so one advance moves them together.
        container.put(
            std::make_unique<ReportClock>(ReportClock{[this](std::chrono::milliseconds d) { return clock.wait(d); },
                                                      [this] { return qint64(clock.now().count()); }}));
    }};

    [[nodiscard]] bool open()
    {
        l.h.saveBook(u"B1"_s, FileTypeCode::epub);
        // The recorder can go in only once the page is open, since it replaces functions on that
        // page's window. Its script ends in true, which is what makes a successful run return true
        // here.
        return l.openBook(u"B1"_s) && l.h.run(QString::fromLatin1(kRecordPageCalls)).toBool();
    }

    // Posts a named message with an object body and waits until it has been handled.
    void post(const QString &name, const QJsonValue &body)
    {
        l.postNamed(name, json::literal(body));
        // A failed check returns from this helper alone, so the test that called it continues.
        QVERIFY(l.handled());
    }
    void advance(std::chrono::milliseconds step)
    {
        clock.advance(step);
        // What the clock set going may post to the page; let it arrive.
        QVERIFY(l.handled());
    }

    [[nodiscard]] QJsonArray pageCalls()
    {
        // The list crosses from the page as one JSON string and is parsed again here, so nested
        // options arrive as ordinary JSON objects. Running the script also needs an open viewer.
        return QJsonDocument::fromJson(l.h.run(u"JSON.stringify(window.__tts)"_s).toString().toUtf8()).array();
    }
    [[nodiscard]] QStringList spokenTexts() const
    {
        QStringList texts;
        for (const platform::SpeechRequest &request : engine->spoken)
            texts.append(request.text);
        return texts;
    }
    [[nodiscard]] TtsStatus status() { return l.h.container.read<TtsStatusState>().value(); }
    [[nodiscard]] const BookTTSItemModel &item() { return l.h.container.read<TTSItemNotifier>().state(); }
    // Null when no listener exists, so tests ask for the handlers again when needed and do not
    // keep the pointer across a close.
    [[nodiscard]] ViewerTtsHandlers *handlers() const { return l.listener() ? l.listener()->ttsHandlers() : nullptr; }

    // The read-aloud tracking events the user-action host received, once their debounce has run.
    [[nodiscard]] QStringList ttsEvents()
    {
        // Reading the events moves the shared clock by the tracking debounce, so a sentence that
        // is still waiting may be spoken as a side effect. Call this after the speech checks.
        clock.advance(TrackingDataUtil::kDebounceInterval);
        // Waits at most 250 × 20 ms = 5 seconds for the posts to be answered and then goes on with
        // whatever has arrived.
        for (int i = 0; i < 250 && l.h.container.read<UserActStateNotifier>().postsInFlight() > 0; ++i)
            QTest::qWait(20);
        QStringList events;
        for (const RecordedRequest &r : l.h.service.requests(FakeHost::userAct, u"/"_s)) {
            // Other tracking events go to the same host, so the read-aloud ones are picked by
            // their section name. The list covers the whole test so far; compare sizes before and
            // after to isolate one step.
            const QString body = QString::fromUtf8(r.body);
            if (body.contains(u"FPCV_TTS"_s))
                events.append(body);
        }
        return events;
    }

    // Speaks a sentence to its start: requested, debounced, and reported started.
    void speakToStart(const QString &text, const QString &cfi)
    {
        post(u"loadTtsText"_s, sentence(text, cfi));
        advance(ViewerTtsHandlers::kDebounceInterval);
        QCOMPARE(spokenTexts().last(), text);
        // Asking the engine to speak is not enough: the status becomes start when the engine
        // reports it, and pausing depends on that status.
        engine->report(u"start"_s);
        QCOMPARE(status(), TtsStatus::start);
    }
};

} // namespace

class tst_tts_control : public QObject
{
    Q_OBJECT

public:
    // Qt WebEngine has to be initialized before the application object exists. QTEST_MAIN calls
    // this hook at that point; initTestCase would run too late.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    // Requests arrive at 0, 100 and 200 ms, and each restarts the 300 ms wait. At 499 ms nothing
    // may be spoken, and at 500 ms just the third sentence is.
    void aBurstOfSentencesSpeaksOnlyTheLast()
    {
        TtsClient c;
        QVERIFY(c.open());
        // True until the first sentence has been spoken; the check near the end expects false.
        QVERIFY(c.l.h.container.read<TTSInitNotifier>().state());
        c.post(u"loadTtsText"_s, sentence(u"첫 문장."_s, kCfiA));
        c.advance(100ms);
        c.post(u"loadTtsText"_s, sentence(u"둘째 문장."_s, kCfiB));
        c.advance(100ms);
        c.post(u"loadTtsText"_s, sentence(u"셋째 문장."_s, kCfiC));
        c.advance(299ms);
        QCOMPARE(c.spokenTexts(), QStringList());

        c.advance(1ms);
        QCOMPARE(c.spokenTexts(), QStringList{u"셋째 문장."_s});
        // Long enough for a leftover wait from the first two sentences to end; neither may be
        // spoken late.
        c.advance(2s);
        QCOMPARE(c.spokenTexts(), QStringList{u"셋째 문장."_s});
        const platform::SpeechRequest &request = c.engine->spoken.first();
        QCOMPARE(request.speaker, u"Yujin"_s);
        QCOMPARE(request.speed, 1.0);
        QCOMPARE(request.volume, 1.4);
        QCOMPARE(request.pitch, 1.0);
        QCOMPARE(request.readBrackets, true);
        QCOMPARE(c.item().cfi, kCfiC);
        QVERIFY(!c.l.h.container.read<TTSInitNotifier>().state());
        // Every request is tracked (startTTS), even those whose sentence is never spoken.
        QCOMPARE(c.ttsEvents().size(), 3);
    }

    // A sentence without a letter or digit is skipped and the page is asked for the neighbour in
    // the reading direction. Empty text is the exception and goes to the engine, while "(1)" is
    // spoken because of its digit.
    void sentenceWithNothingToSayAsksThePageInstead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isPrev");
        QTest::addColumn<QString>("kind"); // "": spoken
        QTest::newRow("punctuation, backwards") << u"…!? —"_s << true << u"prev"_s;
        QTest::newRow("punctuation, forwards") << u"“”"_s << false << u"next"_s;
        QTest::newRow("empty text is spoken") << QString() << false << QString();
        QTest::newRow("one digit is spoken") << u"(1)"_s << true << QString();
        QTest::newRow("Hangul is spoken") << u"아."_s << false << QString();
    }
    void sentenceWithNothingToSayAsksThePageInstead()
    {
        QFETCH(QString, text);
        QFETCH(bool, isPrev);
        QFETCH(QString, kind);
        TtsClient c;
        QVERIFY(c.open());
        c.post(u"loadTtsText"_s, sentence(text, kCfiB, isPrev));
        // Well past the debounce, so both outcomes, speaking or asking the page, have had time to
        // happen.
        c.advance(1s);
        if (kind.isEmpty()) {
            QCOMPARE(c.spokenTexts(), QStringList{text});
            QCOMPARE(c.pageCalls(), QJsonArray());
            return;
        }
        QCOMPARE(c.spokenTexts(), QStringList());
        // The skipped sentence still becomes the current item. The page call below carries its
        // position, which lets the page move on from there and not from the sentence before.
        QCOMPARE(c.item().cfi, kCfiB);
        QTRY_COMPARE_WITH_TIMEOUT(c.pageCalls(), (QJsonArray{QJsonArray{kind, defaultOption(kCfiB)}}), 10000);
    }

    // Checks the order stop, new item, debounce, speak. The engine's stop is held open to show
    // that nothing after it runs early.
    void aNewSentenceWhileSpeakingStopsFirst()
    {
        TtsClient c;
        QVERIFY(c.open());
        c.speakToStart(u"첫 문장."_s, kCfiA);
        // Raised by hand so that the later check can show that starting a new sentence clears it.
        c.l.h.container.read<TTSOptionChangeNotifier>().set(true);

        // Set before the sentence is posted, since the stop is requested as soon as the sentence
        // is handled or its wait ends.
        c.engine->holdStops = true;
        c.post(u"loadTtsText"_s, sentence(u"둘째 문장."_s, kCfiB));
        c.advance(1s);
        // The stop has not returned: the new sentence is not current and nothing more is spoken.
        QCOMPARE(c.engine->calls, (QStringList{u"speak"_s, u"stop"_s}));
        // Until the stop returns, the current position is still that of the sentence being spoken.
        QCOMPARE(c.item().cfi, kCfiA);

        c.engine->release();
        QTRY_COMPARE_WITH_TIMEOUT(c.engine->stopsEnded, 1, 10000);
        QCOMPARE(c.status(), TtsStatus::cancel);
        QCOMPARE(c.item().cfi, kCfiB);
        QVERIFY(!c.l.h.container.read<TTSOptionChangeNotifier>().state());
        // The new sentence waits through a debounce that begins after the stop, so it takes
        // another interval before the second speak appears.
        c.advance(ViewerTtsHandlers::kDebounceInterval);
        QCOMPARE(c.engine->calls, (QStringList{u"speak"_s, u"stop"_s, u"speak"_s}));
        QCOMPARE(c.spokenTexts().last(), u"둘째 문장."_s);
    }

    void finishAsksThePageForTheNextSentence()
    {
        TtsClient c;
        QVERIFY(c.open());
        c.speakToStart(u"첫 문장."_s, kCfiA);
        // Starting a sentence must not ask for the next one; otherwise the call after finish could
        // not be told from an earlier one.
        QCOMPARE(c.pageCalls(), QJsonArray());
        c.engine->report(u"finish"_s);
        QCOMPARE(c.status(), TtsStatus::finish);
        // The page receives the position of the sentence that just ended, A, and works out the
        // following one from it.
        QTRY_COMPARE_WITH_TIMEOUT(c.pageCalls(), (QJsonArray{QJsonArray{u"next"_s, defaultOption(kCfiA)}}), 10000);
    }

    // The container and its engine outlive a closed viewer. If each opening added a status
    // listener without dropping the old one, a single finish would ask the page twice.
    void oneStatusSubscriptionAcrossOpenings()
    {
        TtsClient c;
        QVERIFY(c.open());
        c.speakToStart(u"첫 문장."_s, kCfiA);
        awaitTask(c.l.h.viewers->closeViewer());
        QVERIFY(c.l.openBook(u"B1"_s));
        // The reopened book has a fresh page, so the recorder must be installed again and its list
        // starts empty.
        QVERIFY(c.l.h.run(QString::fromLatin1(kRecordPageCalls)).toBool());
        c.speakToStart(u"둘째 문장."_s, kCfiB);
        c.engine->report(u"finish"_s);
        QTRY_COMPARE_WITH_TIMEOUT(c.pageCalls().size(), 1, 10000);
        // The first wait is satisfied by one call. Letting the messages settle before counting
        // again gives a duplicate the chance to arrive.
        QVERIFY(c.l.handled());
        QCOMPARE(c.pageCalls().size(), 1);
    }

    void unknownStatusWordIsDropped()
    {
        TtsClient c;
        QVERIFY(c.open());
        c.speakToStart(u"첫 문장."_s, kCfiA);
        // One letter group away from the known word "finish", so the match must be exact; the
        // status stays at start and a console line records the word.
        c.engine->report(u"finished"_s);
        QCOMPARE(c.status(), TtsStatus::start);
        QVERIFY(c.l.console.contains(u"tts status error: unknown status finished"_s));
        // An empty list proves something only after pending messages have been handled.
        QVERIFY(c.l.handled());
        QCOMPARE(c.pageCalls(), QJsonArray());
    }

    void pauseOnlyWhileSpeaking_data()
    {
        QTest::addColumn<QString>("before"); // "": nothing spoken, status FINISH
        QTest::addColumn<bool>("paused");
        QTest::newRow("at FINISH") << QString() << false;
        QTest::newRow("at START") << u"start"_s << true;
        QTest::newRow("at CONTINUE") << u"continue"_s << true;
        QTest::newRow("at PAUSE") << u"pause"_s << false;
    }
    void pauseOnlyWhileSpeaking()
    {
        QFETCH(QString, before);
        QFETCH(bool, paused);
        TtsClient c;
        QVERIFY(c.open());
        if (!before.isEmpty()) {
            c.speakToStart(u"첫 문장."_s, kCfiA);
            // The "start" row reports the same status a second time, which leaves it unchanged;
            // the other rows move on to "continue" or "pause".
            c.engine->report(before);
        }
        // Starting a sentence is tracked too, so the events are counted before the pause and just
        // the difference is compared.
        const QStringList eventsBefore = c.ttsEvents();
        c.post(u"pauseTtsText"_s, QJsonValue());
        QCOMPARE(c.engine->calls.contains(u"pause"_s), paused);
        const QStringList events = c.ttsEvents();
        QCOMPARE(events.size() - eventsBefore.size(), paused ? 1 : 0);
        // A pause saves the member's settings.
        QCOMPARE(c.l.sql(u"SELECT COUNT(*) FROM t_t_s_player WHERE member_seq = '99'"_s), paused ? u"1"_s : u"0"_s);
    }

    // A paused sentence goes on from where it was if neither its position nor the options have
    // changed. Otherwise the engine is stopped and the sentence spoken anew, since the paused
    // speech still has the old text or settings.
    void resumeGoesOnOrRestarts_data()
    {
        QTest::addColumn<QString>("cfi");
        QTest::addColumn<bool>("optionsChanged");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("same sentence") << kCfiA << false << false;
        QTest::newRow("after an option change") << kCfiA << true << true;
        QTest::newRow("another sentence") << kCfiB << false << true;
    }
    void resumeGoesOnOrRestarts()
    {
        QFETCH(QString, cfi);
        QFETCH(bool, optionsChanged);
        QFETCH(bool, restarts);
        TtsClient c;
        QVERIFY(c.open());
        c.speakToStart(u"첫 문장."_s, kCfiA);
        c.post(u"pauseTtsText"_s, QJsonValue());
        c.engine->report(u"pause"_s);
        if (optionsChanged)
            c.post(u"updateSetting"_s, QJsonObject{{u"isLoop"_s, true}});
        // Drops the speak and pause made so far, so that the checks below see just what the resume
        // caused.
        c.engine->calls.clear();

        const QString text = cfi == kCfiA ? u"첫 문장."_s : u"둘째 문장."_s;
        c.post(u"resumeTtsText"_s, sentence(text, cfi));
        QVERIFY(c.handlers()->isResume());
        // While a resume waits, sentence requests are ignored.
        c.post(u"loadTtsText"_s, sentence(u"끼어든 문장."_s, kCfiC));
        // The first interval ends the resume's own wait, where the choice between going on and
        // restarting is made. A restart then stops the engine and debounces the sentence again,
        // which is why a second interval follows.
        c.advance(ViewerTtsHandlers::kDebounceInterval);
        QVERIFY(!c.handlers()->isResume());
        c.advance(ViewerTtsHandlers::kDebounceInterval);

        if (!restarts) {
            // The exact list also shows that the sentence posted in between was dropped and not
            // merely postponed.
            QCOMPARE(c.engine->calls, QStringList{u"resume"_s});
            return;
        }
        QCOMPARE(c.engine->calls.first(), u"stop"_s);
        QCOMPARE(c.engine->calls.last(), u"speak"_s);
        // Exactly one speak: the resumed sentence, with neither a repeat nor the sentence that was
        // posted while the resume waited.
        QCOMPARE(c.engine->calls.count(u"speak"_s), 1);
        QCOMPARE(c.spokenTexts().last(), text);
        QCOMPARE(c.item().cfi, cfi);
    }

    // Both rounds send an identical sentence. A debouncer that drops a value equal to the last one
    // would lose the second resume, so the waiting resume must not be treated as a repeat.
    void sameSentenceResumedTwiceIsResumedTwice()
    {
        TtsClient c;
        QVERIFY(c.open());
        c.speakToStart(u"첫 문장."_s, kCfiA);
        for (int round = 0; round < 2; ++round) {
            c.post(u"pauseTtsText"_s, QJsonValue());
            c.engine->report(u"pause"_s);
            c.post(u"resumeTtsText"_s, sentence(u"첫 문장."_s, kCfiA));
            c.advance(ViewerTtsHandlers::kDebounceInterval);
            QVERIFY(!c.handlers()->isResume());
            // Puts the status back to speaking; without it the next pause would be ignored,
            // because pausing works at start and continue but not at pause.
            c.engine->report(u"continue"_s);
        }
        QCOMPARE(c.engine->calls.count(u"resume"_s), 2);
    }

    // The row text reads speaker, brackets, speed, loop. For Sarah "5|1|1.0|0" means speaker 5,
    // brackets read, speed 1.0 and no loop: options left out of the message are stored with their
    // current values.
    void optionChangesAreStoredPerMember_data()
    {
        QTest::addColumn<QJsonObject>("options");
        QTest::addColumn<QString>("row"); // the stored columns, or "(no row)"
        QTest::addColumn<int>("events");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("speaker Sarah") << QJsonObject{{u"speaker"_s, u"Sarah"_s}} << u"5|1|1.0|0"_s << 1 << true;
        // A name that is not known still sends its event and raises the flag, but nothing is
        // written to the table.
        QTest::newRow("unknown speaker") << QJsonObject{{u"speaker"_s, u"Nobody"_s}} << u"(no row)"_s << 1 << true;
        QTest::newRow("speed as text") << QJsonObject{{u"speed"_s, u"1.5"_s}} << u"0|1|1.5|0"_s << 1 << true;
        // One bad value rejects the whole message: the valid speaker beside it is not stored, not
        // tracked and does not raise the flag.
        QTest::newRow("speed not a number")
            << QJsonObject{{u"speed"_s, u"x"_s}, {u"speaker"_s, u"Sarah"_s}} << u"(no row)"_s << 0 << false;
        // Four options change but three events are expected, which fits the speed, bracket and
        // voice triggers that TrackingDataUtil offers.
        QTest::newRow("all four") << QJsonObject{{u"speed"_s, 2},
                                                 {u"parens"_s, false},
                                                 {u"isLoop"_s, true},
                                                 {u"speaker"_s, u"Richard"_s}}
                                  << u"4|0|2.0|1"_s << 3 << true;
        QTest::newRow("parens not a flag")
            << QJsonObject{{u"parens"_s, 3}, {u"isLoop"_s, true}} << u"(no row)"_s << 0 << false;
        // Values equal to the current ones are neither stored nor tracked, yet the flag is raised,
        // so a resume after this message would start the sentence again.
        QTest::newRow("unchanged values")
            << QJsonObject{{u"speed"_s, 1.0}, {u"speaker"_s, u"Yujin"_s}} << u"(no row)"_s << 0 << true;
    }
    void optionChangesAreStoredPerMember()
    {
        QFETCH(QJsonObject, options);
        QFETCH(QString, row);
        QFETCH(int, events);
        QFETCH(bool, flagged);
        TtsClient c;
        QVERIFY(c.open());
        // Sends the options as a string of JSON text, while other tests post an object to the same
        // message; both forms have to be accepted.
        c.post(u"updateSetting"_s, QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact)));
        // Joins the columns into one text, because the helper returns a single value, and prints
        // the speed with one decimal so that 2 is compared as "2.0".
        const QString stored = c.l.sql(u"SELECT speaker || '|' || is_read_bracket || '|' || printf('%.1f', speed) || "
                                       u"'|' || is_loop FROM t_t_s_player WHERE member_seq = '99'"_s);
        // The helper puts text results in quotes and returns "(no row)" bare, so the quotes are
        // added just when a row is expected.
        QCOMPARE(stored, row == u"(no row)"_s ? row : u"'"_s + row + u"'"_s);
        QCOMPARE(c.ttsEvents().size(), events);
        QCOMPARE(c.l.h.container.read<TTSOptionChangeNotifier>().state(), flagged);
    }

    void withoutMemberNumberNothingIsLoaded()
    {
        TtsClient c;
        QVERIFY(c.open());
        // Removed after the book has opened, so opening works as usual and the read-aloud code is
        // what meets the missing number.
        c.l.h.prefs->remove(u"member_seq"_s);

        c.post(u"initTts"_s, QJsonObject{{u"cfi"_s, kCfiA}});
        const QString null = u"null"_s;
        // The first page call is still made, with the right position, but each setting is the text
        // "null" because none could be loaded.
        QTRY_COMPARE_WITH_TIMEOUT(c.pageCalls(),
                                  (QJsonArray{QJsonArray{u"next"_s, option(kCfiA, null, null, null, null)}}), 10000);
        QCOMPARE(c.item().cfi, kCfiA);

        // Neither finish nor a skipped sentence reaches the page.
        c.post(u"loadTtsText"_s, sentence(u"…"_s, kCfiB, true));
        // Finishing would normally ask for the next sentence and the skipped one for the previous;
        // without a member number the count must stay at the one call from initTts.
        c.engine->report(u"finish"_s);
        QVERIFY(c.l.handled());
        QCOMPARE(c.pageCalls().size(), 1);

        // Speech still starts, with the settings held in memory.
        c.post(u"updateSetting"_s, QJsonObject{{u"speaker"_s, u"Minjun"_s}});
        c.post(u"loadTtsText"_s, sentence(u"둘째 문장."_s, kCfiC));
        c.advance(ViewerTtsHandlers::kDebounceInterval);
        QCOMPARE(c.spokenTexts(), QStringList{u"둘째 문장."_s});
        // The change to Minjun took effect in memory although there is no member to store it for,
        // as the empty table below confirms.
        QCOMPARE(c.engine->spoken.last().speaker, u"Minjun"_s);
        QCOMPARE(c.l.sql(u"SELECT COUNT(*) FROM t_t_s_player"_s), u"0"_s);
    }

    void initTtsUsesTheStoredSettings()
    {
        TtsClient c;
        QVERIFY(c.open());
        c.post(u"updateSetting"_s, QJsonObject{{u"speaker"_s, u"Sarah"_s}, {u"speed"_s, 1.25}});
        // A quote in the CFI stays text: the values are JSON-encoded into the script.
        const QString cfi = u"epubcfi(/6/2!/4/2[it's]/1:0)"_s;
        c.post(u"initTts"_s, QJsonObject{{u"cfi"_s, cfi}});
        // The speed arrives as "1.25", so it must not be cut to one decimal even though a whole
        // speed is written as "1.0". The quote in the position comes back unchanged.
        QTRY_COMPARE_WITH_TIMEOUT(
            c.pageCalls(),
            (QJsonArray{QJsonArray{u"next"_s, option(cfi, u"Sarah"_s, u"1.25"_s, u"false"_s, u"true"_s)}}), 10000);
    }

    void closingTheViewerStopsAndSaves()
    {
        TtsClient c;
        QVERIFY(c.open());
        c.speakToStart(u"첫 문장."_s, kCfiA);
        QVERIFY(!c.l.h.container.read<TTSInitNotifier>().state());
        // Speaking alone stores nothing, so the row found after closing must have been written by
        // the close.
        QCOMPARE(c.l.sql(u"SELECT COUNT(*) FROM t_t_s_player"_s), u"0"_s);

        // Waits for the whole close to finish, so the stop, the status and the saved row can be
        // checked straight away without polling.
        awaitTask(c.l.h.viewers->closeViewer());
        QCOMPARE(c.engine->calls.last(), u"stop"_s);
        QCOMPARE(c.status(), TtsStatus::cancel);
        // The default speaker Yujin is stored as 0. The result is a number, so it comes back
        // without the quotes that text would have.
        QCOMPARE(c.l.sql(u"SELECT speaker FROM t_t_s_player WHERE member_seq = '99'"_s), u"0"_s);
        // Back to its state before the first sentence, so the next opening starts as a fresh one.
        QVERIFY(c.l.h.container.read<TTSInitNotifier>().state());
    }
};

// Creates a GUI application, which the viewer window needs, and calls initMain before doing so.
QTEST_MAIN(tst_tts_control)
#include "tst_tts_control.moc"
