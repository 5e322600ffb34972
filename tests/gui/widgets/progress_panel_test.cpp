/*
 * Checks how CProgressPanel turns a 64-bit range and position into its percent label and bar,
 * including spans that are empty, reversed or larger than int, and positions out of range. Further
 * tests check that SetRange neither pumps events nor redraws the label, the caption and Cancel
 * button, and that every way of cancelling only raises a flag that IsCancelRequested() reports
 * once, leaving the panel open. The last tests check that accepting does nothing and that other
 * windows get no input while the panel is up.
 */
#include "progress/progress_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <functional>
#include <vector>

#include "widget_grab.h"

namespace {

QString PercentText(CProgressPanel& panel) {
    return panel.findChild<QLabel*>("percentLabel")->text();
}

// Measured against the bar's own minimum and maximum, so the bar's internal scale does not matter:
// a bar at 350 of 0..1000 gives 0.35.
double BarFraction(CProgressPanel& panel) {
    const auto* bar = panel.findChild<QProgressBar*>("progressBar");
    return double(bar->value() - bar->minimum()) / double(bar->maximum() - bar->minimum());
}

struct PercentCase {
    const char* name;
    std::int64_t lower, upper;
    std::function<void(CProgressPanel&)> act;
    const char* percent;
    double bar;  // the bar's filled fraction
};

const std::int64_t kTera = 1'000'000'000'000;

// A fresh panel shows " 0 %", unlike any computed text. Position 6 in 1..11 gives (6 - 1) / (11 -
// 1) = 50%, and positions outside the range clamp to 0% or 100%.
const PercentCase kPercentCases[] = {
    {"fresh", 1, 11, [](CProgressPanel&) {}, " 0 %", 0.0},
    {"upper bound", 1, 11, [](CProgressPanel& p) { p.SetPos(11); }, "100%", 1.0},
    {"lower bound replaces the blank text", 1, 11, [](CProgressPanel& p) { p.SetPos(1); }, "0%",
     0.0},
    {"half", 1, 11, [](CProgressPanel& p) { p.SetPos(6); }, "50%", 0.5},
    {"just past the bound", 1, 11, [](CProgressPanel& p) { p.SetPos(12); }, "100%", 1.0},
    {"twice the span does not wrap", 1, 11, [](CProgressPanel& p) { p.SetPos(21); }, "100%", 1.0},
    {"below the range", 1, 11, [](CProgressPanel& p) { p.SetPos(-5); }, "0%", 0.0},
    {"steps add up", 1, 101,
     [](CProgressPanel& p) {
         // Three steps of 10 on 1..101 reach 31, which is 30% of the span of 100.
         for (int i = 0; i < 3; ++i) p.StepIt(10);
     },
     "30%", 0.3},
    {"a set step multiplies", 0, 100,
     [](CProgressPanel& p) {
         // SetStep returns the previous step, which is 1 on a new panel.
         EXPECT_EQ(p.SetStep(5), 1);
         // Seven steps of size 5 make 35 out of 100.
         p.StepIt(7);
     },
     "35%", 0.35},
    {"empty span once stepped", 1, 1, [](CProgressPanel& p) { p.StepIt(1); }, "100%", 1.0},
    {"empty span before a step", 1, 1, [](CProgressPanel&) {}, " 0 %", 0.0},
    {"reversed span (empty input)", 1, 0, [](CProgressPanel& p) { p.StepIt(1); }, "100%", 1.0},
    {"64-bit span", 1, kTera, [](CProgressPanel& p) { p.SetPos(1 + 37 * (kTera / 100)); }, "37%",
     0.37},
    {"64-bit span short of the end", 1, kTera, [](CProgressPanel& p) { p.SetPos(kTera - 1); },
     "99%", 1.0},
    {"64-bit span stepped past the end", 1, kTera,
     [](CProgressPanel& p) {
         // Two steps of kTera from 1 pass far beyond the upper bound, and the result is capped at
         // 100%.
         p.StepIt(kTera);
         p.StepIt(kTera);
     },
     "100%", 1.0},
    {"saturates instead of overflowing", 0, 100,
     [](CProgressPanel& p) {
         // Two steps of INT64_MAX would overflow a plain sum, so the result must clamp at the
         // bound and not wrap.
         p.StepIt(INT64_MAX);
         p.StepIt(INT64_MAX);
     },
     "100%", 1.0},
};

TEST(ProgressPanel, PercentageAndBar) {
    for (const PercentCase& c : kPercentCases) {
        SCOPED_TRACE(c.name);
        CProgressPanel panel("Decoding");
        // A zero interval lets each position change pump events at once.
        panel.SetPumpInterval(std::chrono::milliseconds(0));
        panel.SetRange(c.lower, c.upper);
        c.act(panel);
        EXPECT_EQ(PercentText(panel), QString(c.percent));
        EXPECT_NEAR(BarFraction(panel), c.bar, 0.001);
    }
}

// Range 0..10 at position 5 shows "50%". A queued call records whether events get pumped.
TEST(ProgressPanel, SetRangeNeitherPumpsNorTouchesThePercentage) {
    CProgressPanel panel("Encoding");
    panel.SetRange(0, 10);
    panel.SetPos(5);
    bool ran = false;
    QMetaObject::invokeMethod(
        &panel, [&] { ran = true; }, Qt::QueuedConnection);
    panel.SetPumpInterval(std::chrono::milliseconds(0));
    // The new range resets Position() to 0, but the label keeps its old "50%" until the next step.
    panel.SetRange(0, 1000);
    panel.SetStep(2);
    EXPECT_FALSE(ran);
    EXPECT_EQ(PercentText(panel), "50%");
    EXPECT_EQ(panel.Position(), 0);
    // This step pumps the queued call and redraws the label: 1 of 1000 rounds down to "0%".
    panel.StepIt(1);
    EXPECT_TRUE(ran);
    EXPECT_EQ(PercentText(panel), "0%");
}

TEST(ProgressPanel, CaptionAndControls) {
    CProgressPanel panel("Encoding");
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(panel.windowTitle(), "Encoding");
    EXPECT_EQ(panel.windowModality(), Qt::ApplicationModal);
    auto* cancel = panel.findChild<QPushButton*>("cancelButton");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_TRUE(cancel->isDefault());
    GrabIfAsked(panel, "progress_panel_fresh");
    // 5 in 1..11 is 4 of 10, so the second grab shows 40%.
    panel.SetRange(1, 11);
    panel.SetPos(5);
    GrabIfAsked(panel, "progress_panel_40");
}

struct CancelWay {
    const char* name;
    std::function<void(CProgressPanel&)> press;
};

// Enter also counts as a cancel, since Cancel is the panel's default button.
const CancelWay kCancelWays[] = {
    {"button",
     [](CProgressPanel& p) {
         QTest::mouseClick(p.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
     }},
    {"escape", [](CProgressPanel& p) { QTest::keyClick(&p, Qt::Key_Escape); }},
    {"enter", [](CProgressPanel& p) { QTest::keyClick(&p, Qt::Key_Return); }},
    {"close box", [](CProgressPanel& p) { p.close(); }},
};

TEST(ProgressPanel, EveryCancelOnlySetsTheFlagOnce) {
    for (const CancelWay& way : kCancelWays) {
        for (int presses : {1, 2}) {
            SCOPED_TRACE(std::string(way.name) + " x" + std::to_string(presses));
            CProgressPanel panel("Decoding");
            panel.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
            EXPECT_FALSE(panel.IsCancelRequested());
            // A second press must not queue a second cancel.
            for (int i = 0; i < presses; ++i) way.press(panel);
            EXPECT_TRUE(panel.isVisible());
            // Reading the flag clears it, so however many presses there were, one read says true
            // and the next says false.
            EXPECT_TRUE(panel.IsCancelRequested());
            EXPECT_FALSE(panel.IsCancelRequested());
            EXPECT_TRUE(panel.isVisible());
        }
    }
}

TEST(ProgressPanel, AnOkCommandDoesNothing) {
    CProgressPanel panel("Decoding");
    QSignalSpy finished(&panel, &QDialog::finished);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Neither accept() nor done(Accepted) closes the panel or emits finished, so only a cancel can
    // end it.
    panel.accept();
    panel.done(QDialog::Accepted);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(panel.IsCancelRequested());
}

// Clicks through the window system, as a user's click arrives, so that modality applies.
void ClickAsUser(QWidget* widget) {
    // The click is sent to the top-level QWindow, at the widget's centre mapped into that window's
    // coordinates.
    QWindow* window = widget->window()->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {},
                      widget->mapTo(widget->window(), widget->rect().center()));
}

TEST(ProgressPanel, OtherWindowsGetNoInputWhileItIsUp) {
    QMainWindow main;
    auto* button = new QPushButton("Encode", &main);
    main.setCentralWidget(button);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QSignalSpy clicked(button, &QPushButton::clicked);

    // The panel is parented to the main window and application-modal, so it blocks clicks on the
    // button.
    auto panel = std::make_unique<CProgressPanel>("Decoding", &main);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    ClickAsUser(button);
    panel->IsCancelRequested();  // a run's query pumps whatever is waiting
    EXPECT_EQ(clicked.count(), 0);

    // Destroying the panel lifts the modality, so the same click now reaches the button.
    panel.reset();
    ClickAsUser(button);
    EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
