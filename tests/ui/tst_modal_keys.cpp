// The keyboard over the main window's dialogs, drawn by the real dialog layer: Escape acts as a
// click on the top dialog's barrier, Enter and Return press its confirm button where its row
// has one, and no key reaches the dialogs below or the page.

#include "design/modal/modal_host.h"
#include "dialog_render_fixture.h"
#include "ui/dialogs/prompt_modals.h"

#include <QCoroTask>

using namespace tindral;
using namespace tindral::design;
using namespace tindral::test;

Q_DECLARE_METATYPE(tindral::design::ModalType)
Q_DECLARE_METATYPE(tindral::design::ModalResult)

namespace {

const QSize kWindow(900, 700);

TextModalSpec notice(ModalType type, bool dismissible = true)
{
    return {.title = QStringLiteral("다운로드 안내"),
            .subtitle = QStringLiteral("이미 다운로드 완료된 도서입니다."),
            .type = type,
            .barrierDismissible = dismissible};
}

} // namespace

class TestModalKeys : public QObject
{
    Q_OBJECT

public:
    static void initMain() { DialogRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    void textDialogKeys_data()
    {
        QTest::addColumn<ModalType>("type");
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<ModalResult>("result");
        QTest::newRow("Escape, dismissible")
            << ModalType::primaryOneButton << true << Qt::Key_Escape << true << ModalResult::dismissed;
        QTest::newRow("Escape, not dismissible")
            << ModalType::primaryOneButton << false << Qt::Key_Escape << false << ModalResult::dismissed;
        QTest::newRow("Enter, one button")
            << ModalType::primaryOneButton << false << Qt::Key_Enter << true << ModalResult::confirmed;
        QTest::newRow("Return, two buttons")
            << ModalType::primaryTwoButton << true << Qt::Key_Return << true << ModalResult::confirmed;
        QTest::newRow("Return, danger") << ModalType::dangerTwoButton << true << Qt::Key_Return << true
                                        << ModalResult::confirmed;
        // The single cancel button has no confirm to press.
        QTest::newRow("Return, cancel alone")
            << ModalType::cancelOneButton << false << Qt::Key_Return << false << ModalResult::dismissed;
    }
    void textDialogKeys()
    {
        QFETCH(ModalType, type);
        QFETCH(bool, dismissible);
        QFETCH(Qt::Key, key);
        QFETCH(bool, closes);
        QFETCH(ModalResult, result);
        DialogRenderer r;
        QVERIFY(r.show(kWindow));
        auto answer = r.host().showTextModal(notice(type, dismissible));
        QCoreApplication::processEvents();

        r.key(key);
        QCoreApplication::processEvents();
        QCOMPARE(r.host().dialogs().isEmpty(), closes);
        QCOMPARE(r.pageKeys(), 0);
        if (!closes)
            r.host().finish(r.host().dialogs().constFirst().toMap().value(QStringLiteral("id")).toInt(), QVariant());
        QCOMPARE(QCoro::waitFor(std::move(answer)), result);
    }

    // Two dialogs stacked: each key acts on the newest only.
    void keysReachOnlyTheTopDialog()
    {
        DialogRenderer r;
        QVERIFY(r.show(kWindow));
        auto below = r.host().showTextModal(notice(ModalType::primaryTwoButton));
        QCoreApplication::processEvents();
        auto above = r.host().showModal(ui::resetModalSpec());
        QTRY_VERIFY_WITH_TIMEOUT(r.find(QStringLiteral("resetModal")), 10000);

        r.key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(r.host().dialogs().size(), 1, 10000);
        QVERIFY(!QCoro::waitFor(std::move(above)).isValid());
        QCOMPARE(r.host().dialogs().constFirst().toMap().value(QStringLiteral("kind")).toString(),
                 QStringLiteral("text"));

        // The dialog below has the keyboard again.
        QTRY_VERIFY_WITH_TIMEOUT(r.find(QStringLiteral("modalTitle")), 10000);
        r.key(Qt::Key_Return);
        QVERIFY(r.closesAll());
        QCOMPARE(QCoro::waitFor(std::move(below)), ModalResult::confirmed);
        QCOMPARE(r.pageKeys(), 0);

        // With every dialog gone the page has the keyboard back.
        r.key(Qt::Key_A);
        QCOMPARE(r.pageKeys(), 1);
    }
};

QTEST_MAIN(TestModalKeys)
#include "tst_modal_keys.moc"
