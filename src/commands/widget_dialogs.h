// The real answers to the commands' questions: Qt's file chooser, message boxes, and the
// part size, part order, Decode All, Setup and Replace File dialogs, all modal over the owner's
// window.
#pragma once

#include <QString>

#include "commands/user_dialogs.h"

class QWidget;

// The title of every message box: the application's name.
inline const QString kMessageBoxTitle = QStringLiteral("tavrel");

class WidgetDialogs : public UserDialogs {
  public:
    // `owner` is set once the window exists; until then the dialogs have no parent.
    void SetOwner(QWidget* owner) { m_owner = owner; }

    std::vector<std::string> ChooseFiles(const FileChooserRequest& request) override;
    void ShowMessage(const std::string& text) override;
    std::optional<std::int64_t> AskPartSize() override;
    std::optional<LookThrough> AskLookThrough() override;
    std::optional<SetChoice> ChooseSets(const tavrel::SetSurvey& survey) override;
    std::optional<std::vector<std::string>> OrderParts(
        const std::vector<std::string>& names,
        const std::vector<tavrel::PartEvidence>& evidence) override;
    std::optional<DefaultDirectories> EditDefaults(const DefaultDirectories& current) override;
    tavrel::ReplaceAnswer AskReplace(const std::string& path) override;
    bool AskStopToClose() override;

  private:
    QWidget* m_owner = nullptr;
};
