// The log document: its cap, its extent, and what File New keeps and takes anew.
#include "log/tavrel_doc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CountingObserver : public DocumentObserver {
  public:
    explicit CountingObserver(const CTavrelDoc& doc) : doc_(doc) {}
    void OnDocumentUpdate() override {
        ++updates;
        seen_height = doc_.GetDocSize().height;
        seen_lines = doc_.LineCount();
    }
    int updates = 0;
    int seen_height = -1;
    int seen_lines = -1;

  private:
    const CTavrelDoc& doc_;
};

TEST(LogDocument, KeepsTheNewest99Lines) {
    CTavrelDoc doc;
    for (int i = 1; i <= 99; ++i) doc.AddLogLine("line " + std::to_string(i));
    EXPECT_EQ(99, doc.LineCount());
    EXPECT_EQ("line 1", doc.Lines().front());
    doc.AddLogLine("line 100");
    EXPECT_EQ(99, doc.LineCount());
    EXPECT_EQ("line 2", doc.Lines().front());
    EXPECT_EQ("line 100", doc.Lines().back());
    doc.AddLogLine("line 101");
    EXPECT_EQ("line 3", doc.Lines().front());
}

TEST(LogDocument, TheExtentCoversEveryLineTheViewIsToldAbout) {
    CTavrelDoc doc;
    CountingObserver view(doc);
    doc.SetObserver(&view);
    EXPECT_EQ((DocSize{100, 100}), doc.GetDocSize());
    doc.SetLineHeight(16);
    doc.AddLogLine("first");
    EXPECT_EQ((DocSize{100, 32}), doc.GetDocSize());
    EXPECT_EQ(32, view.seen_height);  // the view is told with the new extent already set
    for (int i = 2; i <= 5; ++i) doc.AddLogLine("line");
    EXPECT_EQ((DocSize{100, 96}), doc.GetDocSize());
    doc.AddLogLine("");  // an empty line is a line like any other
    EXPECT_EQ(6, doc.LineCount());
    EXPECT_EQ((DocSize{100, 112}), doc.GetDocSize());
    for (int i = 0; i < 200; ++i) doc.AddLogLine("more");
    EXPECT_EQ((DocSize{100, 1600}), doc.GetDocSize());
    EXPECT_EQ(206, view.updates);
}

TEST(LogDocument, BeforeTheFirstPaintTheHeightIsZero) {
    CTavrelDoc doc;
    doc.AddLogLine("early");
    EXPECT_EQ((DocSize{100, 0}), doc.GetDocSize());
    doc.SetLineHeight(10);  // the first paint measures the font
    EXPECT_EQ((DocSize{100, 20}), doc.GetDocSize());
}

TEST(LogDocument, FileNewKeepsTheLinesReachableAndTakesTheFolders) {
    CTavrelDoc doc;
    CountingObserver view(doc);
    doc.SetObserver(&view);
    doc.SetLineHeight(16);
    for (int i = 0; i < 30; ++i) doc.AddLogLine("line");
    EXPECT_TRUE(doc.OnNewDocument("/enc", "/dec"));
    EXPECT_EQ(30, doc.LineCount());
    EXPECT_EQ((DocSize{100, 31 * 16}), doc.GetDocSize());  // not shrunk back to 100
    EXPECT_EQ(31, view.updates);
    EXPECT_EQ("/enc", doc.m_encodeDir);
    EXPECT_EQ("/dec", doc.m_decodeDir);

    doc.OnNewDocument("", "/elsewhere");
    EXPECT_EQ("", doc.m_encodeDir);
    EXPECT_EQ("/elsewhere", doc.m_decodeDir);
}

// Each run reports the files it created; the document keeps each path beside the line that
// announced it, counting back from the newest line.
TEST(LogDocument, CreatedFilesAreKeptBesideTheLinesThatAnnouncedThem) {
    CTavrelDoc doc;
    doc.AddLogLine("Encoding /a/photo.jpg");
    doc.AddLogLine("Created file : photo01.uue");
    doc.AddLogLine("Created file : photo02.uue");
    doc.NoteCreatedFiles({"/a/photo01.uue", "/a/photo02.uue"});
    doc.AddLogLine("Decoding /b/letter.txt");
    doc.AddLogLine("File is not in uuencode format.  File not decoded.");
    doc.NoteCreatedFiles({});
    doc.AddLogLine("Decoding /c/cut.uue");
    doc.AddLogLine("Created file :cut.bin");
    doc.AddLogLine("Warning : the text ended before its end line; cut.bin is incomplete.");
    doc.NoteCreatedFiles({"/c/cut.bin"});

    const std::vector<std::string> expected = {
        "", "/a/photo01.uue", "/a/photo02.uue", "", "", "", "/c/cut.bin", ""};
    ASSERT_EQ(doc.LineCount(), 8);
    for (int i = 0; i < doc.LineCount(); ++i) EXPECT_EQ(doc.CreatedFileAt(i), expected[i]) << i;
    EXPECT_EQ(doc.CreatedFileAt(-1), "");
    EXPECT_EQ(doc.CreatedFileAt(8), "");
    EXPECT_EQ(doc.Lines()[1], "Created file : photo01.uue");  // the texts stay as logged
}

TEST(LogDocument, CreatedFilesMoveWithTheirLinesWhenTheOldestGo) {
    CTavrelDoc doc;
    // A run of 150 parts: only the newest 99 lines are held, each beside its own path.
    std::vector<std::string> paths;
    for (int i = 1; i <= 150; ++i) {
        doc.AddLogLine("Created file : p" + std::to_string(i) + ".uue");
        paths.push_back("/parts/p" + std::to_string(i) + ".uue");
    }
    doc.NoteCreatedFiles(paths);
    EXPECT_EQ(doc.CreatedFileAt(0), "/parts/p52.uue");
    EXPECT_EQ(doc.CreatedFileAt(98), "/parts/p150.uue");
    // Later lines push the oldest out; the paths go with them.
    for (int i = 0; i < 10; ++i) doc.AddLogLine("Decoding x");
    EXPECT_EQ(doc.Lines()[0], "Created file : p62.uue");
    EXPECT_EQ(doc.CreatedFileAt(0), "/parts/p62.uue");
    EXPECT_EQ(doc.CreatedFileAt(88), "/parts/p150.uue");
    EXPECT_EQ(doc.CreatedFileAt(89), "");
}

}  // namespace
