// Answers the commands' questions from a script and records what was asked.
#pragma once

#include <deque>
#include <functional>

class QDialog;

#include "commands/user_dialogs.h"

class ScriptedDialogs : public UserDialogs {
  public:
    // Answers of the choosers, in turn (an empty list is Cancel); no answer left: Cancel.
    std::deque<std::vector<std::string>> choices;
    // Runs after a chooser answered (a test deletes a chosen file here).
    std::function<void()> afterChoose;
    std::vector<FileChooserRequest> choosersShown;

    std::vector<std::string> messages;

    // Typed into the real part size dialog in turn; nothing: Cancel.
    std::deque<std::optional<std::string>> partSizeTexts;
    int partSizeAsked = 0;

    // Answers the part order dialog; unset: Cancel.
    std::function<std::optional<std::vector<std::string>>(const std::vector<std::string>&)>
        orderParts;
    std::vector<std::vector<std::string>> orderShown;
    std::vector<std::vector<tavrel::PartEvidence>> orderEvidenceShown;  // given with each

    // Answers of Decode All's question, in turn; none left: Cancel. How often it was asked.
    std::deque<std::optional<LookThrough>> lookThrough;
    int lookThroughAsked = 0;
    // Drives the real Decode All dialog, shown over the window, with the real widgets: its
    // answer is what the dialog holds once the script has pressed OK. Unset: Cancel. How often
    // the dialog was shown.
    std::function<void(QDialog&)> chooseSets;
    int setsShown = 0;

    std::deque<std::optional<DefaultDirectories>> defaults;  // nothing: Cancel
    std::vector<DefaultDirectories> defaultsShown;
    // Setup opens the real sheet, which the test drives while it is modal (`defaults` unused).
    bool realSetup = false;

    // Answers of the Replace File question in turn; none left: Replace. The files asked about.
    std::deque<tavrel::ReplaceAnswer> replaceAnswers;
    std::vector<std::string> replaceAsked;

    // Answers of the question whether to stop a command to close the window, in turn; none
    // left: go on. How often it was asked.
    std::deque<bool> stopAnswers;
    int stopAsked = 0;

    std::vector<std::string> ChooseFiles(const FileChooserRequest& request) override;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::optional<std::int64_t> AskPartSize() override;
    std::optional<LookThrough> AskLookThrough() override;
    std::optional<SetChoice> ChooseSets(const tavrel::SetSurvey& survey) override;
    std::optional<std::vector<std::string>> OrderParts(
        const std::vector<std::string>& names,
        const std::vector<tavrel::PartEvidence>& evidence) override;
    std::optional<DefaultDirectories> EditDefaults(const DefaultDirectories& current) override;
    tavrel::ReplaceAnswer AskReplace(const std::string& path) override;
    bool AskStopToClose() override;
};
