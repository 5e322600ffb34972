// Names that are not UTF-8 (a Latin-1 name from an old text, bytes of no character at all):
// the window keeps them as the system's bytes from where they come in to where they are opened,
// and shows them escaped, each byte told apart.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "../widgets/widget_grab.h"
#include "app_fixture.h"
#include "commands/widget_dialogs.h"

namespace {

using gui_support::ReadFile;
using gui_support::WriteFile;

// A begin line naming "caf\xE9.txt" (as a Latin-1 system wrote it), whose section holds "abc".
const std::string kLatin1Name = "caf\xe9.txt";
const std::string kLatin1Text = "begin 644 caf\xe9.txt\n#86)C\n`\nend\n";

// Takes the URLs the desktop is asked to open, in place of the file manager.
class FolderCatcher : public QObject {
    Q_OBJECT
  public:
    FolderCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~FolderCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

  public slots:
    void Open(const QUrl& url) { opened << url; }
};

class ByteNames : public AppTest {
  protected:
    // Chooses the item `action` of the log's context menu opened on log line `line`.
    void PickInLogMenu(int line, const char* action) {
        View().verticalScrollBar()->setValue(0);
        gui_support::OnNextPopup([&](QWidget* popup) {
            auto* menu = qobject_cast<QMenu*>(popup);
            ASSERT_NE(menu, nullptr);
            QAction* chosen = menu->findChild<QAction*>(action);
            menu->close();
            ASSERT_NE(chosen, nullptr);
            EXPECT_TRUE(chosen->isEnabled());
            chosen->trigger();
        });
        const QPoint point(20, line * View().LineHeight() + View().LineHeight() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                                View().viewport()->mapToGlobal(point));
        QApplication::sendEvent(View().viewport(), &event);
    }
    // The log as Copy puts it on the clipboard: the lines as they are drawn.
    QString CopiedLog() {
        QApplication::clipboard()->clear();
        PickInLogMenu(0, "copyLogAction");
        return QApplication::clipboard()->text();
    }
    // Drops `paths` on the window as a file manager does: a URI list with each byte of a name
    // that is not plain ASCII percent-encoded. Whether the window took the drop.
    bool Drop(const std::vector<std::string>& paths) {
        QByteArray list;
        for (const std::string& path : paths)
            list += "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n";
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), list);
        const QPoint inside = Frame().rect().center();
        QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Frame(), &enter);
        QDropEvent drop(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Frame(), &drop);
        return enter.isAccepted() && drop.isAccepted();
    }
    bool LogHas(std::size_t lines) {
        return gui_support::Eventually([&] { return Log().size() >= lines; });
    }
};

// A folder whose name is not UTF-8 is handed to the desktop by its bytes, percent-encoded in
// its URL, as file managers pass such names.
TEST_F(ByteNames, OpenContainingFolderGivesAFolderThatIsNotUtf8ByItsBytes) {
    const std::string odd = folder / "mail\xff";
    std::filesystem::create_directory(odd);
    WriteFile(odd + "/old.uue", kLatin1Text);
    dialogs.choices.push_back({odd + "/old.uue"});
    Pick("decodeAction");
    ASSERT_EQ(Log().size(), 2u);
    FolderCatcher desktop;
    PickInLogMenu(1, "openFolderAction");
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0].toEncoded().toStdString(),
              "file://" +
                  QByteArray::fromStdString(folder.path()).toPercentEncoding("/").toStdString() +
                  "/mail%FF");
    EXPECT_EQ(QByteArray::fromPercentEncoding(desktop.opened[0].path(QUrl::FullyEncoded).toLatin1())
                  .toStdString(),
              odd);
}

TEST_F(ByteNames, ALatin1NameFromABeginLineIsCreatedByItsBytesAndShownEscaped) {
    WriteFile(folder / "old.uue", kLatin1Text);
    dialogs.choices.push_back({folder / "old.uue"});
    Pick("decodeAction");
    EXPECT_EQ(ReadFile(folder / kLatin1Name), "abc");
    // The document keeps the bytes; the view draws them escaped.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Decoding " + (folder / "old.uue"),
                                               "Created file :" + kLatin1Name}));
    EXPECT_EQ(CopiedLog(), QString::fromStdString("Decoding " + (folder / "old.uue") +
                                                  "\nCreated file :caf\\351.txt\n"));
}

// Dropped files are opened by the bytes their URLs carry: a text is decoded into a Latin-1
// name, a file named by bytes of no character is encoded, and the Latin-1 file is then taken
// in a drop of its own.
TEST_F(ByteNames, DroppedFilesAreOpenedByTheBytesOfTheirUrls) {
    WriteFile(folder / "old.uue", kLatin1Text);
    const std::string odd = folder / "bad\xff\xfename.bin";
    WriteFile(odd, "some bytes");
    ASSERT_TRUE(Drop({folder / "old.uue", odd}));
    ASSERT_TRUE(LogHas(4)) << Log().size();
    EXPECT_EQ(Log(), (std::vector<std::string>{"Decoding " + (folder / "old.uue"),
                                               "Created file :" + kLatin1Name, "Encoding " + odd,
                                               "Created file : bad\xff\xfename.uue"}));
    EXPECT_EQ(ReadFile(folder / kLatin1Name), "abc");

    ASSERT_TRUE(Drop({folder / kLatin1Name}));
    ASSERT_TRUE(LogHas(6)) << Log().size();
    EXPECT_EQ(Log()[4], "Encoding " + (folder / kLatin1Name));
    EXPECT_EQ(Log()[5], "Created file : caf\xe9.uue");
    EXPECT_NE(ReadFile(folder / "caf\xe9.uue").find(" caf\xe9.txt\n#86)C\n"), std::string::npos);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
    EXPECT_EQ(
        CopiedLog().split('\n').mid(2, 4),
        (QStringList{QString::fromStdString("Encoding " + folder.path()) + "/bad\\377\\376name.bin",
                     "Created file : bad\\377\\376name.uue",
                     QString::fromStdString("Encoding " + folder.path()) + "/caf\\351.txt",
                     "Created file : caf\\351.uue"}));
}

TEST(ByteNamesBox, AMessageShowsANameThatIsNotUtf8Escaped) {
    WidgetDialogs dialogs;
    bool seen = false;
    gui_support::OnNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->text().toStdString(),
                  "File could not be opened /x/bad\\377\\376name\\033[2J.bin: Permission denied");
        GrabIfAsked(*box, "message_box_not_utf8");
        QTest::keyClick(box, Qt::Key_Return);
    });
    dialogs.ShowMessage(
        "File could not be opened /x/bad\xff\xfename\x1b[2J.bin: Permission denied");
    EXPECT_TRUE(seen);
}

}  // namespace

#include "byte_names_test.moc"
