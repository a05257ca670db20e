#include "storage/update_repository.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace tindral::storage;

class TestUpdateRepository : public QObject
{
    Q_OBJECT

    QString write(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("list%1.json").arg(++m_count));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
        return path;
    }

private Q_SLOTS:
    void shippedAssetReads()
    {
        const QList<UpdateListModel> entries = UpdateRepository().getUpdateList();
        QVERIFY(!entries.isEmpty());
        QVERIFY(entries.first().version.has_value());
        QVERIFY(entries.first().contentList.has_value());
    }

    void documents_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("entries"); // -1: fails
        QTest::newRow("no data") << QByteArray(R"({"other": []})") << 0;
        QTest::newRow("data is an object") << QByteArray(R"({"data": {}})") << 0;
        QTest::newRow("data is text") << QByteArray(R"({"data": "x"})") << 0;
        QTest::newRow("two entries") << QByteArray(R"({"data": [{"version": "1"}, {}]})") << 2;
        QTest::newRow("not json") << QByteArray("{") << -1;
        QTest::newRow("top level list") << QByteArray("[]") << -1;
        QTest::newRow("entry not an object") << QByteArray(R"({"data": [1]})") << -1;
        QTest::newRow("version not text") << QByteArray(R"({"data": [{"version": 1}]})") << -1;
        QTest::newRow("line not text") << QByteArray(R"({"data": [{"contentList": [1]}]})") << -1;
    }
    void documents()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, entries);
        UpdateRepository repository(write(text));
        if (entries < 0) {
            QVERIFY_THROWS_EXCEPTION(std::exception, (void)repository.getUpdateList());
            return;
        }
        QCOMPARE(repository.getUpdateList().size(), entries);
    }

    void missingAssetFails()
    {
        QVERIFY_THROWS_EXCEPTION(std::exception, (void)UpdateRepository(m_dir.filePath("none.json")).getUpdateList());
    }

    void entryFields()
    {
        UpdateRepository repository(write(R"({"data": [{"version": "2.1.0", "majorVersion": 2.7, "unknown": true}]})"));
        const UpdateListModel entry = repository.getUpdateList().first();
        QCOMPARE(entry.majorVersion, std::optional<qint64>(2));
        QCOMPARE(entry.contentList, std::nullopt);

        UpdateListModel onlyVersion;
        onlyVersion.version = QStringLiteral("1.2.3");
        QCOMPARE(onlyVersion.toJson(), QJsonObject({{"version", "1.2.3"}}));
    }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

QTEST_GUILESS_MAIN(TestUpdateRepository)
#include "tst_update_repository.moc"
