// Names that are not UTF-8 (a Latin-1 name from an old text, bytes of no character at all):
// the window keeps them as the system's bytes from where they come in to where they are opened,
// and shows them escaped, each byte told apart.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>

#include "../widgets/widget_grab.h"
#include "app_fixture.h"
#include "commands/widget_dialogs.h"

namespace {

using gui_support::ReadFile;
using gui_support::WriteFile;

// A begin line naming "caf\xE9.txt" (as a Latin-1 system wrote it), whose section holds "abc".
const std::string kLatin1Name = "caf\xe9.txt";
const std::string kLatin1Text = "begin 644 caf\xe9.txt\n#86)C\n`\nend\n";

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
};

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
