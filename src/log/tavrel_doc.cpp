#include "log/tavrel_doc.h"

#include "runs/texts.h"

namespace {
// Both commands announce a created file with this beginning (Encode adds a blank after it).
bool AnnouncesCreatedFile(const std::string& line) {
    return line.starts_with(tavrel::texts::kDecodeCreated);
}
}  // namespace

void CTavrelDoc::AddLogLine(std::string line) {
    m_lines.push_back(std::move(line));
    m_createdFiles.emplace_back();
    if (static_cast<int>(m_lines.size()) >= kMaxLines) {
        m_lines.pop_front();
        m_createdFiles.pop_front();
    }
    // The extent always covers every line held, so each can be scrolled to.
    UpdateExtent();
    if (m_observer) m_observer->OnDocumentUpdate();
}

bool CTavrelDoc::OnNewDocument(std::string encode_dir, std::string decode_dir) {
    m_encodeDir = std::move(encode_dir);
    m_decodeDir = std::move(decode_dir);
    UpdateExtent();
    if (m_observer) m_observer->OnDocumentUpdate();
    return true;
}

void CTavrelDoc::SetLineHeight(std::int32_t height) {
    if (height == m_lineHeight) return;
    m_lineHeight = height;
    UpdateExtent();
}

void CTavrelDoc::UpdateExtent() {
    // One line height of room below the last line; an empty log has the starting extent.
    if (m_lines.empty()) {
        m_sizeDoc = DocSize{100, 100};
        return;
    }
    const std::int64_t height = (static_cast<std::int64_t>(m_lines.size()) + 1) * m_lineHeight;
    m_sizeDoc = DocSize{100, static_cast<std::int32_t>(height)};
}

void CTavrelDoc::NoteCreatedFiles(const std::vector<std::string>& paths) {
    // The run's lines are the newest: its last path belongs to its last announcing line.
    auto path = paths.rbegin();
    for (std::size_t i = m_lines.size(); i > 0 && path != paths.rend(); --i) {
        if (!AnnouncesCreatedFile(m_lines[i - 1])) continue;
        // A line that has its path already is an earlier run's: this run's lines are all seen.
        if (!m_createdFiles[i - 1].empty()) break;
        m_createdFiles[i - 1] = *path++;
    }
}

const std::string& CTavrelDoc::CreatedFileAt(int index) const {
    static const std::string kNone;
    if (index < 0 || index >= LineCount()) return kNone;
    return m_createdFiles[static_cast<std::size_t>(index)];
}
