// The help pages: every link leads to a page that exists, and together the pages explain
// each command, the part files, the settings and every text the log and the messages show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>

#include "app/app_icon.h"
#include "app/help_window.h"
#include "dark_palette.h"
#include "runs/run_options.h"
#include "runs/texts.h"

namespace {

// Pages come from the ":/help/" resource; a page that cannot be opened records a failure and
// yields an empty string.
QString ReadPage(const QString& name) {
    QFile file(":/help/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

// Every page reachable from the contents, each once.
QStringList ReachablePages() {
    // The list grows while it is walked, so an index loop is used; the loop ends because each name
    // is added only once.
    QStringList pages = {"index.html"};
    // Only the part before a '#' is captured, so "guide.html#parts" adds "guide.html".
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
    // Group 1 is the target and the optional group 2 is the anchor; a bare "#top" does not match,
    // because the target needs at least one character.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)(?:#([^\"]+))?\""));
    for (const QString& page : ReachablePages()) {
        const QString html = ReadPage(page);
        for (const auto& match : link.globalMatch(html)) {
            const QString target = match.captured(1);
            // An assertion, so the first missing target ends the test instead of failing again on
            // the anchor lookup.
            ASSERT_TRUE(QFile::exists(":/help/" + target))
                << page.toStdString() << " -> " << target.toStdString();
            const QString anchor = match.captured(2);
            if (!anchor.isEmpty()) {
                // An anchor counts only when the target holds a matching name="…" attribute.
                EXPECT_TRUE(ReadPage(target).contains("name=\"" + anchor + "\""))
                    << page.toStdString() << " -> " << target.toStdString() << "#"
                    << anchor.toStdString();
            }
        }
    }
    // At least six pages must be reachable from the contents.
    EXPECT_GE(ReachablePages().size(), 6);
}

TEST(Help, PagesExplainTheCommandsThePartsTheLogAndTheSettings) {
    InitTavrelResources();
    HelpWindow window;
    QString all;
    for (const QString& page : ReachablePages()) {
        window.ShowTopic(page);
        // The rendered plain text is searched, so each text must appear as the reader sees it, not
        // only in the HTML source.
        all += window.Browser()->document()->toPlainText() + "\n";
    }
    // HTML folds runs of blanks, so texts with two blanks are looked for in halves.
    const QStringList needed = {"Encode Multipart",
                                "Decode Multipart",
                                "Decode All",
                                "Keep incomplete files",
                                "Encoded File Size",
                                "Select files",
                                "All in order",
                                "Open Containing Folder",
                                "--decode",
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
        // The search is case-sensitive, so each text must appear exactly as written.
        EXPECT_TRUE(all.contains(text))
            << "the help does not explain \"" << text.toStdString() << "\"";
    }
    window.close();
}

// The contrast ratio of two colours (1 to 21), computed as the accessibility guidelines do.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            // Converts a 0 to 1 channel to linear light; at or below 0.03928 the curve is a
            // straight line.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    // The larger luminance goes on top, so the ratio is at least 1; white on black gives 1.05 /
    // 0.05 = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The least contrast between any piece of text on the page and what is behind it: the
// fragment's own background, else its block's, else the page's.
double LeastContrast(const QTextDocument& document, const QPalette& palette, QString& worst) {
    // Starts at 21, the highest possible ratio; a page with no visible text returns 21 and leaves
    // `worst` untouched.
    double least = 21;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments holding only blanks are skipped, since no text is drawn against their
            // background.
            if (fragment.text().trimmed().isEmpty()) continue;
            const QTextCharFormat format = fragment.charFormat();
            const QColor text = format.hasProperty(QTextFormat::ForegroundBrush)
                                    ? format.foreground().color()
                                    : palette.color(QPalette::Text);
            // The nearest explicit background wins: the fragment's over the block's, the block's
            // over the palette's Base.
            QColor behind = palette.color(QPalette::Base);
            if (block.blockFormat().hasProperty(QTextFormat::BackgroundBrush))
                behind = block.blockFormat().background().color();
            if (format.hasProperty(QTextFormat::BackgroundBrush))
                behind = format.background().color();
            const double contrast = Contrast(text, behind);
            if (contrast < least) {
                least = contrast;
                worst = fragment.text() + " (" + text.name() + " on " + behind.name() + ")";
            }
        }
    }
    return least;
}

TEST(Help, PagesAreReadableOnALightAndOnADarkPalette) {
    InitTavrelResources();
    // The style's standard palette serves as the light case, and DarkPalette as the dark one.
    const QPalette light = QApplication::style()->standardPalette();
    for (const QPalette& palette : {light, DarkPalette()}) {
        SCOPED_TRACE(palette.color(QPalette::Base).name().toStdString());
        HelpWindow window;
        window.setPalette(palette);
        for (const QString& page : ReachablePages()) {
            SCOPED_TRACE(page.toStdString());
            window.ShowTopic(page);
            // The browser's palette is read after the window's palette has passed down to it, so
            // the colours checked are the ones drawn.
            const QPalette shown = window.Browser()->palette();
            QString worst;
            // 4.5 is the accessibility guidelines' least contrast for normal-sized text.
            EXPECT_GE(LeastContrast(*window.Browser()->document(), shown, worst), 4.5)
                << worst.toStdString();
        }
        window.close();
    }
}

TEST(Help, EscClosesTheHelpWindow) {
    InitTavrelResources();
    HelpWindow window;
    window.ShowTopic("index.html");
    window.activateWindow();
    // The key click reaches the browser only when the window is active, so the test stops here if
    // activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.Browser()->setFocus();
    QTest::keyClick(window.Browser(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
