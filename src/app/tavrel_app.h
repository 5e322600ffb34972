// The application: one log document, one main window and one log view for the whole run.
// It carries out the command line and takes About, File New, File Open and dropped files.
#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "log/tavrel_doc.h"

class CMainFrame;
class CTavrelView;
class FileCommands;
class UserDialogs;
class WidgetDialogs;

class CTavrelApp : public QObject {
    Q_OBJECT
  public:
    // `dialogs` answers the commands' questions; none: the real dialogs.
    explicit CTavrelApp(UserDialogs* dialogs = nullptr);
    ~CTavrelApp() override;

    // Builds and shows the window. With no argument the new-document step runs (with the
    // default folders from the settings); with a file argument that file is opened as the document
    // instead, which reads nothing from it (the system's bytes of its name). False when
    // start-up fails; no window is left then.
    bool InitInstance(const std::vector<std::string>& arguments);

    // Starts as the command line asks: InitInstance with a document file, or a plain start
    // followed, once the window is up, by Decode or Encode on the files named, or by Decode
    // Multipart's part order dialog with them (relative names taken from the current folder).
    // False when start-up fails.
    bool Start(const StartRequest& request);

    CTavrelDoc& Doc() { return m_doc; }
    CMainFrame* Frame() const { return m_frame.get(); }
    CTavrelView* View() const { return m_view; }
    FileCommands& Commands() { return *m_commands; }

  public slots:
    void OnAppAbout();
    void OnFileNew();  // takes the default folders from the settings again
    void OnFileOpen();

  private:
    // The user closes the window: while a command works, asks whether to stop it, and if so
    // stops it and closes the window once it has stopped. True when the window may close now.
    bool MayClose();
    // Opens `path` as the document: nothing is read from it. False (and a message) when it
    // can't be opened.
    bool OpenDocumentFile(const std::string& path);

    CTavrelDoc m_doc;
    std::unique_ptr<WidgetDialogs> m_ownDialogs;
    UserDialogs* m_dialogs;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<FileCommands> m_commands;  // the File menu's commands and Setup
    CTavrelView* m_view = nullptr;             // owned by the frame
    bool m_closeWhenDone = false;  // the command under way was stopped to close the window
    bool m_askingToStop = false;   // the question is up
};
