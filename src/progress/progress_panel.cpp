#include "progress/progress_panel.h"

#include <QCoreApplication>
#include <QPushButton>
#include <limits>

#include "ui_progress_panel.h"

namespace {
// Adds without leaving the int64 range; positions come from untrusted sizes and counts.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return sum;
}

std::int64_t SaturatingMul(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                                  : std::numeric_limits<std::int64_t>::max();
    return product;
}
}  // namespace

CProgressPanel::CProgressPanel(const QString& caption, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CProgressPanel>()) {
    m_ui->setupUi(this);
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CProgressPanel::reject);
}

CProgressPanel::~CProgressPanel() = default;

void CProgressPanel::SetRange(std::int64_t lower, std::int64_t upper) {
    m_lower = lower;
    m_upper = upper;
    m_position = lower;
    m_ui->progressBar->setValue(0);
}

std::int64_t CProgressPanel::SetStep(std::int64_t step) {
    const std::int64_t previous = m_step;
    m_step = step;
    return previous;
}

void CProgressPanel::StepIt(std::int64_t steps) {
    PumpMessages();
    m_position = SaturatingAdd(m_position, SaturatingMul(steps, m_step));
    ShowBar(m_position);
    ShowPercent(m_position);
}

void CProgressPanel::SetPos(std::int64_t position) {
    PumpMessages();
    m_position = position;
    ShowBar(m_position);
    ShowPercent(m_position);
}

bool CProgressPanel::IsCancelRequested() {
    PumpMessages();
    const bool requested = m_cancelRequested;
    m_cancelRequested = false;
    return requested;
}

void CProgressPanel::accept() {}

void CProgressPanel::reject() {
    m_cancelRequested = true;
}

void CProgressPanel::done(int) {}

void CProgressPanel::PumpMessages() {
    // One clock read per call: a run calls this once per chunk of lines, and processing
    // events costs far more than the check.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastPump < m_pumpInterval) return;
    m_lastPump = now;
    QCoreApplication::processEvents();
}

void CProgressPanel::ShowPercent(std::int64_t position) {
    // The text follows from the number, so an unchanged number needs no text at all; the
    // first call always writes, replacing the blank " 0 %".
    const int percent = tavrel::ProgressPercent(m_lower, m_upper, position);
    if (percent == m_shownPercent) return;
    m_shownPercent = percent;
    const QString text = QStringLiteral("%1%").arg(percent);
    if (m_ui->percentLabel->text() != text) m_ui->percentLabel->setText(text);
}

void CProgressPanel::ShowBar(std::int64_t position) {
    QProgressBar* bar = m_ui->progressBar;
    const int full = bar->maximum();
    int value = full;
    if (m_upper > m_lower) {
        // In long double, so that spans near the int64 limits neither overflow nor wrap.
        const long double span =
            static_cast<long double>(m_upper) - static_cast<long double>(m_lower);
        const long double done =
            static_cast<long double>(position) - static_cast<long double>(m_lower);
        const long double scaled = done * full / span;
        value = scaled <= 0 ? 0 : scaled >= full ? full : static_cast<int>(scaled);
    }
    if (bar->value() != value) bar->setValue(value);
}

#include "moc_progress_panel.cpp"
