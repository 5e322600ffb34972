/*
 * Checks the setup sheet's widgets by their object names, and the settings store's round trips.
 * The sheet is built from a DefaultDirectories value, shown, driven with QTest keys, clicks and
 * the clipboard, and read back through result() and Values(). Folder choosers are answered by a
 * polling timer started before the click that opens them, since that click blocks in the chooser's
 * own loop. The store tests point QSettings' user paths at a temporary folder, write through
 * WriteDefaultDirectories or QSettings directly, and read with ReadDefaultDirectories. GrabIfAsked
 * may save pictures of the sheet along the way.
 */
#include "settings/setup_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "settings/settings_store.h"
#include "widget_grab.h"

namespace {

// Looks the field up by object name among all of the sheet's descendants.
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
    // A freshly shown sheet is expected with Apply disabled and OK enabled.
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
    // 129 keys are typed, but only 128 characters reach the field.
    QTest::keyClicks(Field(sheet, "encodeDirEdit"), QString(129, 'e'));
    EXPECT_EQ(Field(sheet, "encodeDirEdit")->text(), QString(128, 'e'));
    // A stored 200-character value is shown cut to 128.
    EXPECT_EQ(Field(sheet, "decodeDirEdit")->text(), QString(128, 'd'));
    // Return in a field accepts the sheet as OK does.
    QTest::keyClick(Field(sheet, "encodeDirEdit"), Qt::Key_Return);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // Values() gives back the cut texts, not the longer ones typed or stored.
    EXPECT_EQ(sheet.Values().encode, std::string(128, 'e'));
    EXPECT_EQ(sheet.Values().decode, std::string(128, 'd'));
}

QLabel* Note(CSetupSheet& sheet, const char* name) {
    return sheet.findChild<QLabel*>(name);
}

// Answers the next folder chooser from within its loop: chooses `folder`, or cancels when it
// is empty. Keeps the chooser's title in `title`.
void AnswerFolderChooser(const QString& folder, QString* title) {
    // On the heap and started now because the click that follows blocks in the chooser's own loop;
    // the timer fires from inside that loop and deletes itself with deleteLater once it has acted.
    auto* timer = new QTimer;
    // Polls every 5 ms until the chooser is the active modal widget.
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, folder, title] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Ticks before the chooser comes up do nothing.
        if (!chooser) return;
        timer->stop();
        timer->deleteLater();
        *title = chooser->windowTitle();
        if (folder.isEmpty()) {
            chooser->reject();
            return;
        }
        // selectFile followed by accept makes that folder the chooser's answer.
        chooser->selectFile(folder);
        static_cast<QDialog*>(chooser)->accept();  // as its Choose button does
    });
    timer->start();
}

TEST(SetupSheet, BrowseFillsEachFieldWithTheFolderChosen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photos = dir.filePath("photos");
    const QString mail = dir.filePath("mail box");
    ASSERT_TRUE(QDir().mkpath(photos));
    ASSERT_TRUE(QDir().mkpath(mail));
    CSetupSheet sheet({"/old/encode", "/old/decode"});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    GrabIfAsked(sheet, "setup_sheet_browse");

    QString title;
    AnswerFolderChooser(photos, &title);
    QTest::mouseClick(sheet.findChild<QPushButton*>("encodeDirBrowse"), Qt::LeftButton);
    // The chooser's title names the field it fills.
    EXPECT_EQ(title, "Default Encode Directory");
    EXPECT_EQ(Field(sheet, "encodeDirEdit")->text(), photos);
    EXPECT_EQ(Field(sheet, "decodeDirEdit")->text(), "/old/decode");

    AnswerFolderChooser(mail, &title);
    QTest::mouseClick(sheet.findChild<QPushButton*>("decodeDirBrowse"), Qt::LeftButton);
    EXPECT_EQ(title, "Default Decode Directory");
    EXPECT_EQ(Field(sheet, "decodeDirEdit")->text(), mail);

    // An empty folder makes the helper reject the chooser.
    AnswerFolderChooser({}, &title);  // cancelled: the field keeps its text
    QTest::mouseClick(sheet.findChild<QPushButton*>("decodeDirBrowse"), Qt::LeftButton);
    EXPECT_EQ(Field(sheet, "decodeDirEdit")->text(), mail);

    // Enter still means OK, wherever the focus is in the fields.
    QTest::keyClick(Field(sheet, "encodeDirEdit"), Qt::Key_Return);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.Values().encode, photos.toStdString());
    EXPECT_EQ(sheet.Values().decode, mail.toStdString());
    // Folders within 128 characters leave both notes empty.
    EXPECT_TRUE(Note(sheet, "encodeDirNote")->text().isEmpty());
    EXPECT_TRUE(Note(sheet, "decodeDirNote")->text().isEmpty());
}

