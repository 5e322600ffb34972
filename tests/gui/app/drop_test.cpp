// Files dropped on the window: a text with a begin line is decoded, anything else encoded, in
// the order dropped; folders are then looked through as Decode All does. The drag and drop events
// are sent as the window system would send them.
#include <sys/stat.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>

#include "app_fixture.h"

namespace {

using gui_support::ReadFile;
using gui_support::WriteFile;

class Drop : public AppTest {
  protected:
    static QMimeData* Urls(const QList<QUrl>& urls) {
        auto* data = new QMimeData;
        data->setUrls(urls);
        return data;
    }
    static QList<QUrl> Files(const std::vector<std::string>& paths) {
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        return urls;
    }
    // Drags `urls` over the window and lets them go; whether the window took the drag and the
    // drop.
    std::pair<bool, bool> DragAndDrop(const QList<QUrl>& urls) {
        std::unique_ptr<QMimeData> data(Urls(urls));
        const QPoint inside = Frame().rect().center();
        QDragEnterEvent enter(inside, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Frame(), &enter);
        QDropEvent drop(QPointF(inside), Qt::CopyAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(&Frame(), &drop);
        return {enter.isAccepted(), drop.isAccepted()};
    }
    // The log once it holds `lines` lines (the work starts after the drop has returned).
    std::vector<std::string> LogOf(std::size_t lines) {
        EXPECT_TRUE(gui_support::Eventually([&] { return Log().size() >= lines; })) << Log().size();
        return Log();
    }
    // A uuencoded text in the test's folder, of a file named `source`.
    std::string Text(const std::string& name, const std::string& source, const std::string& bytes,
                     const std::string& before = "") {
        WriteFile(scratch / source, bytes);
        const auto created = gui_support::EncodeWithTavrel(scratch / source, scratch.path(), 0);
        EXPECT_EQ(created.size(), 1u);
        WriteFile(folder / name, before + ReadFile(created.at(0)));
        return folder / name;
    }
    gui_support::TempDir scratch;
};

TEST_F(Drop, TextsAreDecodedOtherFilesEncodedInTheOrderDropped) {
    const std::string original = gui_support::SampleBytes(4000);
    // Told apart by what they hold, not by their names.
    const std::string mail =
        Text("mail.txt", "photo.jpg", original, "From: anna\nSubject: photo\n\n");
    const std::string notes = folder / "notes.uu";
    WriteFile(notes, "not encoded at all\n");
    const std::string text = Text("plain.uue", "abc.bin", "abc");
    ASSERT_EQ(DragAndDrop(Files({mail, notes, text})), std::make_pair(true, true));

    const std::vector<std::string> expected = {"Decoding " + mail,  "Created file :photo.jpg",
                                               "Encoding " + notes, "Created file : notes.uue",
                                               "Decoding " + text,  "Created file :abc.bin"};
    EXPECT_EQ(LogOf(6), expected);
    EXPECT_EQ(ReadFile(folder / "photo.jpg"), original);
    EXPECT_EQ(ReadFile(folder / "abc.bin"), "abc");
    EXPECT_EQ(ReadFile(folder / "notes.uue").rfind("begin 644 notes.uu\n", 0), 0u);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.choosersShown.empty());
    EXPECT_TRUE(dialogs.orderShown.empty());  // parts are never guessed
}

TEST_F(Drop, ASavedMailIsDecodedForItsAttachments) {
    // No begin line in it: its header block makes it a text to decode.
    const std::string mail = folder / "letter.eml";
    WriteFile(mail,
              "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
              "Content-Type: text/plain\n\nsee the report\n--b\n"
              "Content-Type: application/pdf; name=report.pdf\n"
              "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n--b--\n");
    ASSERT_EQ(DragAndDrop(Files({mail})), std::make_pair(true, true));
    const std::vector<std::string> expected = {"Decoding " + mail, "Created file :report.pdf"};
    EXPECT_EQ(LogOf(2), expected);
    EXPECT_EQ(ReadFile(folder / "report.pdf"), "%PDF-1.4\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "letter.uue"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Drop, AFifoIsRefusedWithAMessageAndTheOtherFilesAreDone) {
    WriteFile(folder / "a.bin", "alpha");
    const std::string fifo = folder / "pipe.uue";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));  // nothing writes to it: a read would wait
    const std::string text = Text("b.uue", "b.bin", "beta");
    ASSERT_EQ(DragAndDrop(Files({folder / "a.bin", fifo, text})), std::make_pair(true, true));
    // The FIFO's refusal is logged after its box.
    const std::vector<std::string> expected = {
        "Encoding " + (folder / "a.bin"), "Created file : a.uue",
        "File could not be opened " + fifo + ": is not a regular file", "Decoding " + text,
        "Created file :b.bin"};
    EXPECT_EQ(LogOf(5), expected);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"File could not be opened " + fifo +
                                                         ": is not a regular file"});
}

