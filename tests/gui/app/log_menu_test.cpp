// The log's context menu: Copy takes the whole log; on a line that names a created file, Open
// Containing Folder hands the folder that file was written to to the desktop.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QScrollBar>
#include <QUrl>

#include "app_fixture.h"

namespace {

using gui_support::WriteFile;

// Takes the URLs the desktop is asked to open for files and folders, in place of the file
// manager.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

  public slots:
    void Open(const QUrl& url) { opened << url; }
};

class LogMenu : public AppTest {
  protected:
    // The texts of the enabled items of the context menu opened on log line `index` (the log
    // scrolled to its top), after which `pick` (an action's object name, or nothing) is chosen.
    QStringList MenuOnLine(int index, const char* pick = nullptr) {
        View().verticalScrollBar()->setValue(0);
        const QPoint point(20, index * View().LineHeight() + View().LineHeight() / 2);
        QStringList texts;
        gui_support::OnNextPopup([&](QWidget* popup) {
            auto* menu = qobject_cast<QMenu*>(popup);
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                if (action->isEnabled()) texts << action->text();
            }
            QAction* chosen = pick ? menu->findChild<QAction*>(pick) : nullptr;
            menu->close();
            if (chosen) chosen->trigger();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                                View().viewport()->mapToGlobal(point));
        QApplication::sendEvent(View().viewport(), &event);
        return texts;
    }
    gui_support::TempDir other;
};

TEST_F(LogMenu, OpenContainingFolderOnACreatedFilesLineOpensTheFolderItWentTo) {
    // A text decoded in one folder, a file encoded in another.
    WriteFile(folder / "photo.jpg", gui_support::SampleBytes(3000));
    gui_support::EncodeWithTavrel(folder / "photo.jpg", other.path(), 0);
    WriteFile(folder / "notes.txt", "some notes\n");
    dialogs.choices.push_back({other / "photo.uue"});
    Pick("decodeAction");
    dialogs.choices.push_back({folder / "notes.txt"});
    Pick("encodeAction");
    ASSERT_EQ(Log(), (std::vector<std::string>{
                         "Decoding " + (other / "photo.uue"), "Created file :photo.jpg",
                         "Encoding " + (folder / "notes.txt"), "Created file : notes.uue"}));

    UrlCatcher desktop;
    const QStringList both = {"Copy", "Open Containing Folder"};
    EXPECT_EQ(MenuOnLine(1, "openFolderAction"), both);
    EXPECT_EQ(MenuOnLine(3, "openFolderAction"), both);
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(QString::fromStdString(other.path())));
    EXPECT_EQ(desktop.opened[1], QUrl::fromLocalFile(QString::fromStdString(folder.path())));

    // Lines that name no created file offer only Copy; below the last line, too.
    for (int line : {0, 2, 7}) EXPECT_EQ(MenuOnLine(line), QStringList{"Copy"}) << line;
    EXPECT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(Log().size(), 4u);  // the lines keep their texts
}

TEST_F(LogMenu, EachCreatedPartLineOpensItsOwnFolderAfterLaterRuns) {
    // Encode Multipart in one folder, then a decode elsewhere that creates nothing.
    WriteFile(folder / "big.bin", gui_support::SampleBytes(1500));
    WriteFile(other / "letter.uue", "no text to decode\n");
    dialogs.partSizeTexts.push_back("1");
    dialogs.choices.push_back({folder / "big.bin"});
    Pick("encodeMultipartAction");
    dialogs.choices.push_back({other / "letter.uue"});
    Pick("decodeAction");
    ASSERT_EQ(Log().size(), 6u);
    ASSERT_EQ(Log()[3], "Created file : big03.uue");

    for (int line = 1; line <= 3; ++line)
        EXPECT_EQ(Doc().CreatedFileAt(line), folder / ("big0" + std::to_string(line) + ".uue"));
    UrlCatcher desktop;
    MenuOnLine(3, "openFolderAction");
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(QString::fromStdString(folder.path())));
}

TEST_F(LogMenu, CopyPutsTheWholeLogOnTheClipboard) {
    EXPECT_TRUE(MenuOnLine(0).isEmpty());  // nothing to copy in an empty log
    for (const char* line :
         {"Decoding /home/anna/mail/minutes.uue", "Created file :minutes.pdf",
          "File is not in uuencode format.  File not decoded.", "caf\xc3\xa9 \xe2\x82\xac",
          "Created file :clear\x1b[2J\nWarning : forged"}) {
        View().LogLine(line);
    }
    QApplication::clipboard()->clear();
    EXPECT_EQ(MenuOnLine(2, "copyLogAction"), QStringList{"Copy"});
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString::fromUtf8("Decoding /home/anna/mail/minutes.uue\n"
                                "Created file :minutes.pdf\n"
                                "File is not in uuencode format.  File not decoded.\n"
                                "caf\xc3\xa9 \xe2\x82\xac\n"
                                // As drawn: a name's control characters escaped, never obeyed.
                                "Created file :clear\\033[2J\\nWarning : forged\n"));
}

}  // namespace

#include "log_menu_test.moc"
