// The form of text chosen in Setup (uuencode, base64, yEnc), driven on the real sheet with keys
// and clicks, and what Encode and Encode Multipart from the File menu then write: texts of that
// form that the core's decode gives back exactly.
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "runs/file_jobs.h"
#include "settings/settings_store.h"
#include "settings/setup_dialog.h"

namespace {

using gui_support::Exists;
using gui_support::OnNextModal;
using gui_support::ReadFile;
using gui_support::StoredSetting;
using gui_support::TempDir;
using gui_support::WriteFile;

// The radio button of each form on the sheet.
const char* RadioOf(tavrel::EncodeForm form) {
    switch (form) {
        case tavrel::EncodeForm::kBase64:
            return "base64Radio";
        case tavrel::EncodeForm::kYenc:
            return "yencRadio";
        case tavrel::EncodeForm::kUuencode:
            break;
    }
    return "uuencodeRadio";
}

// How each form's text starts.
std::string OpeningOf(tavrel::EncodeForm form) {
    switch (form) {
        case tavrel::EncodeForm::kBase64:
            return "begin-base64 ";
        case tavrel::EncodeForm::kYenc:
            return "=ybegin ";
        case tavrel::EncodeForm::kUuencode:
            break;
    }
    return "begin ";
}

// Alt and the letter of `form`'s button, as a user presses them; the button's click comes a
// moment later (a key shows the button pressed first), so this waits for it.
void PressMnemonic(CSetupSheet& sheet, Qt::Key letter, tavrel::EncodeForm form) {
    QTest::keyClick(&sheet, letter, Qt::AltModifier);
    auto* radio = sheet.findChild<QRadioButton*>(RadioOf(form));
    ASSERT_NE(radio, nullptr);
    EXPECT_TRUE(gui_support::Eventually([radio] { return radio->isChecked(); })) << RadioOf(form);
}

class EncodeFormTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        dialogs.realSetup = true;
    }

    // Opens Setup from the Help menu; `act` drives the sheet once it is up and active.
    // `shown` is the form the sheet must show checked when it comes up.
    void DoSetup(tavrel::EncodeForm shown, const std::function<void(CSetupSheet&)>& act) {
        bool seen = false;
        OnNextModal([&](QWidget* modal) {
            auto* sheet = qobject_cast<CSetupSheet*>(modal);
            ASSERT_NE(sheet, nullptr);
            seen = true;
            sheet->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
            for (tavrel::EncodeForm form : {tavrel::EncodeForm::kUuencode,
                                            tavrel::EncodeForm::kBase64, tavrel::EncodeForm::kYenc})
                EXPECT_EQ(Radio(*sheet, form)->isChecked(), form == shown) << RadioOf(form);
            act(*sheet);
        });
        Pick("setupAction");
        EXPECT_TRUE(seen);
    }

    static QRadioButton* Radio(CSetupSheet& sheet, tavrel::EncodeForm form) {
        auto* radio = sheet.findChild<QRadioButton*>(RadioOf(form));
        EXPECT_NE(radio, nullptr) << RadioOf(form);
        return radio;
    }

    // Encode, then Encode Multipart with parts of 1 KB, of one file in a folder of its own;
    // checks that the outputs are texts of `form` with its extension, and that the core's
    // decode gives the file back from the single text and from the parts in order.
    void ExpectEncodesWrite(tavrel::EncodeForm form) {
        const std::string extension = tavrel::EncodeExtension(form);
        TempDir place;
        const std::string bytes = gui_support::SampleBytes(5000);
        const std::string source = place / "photo.jpg";
        WriteFile(source, bytes);

        dialogs.choices.push_back({source});
        Pick("encodeAction");
        const std::string single = place / ("photo" + extension);
        ASSERT_TRUE(Exists(single)) << single;
        EXPECT_EQ(ReadFile(single).rfind(OpeningOf(form), 0), 0u);
        EXPECT_EQ(Log().back(), "Created file : photo" + extension);

        dialogs.partSizeTexts.push_back("1");
        dialogs.choices.push_back({source});
        Pick("encodeMultipartAction");
        std::vector<std::string> parts;
        for (int number = 1;; ++number) {
            const std::string name = place / ("photo0" + std::to_string(number) + extension);
            if (!Exists(name)) break;
            // Classic and base64 parts are pieces of one text; each yEnc part is a text.
            if (number == 1 || form == tavrel::EncodeForm::kYenc) {
                EXPECT_EQ(ReadFile(name).rfind(OpeningOf(form), 0), 0u) << name;
            }
            parts.push_back(name);
        }
        EXPECT_GE(parts.size(), 4u);
        // Nothing but the source, the single text and the parts.
        EXPECT_EQ(gui_support::Listing(place.path()).size(), parts.size() + 2);
        EXPECT_TRUE(dialogs.messages.empty());

        TempDir whole;
        tavrel::JobOptions options;
        options.output_folder = whole.path();
        EXPECT_TRUE(tavrel::testing::RunJobs(options, [&](tavrel::FileJobs& jobs) {
                        return jobs.DecodeFiles({single});
                    }).complete);
        EXPECT_EQ(ReadFile(whole / "photo.jpg"), bytes);

        TempDir joined;
        options.output_folder = joined.path();
        EXPECT_TRUE(tavrel::testing::RunJobs(options, [&](tavrel::FileJobs& jobs) {
                        return jobs.DecodeParts(parts);
                    }).complete);
        EXPECT_EQ(ReadFile(joined / "photo.jpg"), bytes);
    }
};

