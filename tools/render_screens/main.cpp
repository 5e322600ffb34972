// Renders Tavrel's windows offscreen into PNG pictures for the documentation.
//   render_screens OUTPUT_FOLDER
// The screen is 1024x768 unless QT_QPA_PLATFORM already names a configuration.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "app/about_box.h"
#include "app/help_window.h"
#include "app/main_frame.h"
#include "app/tavrel_app.h"
#include "commands/decode_all_dialog.h"
#include "commands/file_commands.h"
#include "commands/part_order_dialog.h"
#include "commands/part_size_dialog.h"
#include "commands/replace_dialog.h"
#include "dark_palette.h"
#include "log/tavrel_view.h"
#include "progress/progress_panel.h"
#include "runs/encode_run.h"
#include "runs/log_sink.h"
#include "runs/set_finder.h"
#include "settings/setup_dialog.h"

namespace {

QString g_folder;
bool g_failed = false;

void Save(const QImage& image, const char* name) {
    const QString path = QDir(g_folder).filePath(QString::fromLatin1(name) + ".png");
    if (!image.save(path)) {
        std::fprintf(stderr, "render_screens: %s: could not be written\n", qPrintable(path));
        g_failed = true;
    }
}

void Show(QWidget& widget) {
    widget.show();
    (void)QTest::qWaitForWindowExposed(&widget);
    QApplication::processEvents();
}

void SaveWidget(QWidget& widget, const char* name) {
    Show(widget);
    Save(widget.grab().toImage(), name);
}

// The main window with its File menu open: the menu is painted where it would pop up.
void SaveWindowWithMenu(CMainFrame& frame, const char* name) {
    QMenu* file = frame.findChild<QMenu*>(QStringLiteral("fileMenu"));
    QMenuBar* bar = frame.menuBar();
    const QPoint below = bar->mapTo(&frame, bar->actionGeometry(file->menuAction()).bottomLeft());
    file->popup(frame.mapToGlobal(below));
    (void)QTest::qWaitForWindowExposed(file);
    file->setActiveAction(frame.findChild<QAction*>(QStringLiteral("decodeAction")));
    QApplication::processEvents();
    QImage image = frame.grab().toImage();
    QPainter painter(&image);
    painter.drawImage(below, file->grab().toImage());
    painter.end();
    file->hide();
    Save(image, name);
}

// The main window with the log's context menu open on line `line` of the log, the menu's
// `highlighted` item marked.
void SaveWindowWithLogMenu(CMainFrame& frame, CTavrelView& view, int line, const char* highlighted,
                           const char* name) {
    const QPoint point(120, line * view.LineHeight() + view.LineHeight() / 2);
    bool seen = false;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        seen = true;
        menu->setActiveAction(menu->findChild<QAction*>(QString::fromLatin1(highlighted)));
        QApplication::processEvents();
        QImage image = frame.grab().toImage();
        QPainter painter(&image);
        painter.drawImage(frame.mapFromGlobal(menu->pos()), menu->grab().toImage());
        painter.end();
        menu->close();
        Save(image, name);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, view.viewport()->mapToGlobal(point));
    QApplication::sendEvent(view.viewport(), &event);
    if (!seen) {
        std::fprintf(stderr, "render_screens: the log's context menu did not open\n");
        g_failed = true;
    }
}

// Writes `bytes` as `name` in `folder`, encoded by Tavrel's own encode run in `form`, in parts
// of `part_size_kb` (0: one text); the source itself is removed again.
void EncodeInto(const QString& folder, const char* name, const QByteArray& bytes, int part_size_kb,
                tavrel::EncodeForm form) {
    const std::string source = QDir(folder).filePath(QString::fromLatin1(name)).toStdString();
    QFile file(QString::fromStdString(source));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) g_failed = true;
    file.close();
    auto input = tavrel::platform::File::OpenRead(source);
    if (!input) {
        g_failed = true;
        return;
    }
    struct NoLog final : tavrel::LogSink {
        void AddLogLine(std::string) override {}
    } log;
    tavrel::NoProgress progress;
    tavrel::EncodeRun run(*input, input->Size(), part_size_kb, source, log, progress,
                          folder.toStdString());
    run.SetForm(form);
    if (run.RunEncode().error) g_failed = true;
    QFile::remove(QString::fromStdString(source));
}