// Folders dropped with a file: the file is done first, then the folders are looked through
// together as Decode All does, and only the sets checked in its dialog are decoded. A folder
// with nothing to decode alone is said to hold nothing.
TEST_F(Drop, FoldersAreLookedThroughAsDecodeAllDoes) {
    gui_support::TempDir source;
    WriteFile(source / "photo.jpg", gui_support::SampleBytes(2000));
    std::filesystem::create_directory(folder / "posts");
    ASSERT_EQ(gui_support::EncodeWithTavrel(source / "photo.jpg", folder / "posts", 1).size(), 3u);
    std::filesystem::create_directory(folder / "empty");
    const std::string text = Text("b.uue", "b.bin", "beta");
    std::vector<std::string> rows;
    dialogs.chooseSets = [&](QDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>("setList");
        for (int i = 0; list && i < list->topLevelItemCount(); ++i)
            rows.push_back(list->topLevelItem(i)->text(0).toStdString());
        dialog.accept();
    };
    ASSERT_EQ(DragAndDrop(Files({folder / "posts", text, folder / "empty"})),
              std::make_pair(true, true));
    ASSERT_TRUE(
        gui_support::Eventually([&] { return !app->Commands().Busy() && Log().size() >= 6; }));
    EXPECT_EQ(Log().at(0), "Decoding " + text);
    EXPECT_EQ(Log().back(), "Created file :photo.jpg");
    EXPECT_EQ(rows, std::vector<std::string>{"photo.jpg"});
    EXPECT_EQ(ReadFile(folder / "posts/photo.jpg"), gui_support::SampleBytes(2000));
    EXPECT_TRUE(dialogs.messages.empty());

    dialogs.chooseSets = nullptr;
    ASSERT_EQ(DragAndDrop(Files({folder / "empty"})), std::make_pair(true, true));
    ASSERT_TRUE(gui_support::Eventually([&] { return !dialogs.messages.empty(); }));
    EXPECT_EQ(
        dialogs.messages,
        std::vector<std::string>{folder / "empty" + ": nothing to decode was found in 0 files."});
    EXPECT_EQ(dialogs.setsShown, 1);
}

// A drop counts as one command, as if its files were chosen together: a second text that names
// the same file does not replace the first one's output, whether it follows it at once or
// after a file that is encoded.
TEST_F(Drop, TextsDroppedTogetherNeverReplaceEachOthersOutput) {
    const std::string first = Text("first.uue", "same.bin", "first bytes");
    const std::string second = Text("second.uue", "same.bin", "second bytes");
    WriteFile(folder / "notes.txt", "plain notes");
    for (const std::vector<std::string>& drop :
         {std::vector<std::string>{first, second},
          std::vector<std::string>{first, folder / "notes.txt", second}}) {
        SCOPED_TRACE(drop.size());
        std::filesystem::remove(folder / "same.bin");
        dialogs.messages.clear();
        ASSERT_EQ(DragAndDrop(Files(drop)), std::make_pair(true, true));
        ASSERT_TRUE(gui_support::Eventually([&] { return !dialogs.messages.empty(); }));
        EXPECT_EQ(ReadFile(folder / "same.bin"), "first bytes");
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_NE(dialogs.messages[0].find("by this command"), std::string::npos)
            << dialogs.messages[0];
    }
    // The next drop is a command of its own.
    dialogs.messages.clear();
    ASSERT_EQ(DragAndDrop(Files({second})), std::make_pair(true, true));
    EXPECT_TRUE(
        gui_support::Eventually([&] { return ReadFile(folder / "same.bin") == "second bytes"; }));
    EXPECT_TRUE(dialogs.messages.empty());
}

// A text whose section names another file of the same drop leaves that file as it is; the
// file is then encoded as dropped.
TEST_F(Drop, NoOutputOfADropReplacesAnotherFileOfTheDrop) {
    const std::string mail = Text("mail.uue", "notes.txt", "from the mail");
    WriteFile(folder / "notes.txt", "the user's notes");
    ASSERT_EQ(DragAndDrop(Files({mail, folder / "notes.txt"})), std::make_pair(true, true));
    ASSERT_TRUE(gui_support::Eventually([&] { return Log().size() >= 4; })) << Log().size();
    EXPECT_EQ(ReadFile(folder / "notes.txt"), "the user's notes");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "File could not be opened " + (folder / "notes.txt") +
                                       ": is an input of this command; the output of " + mail +
                                       " was not written over it");
    EXPECT_EQ(Log(), (std::vector<std::string>{"Decoding " + mail, dialogs.messages[0],
                                               "Encoding " + (folder / "notes.txt"),
                                               "Created file : notes.uue"}));
}

TEST_F(Drop, WhatIsNotALocalFileIsNotTaken) {
    const auto taken = DragAndDrop({QUrl("https://example.org/photo.uue")});
    EXPECT_FALSE(taken.first);
    EXPECT_FALSE(taken.second);
    std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText("begin 644 x");
    QDragEnterEvent enter(Frame().rect().center(), Qt::CopyAction, text.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&Frame(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QApplication::processEvents();
    EXPECT_TRUE(Log().empty());
}

}  // namespace
