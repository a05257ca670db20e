// Reading aloud end to end in the EPUB reader the build assembles, in a real viewer window: the
// page's own read-aloud control starts, pauses, resumes and stops; the client answers with the
// page calls that ask for the next sentence, and the engine (a recording stand-in whose statuses
// the test reports) speaks the sentences the page hands over, in the book's order.

#include "platform/url_launcher.h"
#include "readers/reader_books.h"
#include "readers/reader_run.h"
#include "shell/window/display_size_notifier.h"
#include "storage/state/database_state_notifier.h"
#include "support/manual_clock.h"
#include "support/recording_launcher.h"
#include "support/recording_speech_engine.h"
#include "viewer/reports/report_settings.h"
#include "viewer/tts/tts_state.h"
#include "viewer/tts/viewer_tts_handlers.h"
#include "viewer/viewer_registration.h"

#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace Qt::StringLiterals;

class tst_tts_reader : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void thePageAndTheClientReadTheBookAloud()
    {
        // Before the client: its debouncers wait on the clock until the client goes.
        ManualClock clock;
        RecordingLauncher launcher;
        ReaderRun r;
        Container &container = r.h.container;
        auto *engine = static_cast<RecordingSpeechEngine *>(
            &container.put<platform::SpeechEngine>(std::make_unique<RecordingSpeechEngine>()));
        container.put(
            std::make_unique<ReportClock>(ReportClock{[&clock](std::chrono::milliseconds d) { return clock.wait(d); },
                                                      [&clock] { return qint64(clock.now().count()); }}));
        container.registerRef<platform::UrlLauncher>(launcher);
        container.put(std::make_unique<shell::DisplaySizeNotifier>([] { return QList<QRect>{{0, 0, 1920, 1080}}; }));
        registerViewer(container);

        r.h.saveBook(u"B1"_s, FileTypeCode::epub);
        writeEpub(r.booksFolder(u"epub"_s, u"B1"_s));
        awaitTask(r.h.viewers->openBookViewer(u"B1"_s, QString(), r.h.host));
        QVERIFY(r.waitFor(u"ready"_s));
        QVERIFY(r.waitFor(u"load"_s));
        const auto spoken = [engine] {
            QStringList texts;
            for (const platform::SpeechRequest &request : engine->spoken)
                texts.append(request.text);
            return texts;
        };
        const auto debounce = [&clock] { clock.advance(ViewerTtsHandlers::kDebounceInterval); };

        // The control starts: the client hands the page the settings and the page answers with
        // the first sentence of the page, which is spoken once the request has stood 300 ms.
        qsizetype from = r.count();
        QVERIFY(r.click(u"tts"_s));
        QVERIFY(r.waitFor(u"initTts"_s, from));
        const std::optional<SentMessage> heading = r.waitFor(u"loadTtsText"_s, from);
        QVERIFY(heading);
        QCOMPARE(heading->object().value(u"text").toString(), u"첫째 장"_s);
        QTRY_COMPARE_WITH_TIMEOUT(container.read<TTSItemNotifier>().state().text, u"첫째 장"_s, 10000);
        debounce();
        QCOMPARE(spoken(), QStringList{u"첫째 장"_s});
        QVERIFY(!container.read<TTSInitNotifier>().state());

        // The sentence finishes: the client asks the page for the next one after its CFI.
        engine->report(u"start"_s);
        from = r.count();
        engine->report(u"finish"_s);
        const std::optional<SentMessage> next = r.waitFor(u"loadTtsText"_s, from);
        QVERIFY(next);
        QCOMPARE(next->object().value(u"text").toString(), kKoreanSentence);
        QVERIFY(next->object().value(u"cfi").toString() != heading->object().value(u"cfi").toString());
        QTRY_COMPARE_WITH_TIMEOUT(container.read<TTSItemNotifier>().state().text, kKoreanSentence, 10000);
        debounce();
        QCOMPARE(spoken(), (QStringList{u"첫째 장"_s, kKoreanSentence}));
        engine->report(u"start"_s);

        // Pause and resume from the page's control: the same sentence goes on.
        from = r.count();
        QVERIFY(r.click(u"tts"_s));
        QVERIFY(r.waitFor(u"pauseTtsText"_s, from));
        QTRY_VERIFY_WITH_TIMEOUT(engine->calls.contains(u"pause"_s), 10000);
        engine->report(u"pause"_s);
        QVERIFY(r.click(u"tts"_s));
        QVERIFY(r.waitFor(u"resumeTtsText"_s, from));
        // The resume request waits out its 300 ms, then the engine resumes.
        QCOMPARE(engine->calls.last(), u"pause"_s);
        debounce();
        QTRY_VERIFY_WITH_TIMEOUT(!engine->calls.isEmpty() && engine->calls.last() == u"resume"_s, 10000);
        QCOMPARE(engine->calls.last(), u"resume"_s);
        QCOMPARE(spoken().size(), 2);
        engine->report(u"continue"_s);

        // Stop.
        from = r.count();
        QVERIFY(r.click(u"tts-stop"_s));
        QVERIFY(r.waitFor(u"stopTtsText"_s, from));
        QTRY_COMPARE_WITH_TIMEOUT(engine->calls.last(), u"stop"_s, 10000);
        QCOMPARE(container.read<TtsStatusState>().value(), TtsStatus::cancel);

        // Options from the page's own controls are stored for the member and used from the next
        // sentence on.
        from = r.count();
        QVERIFY(r.h.run(u"(function () { var s = document.getElementById('tts-voice'); s.value = 'Sarah';"
                        u" s.dispatchEvent(new Event('change')); return true; })()"_s)
                    .toBool());
        const std::optional<SentMessage> voice = r.waitFor(u"updateSetting"_s, from);
        QVERIFY(voice);
        QCOMPARE(voice->object().value(u"speaker").toString(), u"Sarah"_s);
        from = r.count();
        QVERIFY(r.click(u"tts-options-toggle"_s));
        QVERIFY(r.waitUntil(u"!document.getElementById('tts-options').hidden"_s));
        QVERIFY(r.click(u"tts-parens"_s));
        const std::optional<SentMessage> parens = r.waitFor(u"updateSetting"_s, from);
        QVERIFY(parens);
        QCOMPARE(parens->object().value(u"parens"), QJsonValue(false));
        storage::DatabaseStateNotifier &db = container.read<storage::DatabaseStateNotifier>();
        QTRY_COMPARE_WITH_TIMEOUT(db.getTtsPlayer(u"99"_s).value_or(TTSPlayerModel{}).isReadBracket,
                                  std::optional<bool>(false), 10000);
        QCOMPARE(db.getTtsPlayer(u"99"_s)->speaker, std::optional<TTSSpeaker>(TTSSpeaker::sarah));

        from = r.count();
        QVERIFY(r.click(u"tts"_s));
        QVERIFY(r.waitFor(u"loadTtsText"_s, from));
        QTRY_COMPARE_WITH_TIMEOUT(container.read<TTSItemNotifier>().state().text, u"첫째 장"_s, 10000);
        debounce();
        QCOMPARE(spoken().size(), 3);
        QCOMPARE(engine->spoken.last().speaker, u"Sarah"_s);
        QCOMPARE(engine->spoken.last().readBrackets, false);
        QCOMPARE(r.h.run(u"document.getElementById('tts-voice').value"_s).toString(), u"Sarah"_s);
    }
};

QTEST_MAIN(tst_tts_reader)
#include "tst_tts_reader.moc"
