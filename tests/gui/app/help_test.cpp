// The help pages: every link leads to a page that exists, and together the pages explain
// each command, the part files, the settings and every text the log and the messages show.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>

#include "app/app_icon.h"
#include "app/help_window.h"
#include "runs/run_options.h"
#include "runs/texts.h"

namespace {

QString ReadPage(const QString& name) {
    QFile file(":/help/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

// Every page reachable from the contents, each once.
QStringList ReachablePages() {
    QStringList pages = {"index.html"};
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]+\\.html)"));
    for (int i = 0; i < pages.size(); ++i) {
        const QString html = ReadPage(pages[i]);
        for (const auto& match : link.globalMatch(html)) {
            if (!pages.contains(match.captured(1))) pages << match.captured(1);
        }
    }
    return pages;
}

TEST(Help, EveryLinkLeadsToAShippedPageWithItsAnchor) {
    InitTavrelResources();
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)(?:#([^\"]+))?\""));
    for (const QString& page : ReachablePages()) {
        const QString html = ReadPage(page);
        for (const auto& match : link.globalMatch(html)) {
            const QString target = match.captured(1);
            ASSERT_TRUE(QFile::exists(":/help/" + target))
                << page.toStdString() << " -> " << target.toStdString();
            const QString anchor = match.captured(2);
            if (!anchor.isEmpty()) {
                EXPECT_TRUE(ReadPage(target).contains("name=\"" + anchor + "\""))
                    << page.toStdString() << " -> " << target.toStdString() << "#"
                    << anchor.toStdString();
            }
        }
    }
    EXPECT_GE(ReachablePages().size(), 6);
}

TEST(Help, PagesExplainTheCommandsThePartsTheLogAndTheSettings) {
    InitTavrelResources();
    HelpWindow window;
    QString all;
    for (const QString& page : ReachablePages()) {
        window.ShowTopic(page);
        all += window.Browser()->document()->toPlainText() + "\n";
    }
    // HTML folds runs of blanks, so texts with two blanks are looked for in halves.
    const QStringList needed = {"Encode Multipart",
                                "Decode Multipart",
                                "Encoded File Size",
                                "Select files",
                                "photo01.uue",
                                tavrel::texts::kEncoding,
                                tavrel::texts::kDecoding,
                                tavrel::texts::kEncodeCreated,
                                tavrel::texts::kDecodeCreated,
                                tavrel::texts::kWarning,
                                "File is not in uuencode format.",
                                "File not decoded.",
                                tavrel::texts::kCouldNotOpen,
                                tavrel::texts::kCouldNotWrite,
                                tavrel::texts::kCouldNotRead,
                                "The part size can't be negative.",
                                "Default Encode Directory",
                                "Default Decode Directory",
                                "128 characters",
                                "For Help, press F1",
                                "CAP",
                                "NUM",
                                "SCRL"};
    for (const QString& text : needed) {
        EXPECT_TRUE(all.contains(text))
            << "the help does not explain \"" << text.toStdString() << "\"";
    }
    window.close();
}

}  // namespace