// Whatever way a folder of more than 128 characters reaches a field, the field never holds
// more, and the note under it says what happened; the other field's note stays empty.
TEST(SetupSheet, AFolderLongerThan128CharactersIsNeverCutSilently) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The temporary folder's own path plus 60 + 1 + 60 characters, so over 128, as the next check
    // makes sure.
    const QString deep = dir.filePath(QString(60, 'a') + "/" + QString(60, 'b'));
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_GT(deep.size(), 128);

    // One way a long value can reach the decode field; each case runs on a fresh sheet.
    struct Case {
        const char* how;
        std::string stored;                       // handed to the sheet
        std::function<void(CSetupSheet&)> enter;  // then done in the decode field
        QString expected;                         // the field's text afterwards
    };
    // Stored 200 keeps 128; typed 129 keeps 128; pasted "/" and 199 letters, 200 characters, keeps
    // "/" and 127 letters; the chosen folder is refused whole, so the field keeps "/short".
    const Case cases[] = {
        {"stored", std::string(200, 'd'), [](CSetupSheet&) {}, QString(128, 'd')},
        {"typed", "",
         [](CSetupSheet& sheet) {
             QTest::keyClicks(Field(sheet, "decodeDirEdit"), QString(129, 'e'));
         },
         QString(128, 'e')},
        {"pasted", "/short",
         [](CSetupSheet& sheet) {
             QApplication::clipboard()->setText("/" + QString(199, 'p'));
             Field(sheet, "decodeDirEdit")->selectAll();
             QTest::keyClick(Field(sheet, "decodeDirEdit"), Qt::Key_V, Qt::ControlModifier);
         },
         "/" + QString(127, 'p')},
        {"chosen", "/short",
         [&deep](CSetupSheet& sheet) {
             QString title;
             AnswerFolderChooser(deep, &title);
             QTest::mouseClick(sheet.findChild<QPushButton*>("decodeDirBrowse"), Qt::LeftButton);
         },
         "/short"},  // a folder cut short would be another one: not taken at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The encode field holds "/e", short enough that its note must stay empty.
        CSetupSheet sheet({"/e", c.stored});
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        c.enter(sheet);
        EXPECT_EQ(Field(sheet, "decodeDirEdit")->text(), c.expected);
        const QString note = Note(sheet, "decodeDirNote")->text();
        // Whichever way the long text came, the note must mention the 128 limit and be visible.
        EXPECT_TRUE(note.contains("128")) << note.toStdString();
        EXPECT_TRUE(Note(sheet, "decodeDirNote")->isVisible());
        EXPECT_TRUE(Note(sheet, "encodeDirNote")->text().isEmpty());
        GrabIfAsked(sheet, QStringLiteral("setup_sheet_note_") + c.how);
    }

    // Exactly 128 characters typed: nothing to say.
    CSetupSheet sheet({"", ""});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QTest::keyClicks(Field(sheet, "decodeDirEdit"), QString(128, 'f'));
    EXPECT_TRUE(Note(sheet, "decodeDirNote")->text().isEmpty());
}

