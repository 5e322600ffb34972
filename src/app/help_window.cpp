/*
 * Shows the bundled pages under qrc:/help/ in a text browser inside a top-level window. Contents
 * loads index.html; Back walks the browser's history and is enabled only while the browser reports
 * history behind it. The pages are coloured by a default style sheet made from the palette, once
 * in the constructor and again on every palette change. The shown page is reloaded only when that
 * sheet really changes. ShowTopic loads a page and brings the window forward.
 */
#include "app/help_window.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
const QString kHelpRoot = QStringLiteral("qrc:/help/");

// The contrast ratio of two colours by their relative luminance (1 to 21); 4.5 is what small
// text needs to be read comfortably.
double Luminance(const QColor& colour) {
    // Each 0 to 1 channel is made linear: a straight segment below 0.03928, a 2.4 power curve
    // above it; black gives 0 and white gives 1.
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double x = Luminance(a);
    const double y = Luminance(b);
    // The 0.05 keeps the division finite for black: white on black gives 1.05 / 0.05 = 21, and two
    // equal colours give 1, in either argument order.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

constexpr double kReadableContrast = 4.5;
}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(tr("Tavrel Help"));
    resize(560, 480);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setOpenLinks(true);
    // Links are followed inside the browser itself, never handed to the desktop's handler.
    m_browser->setOpenExternalLinks(false);

    auto* contents = new QPushButton(tr("&Contents"), this);
    contents->setObjectName(QStringLiteral("contentsButton"));
    auto* back = new QPushButton(tr("&Back"), this);
    back->setObjectName(QStringLiteral("backButton"));
    // Disabled until the backwardAvailable connection below reports history to go back to.
    back->setEnabled(false);
    connect(contents, &QPushButton::clicked, this,
            [this] { ShowTopic(QStringLiteral("index.html")); });
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);

    auto* close_help = new QAction(this);
    close_help->setObjectName(QStringLiteral("closeHelpAction"));
    close_help->setShortcut(QKeySequence(Qt::Key_Escape));
    // Esc works wherever the focus is inside this window, the browser included.
    close_help->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(close_help, &QAction::triggered, this, &QWidget::close);
    addAction(close_help);
    // Called before any page is loaded, so the source is still empty and nothing is reloaded.
    ApplyPaletteColours();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);
}

void HelpWindow::ApplyPaletteColours() {
    const QPalette colours = palette();
    const QColor text = colours.color(QPalette::Text);
    const QColor base = colours.color(QPalette::Base);
    // Headings halfway between the palette's link colour and its text colour, links in the
    // link colour, each where it reads well on the page and in the text's colour otherwise;
    // names and texts on the palette's alternate background, which its text colour is made for.
    const QColor link = colours.color(QPalette::Link);
    // The per-channel average, e.g. link (0, 0, 255) and text (0, 0, 0) give (0, 0, 127).
    const QColor mixed((link.red() + text.red()) / 2, (link.green() + text.green()) / 2,
                       (link.blue() + text.blue()) / 2);
    const QColor heading = Contrast(mixed, base) >= kReadableContrast ? mixed : text;
    const QColor anchor = Contrast(link, base) >= kReadableContrast ? link : text;
    const QString css = QStringLiteral(
                            "body { color: %1; }\n"
                            "h1, h2 { color: %2; }\n"
                            "a { color: %3; }\n"
                            "code, .text { color: %1; background-color: %4; }\n")
                            .arg(text.name(), heading.name(), anchor.name(),
                                 colours.color(QPalette::AlternateBase).name());
    // A palette change that leaves these colours alone yields the same sheet, and the page is not
    // reloaded.
    if (m_browser->document()->defaultStyleSheet() == css) return;
    m_browser->document()->setDefaultStyleSheet(css);
    // The default sheet takes effect on documents loaded after it, so the page on show is loaded
    // again; with no page yet there is nothing to reload.
    if (!m_browser->source().isEmpty()) m_browser->reload();
}

void HelpWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) ApplyPaletteColours();
}

void HelpWindow::ShowTopic(const QString& topic) {
    // The topic may carry a fragment: "log.html#warnings" becomes qrc:/help/log.html#warnings.
    m_browser->setSource(QUrl(kHelpRoot + topic));
    show();
    raise();
    // Raised and activated so that a window already open behind others comes to the front.
    activateWindow();
}

#include "moc_help_window.cpp"
