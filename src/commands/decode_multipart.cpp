// Decode Multipart: the parts, in the user's order, joined into an unnamed bind file in the
// parts' folder and decoded as one text. A join that can't be completed is never decoded.
#include "commands/file_commands.h"
#include "commands/user_dialogs.h"
#include "log/tavrel_view.h"
#include "platform/output_file.h"
#include "runs/part_join.h"
#include "runs/run_options.h"

namespace platform = tavrel::platform;
namespace texts = tavrel::texts;

void FileCommands::OnDecodeMultipart() {
    const std::vector<std::string> paths =
        m_dialogs.ChooseFiles(DecodeChooser(m_view.GetDocument().m_decodeDir));
    if (paths.empty()) return;

    // A chooser returns files of one folder; the parts are named in it by their bare names.
    const std::string folder = platform::FolderOf(paths.front());
    std::vector<std::string> names;
    names.reserve(paths.size());
    for (const std::string& path : paths) names.push_back(platform::FileNameOf(path));

    const std::optional<std::vector<std::string>> ordered = m_dialogs.OrderParts(names);
    if (!ordered || ordered->empty()) return;

    tavrel::BindFile bind;
    if (auto error = bind.Create(folder)) {
        m_dialogs.ShowMessage(*error);
        return;
    }
    for (const std::string& name : *ordered) {
        m_view.LogLine(texts::kDecoding + name);
        if (auto error = bind.Append(platform::JoinPath(folder, name))) {
            m_dialogs.ShowMessage(*error);
            return;
        }
    }
    if (auto error = bind.Rewind()) {
        m_dialogs.ShowMessage(*error);
        return;
    }
    RunDecode(bind.File(), bind.Size(), folder, bind.PartIdentities());
}
