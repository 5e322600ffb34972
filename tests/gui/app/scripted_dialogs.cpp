/*
 * Implements the scripted UserDialogs: each question takes its next answer from the matching queue
 * or callback and records what was asked in the counters and vectors beside it. An empty queue or
 * an unset callback gives a fixed answer without showing anything. The part size and Decode All
 * answers go through the real dialog classes, and Setup can be routed to WidgetDialogs, so those
 * answers are read as the application reads them.
 */
#include "scripted_dialogs.h"

#include <QApplication>
#include <QLineEdit>

#include "commands/decode_all_dialog.h"
#include "commands/part_size_dialog.h"
#include "commands/widget_dialogs.h"

std::vector<std::string> ScriptedDialogs::ChooseFiles(const FileChooserRequest& request) {
    // The request is recorded before the queue is checked, so a chooser answered with Cancel still
    // shows up in choosersShown.
    choosersShown.push_back(request);
    if (choices.empty()) return {};
    std::vector<std::string> answer = std::move(choices.front());
    choices.pop_front();
    // The hook runs after the answer is taken but before the command receives it, so a file
    // deleted here is already gone when the command opens the chosen paths.
    if (afterChoose) afterChoose();
    return answer;
}

std::optional<std::int64_t> ScriptedDialogs::AskPartSize() {
    // Counted even when no text is left, so a test can see that a cancelled question was asked.
    ++partSizeAsked;
    if (partSizeTexts.empty()) return std::nullopt;
    const std::optional<std::string> text = partSizeTexts.front();
    partSizeTexts.pop_front();
    // A queued nullopt is Cancel as well, which lets a test cancel one question and answer the
    // next.
    if (!text) return std::nullopt;
    // The text goes through the real dialog, so it is read exactly as a typed one would be.
    CPartSizeDialog dialog;
    dialog.findChild<QLineEdit*>(QStringLiteral("sizeEdit"))
        ->setText(QString::fromStdString(*text));
    // Accepting before reading makes the dialog do its own OK handling on the text, so the size
    // returned is what a typed entry would give.
    dialog.accept();
    return dialog.GetPartSizeKB();
}

std::optional<LookThrough> ScriptedDialogs::AskLookThrough() {
    ++lookThroughAsked;
    if (lookThrough.empty()) return std::nullopt;
    const std::optional<LookThrough> answer = lookThrough.front();
    lookThrough.pop_front();
    return answer;
}

std::optional<SetChoice> ScriptedDialogs::ChooseSets(const tavrel::SetSurvey& survey) {
    ++setsShown;
    if (!chooseSets) return std::nullopt;
    // Parented to the active window, so the dialog appears over the main window as it would when a
    // user runs the command.
    CDecodeAllDialog dialog(survey, QApplication::activeWindow());
    dialog.show();
    chooseSets(dialog);
    // The script decides the answer: anything but Accepted, including a dialog the script left
    // open, counts as Cancel.
    if (dialog.result() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

std::optional<std::vector<std::string>> ScriptedDialogs::OrderParts(
    const std::vector<std::string>& names, const std::vector<tavrel::PartEvidence>& evidence) {
    orderShown.push_back(names);
    orderEvidenceShown.push_back(evidence);
    if (!orderParts) return std::nullopt;
    return orderParts(names);
}

std::optional<DefaultDirectories> ScriptedDialogs::EditDefaults(const DefaultDirectories& current) {
    defaultsShown.push_back(current);
    // The current folders are still recorded, but the queued answers in defaults are neither read
    // nor consumed on this path.
    if (realSetup) return WidgetDialogs().EditDefaults(current);
    if (defaults.empty()) return std::nullopt;
    std::optional<DefaultDirectories> answer = defaults.front();
    defaults.pop_front();
    return answer;
}

tavrel::ReplaceAnswer ScriptedDialogs::AskReplace(const std::string& path) {
    replaceAsked.push_back(path);
    // With no answer left, a value-initialised ReplaceAnswer is returned.
    if (replaceAnswers.empty()) return {};
    const tavrel::ReplaceAnswer answer = replaceAnswers.front();
    replaceAnswers.pop_front();
    return answer;
}

bool ScriptedDialogs::AskStopToClose() {
    ++stopAsked;
    // No answer left gives false, so the command goes on and the window stays open.
    if (stopAnswers.empty()) return false;
    const bool answer = stopAnswers.front();
    stopAnswers.pop_front();
    return answer;
}
