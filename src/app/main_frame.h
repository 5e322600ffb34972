// The main window: its outer frame fixed at half the primary screen, centred; the File and Help
// menus, the accelerators, the status bar and the help commands. The log view is its central
// widget.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class FrameStatusBar;
class HelpWindow;
class QMenu;

// Where the menu's and the accelerators' commands go.
struct FrameHandlers {
    // The file commands and Setup.
    std::function<void()> encode, encodeMultipart, decode, decodeMultipart, decodeAll, setup;
    // The application's commands.
    std::function<void()> about, fileNew, fileOpen;
    // Local files dropped on the window, in the order dropped.
    std::function<void(const std::vector<std::string>&)> dropFiles;
    // Asked when the user closes the window: true lets it close now; false keeps it open (the
    // handler then closes it itself once it may).
    std::function<bool()> mayClose;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    // `view` becomes the central widget.
    CMainFrame(QWidget* view, FrameHandlers handlers);
    ~CMainFrame() override;

    FrameStatusBar* StatusPanes() const { return m_status; }
    // The help window, once F1 or Help Topics has opened it.
    HelpWindow* Help() const;

  public slots:
    void OnHelpFinder();   // Help Topics: the contents
    void OnHelp();         // F1: the topic of the current command or window
    void OnContextHelp();  // Shift+F1: What's This mode
    void ShowHelpTopic(const QString& topic);
    // Makes the window the active one again once a command's panels and dialogs are gone, so
    // that its menu keys and F1 work without a click (unless a modal window, a menu or the
    // window's being minimized says otherwise).
    void TakeFocusBack();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool nativeEvent(const QByteArray& event_type, void* message, qintptr* result) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateCommands();
    void PlaceOnScreen();
    // Gives the outer frame the place PlaceOnScreen chose, as far as the frame is known.
    void FitIntoPlace();
    // Called after a menu closed: the idle prompt returns unless another menu took over.
    void RestoreIdlePromptLater();

    FrameHandlers m_handlers;
    FrameStatusBar* m_status;
    QPointer<HelpWindow> m_help;
    QRect m_outer;          // where the window's outer frame belongs
    bool m_placed = false;  // it stands there, in its frame: later moves are the user's
};
