#include "log/tavrel_doc.h"

void CTavrelDoc::AddLogLine(std::string line) {
    m_lines.push_back(std::move(line));
    if (static_cast<int>(m_lines.size()) >= kMaxLines) m_lines.pop_front();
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
