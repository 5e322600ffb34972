// The log view keeps the newest line in view, reaches long lines sideways, and keeps every
// held line reachable after File New.
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "app_fixture.h"

namespace {

class LogView : public AppTest {
  protected:
    int LineHeight() { return View().LineHeight(); }
    QScrollBar* Vertical() { return View().verticalScrollBar(); }
    QScrollBar* Horizontal() { return View().horizontalScrollBar(); }
    int PageHeight() { return View().viewport()->height(); }
    // Whether line `index` (0: oldest held) lies wholly inside the viewport.
    bool LineInView(int index) {
        const int top = index * LineHeight() - Vertical()->value();
        return top >= 0 && top + LineHeight() <= PageHeight();
    }
    // Whether the row band of line `index` holds pixels of the text colour.
    bool LineHasInk(int index) {
        const QImage image = View().viewport()->grab().toImage();
        const QRgb text = View().palette().color(QPalette::Text).rgb();
        const int top = index * LineHeight() - Vertical()->value();
        for (int y = std::max(0, top); y < std::min(image.height(), top + LineHeight()); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < qGray(text) + 90) return true;
            }
        }
        return false;
    }
};

TEST_F(LogView, NewestLineIsInViewAfterEveryAddition) {
    const int fits = PageHeight() / LineHeight();
    for (int i = 0; i < fits * 3; ++i) {
        View().LogLine("line " + std::to_string(i));
        ASSERT_TRUE(LineInView(Doc().LineCount() - 1)) << "after line " << i;
    }
    EXPECT_GT(Vertical()->value(), 0);
    EXPECT_TRUE(LineHasInk(Doc().LineCount() - 1));
}

TEST_F(LogView, NewestLineStaysInViewWhenTheCapDropsTheOldest) {
    for (int i = 0; i < 150; ++i) View().LogLine("line " + std::to_string(i));
    EXPECT_EQ(Doc().LineCount(), 99);
    EXPECT_EQ(Doc().Lines().back(), "line 149");
    EXPECT_TRUE(LineInView(98));
}

TEST_F(LogView, ALineWiderThanTheViewIsReachedWithTheHorizontalScrollBar) {
    const std::string wide = "Decoding /" + std::string(400, 'w') + "/end-of-the-line.uue";
    View().LogLine("short");
    View().LogLine(wide);
    const int width = View().fontMetrics().horizontalAdvance(QString::fromStdString(wide));
    ASSERT_GT(width, View().viewport()->width());
    EXPECT_TRUE(gui_support::Eventually([&] { return Horizontal()->isVisible(); }));
    // At the right end the line's last character is inside the viewport.
    Horizontal()->setValue(Horizontal()->maximum());
    EXPECT_LE(1 + width - Horizontal()->value(), View().viewport()->width());
    EXPECT_GE(1 + width - Horizontal()->value(), View().viewport()->width() - 10);
    // The horizontal bar took room from the page; the newest line is still in view.
    EXPECT_TRUE(LineInView(Doc().LineCount() - 1));
}

TEST_F(LogView, AfterFileNewEveryHeldLineCanBeReached) {
    for (int i = 0; i < 60; ++i) View().LogLine("line " + std::to_string(i));
    QTest::keyClick(&Frame(), Qt::Key_N, Qt::ControlModifier);
    Vertical()->setValue(Vertical()->maximum());
    EXPECT_TRUE(LineInView(59));
    EXPECT_TRUE(LineHasInk(59));
    Vertical()->setValue(0);
    EXPECT_TRUE(LineInView(0));
    EXPECT_TRUE(LineHasInk(0));
}

TEST_F(LogView, LinesAreDrawnOneLineHeightApartFromTheTop) {
    View().LogLine("first");
    View().LogLine("second");
    EXPECT_EQ(Doc().LineHeight(), LineHeight());
    EXPECT_EQ(Vertical()->value(), 0);
    EXPECT_TRUE(LineHasInk(0));
    EXPECT_TRUE(LineHasInk(1));
    EXPECT_FALSE(LineHasInk(2));
}

}  // namespace
