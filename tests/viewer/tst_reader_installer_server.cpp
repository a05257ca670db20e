// The running client reaches the reader installer through the content server: the server as
// the container provides it installs the missing readers before it starts, and then serves them.

#include "library/install/reader_installer.h"
#include "service/container/container.h"
#include "support/await_task.h"
#include "support/fake_install_host.h"
#include "support/test_env.h"
#include "viewer/server/local_server_state_notifier.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <httplib.h>

using namespace tindral;
using namespace tindral::test;

// QTest stores column values by metatype, so the enum is declared here, at global scope, before a
// data row can hold it.
Q_DECLARE_METATYPE(tindral::viewer::PortKey)

class TestReaderInstallerServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The reader column names the built reader whose file is expected, which need not match the
    // port key: pdf goes with "pspdf", docent with "spinoff".
    void providedServerInstallsAndServesTheShippedReaders_data()
    {
        QTest::addColumn<viewer::PortKey>("port");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("file");
        QTest::newRow("epub script") << viewer::PortKey::reader << "epub"
                                     << "lib/ePub.js";
        QTest::newRow("webtoon script") << viewer::PortKey::webtoon << "webtoon"
                                        << "lib/comic.js";
        QTest::newRow("pdf script") << viewer::PortKey::pdf << "pspdf"
                                    << "lib/PSPDF.es.js";
        QTest::newRow("story page") << viewer::PortKey::story << "story"
                                    << "index.html";
        QTest::newRow("spin-off page") << viewer::PortKey::docent << "spinoff"
                                       << "index.html";
    }
    void providedServerInstallsAndServesTheShippedReaders()
    {
        QFETCH(viewer::PortKey, port);
        QFETCH(QString, reader);
        QFETCH(QString, file);
        // Declared before the container, so it is destroyed after it. Both are new for each row,
        // so every row installs again.
        TempAppDir dir;
        Container container;
        // One reader there already, of the member's own making: kept as it is.
        QVERIFY(QDir().mkpath(dir.filePath("story_reader")));
        QFile own(dir.filePath("story_reader/index.html"));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("own story");
        // Closing flushes the buffered text, so the page is complete on disk before the server
        // starts.
        own.close();
        viewer::LocalServerStateNotifier &server = container.read<viewer::LocalServerStateNotifier>();

        QVERIFY(awaitTask(server.startServer()));

        library::ReaderInstaller &readers = container.read<library::ReaderInstaller>();
        // Every default reader is checked in every row, not just the one fetched below.
        for (const QString &name : library::ReaderInstaller::defaultNames())
            QVERIFY2(readers.isReaderInstalled(name), qPrintable(name));
        httplib::Client client("127.0.0.1", server.port(port));
        // Both limits are in seconds, so a silent server fails the row instead of hanging it.
        client.set_connection_timeout(2);
        client.set_read_timeout(5);
        // The result is empty when no response came, so it is tested before it is dereferenced.
        // "lib/ePub.js" is requested as "/lib/ePub.js".
        const httplib::Result reply = client.Get(("/" + file).toStdString());
        QVERIFY(reply);
        QCOMPARE(reply->status, 200);
        // An install that overwrote the story folder would serve other bytes than "own story" and
        // fail here.
        const QByteArray expected = reader == "story" ? QByteArray("own story") : builtReaderFile(reader, file);
        QCOMPARE(QByteArray::fromStdString(reply->body), expected);
        awaitTask(server.killServer());
    }
};

QTEST_GUILESS_MAIN(TestReaderInstallerServer)
#include "tst_reader_installer_server.moc"
