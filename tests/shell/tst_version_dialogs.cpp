// The update history and the reader version dialog: the lines built from the environment, the
// install host's manifest and the reader folders on disk; the release notes asset in its shapes;
// the folder opener's arguments and failures; both dialogs loaded in QML.

#include "platform/folder_opener.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "shell/about/about_dialogs.h"
#include "shell/about/update_list_state.h"
#include "shell/about/version_info.h"
#include "storage/app_database.h"
#include "storage/pref_helper.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/no_wait.h"
#include "support/scripted_dialog_presenter.h"
#include "support/service_fakes.h"
#include "support/test_env.h"

#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using namespace tindral;
using namespace tindral::shell::about;
using namespace Qt::StringLiterals;
using test::FakeHost;
using test::FakeReply;

namespace {

// Stands in for the desktop opener so that the tests see which folders would have been opened
// without starting a program. It answers nullopt, which in this interface means success, so code
// under test takes the path without an error.
class RecordingFolderOpener final : public platform::FolderOpener
{
public:
    // The body awaits nothing, so the path is already recorded when the call returns its task. The
    // path is taken by value, which keeps it alive in the coroutine frame.
    QCoro::Task<std::optional<QString>> openFolder(QString path) override
    {
        opened.append(path);
        co_return std::nullopt;
    }
    QStringList opened;
};

// Flattens each entry map to "type|text", for example "path|   ├ 경로: <root>/epub_reader", so one
// comparison checks kinds, wording and order together. A key that is absent from the map reads as
// an empty string.
QStringList texts(const QVariantList &entries)
{
    QStringList list;
    for (const QVariant &entry : entries)
        list.append(entry.toMap().value(u"type"_s).toString() + u'|' + entry.toMap().value(u"text"_s).toString());
    return list;
}

// QVERIFY leaves the function with a plain return, so this helper has to be void, and a failed
// open ends the helper but not the calling test. The QFile destructor closes the file, so the
// content is flushed before a caller reads or runs it.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The manifest's shapes: every environment, one without "stage", one whose pspdf has no version.
QJsonObject manifest(const QString &shape)
{
    const QJsonObject full{{u"pspdf"_s, QJsonObject{{u"name"_s, u"pspdf"_s}, {u"version"_s, u"2.1.0"_s}}},
                           {u"spinoff"_s, QJsonObject{{u"name"_s, u"spinoff"_s}, {u"version"_s, u"1.4.2"_s}}},
                           {u"epub"_s, QJsonObject{{u"name"_s, u"epub"_s}, {u"version"_s, u"3.0.1"_s}}}};
    if (shape == u"missing"_s)
        return {{u"release"_s, full}, {u"dev"_s, full}};
    // Covers two ways of lacking a version: pspdf keeps its entry but loses the "version" member,
    // while epub loses the whole entry. The versionLines row for this shape expects the same "정보
    // 없음" text for both.
    if (shape == u"no version"_s) {
        QJsonObject partial = full;
        // insert() replaces the value already stored under the key, so the entry with a version is
        // gone.
        partial.insert(u"pspdf"_s, QJsonObject{{u"name"_s, u"pspdf"_s}});
        partial.remove(u"epub"_s);
        return {{u"release"_s, partial}, {u"stage"_s, partial}, {u"dev"_s, partial}};
    }
    // Reached for "full" and also for an unknown shape name, so a misspelt shape in a data row
    // would act as the complete manifest.
    return {{u"release"_s, full}, {u"stage"_s, full}, {u"dev"_s, full}};
}

// Wires a container with fake network, connectivity and folder opener around temporary storage.
// Members are destroyed in reverse order, so the order of declaration matters: the monitor and the
// opener are registered by reference and must be declared before the container to outlive it.
struct VersionFixture
{
    explicit VersionFixture(const QString &environment)
    {
        // The container takes ownership and prefs keeps a plain pointer into it. The preferences
        // are initialised on their own database and ini file in dir, and the environment is stored
        // before this constructor reads other services from the container.
        prefs = &container.put(std::make_unique<storage::PrefHelper>());
        prefs->init(std::make_unique<storage::AppDatabase>(dir.filePath(u"db.sqlite"_s)),
                    std::make_unique<platform::SettingsKeyValueStore>(dir.filePath(u"store.ini"_s)));
        prefs->setEnv(environment);
        container.registerRef<platform::ConnectivityMonitor>(monitor);
        HttpClientSettings settings{3s, 3s};
        // Retries go through noWait, so a failing reply such as the 503 below does not hold up the
        // test.
        settings.retryDelay = test::noWait;
        container.put(std::make_unique<HttpClientSettings>(settings));
        service.configureFlavor(container.read<FlavorConfig>());
        // The result is dropped because the call is made only to have the notifier in place. It
        // comes after the monitor has been registered.
        container.read<NetworkStateNotifier>();
        container.registerRef<platform::FolderOpener>(opener);
        // mkpath also succeeds for a folder that already exists, so this merely confirms that the
        // temporary reader root is usable.
        QVERIFY(QDir().mkpath(readers.path()));
    }

