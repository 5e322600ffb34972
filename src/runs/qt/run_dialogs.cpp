/*
 * Wraps a decode run or an encode run in a progress panel. Each dialog builds the panel first and
 * then the run that reports to it, and DoModal shows the panel, runs to the end and only then
 * returns.
 */
#include "runs/qt/run_dialogs.h"

#include <QDialog>

#include "progress/progress_panel.h"

namespace {
constexpr const char* kDecodingCaption = "Decoding";
constexpr const char* kEncodingCaption = "Encoding";
}  // namespace

// Members are built in their declared order, so m_panel must be declared before m_run for *m_panel
// to exist when the run takes it.
CDecodeRunDialog::CDecodeRunDialog(tavrel::platform::ByteSource& input, std::uint64_t input_size,
                                   std::string output_folder,
                                   std::vector<tavrel::platform::FileIdentity> protect,
                                   QWidget* parent, tavrel::RunOptions options)
    : m_panel(std::make_unique<CProgressPanel>(QString::fromLatin1(kDecodingCaption), parent)),
      m_run(std::make_unique<tavrel::DecodeRun>(input, input_size, std::move(output_folder),
                                                *m_panel, std::move(protect), options)),
      m_parent(parent) {}

// The run goes before the panel that it reports to.
CDecodeRunDialog::~CDecodeRunDialog() {
    m_run.reset();
    m_panel.reset();
}

int CDecodeRunDialog::DoModal() {
    m_panel->show();
    // The panel stays shown after the run and goes only when the dialog is destroyed.
    m_run->RunDecode();
    // Accepted whatever the run's outcome; nothing here reads a result from the run.
    return QDialog::Accepted;
}

CEncodeRunDialog::CEncodeRunDialog(tavrel::platform::ByteSource& input, std::uint64_t input_size,
                                   int part_size_kb, std::string source_path, tavrel::LogSink& doc,
                                   std::string output_folder,
                                   std::vector<tavrel::platform::FileIdentity> protect,
                                   QWidget* parent, tavrel::RunOptions options)
    : m_pPanel(std::make_unique<CProgressPanel>(QString::fromLatin1(kEncodingCaption), parent)),
      m_run(std::make_unique<tavrel::EncodeRun>(
          input, input_size, part_size_kb, std::move(source_path), doc, *m_pPanel,
          std::move(output_folder), std::move(protect), options)),
      m_parent(parent) {}

// When DoModal has run, the panel is already gone by this point.
CEncodeRunDialog::~CEncodeRunDialog() = default;

int CEncodeRunDialog::DoModal() {
    m_pPanel->show();
    m_run->RunEncode();
    // The run is done with its progress; the main window gets its input back now.
    m_pPanel.reset();
    return QDialog::Accepted;
}
