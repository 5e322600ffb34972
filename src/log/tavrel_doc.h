// The log document: the most recent log lines, the extent a view needs to scroll them, and
// the two default folders of the file choosers. Beside each line that announces a created
// file it keeps that file's full path, as the run reported it, so the view can open the
// folder the file went to; the lines themselves keep their texts.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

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

    // The full paths of the files a run created, in the order it created them: each goes to
    // the line that announced it ("Created file :..."), counting back from the newest line.
    // Lines that have scrolled out of the document take nothing.
    void NoteCreatedFiles(const std::vector<std::string>& paths);
    // The path of the file that line `index` (0: the oldest held) announced; "" for a line that
    // announced none or whose run reported none.
    const std::string& CreatedFileAt(int index) const;

    const std::deque<std::string>& Lines() const { return m_lines; }
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    std::int32_t LineHeight() const { return m_lineHeight; }

    std::string m_encodeDir;
    std::string m_decodeDir;

  private:
    void UpdateExtent();

    std::deque<std::string> m_lines;         // oldest first
    std::deque<std::string> m_createdFiles;  // beside each line: the path it announced, or ""
    std::int32_t m_lineHeight = 0;
    DocSize m_sizeDoc;
    DocumentObserver* m_observer = nullptr;
};
