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

#include "commands/run_host.h"
#include "log/tavrel_doc.h"
#include "platform/file.h"
#include "runs/file_jobs.h"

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
    CTavrelDoc doc;
    std::string error;
    CRunHost host(&window, [&](const std::string& text) { error = text; });
    tavrel::JobOptions options;
    options.output_folder = folder;
    tavrel::FileJobs jobs(doc, host, options);
    const auto start = std::chrono::steady_clock::now();
    if (argv[1][0] == 'e') {
        jobs.EncodeFiles({path}, 0);
    } else {
        jobs.DecodeFiles({path});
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
