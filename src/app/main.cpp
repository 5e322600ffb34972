// tavrel: the desktop application.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "app/command_line.h"
#include "app/tavrel_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavrel"));
    // Qt's own options (-platform, -style, ...) are gone from the arguments by now; an unknown
    // option is reported and ends the program before a window opens.
    QCommandLineParser parser;
    AddStartOptions(parser);
    parser.process(application);
    QString error;
    const std::optional<StartRequest> request = ReadStartRequest(parser, error);
    if (!request) {
        std::fprintf(stderr, "tavrel: %s\n", qPrintable(error));
        return 1;
    }
    CTavrelApp app;
    if (!app.Start(*request)) return 1;
    return QApplication::exec();
}
