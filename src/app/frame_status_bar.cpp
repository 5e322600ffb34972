/*
 * Builds the status bar's panes: a prompt label that takes all spare width, then three lock panes
 * added on the right in CAP, NUM, SCRL order. Lock states come from a replaceable source function,
 * ReadLockKeys unless SetLockKeySource gives another, and the panes change only when
 * UpdateLockPanes is called.
 */
#include "app/frame_status_bar.h"

#include <QFontMetrics>
#include <QLabel>

namespace {
QLabel* MakeLockPane(QStatusBar* bar, const char* name, const char* widest_text) {
    auto* pane = new QLabel(bar);
    pane->setObjectName(QString::fromLatin1(name));
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    // The pane keeps its width when its lock is off, so the others do not move.
    const int text_width =
        QFontMetrics(pane->font()).horizontalAdvance(QString::fromLatin1(widest_text));
    // Text width plus the frame on both sides plus 8 pixels of padding; a "SCRL" 30 pixels wide in
    // a 1-pixel frame gets at least 40.
    pane->setMinimumWidth(text_width + 2 * pane->frameWidth() + 8);
    bar->addPermanentWidget(pane);
    return pane;
}
}  // namespace

FrameStatusBar::FrameStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("statusBar"));
    setSizeGripEnabled(false);
    setWhatsThis(
        tr("<b>Status bar</b><p>The left pane describes the menu item under the pointer and "
           "shows \"For Help, press F1\" otherwise. The panes on the right show CAP, NUM and "
           "SCRL while Caps Lock, Num Lock and Scroll Lock are on.</p>"));
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("messagePane"));
    addWidget(m_prompt, 1);
    m_caps = MakeLockPane(this, "capsPane", "CAP");
    m_num = MakeLockPane(this, "numPane", "NUM");
    m_scroll = MakeLockPane(this, "scrollPane", "SCRL");
    ShowIdle();
    // Read once here from the default source, so the panes are right before the first lock key is
    // pressed.
    UpdateLockPanes();
}

void FrameStatusBar::ShowPrompt(const QString& text) {
    m_prompt->setText(text);
}

QString FrameStatusBar::Prompt() const {
    return m_prompt->text();
}

void FrameStatusBar::SetLockKeySource(std::function<std::optional<LockKeys>()> source) {
    m_lockSource = std::move(source);
    // The new source is read at once, so the panes match it without waiting for a key.
    UpdateLockPanes();
}

void FrameStatusBar::UpdateLockPanes() {
    // An empty result, where the platform can't tell, counts as every lock off, so all three panes
    // are blank.
    const LockKeys keys = m_lockSource().value_or(LockKeys{});
    m_caps->setText(keys.caps ? QStringLiteral("CAP") : QString());
    m_num->setText(keys.num ? QStringLiteral("NUM") : QString());
    m_scroll->setText(keys.scroll ? QStringLiteral("SCRL") : QString());
}

#include "moc_frame_status_bar.cpp"
