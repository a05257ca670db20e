// The design system's closed vocabularies: the appearance choice's texts, and every enum the views
// read, reached from QML by name.

#include "design/design_system.h"
#include "design/modal/modal_type.h"
#include "design/overlay/overlay_slot.h"
#include "design/theme/dark_mode_type.h"
#include "design/theme/theme.h"
#include "support/test_env.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <functional>
#include <memory>

using namespace tindral;
using namespace tindral::design;

namespace {

// Lookups of a value given as a plain int, so that a row can hold one outside the enum, as a
// stored number can.
using Lookup = std::function<QString(int)>;
// Maps the name in a row to the function it calls, since a test row carries data and not code. The
// keys must equal the names given to addRows; lookups checks this before calling.
const QMap<QString, Lookup> &lookupTable()
{
    static const QMap<QString, Lookup> table{
        {"enumName(DarkModeType)", [](int v) { return enumName(DarkModeType(v)); }},
        {"enumText(DarkModeType)", [](int v) { return enumText(DarkModeType(v), "DarkModeType"); }},
        {"storedText(DarkModeType)", [](int v) { return storedText(DarkModeType(v)); }},
        {"title(DarkModeType)", [](int v) { return title(DarkModeType(v)); }},
        {"description(DarkModeType)", [](int v) { return description(DarkModeType(v)); }},
        {"enumName(ModalType)", [](int v) { return enumName(ModalType(v)); }},
    };
    return table;
}

// Rows for every value of an enum (in declaration order), then for values past either end of it.
void addRows(const char *lookup, const QStringList &perValue, const QString &outside)
{
    // The list index doubles as the enum value, so the texts must follow declaration order and the
    // enum must count up from 0 without gaps.
    for (int i = 0; i < perValue.size(); ++i)
        QTest::addRow("%s %d", lookup, i) << QString::fromLatin1(lookup) << i << perValue.at(i);
    // Tries the first value past the end, one far past it and a negative one: 3, 44 and -1 for a
    // list of three, 5, 46 and -1 for a list of five.
    for (const int v : {int(perValue.size()), int(perValue.size()) + 41, -1})
        QTest::addRow("%s %d (outside)", lookup, v) << QString::fromLatin1(lookup) << v << outside;
}

} // namespace

