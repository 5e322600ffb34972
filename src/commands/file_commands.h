// The File menu's commands and Setup: choose files, log what is done, run each file through a
// run host beside its source, and report failures in message boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runs/run_options.h"

class CTavrelView;
class UserDialogs;

namespace tavrel::platform {
class ByteSource;
class File;
struct FileIdentity;
}  // namespace tavrel::platform

class FileCommands {
  public:
    FileCommands(CTavrelView& view, UserDialogs& dialogs);

    void OnEncode();
    void OnDecode();
    void OnEncodeMultipart();
    void OnDecodeMultipart();
    void OnSetup();

    // How the runs pace themselves (tests ask for Cancel at every line).
    void SetRunOptions(const tavrel::RunOptions& options) { m_runOptions = options; }

  private:
    // Encodes each file into its own folder; a file that can't be opened is reported and
    // skipped. part_size_kb has passed CheckPartSize.
    void EncodeFiles(const std::vector<std::string>& paths, int part_size_kb);
    // Opens each chosen file in turn (one that can't be opened is reported and skipped), logs
    // `what` and its path, and hands it to `work`.
    void ForEachChosenFile(
        const std::vector<std::string>& paths, const char* what,
        const std::function<void(const std::string&, tavrel::platform::File&)>& work);
    // One decode run over `input`, outputs in `folder`; logs the result and any warning.
    void RunDecode(tavrel::platform::ByteSource& input, std::uint64_t size,
                   const std::string& folder, std::vector<tavrel::platform::FileIdentity> protect);

    CTavrelView& m_view;
    UserDialogs& m_dialogs;
    tavrel::RunOptions m_runOptions;
};
