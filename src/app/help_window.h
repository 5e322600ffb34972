// The help window: Tavrel's own HTML pages (res/help, shipped in the resources) in a browser.
// Its colours come from the window's palette, so the pages read as well on a dark palette as
// on a light one; Esc closes it.
#pragma once

#include <QWidget>

class QTextBrowser;

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the page `topic` ("index.html", "log.html#warnings", ...) and raises the window.
    void ShowTopic(const QString& topic);

    QTextBrowser* Browser() const { return m_browser; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // Gives the pages the colours of the current palette (the layout is in style.css).
    void ApplyPaletteColours();

    QTextBrowser* m_browser;
};
