// Times one run through the window's host, as the File menu starts it: the main window is up,
// the run's progress panel is shown and pumps events on its clock, the log document takes the
// lines. Prints the seconds the run took. Compared with tavrel-cli by compare_gui.sh.
//
//   gui_run_bench encode|decode FILE OUTPUT_FOLDER
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "log/tavrel_doc.h"
#include "platform/file.h"
#include "runs/qt/run_dialogs.h"

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "encode") != 0 && std::strcmp(argv[1], "decode") != 0)) {
        std::fprintf(stderr, "usage: gui_run_bench encode|decode FILE OUTPUT_FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    // A window that has drawn text already, as the main window has by the time a user picks a
    // command, so that the fonts are loaded before the clock starts.
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Encoding /home/user/photo.jpg"), &window));
    window.resize(640, 480);
    window.show();
    QApplication::processEvents();
    window.grab();

    const std::string path = argv[2];
    const std::string folder = argv[3];
    tavrel::platform::File input;
    if (auto error = tavrel::platform::File::OpenRead(path, input)) {
        std::fprintf(stderr, "gui_run_bench: %s\n", error->Describe().c_str());
        return 1;
    }
    CTavrelDoc doc;
    std::vector<tavrel::platform::FileIdentity> protect{*input.Identity()};
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (argv[1][0] == 'e') {
        CEncodeRunDialog run(input, input.Size(), 0, path, doc, folder, protect, &window);
        run.DoModal();
        error = run.Run().m_errorText;
    } else {
        CDecodeRunDialog run(input, input.Size(), folder, protect, &window);
        run.DoModal();
        error = run.Run().m_errorText;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!error.empty()) {
        std::fprintf(stderr, "gui_run_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("%.6f\n", seconds);
    return 0;
}
