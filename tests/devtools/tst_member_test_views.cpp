// The developer screen's member sections against the fake service, with the real preference
// store in a temporary folder: what each button sends (method, path, session, form fields), the
// debug lines each handler writes, that a failing call is caught and shows nothing, the signed-in
// product link handed to the browser only when it is a web address, the local logout that calls
// nobody, and the buttons that do nothing. The views are drawn offscreen and tapped.

#include "design/modal/dialog_presenter.h"
#include "devtools/dev_test_data.h"
#include "devtools/devtools_registration.h"
#include "devtools/member/member_test_actions.h"
#include "platform/device_info.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/http/service_hosts.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/session_preferences.h"
#include "shell/session/member_state.h"
#include "shell/window/package_info.h"
#include "storage/pref_helper.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/recording_launcher.h"
#include "support/render_fixture.h"
#include "support/scripted_dialog_presenter.h"
#include "support/service_fakes.h"
#include "support/test_env.h"
#include "ui/dialogs/prompt_modals.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;
using tindral::devtools::MemberTestActions;

namespace {

// Fills both durations of the fixture's HttpClientSettings. It stays below the 10-second waits of
// the QTRY checks in this file, so a single stalled attempt does not by itself use up such a wait.
constexpr std::chrono::milliseconds kTimeout{3'000};
// The fixture writes this into the preference store and nowhere else, so finding it in a
// session-id header shows that the client read the stored session when it built the request.
const QString kSession = u"S-dev-1"_s;
// initTestCase reports this as the computer's model, so the expected modelName is the same on each
// machine that runs the tests. The comma inside it must come through the logged map and the form
// unchanged.
const QString kModel = u"TestBook9,1"_s;
const QString kLogoutPath = u"/v3/member/logout/"_s;
const QString kSsoPath = u"/v1/member/sso/pagora/"_s;
const QString kDeepPath = u"/v3/content/deep"_s;
const QString kDevicePath = u"/v1/memberinfo/pc_viewer_device"_s;
const QString kPremiumPath = u"/v1/memberinfo/get_member_premium"_s;
const QString kFirstFreePath = u"/v1/memberinfo/first_free_subscribe/"_s;
const QString kMyInfoPath = u"/v3/member/myinfo"_s;

// Builds the body that the premium and first-free paths share. The flags travel as the strings "Y"
// and "N" and are logged as booleans: premiumReply("Y", "N") ends up as "adultValid true ,
// isFreeUnsubscribe false".
QByteArray premiumReply(const char *adultValid, const char *freeUnsubscribe)
{
    return QJsonDocument(QJsonObject{{"RESP_CD", 200},
                                     {"RESP_DATA",
                                      QJsonObject{{"adult_valid", adultValid},
                                                  {"is_free_unsubscribe", freeUnsubscribe},
                                                  {"premium_yn", "Y"}}}})
        .toJson(QJsonDocument::Compact);
}

// Lists what the service has recorded, in its order, as method and path, for example "GET
// /v3/member/myinfo". The host is not part of an entry. Comparing two such lists shows whether
// anything was sent in between, which is how localLogout proves its silence.
QStringList callsTo(const FakeService &service)
{
    QStringList calls;
    for (const RecordedRequest &request : service.requests())
        calls.append(QString::fromLatin1(request.method) + u' ' + request.path);
    return calls;
}

// A browser start that fails by throwing, as a platform opener may.
class ThrowingLauncher final : public platform::UrlLauncher
{
public:
    // The message matters: browserFailureIsCaught expects it word for word after "Error: ".
    bool open(const QUrl &) override { throw std::runtime_error("no browser to start"); }
};

// The container as the client wires it for these handlers, in the renderer's engine: the real
// preference store with a signed-in member, every host on the fake service (the hosts file too,
// for the production web host), retries without waiting, a recording browser and dialogs.
struct Fixture
{
    // `browser`: the opener in place of the recording one.
    explicit Fixture(platform::UrlLauncher *browser = nullptr)
    {
        Container &container = r.container;
        auto owned = std::make_unique<storage::PrefHelper>();
        // The store is initialised while still held locally, so nothing can read it from the
        // container before it is ready.
        owned->init();
        // The container takes ownership; prefs is only a pointer to the stored object and is valid
        // as long as the container in r lives. The next line registers the same object as
        // SessionPreferences, so values a test sets through prefs are the ones the client sees.
        prefs = &container.put(std::move(owned));
        container.registerRef<SessionPreferences>(*prefs);
        container.registerRef<DialogOverlay>(overlay);
        container.registerRef<SessionLogout>(logout);
        container.registerRef<platform::ConnectivityMonitor>(monitor);
        // The opener is registered by reference and not owned here, so one passed in must outlive
        // the fixture.
        container.registerRef<platform::UrlLauncher>(browser ? *browser : launcher);
        container.registerRef<design::DialogPresenter>(presenter);
        HttpClientSettings settings{kTimeout, kTimeout};
        // Must be set before the settings go into the container, because the next line stores a
        // copy; a later change to the local object would not reach the client.
        settings.retryDelay = recordingDelay(delays);
        container.put(std::make_unique<HttpClientSettings>(settings));
        // Points the hosts at the fake service. Tests that need another address call configure on
        // the same FlavorConfig after the fixture is built.
        service.configureFlavor(container.read<FlavorConfig>());
        devtools::registerDevtools(container);
        // The four values below are the ones localLogout expects to be gone afterwards, so each
        // must be set here for that check to mean anything.
        prefs->setSessionId(kSession);
        prefs->setMemberSeq(u"1001"_s);
        prefs->setLibrarySeq(u"2002"_s);
        // Deliberately different from kDevTestDeviceUuid, so deviceFormFields can tell which of
        // the two was sent.
        prefs->setUUID(u"real-device-uuid"_s);
    }

    // Waits for the handler to finish and returns the debug lines it wrote. The list is empty for
    // a handler that logs nothing and for a label that is not known.
    QStringList run(const QString &label) { return awaitTask(actions.run(label)); }

    // The order of these members matters. The temporary folder comes first, so it exists before
    // the store is created and is removed after the container holding the store. The fakes are
    // registered by reference and stand before r, so they outlive the container, and service
    // stands before hosts, which is built from it.
    TempAppDir appDir;
    FakeConnectivityMonitor monitor;
    RecordingOverlay overlay;
    RecordingLogout logout;
    RecordingLauncher launcher;
    ScriptedDialogPresenter presenter;
    std::shared_ptr<RecordedDelays> delays = std::make_shared<RecordedDelays>();
    FakeService service;
    HostsFileOverride hosts{service};
    DesignRenderer r;
    storage::PrefHelper *prefs = nullptr;
    // Initialised before the constructor body runs, when the fixture has not yet registered
    // anything. The handlers therefore have to look up their services when they run, not when this
    // object is made.
    MemberTestActions actions{r.container};
};

} // namespace

// Tests that touch the service build a Fixture of their own, and a data-driven test builds a new
// one per row, so requests, dialogs and preferences do not carry over. The device override is
// shared by the whole run.
class TestMemberTestViews : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before it creates the application object, which puts the choice of
    // renderer ahead of any window.
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    // The override is process-wide, so it is set once before the first test and taken back with
    // nullopt after the last.
    void initTestCase() { platform::DeviceInfo::setOverride(platform::DeviceInfo::Values{kModel, u"desk"_s}); }
    void cleanupTestCase() { platform::DeviceInfo::setOverride(std::nullopt); }

