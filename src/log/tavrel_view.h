// The log view: draws the document's lines one under the other and keeps the newest in view.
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

    CTavrelDoc& GetDocument() { return m_doc; }

    // Passes the text to the document as one log line.
    void LogLine(std::string text);

    // The document grew or was renewed: new extent, newest line in view, repaint.
    void OnDocumentUpdate() override;

    // The height of one log line in the view's font, in pixels.
    int LineHeight() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Sets both scroll ranges from the document's extent and the widest line.
    void UpdateScrollRanges();
    int ContentWidth() const;

    CTavrelDoc& m_doc;
};
