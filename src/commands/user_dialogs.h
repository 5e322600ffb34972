// Every question the file commands put to the user goes through this interface: the file
// chooser, message boxes, the part size, the part order, the Setup sheet and whether to replace
// a file, and whether to stop a command to close the window. The window answers with real dialogs
// (WidgetDialogs); tests answer with a script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runs/part_evidence.h"
#include "runs/replace_question.h"
#include "settings/settings_store.h"

struct FileChooserRequest {
    std::string title;                 // "Encode File", "Decode File"
    std::vector<std::string> filters;  // in the order offered; the first is selected
    std::string startFolder;           // "" leaves the starting folder to the platform
    bool multiple = true;              // any number of files at once
};

// The chooser of each command, built afresh from the document's current default folder.
FileChooserRequest EncodeChooser(const std::string& encode_dir);
FileChooserRequest DecodeChooser(const std::string& decode_dir);

class UserDialogs {
  public:
    virtual ~UserDialogs() = default;

    // Full paths of the chosen files, in the chooser's order; empty when cancelled.
    virtual std::vector<std::string> ChooseFiles(const FileChooserRequest& request) = 0;

    // A message box with OK, titled with the application's name.
    virtual void ShowMessage(const std::string& text) = 0;

    // The part size in kilobytes as typed, read as atoi reads it; nothing on Cancel.
    virtual std::optional<std::int64_t> AskPartSize() = 0;

    // The names the user put in order (possibly none); nothing on Cancel. `evidence[i]` is
    // what the part named `names[i]` says of its place (empty: nothing is known).
    virtual std::optional<std::vector<std::string>> OrderParts(
        const std::vector<std::string>& names,
        const std::vector<tavrel::PartEvidence>& evidence) = 0;

    // The folders as confirmed with OK; nothing on Cancel.
    virtual std::optional<DefaultDirectories> EditDefaults(const DefaultDirectories& current) = 0;

    // What becomes of a new file whose name is taken by the file `path` (folder/name), which
    // the command under way did not make: replace it, keep both, or skip the new one.
    virtual tavrel::ReplaceAnswer AskReplace(const std::string& path) = 0;

    // The window is being closed while a command works on files: true to stop the command and
    // close the window once it has stopped, false to let it go on.
    virtual bool AskStopToClose() = 0;
};