    test::TempAppDir dir;
    QTemporaryDir readers;
    test::FakeService service;
    test::FakeConnectivityMonitor monitor;
    RecordingFolderOpener opener;
    Container container;
    storage::PrefHelper *prefs = nullptr;
    // Takes the fake service declared above, so it must come after it. As the last member it is
    // set up before the constructor body runs and is undone before the container and the service
    // go.
    test::HostsFileOverride hosts{service};
};

} // namespace

class TestVersionDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusText_data()
    {
        QTest::addColumn<QString>("folder"); // missing, empty, complete
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << u"missing"_s << u"❌ 폴더 없음"_s;
        QTest::newRow("no index.html") << u"empty"_s << u"⚠️ 파일 없음"_s;
        QTest::newRow("complete") << u"complete"_s << u"✅ 정상"_s;
    }

    // Builds the folder state step by step: "missing" creates nothing, "empty" only the folder,
    // and "complete" the folder with an index.html in it.
    void statusText()
    {
        QFETCH(QString, folder);
        QFETCH(QString, text);
        QTemporaryDir root;
        const QString path = root.filePath(u"epub_reader"_s);
        if (folder != u"missing"_s)
            QVERIFY(QDir().mkpath(path));
        if (folder == u"complete"_s)
            writeFile(path + u"/index.html"_s, "<html/>");

        const ReaderFolderInfo info = readerFolderInfo(root.path(), u"epub"_s);
        // Compared in all three rows, so the path must be filled in even when the folder does not
        // exist. It is the root plus the reader name and "_reader".
        QCOMPARE(info.path, path);
        QCOMPARE(folderStatusText(info), text);
        // No folder info at all has its own text, distinct from a folder that was looked for and
        // not found.
        QCOMPARE(folderStatusText(std::nullopt), u"알 수 없음"_s);
    }

    void versionLines_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("lines");

        // Builds the 14 expected lines: two for the application, then four for each reader. Only
        // the label and the pspdf and epub versions vary between rows. The spinoff version and the
        // three statuses are fixed, because versionLines() puts the same folders on disk for every
        // row.
        const auto full = [](const QString &label, const QString &pspdf, const QString &epub) {
            return QStringList{u"header|버전: 1.2.3+45"_s,
                               u"header|환경: "_s + label,
                               u"header|● PDF 리더"_s,
                               u"info|   ├ 버전: "_s + pspdf,
                               u"path|   ├ 경로: <root>/pspdf_reader"_s,
                               u"info|   └ 상태: ✅ 정상"_s,
                               u"header|● 콘텐츠 리더"_s,
                               u"info|   ├ 버전: 1.4.2"_s,
                               u"path|   ├ 경로: <root>/spinoff_reader"_s,
                               u"info|   └ 상태: ⚠️ 파일 없음"_s,
                               u"header|● EPUB 리더"_s,
                               u"info|   ├ 버전: "_s + epub,
                               u"path|   ├ 경로: <root>/epub_reader"_s,
                               u"info|   └ 상태: ❌ 폴더 없음"_s};
        };
        // When the environment has no usable member in the manifest, this single line replaces the
        // whole list, including the version line.
        const QStringList none{u"header|환경 정보를 찾을 수 없습니다."_s};
        QTest::newRow("production") << u"production"_s << u"full"_s << full(u"프로덕션"_s, u"2.1.0"_s, u"3.0.1"_s);
        QTest::newRow("stage") << u"stage"_s << u"full"_s << full(u"스테이지"_s, u"2.1.0"_s, u"3.0.1"_s);
        QTest::newRow("development") << u"development"_s << u"full"_s << full(u"개발"_s, u"2.1.0"_s, u"3.0.1"_s);
        QTest::newRow("stage, member missing") << u"stage"_s << u"missing"_s << none;
        QTest::newRow("production, entry without version")
            << u"production"_s << u"no version"_s << full(u"프로덕션"_s, u"정보 없음"_s, u"정보 없음"_s);
        // The manifest is complete here, so the fallback comes from the environment name and not
        // from the reply.
        QTest::newRow("unknown environment") << u"qa"_s << u"full"_s << none;
    }

    // Through the state holder: the manifest from the fake install host, folders on disk.
    void versionLines()
    {
        QFETCH(QString, environment);
        QFETCH(QString, shape);
        QFETCH(QStringList, lines);
        VersionFixture f(environment);
        f.service.on(FakeHost::install, "GET", u"/fpcv-reader/version.json"_s, FakeReply::json(manifest(shape)));
        const QString root = f.readers.path();
        // Gives each reader a different status: pspdf has a folder with index.html, spinoff an
        // empty folder, and epub no folder.
        QVERIFY(QDir().mkpath(root + u"/pspdf_reader"_s));
        writeFile(root + u"/pspdf_reader/index.html"_s, "<html/>");
        QVERIFY(QDir().mkpath(root + u"/spinoff_reader"_s));

        VersionListModalState state(f.container, u"1.2.3+45"_s, root);
        test::awaitTask(state.loadVersionInfo());

        // The temporary root differs on each run, so it is replaced by the "<root>" marker that
        // the expected lines use.
        QCOMPARE(texts(state.entries()).replaceInStrings(root, u"<root>"_s), lines);
        if (lines.size() > 1) {
            // A path line with its folder opens it; one whose folder is missing opens nothing.
            state.openPath(4);
            state.openPath(12);
            state.openPath(3);
            QTRY_COMPARE_WITH_TIMEOUT(f.opener.opened, QStringList{root + u"/pspdf_reader"_s}, 10000);
            QCOMPARE(state.entries().at(12).toMap().value(u"readerType"_s).toString(), u"epub"_s);
        }
    }

    // A failed request differs from a manifest without the environment: the list stays empty and
    // the fallback line is not shown either. The task must still finish, or awaitTask would not
    // get its result.
    void manifestUnavailableLeavesBoxEmpty()
    {
        VersionFixture f(u"production"_s);
        f.service.on(FakeHost::install, "GET", u"/fpcv-reader/version.json"_s, FakeReply::empty(503));
        VersionListModalState state(f.container, u"1.2.3"_s, f.readers.path());
        test::awaitTask(state.loadVersionInfo());
        QVERIFY(state.entries().isEmpty());
    }

    // The rows separate what is tolerated from what voids the list. A missing contentList gives an
    // entry with no lines, but a single bad entry, or a versionCode given as text, empties the
    // whole result.
    void updateList_data()
    {
        QTest::addColumn<QByteArray>("asset"); // empty: no file
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("no asset") << QByteArray() << QStringList{};
        QTest::newRow("zero entries") << QByteArray(R"({"data":[]})") << QStringList{};
        QTest::newRow("no data") << QByteArray(R"({"other":1})") << QStringList{};
        QTest::newRow("one entry") << QByteArray(R"({"data":[{"version":"1.0.0","contentList":["a","b"]}]})")
                                   << QStringList{u"1.0.0:a/b"_s};
        QTest::newRow("two entries, one without contentList")
            << QByteArray(R"({"data":[{"version":"1.1.0","contentList":["c"]},{"version":"1.0.0"}]})")
            << QStringList{u"1.1.0:c"_s, u"1.0.0:"_s};
        QTest::newRow("malformed JSON") << QByteArray("{\"data\":[") << QStringList{};
        // The first entry is valid by itself, yet nothing is expected, so no partial list may be
        // shown.
        QTest::newRow("entry not an object") << QByteArray(R"({"data":[{"version":"1"},3]})") << QStringList{};
        QTest::newRow("number as text") << QByteArray(R"({"data":[{"version":"1","versionCode":"7"}]})")
                                        << QStringList{};
    }

    void updateList()
    {
        QFETCH(QByteArray, asset);
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"update_list_mac.json"_s);
        // For the "no asset" row the path is handed over without a file behind it.
        if (!asset.isEmpty())
            writeFile(path, asset);

        UpdateListModalState state{storage::UpdateRepository(path)};
        state.loadUpdateList();

        // Joins each entry as version, colon and contents, so "1.0.0" with a and b reads
        // "1.0.0:a/b" and an entry without contents ends at the colon.
        QStringList shown;
        for (const QVariant &entry : state.entries()) {
            const QVariantMap map = entry.toMap();
            shown.append(map.value(u"version"_s).toString() + u':'
                         + map.value(u"contentList"_s).toStringList().join(u'/'));
        }
        QCOMPARE(shown, entries);
    }

    // The shipped asset loads.
    void shippedUpdateListLoads()
    {
        // Constructed without a repository, so the state uses its own default source. Only
        // non-emptiness is checked, which lets the release notes change without touching the test.
        UpdateListModalState state;
        state.loadUpdateList();
        QVERIFY(!state.entries().isEmpty());
    }

    void folderOpener_data()
    {
        QTest::addColumn<QString>("script"); // the opener's body
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ok");
        QTest::newRow("opens") << u"exit 0"_s << u"/tmp/a b; rm -rf x"_s << true;
        QTest::newRow("fails") << u"exit 4"_s << u"/tmp/a"_s << false;
        // exec replaces the shell with sleep, so the process that was started is the one that
        // hangs. Its 30 seconds far exceed the 300 ms limit given to the opener.
        QTest::newRow("hangs") << u"exec sleep 30"_s << u"/tmp/a"_s << false;
        // The value is not an absolute path and would also read as an option on a command line.
        QTest::newRow("relative path refused") << u"exit 0"_s << u"-n"_s << false;
    }

    // The path goes over as one argument, never through a shell; failures are answered.
    void folderOpener()
    {
        QFETCH(QString, script);
        QFETCH(QString, path);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString program = dir.filePath(u"opener.sh"_s);
        const QString record = dir.filePath(u"args.txt"_s);
        // The script appends every argument on its own line before it runs the row's body, so the
        // record is written for the failing and hanging rows too.
        writeFile(
            program,
            (u"#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"_s + record + u"'; done\n"_s + script + u'\n')
                .toUtf8());
        // A newly written file is not executable, so the owner's execute bit has to be set before
        // the opener can start it.
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        platform::DesktopFolderOpener opener(program, 300ms);
        const std::optional<QString> failure = test::awaitTask(opener.openFolder(path));

        QCOMPARE(!failure.has_value(), ok);
        // An absolute path must arrive as exactly one line. Split at its spaces, "/tmp/a b; rm -rf
        // x" would leave five lines. For the relative path the record must not exist, which shows
        // that the program was not started.
        if (path.startsWith(u'/')) {
            QFile args(record);
            QVERIFY(args.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(args.readAll()), path + u'\n');
        } else {
            QVERIFY(!QFile::exists(record));
        }
    }

    // Both dialogs open over their own state; the version dialog closed before its manifest came
    // drops the result with its state.
    void dialogsOpenOverTheirState()
    {
        VersionFixture f(u"production"_s);
        test::ScriptedDialogPresenter dialogs;
        f.container.registerRef<design::DialogPresenter>(dialogs);
        f.service.on(FakeHost::install, "GET", u"/fpcv-reader/version.json"_s, FakeReply::json(manifest(u"full"_s)));

        test::awaitTask(showUpdateListModal(f.container));
        test::awaitTask(showVersionListModal(f.container, u"1.2.3"_s));

        QCOMPARE(dialogs.modals.size(), 2);
        QCOMPARE(dialogs.modals.at(0).component, QUrl(QString::fromLatin1(kUpdateListModal)));
        QCOMPARE(dialogs.modals.at(1).component, QUrl(QString::fromLatin1(kVersionListModal)));
        // The state pointer is only compared with null and never followed, because the object may
        // already be gone with its dialog.
        for (const design::ModalSpec &modal : dialogs.modals)
            QVERIFY(modal.properties.value(u"state"_s).value<QObject *>());
        // The manifest arrives after the dialog has gone.
        QTRY_COMPARE_WITH_TIMEOUT(f.service.requests(FakeHost::install, u"/fpcv-reader/version.json"_s).size(), 1,
                                  10000);
        // Lets pending events run while the fixture still exists, so handling of the late reply
        // happens inside this test.
        QCoreApplication::processEvents();
    }

    // A program that cannot be started must answer with a failure text instead of leaving the task
    // waiting.
    void missingOpenerAnswersFailure()
    {
        platform::DesktopFolderOpener opener(u"/nonexistent/opener"_s, 1000ms);
        QVERIFY(test::awaitTask(opener.openFolder(u"/tmp"_s)).has_value());
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so its generated moc code has to be
// included after it. The private slots are the tests, and a slot ending in _data supplies the rows
// for its namesake.
QTEST_MAIN(TestVersionDialogs)
#include "tst_version_dialogs.moc"
