// Every question the file commands put to the user goes through this interface: the file and
// folder choosers, message boxes, the part size, the part order, what Decode All looks through
// and which of its sets it decodes, the Setup sheet, whether to replace a file, and whether to
// stop a command to close the window. The window answers with real dialogs (WidgetDialogs);
// tests answer with a script.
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
    bool folder = false;               // one folder instead of files
};

// The chooser of each command, built afresh from the document's current default folder.
FileChooserRequest EncodeChooser(const std::string& encode_dir);
FileChooserRequest DecodeChooser(const std::string& decode_dir);
// Decode All's chooser of the files to look through (mailboxes, saved articles, parts), or of
// the one folder whose files it looks through.
FileChooserRequest DecodeAllChooser(const std::string& decode_dir, bool folder);

// What Decode All looks through: one folder's files, or files chosen one by one.
enum class LookThrough { kFolder, kFiles };

// What the user chose in Decode All's list of sets.
struct SetChoice {
    std::vector<bool> chosen;  // one per set found, in the survey's order: decode it
    bool keep_incomplete = false;
};

namespace tavrel {
struct SetSurvey;
}

class UserDialogs {
  public:
    virtual ~UserDialogs() = default;

    // Full paths of the chosen files, in the chooser's order; empty when cancelled.
    virtual std::vector<std::string> ChooseFiles(const FileChooserRequest& request) = 0;

    // A message box with OK, titled with the application's name.
    virtual void ShowMessage(const std::string& text) = 0;

    // The part size in kilobytes as typed, read as atoi reads it; nothing on Cancel.
    virtual std::optional<std::int64_t> AskPartSize() = 0;

    // Whether Decode All looks through a folder or through chosen files; nothing on Cancel.
    virtual std::optional<LookThrough> AskLookThrough() = 0;

    // The sets of `survey` (at least one) that the user checked, and whether incomplete ones
    // are kept; nothing on Cancel.
    virtual std::optional<SetChoice> ChooseSets(const tavrel::SetSurvey& survey) = 0;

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
