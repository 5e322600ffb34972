// The desktop application's start: its identity, its command line, and the window.
#include "app/application_main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/tavrel_app.h"
#include "platform/display.h"
#include "tavrel_version.h"

namespace {

// The program's name (message titles, --version), its version, and the desktop entry that
// Wayland shells match its window to (res/io.github.tavrel.Tavrel.desktop).
void SetIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("tavrel"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tavrel::kVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tavrel.Tavrel"));
}

void DescribeCommandLine(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Tavrel turns files into uuencoded text and back. Its commands are in "
                       "the File menu; tavrel-cli runs them from a terminal."));
    parser.addHelpOption();
    parser.addVersionOption();
    AddStartOptions(parser);  // --decode, --encode, --decode-multipart and the files
}

// True when the command line asks only for text (help or the version): that is answered
// without a window system, so it works where there is no display.
bool AsksForTextOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        for (const char* option : {"-h", "-?", "--help", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0) return true;
        }
    }
    return false;
}

// True when no window system is named to open the window on: neither an X display nor a
// Wayland one, and no platform chosen for Qt (QT_QPA_PLATFORM or -platform, as a test's
// offscreen one). Qt would then abort with a message about reinstalling the application.
bool HasNoDisplay(int argc, char** argv) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return false;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0 ||
            std::strncmp(argv[i], "-platform=", 10) == 0 ||
            std::strncmp(argv[i], "--platform=", 11) == 0)
            return false;
    }
    return true;
}

// The parser's error quotes the option as typed, which may hold bytes that drive a terminal:
// shown escaped, as every name is.
void ReportUsageError(const QString& text) {
    std::fprintf(stderr, "tavrel: %s\n",
                 tavrel::platform::EscapeControlChars(text.toStdString()).c_str());
}

}  // namespace

int RunTavrel(int argc, char** argv) {
    SetIdentity();
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    if (AsksForTextOnly(argc, argv)) {
        QCoreApplication core(argc, argv);
        if (!parser.parse(QCoreApplication::arguments())) {
            ReportUsageError(parser.errorText());
            return 1;
        }
        parser.process(core);  // prints the help or the version and ends the program
        return 0;
    }

    if (HasNoDisplay(argc, argv)) {
        std::fprintf(stderr,
                     "tavrel: no display to open the window on (neither DISPLAY nor "
                     "WAYLAND_DISPLAY is set); tavrel-cli runs the commands without one\n");
        return 1;
    }
    QApplication application(argc, argv);
    // Qt's own options (-platform, -style, ...) are gone from the arguments by now, from
    // argv as from their text; an unknown option is reported and ends the program before a
    // window opens.
    if (!parser.parse(QCoreApplication::arguments())) {
        ReportUsageError(parser.errorText());
        return 1;
    }
    parser.process(application);
    QString error;
    const std::optional<StartRequest> request =
        ReadStartRequest(parser, std::vector<std::string>(argv, argv + argc), error);
    if (!request) {
        std::fprintf(stderr, "tavrel: %s\n", qPrintable(error));
        return 1;
    }
    CTavrelApp app;
    if (!app.Start(*request)) return 1;
    return QApplication::exec();
}