    // Each calling button: its one request with the session, and the lines it logs.
    void buttonsSendTheirRequest_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<FakeHost>("host");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeReply>("reply");
        // The complete expected log in order; an empty list means the handler must write nothing
        // on success.
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("logout Api") << u"logout Api"_s << FakeHost::apis << QByteArray("DELETE") << kLogoutPath
                                    << FakeReply::json(QJsonObject{{"result", "ok"}}) << QStringList();
        // Uses the same path and reply as the next row but expects no lines: this button refreshes
        // the plan state, while the next one logs the two flags.
        QTest::newRow("member premium") << u"member premium"_s << FakeHost::api << QByteArray("GET") << kPremiumPath
                                        << FakeReply::rawJson(premiumReply("Y", "N")) << QStringList();
        QTest::newRow("member info premium")
            << u"memberInfoGetMemberPremium call"_s << FakeHost::api << QByteArray("GET") << kPremiumPath
            << FakeReply::rawJson(premiumReply("Y", "N"))
            << QStringList{u"result : adultValid true , isFreeUnsubscribe false"_s};
        // The flags are the reverse of the row above, N and Y instead of Y and N, so a handler
        // that swapped the two fields would fail in both rows.
        QTest::newRow("member info first free")
            << u"memberInfoFirstFreeSubscribe call"_s << FakeHost::api << QByteArray("GET") << kFirstFreePath
            << FakeReply::rawJson(premiumReply("N", "Y"))
            << QStringList{u"result : adultValid false , isFreeUnsubscribe true"_s};
        // With RESP_DATA absent the call still succeeds, and both flags are logged as null instead
        // of false.
        QTest::newRow("member info first free without data")
            << u"memberInfoFirstFreeSubscribe call"_s << FakeHost::api << QByteArray("GET") << kFirstFreePath
            << FakeReply::json(QJsonObject{{"RESP_CD", 200}})
            << QStringList{u"result : adultValid null , isFreeUnsubscribe null"_s};
        // This handler writes two lines: the form before the call, then the reply, which is plain
        // text and not JSON. The form line has six entries, since the device company has no value
        // and is not printed.
        QTest::newRow("device")
            << u"memberInfoPcViewerDevice call"_s << FakeHost::api << QByteArray("POST") << kDevicePath
            << FakeReply::text("registered")
            << QStringList{
                   u"pcDeviceModel  {chanCode: 38, osDiv: F, osVer: mac, appVer: %1, uuid: %2, modelName: %3}"_s.arg(
                       shell::PackageInfo::current().version, QLatin1String(devtools::kDevTestDeviceUuid), kModel),
                   u"result  registered"_s};
    }
    void buttonsSendTheirRequest()
    {
        QFETCH(QString, label);
        QFETCH(FakeHost, host);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(FakeReply, reply);
        QFETCH(QStringList, lines);
        Fixture f;
        // The plan state also asks for the first-free flag.
        if (path != kFirstFreePath)
            f.service.on(FakeHost::api, "GET", kFirstFreePath, FakeReply::rawJson(premiumReply("Y", "Y")));
        // For the first-free rows the reply above is skipped, so the row's own reply is the one
        // registered for that path.
        f.service.on(host, method, path, reply);

        QCOMPARE(f.run(label), lines);

        // Looked up by host and path because the "member premium" button can send a second
        // request, to the first-free path, and the last request overall might be that one.
        const RecordedRequest sent = f.service.lastRequest(host, path);
        QCOMPARE(sent.method, method);
        // Compared as an optional, so a missing header fails just as a wrong value does.
        QCOMPARE(sent.header("session-id"), std::optional<QByteArray>(kSession.toUtf8()));
        QVERIFY(f.presenter.modals.isEmpty());
        QVERIFY(f.launcher.opened.isEmpty());
    }

    // The device record goes as form fields in the map's order, with the test uuid, never this
    // computer's own; the device company has no value and is left out.
    void deviceFormFields()
    {
        Fixture f;
        f.service.on(FakeHost::api, "POST", kDevicePath, FakeReply::text("ok"));
        f.run(u"memberInfoPcViewerDevice call"_s);
        const RecordedRequest sent = f.service.lastRequest(FakeHost::api, kDevicePath);
        const QList<QPair<QString, QString>> expected{{u"chanCode"_s, u"38"_s},
                                                      {u"osDiv"_s, u"F"_s},
                                                      {u"osVer"_s, u"mac"_s},
                                                      {u"appVer"_s, shell::PackageInfo::current().version},
                                                      {u"uuid"_s, QLatin1String(devtools::kDevTestDeviceUuid)},
                                                      {u"modelName"_s, kModel}};
        // The size check and the loop work together: six names that all differ, each found among
        // exactly six sent fields, leave no room for an extra or a repeated one, whatever order
        // the fake lists them in.
        QCOMPARE(sent.formFields.size(), expected.size());
        for (const auto &field : expected)
            QVERIFY2(sent.formFields.contains(field), qPrintable(field.first));
        // The fake lists fields by name; the order sent is the logged form's (see the "device" row).
        for (const auto &[name, value] : sent.formFields) {
            QVERIFY(name != u"deviceCompany"_s);
            QVERIFY(value != u"real-device-uuid"_s);
        }
    }

    // Checks the map before any form is made from it. All seven keys are present in a fixed order,
    // and those without a value hold null. Leaving the null ones out is a later step, which
    // deviceFormFields covers.
    void deviceMapForm()
    {
        PCDeviceModel device;
        device.chanCode = u"38"_s;
        device.osDiv = u"F"_s;
        device.appVer = u"3.1.0"_s;
        device.modelName = kModel;
        const json::OrderedObject map = device.toMap();
        QCOMPARE(map.keys(),
                 (QStringList{u"chanCode"_s, u"osDiv"_s, u"osVer"_s, u"appVer"_s, u"uuid"_s, u"modelName"_s,
                              u"deviceCompany"_s}));
        // The test never assigns osVer, so "mac" is the model's own default.
        QCOMPARE(map.value(u"osVer"_s).toString(), u"mac"_s);
        QVERIFY(map.value(u"uuid"_s).isNull());
        QVERIFY(map.value(u"deviceCompany"_s).isNull());
    }

    // A failing call is caught: the error line, then the body, and nothing on screen.
    void failuresAreCaughtAndLogged_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<FakeHost>("host");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("linesBefore"); // the lines written before the call

        QTest::newRow("logout Api") << u"logout Api"_s << FakeHost::apis << QByteArray("DELETE") << kLogoutPath << 0;
        QTest::newRow("device") << u"memberInfoPcViewerDevice call"_s << FakeHost::api << QByteArray("POST")
                                << kDevicePath << 1;
        QTest::newRow("premium") << u"memberInfoGetMemberPremium call"_s << FakeHost::api << QByteArray("GET")
                                 << kPremiumPath << 0;
        QTest::newRow("first free") << u"memberInfoFirstFreeSubscribe call"_s << FakeHost::api << QByteArray("GET")
                                    << kFirstFreePath << 0;
    }
    void failuresAreCaughtAndLogged()
    {
        QFETCH(QString, label);
        QFETCH(FakeHost, host);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, linesBefore);
        Fixture f;
        // Logged exactly as received, so the text has to match character for character after "data
        // ".
        const QByteArray body = R"({"detail":"server broke"})";
        f.service.on(host, method, path, FakeReply::rawJson(body, 500));

        const QStringList lines = f.run(label);

        QCOMPARE(lines.size(), linesBefore + 2);
        QVERIFY2(lines.at(linesBefore).startsWith(u"Error: "_s), qPrintable(lines.at(linesBefore)));
        // The error and its stack are one list entry with a line break inside, and the stack part
        // is empty, so the entry ends right after the label.
        QVERIFY(lines.at(linesBefore).endsWith(u"\nStack: "_s));
        QCOMPARE(lines.at(linesBefore + 1), u"data "_s + QString::fromUtf8(body));
        // Shows that the failure came from the service's reply. It asks for at least one request,
        // so the number of attempts is left open.
        QVERIFY(!f.service.requests(host, path).isEmpty());
        QVERIFY(f.presenter.modals.isEmpty());
        QVERIFY(f.presenter.textModals.isEmpty());
        QCOMPARE(f.overlay.shown, 0);
    }

    // A call that never reaches the service is caught the same way, without a body line.
    void unreachableServiceIsCaught()
    {
        Fixture f;
        // Replaces the fake service's addresses from the fixture with a loopback port where no
        // server is expected, so the connection itself fails and there is no HTTP reply.
        f.r.container.read<FlavorConfig>().configure(
            u"production"_s,
            {{hostkeys::apiHost, u"http://127.0.0.1:9"_s}, {hostkeys::apisHost, u"http://127.0.0.1:9"_s}});
        const QStringList lines = f.run(u"memberInfoGetMemberPremium call"_s);
        // Checked first because first() needs a list that is not empty. The rest of the message
        // comes from the network layer, so only its beginning is compared.
        QVERIFY(!lines.isEmpty());
        QVERIFY(lines.first().startsWith(u"Error: "_s));
    }

    // The signed-in product page of the production web host goes to the browser; a link that is
    // not a web address, or no link at all, opens nothing.
    void ssoUrl_data()
    {
        QTest::addColumn<bool>("scriptWebHost");
        QTest::addColumn<int>("ssoStatus");
        QTest::addColumn<bool>("launched");
        QTest::newRow("web link") << false << 200 << true;
        QTest::newRow("script link") << true << 200 << false;
        // The 403 reply still carries an sso_auth_url, so the status alone has to stop the handler
        // from opening anything.
        QTest::newRow("no link") << false << 403 << false;
    }
    void ssoUrl()
    {
        QFETCH(bool, scriptWebHost);
        QFETCH(int, ssoStatus);
        QFETCH(bool, launched);
        Fixture f;
        // Only the web host changes; the two API hosts are repeated so that the calls still reach
        // the fake. The trailing slashes would turn whatever path is appended into a script
        // comment, leaving an address that is valid script.
        if (scriptWebHost)
            f.r.container.read<FlavorConfig>().configure(u"production"_s,
                                                         {{hostkeys::apiHost, f.service.baseUrl(FakeHost::api)},
                                                          {hostkeys::apisHost, f.service.baseUrl(FakeHost::apis)},
                                                          {hostkeys::webHost, u"javascript:alert(1)//"_s}});
        f.service.on(FakeHost::apis, "GET", kSsoPath,
                     FakeReply::json(QJsonObject{{"sso_auth_url", "https://auth.example/sso?code=1"}}, ssoStatus));
        // The reply is empty, so the token in the opened address cannot come from the service.
        f.service.on(FakeHost::api, "POST", kDeepPath, FakeReply::json(QJsonObject{}));

        const QStringList lines = f.run(u"sso url"_s);

        const RecordedRequest sso = f.service.lastRequest(FakeHost::apis, kSsoPath);
        QCOMPARE(sso.header("session-id"), std::optional<QByteArray>(kSession.toUtf8()));
        // Expected in the script row as well, where the flavor's web host is not a web address.
        // The product link therefore does not follow that setting but the web host given by the
        // hosts file.
        QCOMPARE(sso.queryValue(u"next"_s),
                 std::optional<QString>(f.service.baseUrl(FakeHost::web) + u"/v3/product"_s));
        QCOMPARE(f.launcher.opened.size(), launched ? 1 : 0);
        if (launched) {
            // The client chooses the key, so the test cannot know it beforehand. It is read back
            // from the recorded request body and must be the token in the address handed to the
            // browser.
            const QString key = QJsonDocument::fromJson(f.service.lastRequest(FakeHost::api, kDeepPath).body)
                                    .object()
                                    .value(u"key"_s)
                                    .toString();
            QCOMPARE(f.launcher.opened.first(),
                     QUrl(f.service.baseUrl(FakeHost::web) + u"/v3/oauth/redirect?token="_s + key));
            QVERIFY(lines.isEmpty());
        }
        // The refusal is logged as a single line that does not repeat the address.
        if (scriptWebHost)
            QCOMPARE(lines, QStringList{u"sso url not opened: not an http or https address"_s});
    }

    // A browser start that throws is caught and logged: out of a tap it would end the process.
    void browserFailureIsCaught()
    {
        // Declared before the fixture because the container refers to it; locals are destroyed in
        // reverse order, so it goes last.
        ThrowingLauncher failing;
        Fixture f(&failing);
        // Both service calls succeed here, so the handler gets as far as starting the browser and
        // the exception can only come from there.
        f.service.on(FakeHost::apis, "GET", kSsoPath,
                     FakeReply::json(QJsonObject{{"sso_auth_url", "https://auth.example/sso?code=1"}}));
        f.service.on(FakeHost::api, "POST", kDeepPath, FakeReply::json(QJsonObject{}));

        // One line and no "data" line after it, since this error has no response body.
        QCOMPARE(f.run(u"sso url"_s), QStringList{u"Error: no browser to start\nStack: "_s});
    }

    // The local logout: the login preferences go and the member state is none, with no call.
    void localLogout()
    {
        Fixture f;
        f.service.on(FakeHost::apis, "GET", kMyInfoPath,
                     FakeReply::json(QJsonObject{{"data", QJsonObject{{"member_seq", 1001}, {"library_seq", 2002}}}}));
        // Holds the member state that the logout must empty. It is loaded first, so that the later
        // change to empty is a real one.
        auto &member = f.r.container.read<shell::MemberInfoNotifier>();
        awaitTask(member.getMemberInfo());
        QCOMPARE(member.status(), shell::MemberInfoStatus::loaded);
        // The notifier's own fetch at its creation may still be on its way.
        QTRY_COMPARE_WITH_TIMEOUT(f.service.requests(FakeHost::apis, kMyInfoPath).size(), 2, 10000);
        // Taken only after both member requests, the explicit one and the notifier's own, have
        // arrived. A late one would otherwise appear in the comparison after the logout and look
        // like a call the logout made.
        const QStringList before = callsTo(f.service);

        QCOMPARE(f.run(u"logout"_s), QStringList());

        QCOMPARE(member.status(), shell::MemberInfoStatus::empty);
        QVERIFY(!member.info());
        QCOMPARE(f.prefs->getSessionId(), std::nullopt);
        QCOMPARE(f.prefs->getMemberSeq(), std::nullopt);
        QCOMPARE(f.prefs->getLibrarySeq(), std::nullopt);
        QCOMPARE(f.prefs->getUUID(), std::nullopt);
        QCOMPARE(callsTo(f.service), before);
        // The handler clears the state itself and does not go through the registered
        // SessionLogout.
        QVERIFY(f.logout.calls.isEmpty());
    }

    // The dialogs: the subscription prompt and the crash-report id tool, through the presenter.
    void dialogs_data()
    {
        QTest::addColumn<QString>("label");
        // The file name alone is compared with the last part of the component's URL, so moving the
        // dialog to another folder does not break the rows.
        QTest::addColumn<QString>("component");
        QTest::newRow("show dialog") << u"show dialog"_s << u"PayModal.qml"_s;
        QTest::newRow("Sentry ID") << u"Sentry ID 복호화"_s << u"SentryDecryptDialog.qml"_s;
    }
    void dialogs()
    {
        QFETCH(QString, label);
        QFETCH(QString, component);
        Fixture f;
        // The presenter records the request in place of a drawn dialog, so the handler finishes
        // without anyone answering.
        QCOMPARE(f.run(label), QStringList());
        QCOMPARE(f.presenter.modals.size(), 1);
        QCOMPARE(f.presenter.modals.first().component.fileName(), component);
        // Only the subscription prompt has its barrier colour checked.
        if (component == u"PayModal.qml")
            QCOMPARE(f.presenter.modals.first().barrierColor, QColor::fromRgba(ui::kPayBarrierColor));
        QVERIFY(f.service.requests().isEmpty());
    }

    // "version test" and "font File" change nothing; an unknown label does nothing either.
    void buttonsThatDoNothing_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("version test") << u"version test"_s;
        QTest::newRow("font File") << u"font File"_s;
        QTest::newRow("unknown") << u"no such button"_s;
    }
    void buttonsThatDoNothing()
    {
        QFETCH(QString, label);
        Fixture f;
        // An unknown label is not an error: run returns an empty list like the two known buttons
        // here.
        QCOMPARE(f.run(label), QStringList());
        QVERIFY(f.service.requests().isEmpty());
        QVERIFY(f.presenter.modals.isEmpty());
        QVERIFY(f.launcher.opened.isEmpty());
        QCOMPARE(f.prefs->getSessionId(), std::optional<QString>(kSession));
    }

    // The views drawn: the buttons in the table's order, and a tap runs its handler.
    void viewsOnScreen()
    {
        Fixture f;
        // Replies for the two taps below that call the service; the third tap only opens a dialog.
        f.service.on(FakeHost::apis, "DELETE", kLogoutPath, FakeReply::json(QJsonObject{}));
        f.service.on(FakeHost::api, "GET", kFirstFreePath, FakeReply::rawJson(premiumReply("Y", "N")));
        // Both views are loaded from their QML modules, one above the other. The spacing of 8
        // belongs to this test's column and is not the gap between buttons.
        QQuickItem *root = f.r.show("import QtQuick\nimport Tindral.Design\nimport Tindral.Devtools\n"
                                    "Rectangle {\n"
                                    "  color: Theme.colors.uiBackground\n"
                                    "  Column { width: parent.width; spacing: 8\n"
                                    "    MemberView { width: parent.width }\n"
                                    "    MemberInfoView { width: parent.width }\n"
                                    "  }\n"
                                    "}\n",
                                    QSize(640, 240));
        QVERIFY(root);
        const QStringList labels = MemberTestActions::memberButtons() + MemberTestActions::memberInfoButtons();
        QCOMPARE(
            labels,
            (QStringList{u"logout Api"_s, u"sso url"_s, u"logout"_s, u"member premium"_s, u"show dialog"_s,
                         u"version test"_s, u"font File"_s, u"Sentry ID 복호화"_s, u"memberInfoPcViewerDevice call"_s,
                         u"memberInfoGetMemberPremium call"_s, u"memberInfoFirstFreeSubscribe call"_s}));
        // Reading order: left to right, then down, 4 apart.
        QPointF last(-1, -1);
        for (const QString &label : MemberTestActions::memberButtons()) {
            QQuickItem *button = f.r.find(u"devButton_"_s + label);
            QVERIFY2(button, qPrintable(label));
            const QPointF at = button->mapToScene(QPointF(0, 0));
            // A button either starts lower than the one before or sits in the same row further
            // right, so the check holds wherever the row wraps.
            QVERIFY(at.y() > last.y() || (at.y() == last.y() && at.x() > last.x()));
            last = at;
        }
        QQuickItem *first = f.r.find(u"devButton_logout Api"_s);
        QQuickItem *second = f.r.find(u"devButton_sso url"_s);
        // Measured from the right edge of one button to the left edge of the next, which needs
        // these first two to share a row at this width.
        QCOMPARE(second->x() - (first->x() + first->width()), 4.0);

        // A tap returns before its handler has finished, so the results are awaited. Each expected
        // count is exactly 1, so a tap that ran its handler twice before the check would be
        // caught.
        f.r.click(u"devButton_logout Api"_s);
        QTRY_COMPARE_WITH_TIMEOUT(f.service.requests(FakeHost::apis, kLogoutPath).size(), 1, 10000);
        f.r.click(u"devButton_memberInfoFirstFreeSubscribe call"_s);
        QTRY_COMPARE_WITH_TIMEOUT(f.service.requests(FakeHost::api, kFirstFreePath).size(), 1, 10000);
        f.r.click(u"devButton_show dialog"_s);
        QTRY_COMPARE_WITH_TIMEOUT(f.presenter.modals.size(), 1, 10000);
    }
};

// Supplies main(). The moc file is included after it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TestMemberTestViews)
#include "tst_member_test_views.moc"
