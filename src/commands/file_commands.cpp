#include "commands/file_commands.h"

#include <algorithm>
#include <filesystem>

#include "commands/user_dialogs.h"
#include "log/tavrel_doc.h"
#include "platform/paths.h"
#include "progress/progress_panel.h"
#include "runs/encode_run.h"
#include "runs/part_evidence.h"
#include "runs/set_finder.h"
#include "runs/text_sniff.h"
#include "settings/settings_store.h"

namespace platform = tavrel::platform;

namespace {
// The window opens only regular files, and never waits on one (a FIFO would freeze it).
tavrel::JobOptions WindowJobOptions() {
    tavrel::JobOptions options;
    options.regular_inputs_only = true;
    return options;
}

// "1 other", "2 others".
std::string Others(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " other" : " others");
}

// What Decode All says when it found nothing to decode: what it looked at, and where.
std::string NothingFoundText(const std::vector<std::string>& paths,
                             const tavrel::SetSurvey& survey) {
    std::string looked = paths.front();
    if (paths.size() > 1) looked += " and " + Others(paths.size() - 1);
    return looked + ": " + tavrel::NothingFoundInSurvey(survey.files, survey.messages) + ".";
}
}  // namespace

FileCommands::FileCommands(CTavrelDoc& doc, UserDialogs& dialogs, QWidget* window)
    : m_doc(doc),
      m_dialogs(dialogs),
      m_host(
          window, [this](const std::string& text) { ShowFailure(text); },
          // The log keeps where each file it announces was written.
          [this](const tavrel::RunResult& result) { m_doc.NoteCreatedFiles(result.created); },
          // A file that was there is replaced only if the user says so.
          [this](const std::string& path) { return m_dialogs.AskReplace(path); }),
      m_jobs(doc, m_host, WindowJobOptions()) {
    // The form stays the user's choice from one start to the next; Setup changes it.
    m_jobs.Options().form = ReadDefaultDirectories().encode_form;
}

template <class Job>
void FileCommands::DoFiles(Job job) {
    ++m_busy;
    job();
    if (--m_busy > 0) return;
    m_host.ClearStop();
    if (m_whenDone) m_whenDone();
}

void FileCommands::StopCommand() {
    if (Busy()) m_host.RequestStop();
}

void FileCommands::ShowFailure(const std::string& text) {
    m_dialogs.ShowMessage(text);
    // Once the box is gone, the log keeps what failed beside the lines of what was done.
    m_doc.AddLogLine(text);
}

void FileCommands::OnDecode() {
    DecodeFiles(m_dialogs.ChooseFiles(DecodeChooser(m_doc.m_decodeDir)));
}

void FileCommands::OnEncode() {
    EncodeFiles(m_dialogs.ChooseFiles(EncodeChooser(m_doc.m_encodeDir)));
}

void FileCommands::DecodeFiles(const std::vector<std::string>& paths) {
    DoFiles([&] { m_jobs.DecodeFiles(paths); });
}

void FileCommands::EncodeFiles(const std::vector<std::string>& paths) {
    DoFiles([&] { m_jobs.EncodeFiles(paths, 0); });
}

void FileCommands::OnDropFiles(const std::vector<std::string>& paths) {
    // Files next to each other in the drop that take the same command go to it together, as
    // from one chooser. The drop's commands count as one: no output of the drop replaces one
    // that another of its files gave.
    DoFiles([&] { DropFiles(paths); });
}

void FileCommands::DropFiles(const std::vector<std::string>& paths) {
    enum class Kind { kDecode, kEncode };
    std::vector<std::string> batch;
    Kind batch_kind = Kind::kDecode;
    std::vector<std::string> folders;
    const auto run_batch = [&] {
        if (batch.empty()) return;
        if (batch_kind == Kind::kDecode)
            DecodeFiles(batch);
        else
            EncodeFiles(batch);
        batch.clear();
    };
    m_jobs.BeginGroup(paths);
    for (const std::string& path : paths) {
        // A stop asked for during one batch leaves the drop's other files too.
        if (m_host.StopRequested()) break;
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            folders.push_back(path);
            continue;
        }
        // What can't be read goes to Encode, which reports it as the File menu's Encode would.
        const Kind kind = tavrel::HoldsTextToDecode(path) ? Kind::kDecode : Kind::kEncode;
        if (kind != batch_kind) run_batch();
        batch_kind = kind;
        batch.push_back(path);
    }
    run_batch();
    // The folders are looked through together once the files are done, as Decode All looks
    // through a folder: nothing of them is decoded before its dialog is answered. Their sets
    // are of the drop too, and replace none of its outputs.
    if (!folders.empty() && !m_host.StopRequested()) SurveyAndDecode(folders);
    m_jobs.EndGroup();
}

