// The File menu's commands and Setup: choose files, ask what they need (part size, part
// order), and hand the files to the shared file jobs, which log into the document and run each
// file under a progress panel. Failures are reported in message boxes, and logged after them.
// Encode, Encode Multipart and files dropped to be encoded write the form of text chosen in
// Setup (read from the settings when the commands are made).
#pragma once

#include <functional>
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
    // Asks whether to look through a folder or chosen files, then does DecodeAll with them.
    void OnDecodeAll();
    void OnSetup();

    // Files handed over without the chooser (named on the command line), each done as Decode
    // or Encode does the files chosen in its chooser.
    void DecodeFiles(const std::vector<std::string>& paths);
    void EncodeFiles(const std::vector<std::string>& paths);
    // Parts handed over without the chooser: the part order dialog opens with them, and the
    // parts put in order are joined, as Decode Multipart does with the files chosen. Parts of
    // one folder are listed by their names, parts of several folders by their full paths.
    void DecodeMultipartFiles(const std::vector<std::string>& paths);

    // Decode All: looks through `paths` (files; folders: their files; mailboxes: each message)
    // under a progress panel, lists the sets found in the Decode All dialog and decodes the
    // sets checked there, with one progress and one Cancel over all of them. Inputs that can't
    // be read are logged (the first also in a message box); when nothing to decode is found, a
    // message says what was looked at. Cancel in the panel or the dialog decodes nothing.
    void DecodeAll(const std::vector<std::string>& paths);

    // Files dropped on the window, in the order dropped: one that holds a begin line in its
    // first 64 KiB, or starts as a saved mail, is decoded, any other file encoded, each as Decode
    // or Encode would. Parts are never guessed: Decode Multipart needs its dialog. The folders
    // dropped are then looked through together as DecodeAll does, its dialog first.
    void OnDropFiles(const std::vector<std::string>& paths);

    // Whether a command's files are being done (its runs, and the boxes and questions between
    // them). The window's commands don't nest: each holds the window until it returns.
    bool Busy() const { return m_busy > 0; }
    // Ends the command under way as soon as it can: the run under way stops as its Cancel
    // stops it, and the command's further files are left. Nothing happens between commands.
    void StopCommand();
    // Called each time a command's files are done (none at all when its chooser or dialog
    // was cancelled).
    void SetWhenDone(std::function<void()> when_done) { m_whenDone = std::move(when_done); }

    // How the runs pace themselves (tests ask for Cancel at every line).
    void SetRunOptions(const tavrel::RunOptions& options) { m_jobs.Options().run = options; }

  private:
    // Does `job` as a command's files; Busy meanwhile.
    template <class Job>
    void DoFiles(Job job);
    void DropFiles(const std::vector<std::string>& paths);
    void SurveyAndDecode(const std::vector<std::string>& paths);
    // A file that failed: its message box, then the same sentence as a line of the log.
    void ShowFailure(const std::string& text);

    CTavrelDoc& m_doc;
    UserDialogs& m_dialogs;
    CRunHost m_host;
    tavrel::FileJobs m_jobs;
    int m_busy = 0;
    std::function<void()> m_whenDone;
};
