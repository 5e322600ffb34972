// The File menu's commands and Setup: choose files, ask what they need (part size, part
// order), and hand the files to the shared file jobs, which log into the document and run each
// file under a progress panel. Failures are reported in message boxes, and logged after them.
#pragma once

#include <string>
#include <vector>

#include "commands/run_host.h"
#include "runs/file_jobs.h"

class CTavrelDoc;
class QWidget;
class UserDialogs;

class FileCommands {
  public:
    // Lines go to `doc`; panels and dialogs are owned by `window`.
    FileCommands(CTavrelDoc& doc, UserDialogs& dialogs, QWidget* window);

    void OnEncode();
    void OnDecode();
    void OnEncodeMultipart();
    void OnDecodeMultipart();
    void OnSetup();

    // Files handed over without the chooser (named on the command line), each done as Decode
    // or Encode does the files chosen in its chooser.
    void DecodeFiles(const std::vector<std::string>& paths);
    void EncodeFiles(const std::vector<std::string>& paths);
    // Parts handed over without the chooser: the part order dialog opens with them, and the
    // parts put in order are joined, as Decode Multipart does with the files chosen. Parts of
    // one folder are listed by their names, parts of several folders by their full paths.
    void DecodeMultipartFiles(const std::vector<std::string>& paths);

    // Files dropped on the window, in the order dropped: one that holds a begin line in its
    // first 64 KiB is decoded, any other file encoded, each as Decode or Encode would; a
    // folder is refused with a message. Parts are never guessed: Decode Multipart needs its
    // dialog.
    void OnDropFiles(const std::vector<std::string>& paths);

    // How the runs pace themselves (tests ask for Cancel at every line).
    void SetRunOptions(const tavrel::RunOptions& options) { m_jobs.Options().run = options; }

  private:
    // A file that failed: its message box, then the same sentence as a line of the log.
    void ShowFailure(const std::string& text);

    CTavrelDoc& m_doc;
    UserDialogs& m_dialogs;
    CRunHost m_host;
    tavrel::FileJobs m_jobs;
};