// A folder of saved posts looked through as Decode All does: a photo in four classic parts, a
// report in yEnc parts of which one is missing and one came twice with other bytes, and a
// single text; then its dialog.
void SaveDecodeAllDialog(const QString& folder, QWidget* owner) {
    QDir().mkpath(folder);
    QByteArray photo(60000, '\0'), report(40000, '\0'), letter(3000, '\0');
    for (QByteArray* bytes : {&photo, &report, &letter})
        for (qsizetype i = 0; i < bytes->size(); ++i) (*bytes)[i] = char((i * 7919) >> 3);
    EncodeInto(folder, "harbour.jpg", photo, 24, tavrel::EncodeForm::kUuencode);
    EncodeInto(folder, "report.pdf", report, 8, tavrel::EncodeForm::kYenc);
    QFile::remove(QDir(folder).filePath(QStringLiteral("report03.yenc")));
    // Part 2 posted again with other bytes: the two disagree.
    QFile second(QDir(folder).filePath(QStringLiteral("report02.yenc")));
    QFile resent(QDir(folder).filePath(QStringLiteral("report02 resent.yenc")));
    if (second.open(QIODevice::ReadOnly) && resent.open(QIODevice::WriteOnly)) {
        QByteArray text = second.readAll();
        const qsizetype data = text.indexOf('\n', text.indexOf("=ypart")) + 1;
        text[data + 20] = text[data + 20] == 'x' ? 'y' : 'x';
        resent.write(text);
        resent.close();
    } else {
        g_failed = true;
    }
    EncodeInto(folder, "minutes.txt", letter, 0, tavrel::EncodeForm::kUuencode);
    tavrel::NoProgress progress;
    const tavrel::SetSurvey survey = tavrel::FindSets({folder.toStdString()}, progress);
    if (survey.sets.empty()) {
        std::fprintf(stderr, "render_screens: Decode All found no sets\n");
        g_failed = true;
        return;
    }
    CDecodeAllDialog dialog(survey, owner);
    SaveWidget(dialog, "decode_all_dialog");
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir scratch;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString config = scratch.filePath("screen.json");
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(
                R"({ "screens": [ { "name": "docs", "x": 0, "y": 0, "width": 1024, "height": 768,)"
                R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })");
        }
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavrel"));
    if (QApplication::arguments().size() != 2) {
        std::fprintf(stderr, "usage: render_screens OUTPUT_FOLDER\n");
        return 2;
    }
    g_folder = QApplication::arguments().at(1);
    // The pictures must not show, nor change, the user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path());

    CTavrelApp app;
    if (!app.InitInstance({})) return 1;
    CTavrelView& view = *app.View();
    for (const char* line : {"Encoding /home/anna/photos/harbour.jpg",
                             "Created file : harbour01.uue", "Created file : harbour02.uue",
                             "Created file : harbour03.uue", "Decoding /home/anna/mail/minutes.uue",
                             "Created file :minutes.pdf", "Decoding /home/anna/mail/letter.txt",
                             "File is not in uuencode format.  File not decoded."}) {
        view.LogLine(line);
    }
    // Where the runs would have reported the files they created.
    app.Doc().NoteCreatedFiles({"/home/anna/photos/harbour01.uue",
                                "/home/anna/photos/harbour02.uue",
                                "/home/anna/photos/harbour03.uue", "/home/anna/mail/minutes.pdf"});
    Show(*app.Frame());
    SaveWidget(*app.Frame(), "main_window");
    SaveWindowWithMenu(*app.Frame(), "main_window_menu");
    SaveWindowWithLogMenu(*app.Frame(), view, 5, "openFolderAction", "log_menu");

    CAboutBox about(app.Frame());
    SaveWidget(about, "about_box");

    CProgressPanel panel(QStringLiteral("Decoding"), app.Frame());
    panel.SetRange(0, 1000);
    Show(panel);
    panel.SetPos(420);
    SaveWidget(panel, "progress_panel");
    panel.hide();

    HelpWindow help(app.Frame());
    help.ShowTopic(QStringLiteral("commands.html"));
    SaveWidget(help, "help_window");
    help.hide();
    // The same page on a dark palette, for a look at its colours (not shown in the README).
    if (qEnvironmentVariableIsSet("TAVREL_RENDER_DARK")) {
        help.setPalette(DarkPalette());
        SaveWidget(help, "help_window_dark");
        help.hide();
    }

    CPartSizeDialog size(app.Frame());
    Show(size);
    size.findChild<QLineEdit*>(QStringLiteral("sizeEdit"))->setText(QStringLiteral("64"));
    SaveWidget(size, "part_size_dialog");

    // Posts saved under their message ids: the parts whose Subjects number them start on the
    // right in their order, a note that is no part stays left, and the gap is named.
    const std::vector<std::string> posts = {"4f2a91@news.eml", "77c0d3@news.eml",
                                            "0b19e6@news.eml", "readme.txt",
                                            "c83e5a@news.eml", "5d6f20@news.eml"};
    const int numbers[] = {3, 1, 6, 0, 2, 5};
    std::vector<tavrel::PartEvidence> evidence;
    for (std::size_t i = 0; i < posts.size(); ++i) {
        tavrel::PartEvidence& part = evidence.emplace_back();
        part.place.path = posts[i];
        if (numbers[i] == 0) continue;
        part.source = tavrel::EvidenceSource::kSubject;
        part.number = numbers[i];
        part.total = 6;
        part.name = "holiday.jpg";
        part.key = "holiday.jpg (6)";
    }
    CPartOrderDialog order(posts, evidence, app.Frame());
    Show(order);
    SaveWidget(order, "part_order_dialog");

    // Named from the scratch folder, so that the picture shows short paths.
    QDir::setCurrent(scratch.path());
    SaveDecodeAllDialog(QStringLiteral("posts"), app.Frame());

    CReplaceDialog replace("/home/anna/mail/minutes.pdf", app.Frame());
    SaveWidget(replace, "replace_dialog");

    CSetupSheet setup(DefaultDirectories{"/home/anna/photos", "/home/anna/mail"}, app.Frame());
    SaveWidget(setup, "setup_sheet");

    // A saved mail decoded in the window: a real decode of a mail made here, named relative to
    // the scratch folder (the current folder), whose lines follow the ones above.
    QDir().mkpath(QStringLiteral("mail"));
    QFile mail(QStringLiteral("mail/holiday.eml"));
    if (mail.open(QIODevice::WriteOnly)) {
        mail.write(
            "From: anna@example.org\nSubject: Lisbon\nMIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=\"=_lisbon\"\n\n"
            "--=_lisbon\nContent-Type: text/plain; charset=utf-8\n\nThe pictures, and the map.\n"
            "--=_lisbon\nContent-Type: image/jpeg\nContent-Disposition: attachment;\n"
            " filename*=utf-8''Stra%C3%9Fenbahn.jpg\nContent-Transfer-Encoding: base64\n\n"
            "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8U\n"
            "--=_lisbon\nContent-Type: application/pdf; name=\"map.pdf\"\n"
            "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n"
            "--=_lisbon\nContent-Type: image/png\nContent-Transfer-Encoding: base64\n\n"
            "iVBORw0KGgo=\n--=_lisbon--\n");
        mail.close();
    }
    app.Commands().DecodeFiles({"mail/holiday.eml"});
    QElapsedTimer waited;
    waited.start();
    while (app.Commands().Busy() && waited.elapsed() < 10000) QApplication::processEvents();
    QApplication::processEvents();
    SaveWidget(*app.Frame(), "mail_decoded");

    return g_failed ? 1 : 0;
}
