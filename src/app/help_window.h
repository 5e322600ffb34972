// The help window: Tavrel's own HTML pages (res/help, shipped in the resources) in a browser.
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

  private:
    QTextBrowser* m_browser;
};
