/*
 * Checks decideRedirect() against two independent statements of the same rules. The first is a
 * table scanned from the top, compared with the function over the full product of start-up state,
 * network state, login and known route. The second is a short list of literal cases whose paths
 * are typed out instead of taken from the route constants. Both feed the same four inputs, and the
 * order of the table rows is part of what they mean.
 */
#include "shell/router/redirect.h"
#include "shell/router/routes.h"

#include <QTest>

using namespace tindral;
using namespace tindral::shell;

namespace {

// The outcome table of the redirect rules as written for people, first matching row wins. It is
// deliberately a table and not the function's branches, so the two can disagree.
struct OutcomeRow
{
    std::optional<bool> initialised; // none: any
    QList<NetworkState> networks; // empty: any
    std::optional<bool> loggedIn; // none: any
    QStringList locations; // empty: any
    std::optional<QString> target; // none: stay
    bool selectsShelf;
};

// Row order carries meaning. The row for a logged-out user already on routes::auth has to precede
// the general logged-out row, or the expected answer there would be a redirect to routes::auth
// instead of no target. The rows that set networks likewise count on the first row having taken
// everything uninitialised.
const QList<OutcomeRow> &outcomeTable()
{
    static const QList<OutcomeRow> rows{
        {false, {}, std::nullopt, {}, routes::splash, false},
        {true,
         {NetworkState::disconnected, NetworkState::serviceUnavailable},
         std::nullopt,
         {},
         routes::myShelfAll,
         true},
        {true, {NetworkState::connected}, std::nullopt, {routes::myShelfAll}, routes::mainWebview, false},
        {true, {NetworkState::connected}, false, {routes::auth}, std::nullopt, false},
        {true, {NetworkState::connected}, false, {}, routes::auth, false},
        {true, {NetworkState::connected}, true, {routes::auth, routes::splash}, routes::mainWebview, false},
        {true, {NetworkState::connected}, true, {}, std::nullopt, false},
    };
    return rows;
}

// Returns the first row whose four conditions all hold. For initialised, connected, logged in and
// routes::auth, the first row fails on initialised, the second on network, the third on location
// and the next two on login, so the sixth answers with routes::mainWebview.
RedirectDecision expectedDecision(bool initialised, NetworkState network, bool loggedIn, const QString &location)
{
    for (const OutcomeRow &row : outcomeTable()) {
        // Presence is tested before the value because false is a real condition here, distinct
        // from a row that does not care.
        if (row.initialised && *row.initialised != initialised)
            continue;
        if (!row.networks.isEmpty() && !row.networks.contains(network))
            continue;
        if (row.loggedIn && *row.loggedIn != loggedIn)
            continue;
        if (!row.locations.isEmpty() && !row.locations.contains(location))
            continue;
        return {row.target, row.selectsShelf};
    }
    // Not reached for the three network states used below: the first two rows take everything
    // uninitialised or unconnected, and the last rows split connected by login with no location
    // left out.
    qFatal("outcome table has no row");
}

} // namespace

// Registers the enum with the meta-type system that carries test columns; the macro belongs at
// global scope with the qualified name.
Q_DECLARE_METATYPE(tindral::NetworkState)

class TestRedirect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every combination of initialised × network × login × location.
    void truthTable_data()
    {
        QTest::addColumn<bool>("initialised");
        QTest::addColumn<NetworkState>("network");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("location");
        for (bool initialised : {false, true}) {
            // Network states are listed by hand, while routes come from appRoutes(), so a new
            // state joins the product only when it is added here.
            for (NetworkState network :
                 {NetworkState::connected, NetworkState::disconnected, NetworkState::serviceUnavailable}) {
                for (bool loggedIn : {false, true}) {
                    for (const RouteEntry &route : appRoutes()) {
                        const QByteArray name = QByteArray(initialised ? "init" : "uninit") + " "
                            + enumName(network).toLatin1() + (loggedIn ? " in " : " out ") + route.path.toLatin1();
                        // Values must follow the column order and types declared above, since
                        // QFETCH looks them up by name and type.
                        QTest::newRow(name.constData()) << initialised << network << loggedIn << route.path;
                    }
                }
            }
        }
    }
    void truthTable()
    {
        QFETCH(bool, initialised);
        QFETCH(NetworkState, network);
        QFETCH(bool, loggedIn);
        QFETCH(QString, location);
        const RedirectDecision actual = decideRedirect({initialised, network, loggedIn, location});
        const RedirectDecision expected = expectedDecision(initialised, network, loggedIn, location);
        // Compared as optionals, so no target and an empty target count as different.
        QCOMPARE(actual.target, expected.target);
        QCOMPARE(actual.selectOfflineShelf, expected.selectOfflineShelf);
    }

    // A few rows spelled out, so a mistake shared by the table and the function still shows.
    void namedCases_data()
    {
        QTest::addColumn<bool>("initialised");
        QTest::addColumn<NetworkState>("network");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("target"); // empty: stay
        // Before initialisation the decision names the splash route even when the location is
        // already there, so the target is not empty.
        QTest::newRow("start stays on splash") << false << NetworkState::connected << false << "/splash"
                                               << "/splash";
        QTest::newRow("splash ends logged out") << true << NetworkState::connected << false << "/splash"
                                                << "/auth";
        QTest::newRow("login leaves auth") << true << NetworkState::connected << true << "/auth"
                                           << "/main_webview";
        QTest::newRow("b2b stays when logged in") << true << NetworkState::connected << true << "/b2bEmail"
                                                  << "";
        QTest::newRow("drop goes to shelf") << true << NetworkState::disconnected << true << "/b2bEmail"
                                            << "/my_shelf/all";
        QTest::newRow("back online leaves shelf") << true << NetworkState::connected << true << "/my_shelf/all"
                                                  << "/main_webview";
        QTest::newRow("logout on web view") << true << NetworkState::connected << false << "/main_webview"
                                            << "/auth";
        QTest::newRow("503 on auth") << true << NetworkState::serviceUnavailable << false << "/auth"
                                     << "/my_shelf/all";
    }
    void namedCases()
    {
        QFETCH(bool, initialised);
        QFETCH(NetworkState, network);
        QFETCH(bool, loggedIn);
        QFETCH(QString, location);
        QFETCH(QString, target);
        const RedirectDecision actual = decideRedirect({initialised, network, loggedIn, location});
        // No target becomes an empty string, which is how the stay case is written in the column.
        QCOMPARE(actual.target.value_or(QString()), target);
    }
};

// Runs with a core application and no GUI. The moc include after it is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestRedirect)
#include "tst_redirect.moc"
