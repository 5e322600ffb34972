#include "commands/run_host.h"

#include <cstdio>
#include <mutex>

#include "codec/line_codec.h"
#include "progress/progress_panel.h"
#include "runs/texts.h"

CRunHost::CRunHost(QWidget* parent, std::function<void(const std::string&)> show_message,
                   std::function<void(const tavrel::RunResult&)> run_finished,
                   std::function<tavrel::ReplaceAnswer(const std::string&)> ask_replace)
    : m_parent(parent),
      m_showMessage(std::move(show_message)),
      m_runFinished(std::move(run_finished)),
      m_askReplace(std::move(ask_replace)) {}

std::unique_ptr<tavrel::Progress> CRunHost::StartRun(tavrel::RunKind kind,
                                                     std::uint64_t input_bytes) {
    const char* caption = kind == tavrel::RunKind::kDecode ? tavrel::texts::kDecodingCaption
                                                           : tavrel::texts::kEncodingCaption;
    (void)input_bytes;  // the panel shows a percentage only
    // A codec path forced by TAVREL_CODEC that this machine can't take is told once, on
    // standard error, as the command line tells it.
    static std::once_flag told;
    std::call_once(told, [] {
        if (!tavrel::ActiveCodecNotice().empty())
            std::fprintf(stderr, "%s\n", tavrel::ActiveCodecNotice().c_str());
    });
    return StartPanel(QString::fromLatin1(caption));
}

std::unique_ptr<CProgressPanel> CRunHost::StartPanel(const QString& caption) {
    auto panel = std::make_unique<CProgressPanel>(caption, m_parent);
    panel->show();
    m_panel = panel.get();
    // Work that starts after the stop ends at its first question for Cancel.
    if (m_stopRequested) panel->reject();
    return panel;
}

void CRunHost::RequestStop() {
    m_stopRequested = true;
    if (m_panel) m_panel->reject();
}

void CRunHost::ShowError(const tavrel::RunError& error) {
    m_showMessage(tavrel::ErrorMessage(error));
}

void CRunHost::RunFinished(const tavrel::RunResult& result) {
    if (m_runFinished) m_runFinished(result);
}

tavrel::ReplaceAnswer CRunHost::AskReplace(const std::string& path) {
    return m_askReplace ? m_askReplace(path) : tavrel::ReplaceAnswer{};
}
