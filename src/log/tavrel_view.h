// The log view: draws the document's lines one under the other and keeps the newest in view.
// Its context menu copies the whole log and, on a line that announces a created file, opens
// the folder that file was written to in the desktop's file manager.
#pragma once

#include <QAbstractScrollArea>
#include <string>

#include "log/tavrel_doc.h"

class CTavrelView : public QAbstractScrollArea, public DocumentObserver {
    Q_OBJECT
  public:
    // The view observes `doc` for its whole life.
    explicit CTavrelView(CTavrelDoc& doc, QWidget* parent = nullptr);
    ~CTavrelView() override;

    // Passes the text to the document as one log line.
    void LogLine(std::string text);

    // The document grew or was renewed: new extent, newest line in view, repaint.
    void OnDocumentUpdate() override;

    // The height of one log line in the view's font, in pixels.
    int LineHeight() const;

    // The line drawn at a point of the viewport (0: the oldest held), or -1 where none is.
    int LineAt(const QPoint& point) const;

    // The context menu's commands: every line to the clipboard as text; the folder of a
    // created file (a full path as the document keeps it) opened by the desktop.
    void CopyLog();
    static void OpenContainingFolder(const std::string& created_file);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // Sets both scroll ranges from the document's extent and the widest line.
    void UpdateScrollRanges();
    int ContentWidth() const;

    CTavrelDoc& m_doc;
};
