// Every dialog keeps one size, as the main window does: none can be enlarged into empty space
// or shrunk over its controls.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>

#include "app/about_box.h"
#include "commands/part_order_dialog.h"
#include "commands/part_size_dialog.h"
#include "commands/replace_dialog.h"
#include "progress/progress_panel.h"
#include "settings/setup_dialog.h"

namespace {

// `name` labels failures through SCOPED_TRACE; `make` builds a fresh dialog for each check.
struct DialogRow {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
};

TEST(Dialogs, HaveOneSizeThatHoldsTheirControls) {
    const DialogRow rows[] = {
        {"Encoded File Size", [] { return std::make_unique<CPartSizeDialog>(); }},
        {"Select files",
         [] {
             return std::make_unique<CPartOrderDialog>(
                 std::vector<std::string>{"photo01.uue", "photo02.uue"});
         }},
        {"Setup",
         [] {
             return std::make_unique<CSetupSheet>(DefaultDirectories{"/a", "/b"});
         }},
        {"progress panel", [] { return std::make_unique<CProgressPanel>("Decoding"); }},
        {"About", [] { return std::make_unique<CAboutBox>(); }},
        {"Replace File",
         [] { return std::make_unique<CReplaceDialog>("/home/anna/mail/minutes.pdf"); }},
    };
    for (const DialogRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QDialog> dialog = row.make();
        dialog->show();
        // The dialog must be on screen so its size comes from the laid-out window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        const QSize size = dialog->size();
        // Equal minimum and maximum sizes are what fix the size.
        EXPECT_EQ(dialog->minimumSize(), size);
        EXPECT_EQ(dialog->maximumSize(), size);
        // The fixed size must be no smaller than the layout's minimum, so no control is squeezed.
        EXPECT_TRUE(size.width() >= dialog->minimumSizeHint().width() &&
                    size.height() >= dialog->minimumSizeHint().height());
        // Asks for double and half the size: a 300x200 dialog is asked for 600x400 and 150x100,
        // and must stay 300x200 after each.
        for (const QSize& asked : {size * 2, size / 2}) {
            dialog->resize(asked);
            EXPECT_EQ(dialog->size(), size);
        }
    }
}

}  // namespace