// Each way of choosing, in turn: the sheet comes up with the form chosen before, OK stores the
// new one under its name, and the encodes write it from then on.
TEST_F(EncodeFormTest, TheFormChosenInSetupIsWhatEncodeAndEncodeMultipartWrite) {
    struct Case {
        const char* how;
        std::function<void(CSetupSheet&)> choose;
        tavrel::EncodeForm form;
        const char* stored;
    };
    const auto click = [](const char* name) {
        return [name](CSetupSheet& sheet) {
            QTest::mouseClick(sheet.findChild<QRadioButton*>(name), Qt::LeftButton);
            QTest::mouseClick(sheet.findChild<QPushButton*>("okButton"), Qt::LeftButton);
        };
    };
    const auto keys = [](Qt::Key letter, tavrel::EncodeForm form) {
        return [letter, form](CSetupSheet& sheet) {
            PressMnemonic(sheet, letter, form);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
    };
    const Case cases[] = {
        {"Alt+Y, Enter", keys(Qt::Key_Y, tavrel::EncodeForm::kYenc), tavrel::EncodeForm::kYenc,
         "yEnc"},
        {"clicks on base64 and OK", click("base64Radio"), tavrel::EncodeForm::kBase64, "base64"},
        {"Alt+U, Enter", keys(Qt::Key_U, tavrel::EncodeForm::kUuencode),
         tavrel::EncodeForm::kUuencode, "uuencode"},
        {"Alt+B, Enter", keys(Qt::Key_B, tavrel::EncodeForm::kBase64), tavrel::EncodeForm::kBase64,
         "base64"},
        {"clicks on yEnc and OK", click("yencRadio"), tavrel::EncodeForm::kYenc, "yEnc"},
    };
    ExpectEncodesWrite(tavrel::EncodeForm::kUuencode);  // before any Setup
    tavrel::EncodeForm before = tavrel::EncodeForm::kUuencode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        DoSetup(before, c.choose);
        EXPECT_EQ(StoredSetting("ENCODE_FORM"), QString(c.stored));
        ExpectEncodesWrite(c.form);
        before = c.form;
    }
}

TEST_F(EncodeFormTest, CancelAndEscapeLeaveTheFormAsItWas) {
    const std::function<void(CSetupSheet&)> ways[] = {
        [](CSetupSheet& sheet) {
            QTest::mouseClick(sheet.findChild<QRadioButton*>("yencRadio"), Qt::LeftButton);
            QTest::mouseClick(sheet.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        },
        [](CSetupSheet& sheet) {
            PressMnemonic(sheet, Qt::Key_B, tavrel::EncodeForm::kBase64);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        },
    };
    for (const auto& way : ways) {
        DoSetup(tavrel::EncodeForm::kUuencode, way);
        EXPECT_EQ(StoredSetting("ENCODE_FORM"), std::nullopt);
        ExpectEncodesWrite(tavrel::EncodeForm::kUuencode);
    }
}

// A new start reads the form stored: the one chosen before, or uuencode where the stored text
// is none of the three.
TEST_F(EncodeFormTest, TheFormStoredIsReadAtTheNextStart) {
    const auto restart = [this] {
        app.reset();
        app = std::make_unique<CTavrelApp>(&dialogs);
        ASSERT_TRUE(app->InitInstance({}));
    };
    DoSetup(tavrel::EncodeForm::kUuencode, [](CSetupSheet& sheet) {
        PressMnemonic(sheet, Qt::Key_Y, tavrel::EncodeForm::kYenc);
        QTest::mouseClick(sheet.findChild<QPushButton*>("okButton"), Qt::LeftButton);
    });
    restart();
    ExpectEncodesWrite(tavrel::EncodeForm::kYenc);
    DoSetup(tavrel::EncodeForm::kYenc, [](CSetupSheet& sheet) { sheet.reject(); });

    for (const char* bad : {"yEnc2", "xxencode", "", "1"}) {
        SCOPED_TRACE(bad);
        {
            QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Tavrel", "Tavrel");
            settings.setValue("Defaults/ENCODE_FORM", QString::fromLatin1(bad));
        }
        restart();
        ExpectEncodesWrite(tavrel::EncodeForm::kUuencode);
        DoSetup(tavrel::EncodeForm::kUuencode, [](CSetupSheet& sheet) { sheet.reject(); });
    }
}

}  // namespace