TEST(SetupSheet, OkReturnsTheEditedFolders) {
    CSetupSheet sheet({"/old/encode", "/old/decode"});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // A cleared field gives back an empty string, not the old folder.
    Field(sheet, "encodeDirEdit")->clear();
    // Typing goes after the text already there, giving "/old/decode/more".
    QTest::keyClicks(Field(sheet, "decodeDirEdit"), "/more");
    QTest::mouseClick(sheet.findChild<QPushButton*>("okButton"), Qt::LeftButton);
    // OK closes the sheet and sets its result to Accepted.
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.Values().encode, "");
    EXPECT_EQ(sheet.Values().decode, "/old/decode/more");
}

// The sheet shows the form it is handed, and gives it back as chosen when nothing was changed.
TEST(SetupSheet, ShowsTheCurrentFormOfTextAndKeepsItUnlessChanged) {
    // Each form with the object name of its radio button.
    const std::pair<tavrel::EncodeForm, const char*> forms[] = {
        {tavrel::EncodeForm::kUuencode, "uuencodeRadio"},
        {tavrel::EncodeForm::kBase64, "base64Radio"},
        {tavrel::EncodeForm::kYenc, "yencRadio"},
    };
    for (const auto& [form, radio] : forms) {
        SCOPED_TRACE(radio);
        CSetupSheet sheet({"/e", "/d", form});
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        for (const auto& [other, other_radio] : forms) {
            auto* button = sheet.findChild<QRadioButton*>(other_radio);
            ASSERT_NE(button, nullptr) << other_radio;
            // Only the radio of the form handed in is checked, and all three are shown.
            EXPECT_EQ(button->isChecked(), other == form) << other_radio;
            EXPECT_TRUE(button->isVisible());
        }
        // Accepted without touching the radios, so the form given back must be the one handed in.
        QTest::keyClick(Field(sheet, "decodeDirEdit"), Qt::Key_Return);
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(sheet.Values().encode_form, form);
        EXPECT_EQ(sheet.Values().encode, "/e");
        if (form == tavrel::EncodeForm::kYenc) GrabIfAsked(sheet, "setup_sheet_yenc");
    }
}

// Every mnemonic of the sheet (its fields' labels, the forms, OK, Cancel, Apply) is one key of
// its own, so Alt and a letter always reaches the one control that shows it.
TEST(SetupSheet, NoTwoControlsShareAMnemonic) {
    CSetupSheet sheet({"", ""});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // Maps each lowercased mnemonic key to the first text that used it.
    std::map<QChar, QString> owners;
    std::vector<QString> texts;
    for (const QAbstractButton* button : sheet.findChildren<QAbstractButton*>())
        texts.push_back(button->text());
    for (const QLabel* label : sheet.findChildren<QLabel*>()) texts.push_back(label->text());
    int mnemonics = 0;
    for (const QString& text : texts) {
        // Each search starts two past the last '&', so the character after an '&' is never taken
        // as another '&'; a trailing '&' with nothing after it ends the loop.
        for (qsizetype at = text.indexOf('&'); at >= 0 && at + 1 < text.size();
             at = text.indexOf('&', at + 2)) {
            // "&&" shows one '&' and marks no key; the next search starts after both.
            if (text[at + 1] == '&') continue;  // a literal ampersand
            // Lowercased, so "&S" and "&s" count as the same key.
            const QChar key = text[at + 1].toLower();
            ++mnemonics;
            // emplace fails when the key is already taken, and the message names both texts.
            EXPECT_TRUE(owners.emplace(key, text).second)
                << text.toStdString() << " and " << owners[key].toStdString();
        }
    }
    // The three forms at least.
    EXPECT_GE(mnemonics, 3);
    // Each form's radio text must carry a mnemonic of its own.
    for (const char* radio : {"uuencodeRadio", "base64Radio", "yencRadio"}) {
        const QString text = sheet.findChild<QRadioButton*>(radio)->text();
        EXPECT_TRUE(text.contains('&')) << radio;
    }
}

