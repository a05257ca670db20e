// This computer's id for the browser login: derived from the machine id under the
// application's key, in the form of a UUID, and empty where the system has no machine id.

#include "platform/device_info.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tindral::platform;
using namespace Qt::StringLiterals;

namespace {

QString writeMachineId(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(u"machine-id"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(content);
    return path;
}

} // namespace

class TestSystemGuid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void guidIsKeyedHashOfTheMachineId()
    {
        QTemporaryDir dir;
        const QByteArray machineId = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
        const QString path = writeMachineId(dir, machineId + '\n');

        const QString guid = DeviceInfo::systemGuidOf(path, "key-a");
        // HMAC-SHA256 of the id under "key-a", worked out apart from this code: its first 16 bytes.
        QCOMPARE(guid, u"D5FC2464-69A8-DBA2-12DF-3894AB801D27"_s);

        // Stable for one key, different under another; the raw id never shows through.
        QCOMPARE(DeviceInfo::systemGuidOf(path, "key-a"), guid);
        QVERIFY(DeviceInfo::systemGuidOf(path, "key-b") != guid);
        QVERIFY(!QString(guid).remove(u'-').contains(QString::fromLatin1(machineId), Qt::CaseInsensitive));
    }

    void emptyWithoutMachineId_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no file") << false << QByteArray();
        QTest::newRow("empty file") << true << QByteArray();
        QTest::newRow("only a line break") << true << QByteArray("\n");
    }

    void emptyWithoutMachineId()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = exists ? writeMachineId(dir, content) : dir.filePath(u"missing"_s);
        QCOMPARE(DeviceInfo::systemGuidOf(path, "key-a"), QString());
    }

    void overrideStandsInForTheMachine()
    {
        DeviceInfo::setSystemGuidOverride(u"ABC"_s);
        QCOMPARE(DeviceInfo::systemGuid(), u"ABC"_s);
        DeviceInfo::setSystemGuidOverride(std::nullopt);
        // The machine's own: empty or a UUID, never the raw file.
        const QString own = DeviceInfo::systemGuid();
        const QString raw = DeviceInfo::readTrimmedFile(QString::fromLatin1(DeviceInfo::kMachineIdFile));
        QVERIFY(own.isEmpty() == raw.isEmpty());
        if (!raw.isEmpty())
            QVERIFY(QString(own).remove(u'-').compare(raw, Qt::CaseInsensitive) != 0);
    }
};

QTEST_GUILESS_MAIN(TestSystemGuid)
#include "tst_system_guid.moc"
