// The window's hosts of the two runs: each owns a run and the progress panel that the run
// drives. DoModal shows the panel (application-modal, so no command of the main window can
// start), runs the whole job, and returns when it is done; the panel stays up until the host
// is destroyed. Errors are not shown here: the command that owns the host reads the run's
// m_errorText and shows it in a message box. The panel is a child of `parent`, so a host must
// not outlive that window (commands keep their hosts on the stack). DoModal is called once.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "runs/decode_run.h"
#include "runs/encode_run.h"
#include "runs/log_sink.h"

class CProgressPanel;

class CDecodeRunDialog {
  public:
    CDecodeRunDialog(tavrel::platform::ByteSource& input, std::uint64_t input_size,
                     std::string output_folder, std::vector<tavrel::platform::FileIdentity> protect,
                     QWidget* parent, tavrel::RunOptions options = {});
    ~CDecodeRunDialog();

    int DoModal();  // returns QDialog::Accepted

    tavrel::DecodeRun& Run() { return *m_run; }
    CProgressPanel& Panel() { return *m_panel; }

  private:
    std::unique_ptr<CProgressPanel> m_panel;  // caption "Decoding"
    std::unique_ptr<tavrel::DecodeRun> m_run;
    QWidget* m_parent;
};

class CEncodeRunDialog {
  public:
    CEncodeRunDialog(tavrel::platform::ByteSource& input, std::uint64_t input_size,
                     int part_size_kb, std::string source_path, tavrel::LogSink& doc,
                     std::string output_folder, std::vector<tavrel::platform::FileIdentity> protect,
                     QWidget* parent, tavrel::RunOptions options = {});
    ~CEncodeRunDialog();

    int DoModal();  // returns QDialog::Accepted; the panel is gone when it returns

    tavrel::EncodeRun& Run() { return *m_run; }

  private:
    std::unique_ptr<CProgressPanel> m_pPanel;  // caption "Encoding"
    std::unique_ptr<tavrel::EncodeRun> m_run;
    QWidget* m_parent;
};
