// The anchor of the cold-start benchmark: the least a process needs to show the service's home
// page, a Qt Quick window holding one web view, started with the client's web-engine set-up.
//
//   bench_cold_start_anchor <url>

#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <url>\n", argv[0]);
        return 2;
    }
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    const QByteArray url = QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])).toEncoded();
    engine.loadData("import QtQuick\nimport QtQuick.Window\nimport QtWebEngine\n"
                    "Window { width: 1280; height: 800; visible: true\n"
                    "  WebEngineView { anchors.fill: parent; url: \""
                    + url + "\" } }\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