TEST(SetupSheet, CancelAndEscapeAreRejected) {
    // The same edit must end Rejected both by Escape in a field and by the Cancel button.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "cancel");
        CSetupSheet sheet({"/a", "/b"});
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        // The field is changed first; rejecting must still give Rejected.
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
        // Both formats' user paths go to the temporary folder, so the store reads and writes only
        // there whichever format it uses.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    }
    QTemporaryDir dir;
};

TEST_F(SettingsStore, NothingStoredReadsEmpty) {
    // An empty store gives empty strings for both folders.
    const DefaultDirectories dirs = ReadDefaultDirectories();
    EXPECT_EQ(dirs.encode, "");
    EXPECT_EQ(dirs.decode, "");
}

TEST_F(SettingsStore, WhatIsWrittenIsReadBack) {
    // Spaces, bytes written as escapes, exactly 128 characters, empty values, backslashes and
    // relative paths must all come back unchanged.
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
    // The written values land in a .conf file under the temporary folder.
    EXPECT_TRUE(QFile::exists(dir.filePath("Tavrel/Tavrel.conf")));
}

// The form is stored under a key of its own, as the name Setup shows, beside the folders.
TEST_F(SettingsStore, TheFormIsStoredByItsNameAndReadBack) {
    const std::pair<tavrel::EncodeForm, const char*> forms[] = {
        {tavrel::EncodeForm::kYenc, "yEnc"},
        {tavrel::EncodeForm::kBase64, "base64"},
        {tavrel::EncodeForm::kUuencode, "uuencode"},
    };
    for (const auto& [form, text] : forms) {
        SCOPED_TRACE(text);
        WriteDefaultDirectories({"/e", "/d", form});
        // Reads the key straight from the file, so what is checked is the form's name as stored,
        // not a number.
        EXPECT_EQ(QSettings(dir.filePath("Tavrel/Tavrel.conf"), QSettings::IniFormat)
                      .value("Defaults/ENCODE_FORM")
                      .toString(),
                  QString(text));
        const DefaultDirectories read = ReadDefaultDirectories();
        EXPECT_EQ(read.encode_form, form);
        EXPECT_EQ(read.encode, "/e");
    }
}

// A value written by hand: a form's name in another case is that form; anything else, or
// nothing, is uuencode.
TEST_F(SettingsStore, AStoredFormThatIsNoneOfTheThreeReadsAsUuencode) {
    // Matching ignores case and surrounding spaces; missing, empty, unknown, longer, shorter or
    // numeric values all fall back to uuencode.
    const std::pair<QVariant, tavrel::EncodeForm> cases[] = {
        {QVariant(), tavrel::EncodeForm::kUuencode},
        {QString(), tavrel::EncodeForm::kUuencode},
        {QString("xxencode"), tavrel::EncodeForm::kUuencode},
        {QString("yEnc2"), tavrel::EncodeForm::kUuencode},
        {QString("base"), tavrel::EncodeForm::kUuencode},
        {QVariant(2), tavrel::EncodeForm::kUuencode},
        {QString("YENC"), tavrel::EncodeForm::kYenc},
        {QString(" base64 "), tavrel::EncodeForm::kBase64},
        {QString("yEnc"), tavrel::EncodeForm::kYenc},
    };
    for (const auto& [stored, form] : cases) {
        SCOPED_TRACE(stored.toString().toStdString());
        {
            // Scoped so the QSettings object is destroyed, writing the value out, before the store
            // reads it.
            QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Tavrel", "Tavrel");
            // Clears whatever the previous case left.
            settings.clear();
            if (stored.isValid()) settings.setValue("Defaults/ENCODE_FORM", stored);
        }
        EXPECT_EQ(ReadDefaultDirectories().encode_form, form);
    }
}

TEST_F(SettingsStore, ALongerValueIsCut) {
    // 300 characters are written; only 128 are read back, and the other folder is untouched.
    WriteDefaultDirectories({std::string(300, 'e'), "/short"});
    const DefaultDirectories read = ReadDefaultDirectories();
    EXPECT_EQ(read.encode, std::string(128, 'e'));
    EXPECT_EQ(read.decode, "/short");
}

}  // namespace
