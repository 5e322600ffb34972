#include "commands/file_commands.h"

#include "app/settings_store.h"
#include "commands/user_dialogs.h"
#include "log/tavrel_view.h"
#include "platform/file.h"
#include "platform/output_file.h"
#include "runs/encode_run.h"
#include "runs/qt/run_dialogs.h"

namespace platform = tavrel::platform;
namespace texts = tavrel::texts;

FileCommands::FileCommands(CTavrelView& view, UserDialogs& dialogs)
    : m_view(view), m_dialogs(dialogs) {}

void FileCommands::OnDecode() {
    const std::vector<std::string> paths =
        m_dialogs.ChooseFiles(DecodeChooser(m_view.GetDocument().m_decodeDir));
    ForEachChosenFile(paths, texts::kDecoding, [&](const std::string& path, platform::File& input) {
        RunDecode(input, input.Size(), platform::FolderOf(path),
                  platform::ProtectedIdentities(input));
    });
}

void FileCommands::ForEachChosenFile(
    const std::vector<std::string>& paths, const char* what,
    const std::function<void(const std::string&, platform::File&)>& work) {
    for (const std::string& path : paths) {
        platform::File input;
        if (auto error = platform::File::OpenRead(path, input)) {
            m_dialogs.ShowMessage(texts::kCouldNotOpen + error->Describe());
            continue;
        }
        m_view.LogLine(what + path);
        work(path, input);
    }
}

void FileCommands::RunDecode(platform::ByteSource& input, std::uint64_t size,
                             const std::string& folder,
                             std::vector<platform::FileIdentity> protect) {
    CDecodeRunDialog host(input, size, folder, std::move(protect), &m_view, m_runOptions);
    host.DoModal();
    const tavrel::DecodeRun& run = host.Run();
    if (!run.m_message.empty()) m_view.LogLine(run.m_message);
    if (!run.m_warning.empty()) m_view.LogLine(run.m_warning);
    if (!run.m_errorText.empty()) m_dialogs.ShowMessage(run.m_errorText);
}

void FileCommands::OnEncode() {
    EncodeFiles(m_dialogs.ChooseFiles(EncodeChooser(m_view.GetDocument().m_encodeDir)), 0);
}

void FileCommands::OnEncodeMultipart() {
    const std::optional<std::int64_t> size = m_dialogs.AskPartSize();
    if (!size) return;
    if (auto refusal = tavrel::CheckPartSize(*size)) {
        m_dialogs.ShowMessage(*refusal);
        return;
    }
    EncodeFiles(m_dialogs.ChooseFiles(EncodeChooser(m_view.GetDocument().m_encodeDir)),
                static_cast<int>(*size));
}

void FileCommands::EncodeFiles(const std::vector<std::string>& paths, int part_size_kb) {
    ForEachChosenFile(paths, texts::kEncoding, [&](const std::string& path, platform::File& input) {
        CEncodeRunDialog host(input, input.Size(), part_size_kb, path, m_view.GetDocument(),
                              platform::FolderOf(path), platform::ProtectedIdentities(input),
                              &m_view, m_runOptions);
        host.DoModal();
        const std::string error_text = host.Run().m_errorText;
        if (!error_text.empty()) m_dialogs.ShowMessage(error_text);
    });
}

void FileCommands::OnSetup() {
    CTavrelDoc& doc = m_view.GetDocument();
    const std::optional<DefaultDirectories> chosen =
        m_dialogs.EditDefaults(DefaultDirectories{doc.m_encodeDir, doc.m_decodeDir});
    if (!chosen) return;
    WriteDefaultDirectories(*chosen);
    doc.m_encodeDir = chosen->encode;
    doc.m_decodeDir = chosen->decode;
}