void FileCommands::OnEncodeMultipart() {
    const std::optional<std::int64_t> size = m_dialogs.AskPartSize();
    if (!size) return;
    if (const tavrel::PartSize checked = tavrel::CheckPartSize(*size); !checked.Accepted()) {
        m_dialogs.ShowMessage(checked.refusal);
        return;
    }
    const std::vector<std::string> paths = m_dialogs.ChooseFiles(EncodeChooser(m_doc.m_encodeDir));
    DoFiles([&] { m_jobs.EncodeFiles(paths, static_cast<int>(*size)); });
}

void FileCommands::OnDecodeMultipart() {
    DecodeMultipartFiles(m_dialogs.ChooseFiles(DecodeChooser(m_doc.m_decodeDir)));
}

void FileCommands::DecodeMultipartFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;

    // A chooser returns files of one folder; the parts are then ordered by their bare names.
    // Files named on the command line may come from several folders, where two parts could
    // have one name: those are listed by their full paths.
    const std::string folder = platform::FolderOf(paths.front());
    const bool one_folder = std::all_of(paths.begin(), paths.end(), [&](const std::string& path) {
        return platform::FolderOf(path) == folder;
    });
    std::vector<std::string> names;
    names.reserve(paths.size());
    for (const std::string& path : paths)
        names.push_back(one_folder ? platform::FileNameOf(path) : path);

    // Each part's head and tail (64 KiB and 4 KiB at most) tell where it goes: the dialog
    // starts with the parts so placed in order.
    const std::optional<std::vector<std::string>> ordered =
        m_dialogs.OrderParts(names, tavrel::ReadEvidenceOfFiles(paths));
    if (!ordered || ordered->empty()) return;
    std::vector<std::string> parts;
    parts.reserve(ordered->size());
    for (const std::string& name : *ordered)
        parts.push_back(one_folder ? platform::JoinPath(folder, name) : name);
    DoFiles([&] { m_jobs.DecodeParts(parts); });
}

void FileCommands::OnDecodeAll() {
    const std::optional<LookThrough> what = m_dialogs.AskLookThrough();
    if (!what) return;
    DecodeAll(
        m_dialogs.ChooseFiles(DecodeAllChooser(m_doc.m_decodeDir, *what == LookThrough::kFolder)));
}

void FileCommands::DecodeAll(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    DoFiles([&] { SurveyAndDecode(paths); });
}

void FileCommands::SurveyAndDecode(const std::vector<std::string>& paths) {
    tavrel::SetSurvey survey;
    {
        const std::unique_ptr<CProgressPanel> panel =
            m_host.StartPanel(QString::fromLatin1(tavrel::texts::kSurveyCaption));
        survey = tavrel::FindSets(paths, *panel);
    }
    if (!survey.errors.empty()) {
        // One box, however many inputs failed; the log keeps each of them.
        std::string shown = tavrel::ErrorMessage(survey.errors.front());
        if (survey.errors.size() > 1)
            shown += "\n(and " + Others(survey.errors.size() - 1) + " in the log)";
        m_dialogs.ShowMessage(shown);
        for (const tavrel::RunError& error : survey.errors)
            m_doc.AddLogLine(tavrel::ErrorMessage(error));
    }
    if (survey.cancelled || m_host.StopRequested()) return;
    if (survey.sets.empty()) {
        m_dialogs.ShowMessage(NothingFoundText(paths, survey));
        return;
    }
    const std::optional<SetChoice> choice = m_dialogs.ChooseSets(survey);
    // The window may have been closed, and the command stopped, while the dialog was up.
    if (!choice || m_host.StopRequested()) return;
    m_jobs.Options().keep_incomplete = choice->keep_incomplete;
    m_jobs.DecodeSets(survey, choice->chosen);
    m_jobs.Options().keep_incomplete = false;
}

void FileCommands::OnSetup() {
    const std::optional<DefaultDirectories> chosen = m_dialogs.EditDefaults(
        DefaultDirectories{m_doc.m_encodeDir, m_doc.m_decodeDir, m_jobs.Options().form});
    if (!chosen) return;
    WriteDefaultDirectories(*chosen);
    m_doc.m_encodeDir = chosen->encode;
    m_doc.m_decodeDir = chosen->decode;
    m_jobs.Options().form = chosen->encode_form;
}