// Covers the enums from both sides: the C++ functions that turn values into text and back, and the
// names QML uses for the same values. The QML tests build a small object in a real engine and read
// its property back.
class TestDesignEnums : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An unknown appearance value has no name or stored text and reads as system elsewhere.
    void lookups_data()
    {
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");

        // The expected null string also equals an empty one, so these rows require no text but do
        // not tell null from empty.
        addRows("enumName(DarkModeType)", {"light", "dark", "system"}, QString());
        // An unknown value keeps the type prefix and has nothing after the dot.
        addRows("enumText(DarkModeType)", {"DarkModeType.light", "DarkModeType.dark", "DarkModeType.system"},
                QStringLiteral("DarkModeType."));
        addRows("storedText(DarkModeType)", {"light", "dark", "system"}, QString());
        // Unlike the names, a title is never blank: an unknown value shows the title of system.
        addRows("title(DarkModeType)", {"라이트 모드", "다크 모드", "시스템 설정에 따름"},
                QStringLiteral("시스템 설정에 따름"));
        // Kept in a list so that its last entry, the text for system, can also serve as the
        // expected text for unknown values.
        const QStringList descriptions{"기본적으로 제공되는 흰 배경의 화면입니다.",
                                       "검은 배경으로 눈의 피로도를 줄여주는 모드입니다.",
                                       "시스템 디스플레이 설정에 따라\n라이트/다크 모드로 자동 전환됩니다."};
        addRows("description(DarkModeType)", descriptions, descriptions.last());
        addRows("enumName(ModalType)",
                {"primaryOneButton", "primaryTwoButton", "dangerOneButton", "dangerTwoButton", "cancelOneButton"},
                QString());
    }
    void lookups()
    {
        QFETCH(QString, lookup);
        QFETCH(int, value);
        // Checked first because a missing key would give an empty std::function, and calling that
        // throws.
        QVERIFY2(lookupTable().contains(lookup), qPrintable(lookup));
        // QTEST compares the result with the expected column of the current row.
        QTEST(lookupTable().value(lookup)(value), "expected");
    }

    void darkModeFromStoredText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode"); // -1: none
        QTest::newRow("light") << "light" << int(DarkModeType::light);
        QTest::newRow("dark") << "dark" << int(DarkModeType::dark);
        QTest::newRow("system") << "system" << int(DarkModeType::system);
        // Matching is exact: a capital letter is enough to make the text unknown, and so is empty
        // text.
        QTest::newRow("capitalised") << "Dark" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void darkModeFromStoredText()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        // The design:: prefix is needed because this slot has the same name and would hide the
        // function inside the class.
        const std::optional<DarkModeType> read = design::darkModeFromStoredText(text);
        // The optional is flattened to an int with -1 for none, a number that none of the three
        // modes uses.
        QCOMPARE(read ? int(*read) : -1, mode);
    }

    // The views compare against these by name: a value QML cannot reach reads as undefined, and
    // every comparison with it is silently false.
    void qmlReadsValuesByName_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("value");
        // The first member is used both as the row's name and as the QML expression to evaluate.
        const QList<std::pair<const char *, int>> rows{
            {"DarkMode.DarkModeType.light", int(DarkModeType::light)},
            {"DarkMode.DarkModeType.dark", int(DarkModeType::dark)},
            {"DarkMode.DarkModeType.system", int(DarkModeType::system)},
            {"Modal.ModalType.primaryOneButton", int(ModalType::primaryOneButton)},
            {"Modal.ModalType.primaryTwoButton", int(ModalType::primaryTwoButton)},
            {"Modal.ModalType.dangerOneButton", int(ModalType::dangerOneButton)},
            {"Modal.ModalType.dangerTwoButton", int(ModalType::dangerTwoButton)},
            {"Modal.ModalType.cancelOneButton", int(ModalType::cancelOneButton)},
            {"OverlaySlot.Kind.none", int(OverlayKind::none)},
            {"OverlaySlot.Kind.loading", int(OverlayKind::loading)},
            {"OverlaySlot.Kind.text", int(OverlayKind::text)},
            {"OverlaySlot.Kind.toast", int(OverlayKind::toast)},
            {"OverlaySlot.Kind.downloading", int(OverlayKind::downloading)},
            {"OverlaySlot.Kind.dialog", int(OverlayKind::dialog)},
        };
        for (const auto &[expression, value] : rows)
            QTest::newRow(expression) << QString::fromLatin1(expression) << value;
    }
    // Each row compiles a one-property object around its expression in a fresh engine, so no state
    // passes from one row to the next.
    void qmlReadsValuesByName()
    {
        QFETCH(QString, expression);
        QFETCH(int, value);
        test::TempAppDir dir;
        // Locals are destroyed in reverse order: the object, component and engine go before the
        // container and the directory, so what the engine was given outlives it.
        Container container;
        QQmlEngine engine;
        // Installed before setData, which compiles the text and resolves its import at once.
        installDesignSystem(engine, container);
        QQmlComponent component(&engine);
        // The property is a var so that undefined survives to be seen. An int property could not
        // hold it and would read 0, the value of DarkModeType.light.
        component.setData(QStringLiteral("import QtQml\nimport Tindral.Design\nQtObject {\n"
                                         "  readonly property var value: %1\n}\n")
                              .arg(expression)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/enum_test.qml")));
        // The caller owns what create returns, and it returns null when the text did not compile.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        const QVariant read = object->property("value");
        // Must come before toInt, which turns an invalid value into 0 and would let a missing name
        // pass for light.
        QVERIFY2(read.isValid() && read.canConvert<int>(), qPrintable(expression + QStringLiteral(" is undefined")));
        QCOMPARE(read.toInt(), value);
    }

    // The properties the views compare carry their enum type, not a bare int.
    void propertiesAreTyped()
    {
        struct Row
        {
            const QMetaObject *owner;
            const char *property;
            QMetaType type;
        };
        for (const Row &row : {Row{&OverlaySlot::staticMetaObject, "kind", QMetaType::fromType<OverlayKind>()},
                               Row{&Theme::staticMetaObject, "mode", QMetaType::fromType<DarkModeType>()}}) {
            // A misspelt or removed property gives -1, which must be caught before it is used as
            // an index.
            const int index = row.owner->indexOfProperty(row.property);
            QVERIFY2(index >= 0, row.property);
            QVERIFY2(row.owner->property(index).isEnumType(), row.property);
            // Being an enum is not enough; the property must carry this very enum type.
            QCOMPARE(row.owner->property(index).metaType(), row.type);
        }
    }

    // Reads the overlay's live property next to the enum name, where the test above uses the names
    // alone. It also fixes that a newly installed overlay starts at none.
    void overlayKindComparesByNameInQml()
    {
        test::TempAppDir dir;
        Container container;
        QQmlEngine engine;
        installDesignSystem(engine, container);
        QQmlComponent component(&engine);
        // The strict comparison converts neither side, so a name that reads as undefined gives
        // false and fails the test.
        component.setData("import QtQml\nimport Tindral.Design\nQtObject {\n"
                          "  readonly property bool none: OverlaySlot.kind === OverlaySlot.Kind.none\n}\n",
                          QUrl(QStringLiteral("qrc:/kind_test.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVERIFY(object->property("none").toBool());
    }
};

// The QML engine needs an application object, which this macro creates before the tests run.
QTEST_MAIN(TestDesignEnums)
#include "tst_design_enums.moc"
