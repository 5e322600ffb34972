// The log document: the most recent log lines, the extent a view needs to scroll them, and
// the two default folders of the file choosers.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "runs/log_sink.h"

// What the document tells its view.
class DocumentObserver {
  public:
    virtual ~DocumentObserver() = default;
    // A line was added (or the document was renewed): take the new extent, scroll, repaint.
    virtual void OnDocumentUpdate() = 0;
};

struct DocSize {
    std::int32_t width = 100;
    std::int32_t height = 100;
    bool operator==(const DocSize&) const = default;
};

class CTavrelDoc : public tavrel::LogSink {
  public:
    static constexpr int kMaxLines = 100;  // the line that reaches this count pushes out the oldest

    // Appends a line and tells the view at once. Lines are bytes, as the runs give them.
    void AddLogLine(std::string line) override;

    // The start-up and File New step: takes the default folders as the settings hold them
    // now and resets the extent to fit the lines held. The log itself is kept.
    bool OnNewDocument(std::string encode_dir, std::string decode_dir);

    DocSize GetDocSize() const { return m_sizeDoc; }

    void SetObserver(DocumentObserver* observer) { m_observer = observer; }

    // The view measures the line height at every paint.
    void SetLineHeight(std::int32_t height);

    const std::deque<std::string>& Lines() const { return m_lines; }
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    std::int32_t LineHeight() const { return m_lineHeight; }

    std::string m_encodeDir;
    std::string m_decodeDir;

  private:
    void UpdateExtent();

    std::deque<std::string> m_lines;  // oldest first
    std::int32_t m_lineHeight = 0;
    DocSize m_sizeDoc;
    DocumentObserver* m_observer = nullptr;
};
