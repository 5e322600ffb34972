#include "settings/setup_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "settings/settings_store.h"
#include "widget_grab.h"

namespace {

QLineEdit* Field(CSetupSheet& sheet, const char* name) {
    return sheet.findChild<QLineEdit*>(name);
}

TEST(SetupSheet, ShowsTheCurrentFoldersOnItsOnePage) {
    CSetupSheet sheet({"/home/ann/out", "/home/ann/in box"});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(Field(sheet, "encodeDirEdit")->text(), "/home/ann/out");
    EXPECT_EQ(Field(sheet, "decodeDirEdit")->text(), "/home/ann/in box");
    EXPECT_TRUE(sheet.windowTitle().trimmed().isEmpty());  // what a title bar shows: desktop_tests
    auto* tabs = sheet.findChild<QTabWidget*>();
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), "Defaults");
    EXPECT_FALSE(sheet.findChild<QPushButton*>("applyButton")->isEnabled());
    EXPECT_TRUE(sheet.findChild<QPushButton*>("okButton")->isEnabled());
    QStringList labels;
    for (const QLabel* label : sheet.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains("Default Encode Directory:"));
    EXPECT_TRUE(labels.contains("Default Decode Directory:"));
    GrabIfAsked(sheet, "setup_sheet");
}

TEST(SetupSheet, FieldsTakeAtMost128Characters) {
    const std::string stored(200, 'd');  // written into the store by hand
    CSetupSheet sheet({"", stored});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QTest::keyClicks(Field(sheet, "encodeDirEdit"), QString(129, 'e'));
    EXPECT_EQ(Field(sheet, "encodeDirEdit")->text(), QString(128, 'e'));
    EXPECT_EQ(Field(sheet, "decodeDirEdit")->text(), QString(128, 'd'));
    QTest::keyClick(Field(sheet, "encodeDirEdit"), Qt::Key_Return);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.Values().encode, std::string(128, 'e'));
    EXPECT_EQ(sheet.Values().decode, std::string(128, 'd'));
}

TEST(SetupSheet, OkReturnsTheEditedFolders) {
    CSetupSheet sheet({"/old/encode", "/old/decode"});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    Field(sheet, "encodeDirEdit")->clear();
    QTest::keyClicks(Field(sheet, "decodeDirEdit"), "/more");
    QTest::mouseClick(sheet.findChild<QPushButton*>("okButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.Values().encode, "");
    EXPECT_EQ(sheet.Values().decode, "/old/decode/more");
}

TEST(SetupSheet, CancelAndEscapeAreRejected) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "cancel");
        CSetupSheet sheet({"/a", "/b"});
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        QTest::keyClicks(Field(sheet, "encodeDirEdit"), "x");
        if (escape)
            QTest::keyClick(Field(sheet, "encodeDirEdit"), Qt::Key_Escape);
        else
            QTest::mouseClick(sheet.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
    }
}

// The store, pointed at a folder of the test's own.
class SettingsStore : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    }
    QTemporaryDir dir;
};

TEST_F(SettingsStore, NothingStoredReadsEmpty) {
    const DefaultDirectories dirs = ReadDefaultDirectories();
    EXPECT_EQ(dirs.encode, "");
    EXPECT_EQ(dirs.decode, "");
}

TEST_F(SettingsStore, WhatIsWrittenIsReadBack) {
    const DefaultDirectories cases[] = {
        {"/home/ann/out", "/home/ann/in box"},
        {"", ""},
        {"/home/j\xc3\xb6rg", std::string(128, 'x')},
        {"C:\\Users\\ann", "relative/dir"},
    };
    for (const DefaultDirectories& written : cases) {
        SCOPED_TRACE(written.encode + " | " + written.decode);
        WriteDefaultDirectories(written);
        const DefaultDirectories read = ReadDefaultDirectories();
        EXPECT_EQ(read.encode, written.encode);
        EXPECT_EQ(read.decode, written.decode);
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("Tavrel/Tavrel.conf")));
}

TEST_F(SettingsStore, ALongerValueIsCut) {
    WriteDefaultDirectories({std::string(300, 'e'), "/short"});
    const DefaultDirectories read = ReadDefaultDirectories();
    EXPECT_EQ(read.encode, std::string(128, 'e'));
    EXPECT_EQ(read.decode, "/short");
}

}  // namespace
