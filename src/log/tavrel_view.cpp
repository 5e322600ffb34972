#include "log/tavrel_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>

#include "platform/display.h"
#include "platform/paths.h"

namespace {
// Lines are drawn this far from the left edge of the log.
constexpr int kLeftMargin = 1;

// A log line as drawn: control characters in names from texts are shown escaped ("\033"),
// never acted on, and so are the bytes of a name that is not UTF-8 ("\351"), which would
// otherwise all look alike.
QString LineText(const std::string& line) {
    return QString::fromStdString(tavrel::platform::EscapeControlCharsAndStrayBytes(line));
}
}  // namespace

CTavrelView::CTavrelView(CTavrelDoc& doc, QWidget* parent)
    : QAbstractScrollArea(parent), m_doc(doc) {
    setObjectName("logView");
    setWhatsThis(
        tr("<b>Log</b><p>Lists what each command did: the files being encoded or decoded, "
           "the files created, warnings about incomplete files and files that are not "
           "uuencoded. The newest line is always in view; the log keeps the last 99 lines "
           "while Tavrel runs and is not saved. Its context menu copies the whole log, and on "
           "a line that names a created file opens the folder that holds it.</p>"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The extent needs a line height before the first paint.
    m_doc.SetLineHeight(LineHeight());
    m_doc.SetObserver(this);
    UpdateScrollRanges();
}

CTavrelView::~CTavrelView() {
    m_doc.SetObserver(nullptr);
}

void CTavrelView::LogLine(std::string text) {
    m_doc.AddLogLine(std::move(text));
}

int CTavrelView::LineHeight() const {
    return QFontMetrics(font()).lineSpacing();
}

void CTavrelView::OnDocumentUpdate() {
    UpdateScrollRanges();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

int CTavrelView::ContentWidth() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    // At most 99 lines are held, so measuring them all at each update stays cheap.
    for (const std::string& line : m_doc.Lines()) {
        widest = std::max(widest, metrics.horizontalAdvance(LineText(line)));
    }
    return std::max(m_doc.GetDocSize().width, kLeftMargin + widest + kLeftMargin);
}

void CTavrelView::UpdateScrollRanges() {
    const QSize page = viewport()->size();
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    const bool was_at_bottom = vertical->value() == vertical->maximum();
    const int line = std::max(1, LineHeight());

    vertical->setPageStep(std::max(1, page.height()));
    vertical->setSingleStep(line);
    vertical->setRange(0, std::max(0, m_doc.GetDocSize().height - page.height()));
    horizontal->setPageStep(std::max(1, page.width()));
    horizontal->setSingleStep(std::max(1, QFontMetrics(font()).averageCharWidth() * 4));
    horizontal->setRange(0, std::max(0, ContentWidth() - page.width()));

    // A scroll bar that appears or goes changes the page; the newest line stays in view.
    if (was_at_bottom) vertical->setValue(vertical->maximum());
}

void CTavrelView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRanges();
}

void CTavrelView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_doc.SetLineHeight(LineHeight());
        UpdateScrollRanges();
    }
}

void CTavrelView::paintEvent(QPaintEvent* event) {
    const QFontMetrics metrics(font());
    const int height = metrics.lineSpacing();
    // Every paint measures anew, so the extent follows the font in use.
    m_doc.SetLineHeight(height);

    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    const QRect dirty = event->rect();
    int y = -top;
    for (const std::string& line : m_doc.Lines()) {
        if (y + height > dirty.top() && y <= dirty.bottom()) {
            painter.drawText(kLeftMargin - left, y + metrics.ascent(), LineText(line));
        }
        y += height;
    }
}

int CTavrelView::LineAt(const QPoint& point) const {
    const int height = std::max(1, LineHeight());
    const int y = point.y() + verticalScrollBar()->value();
    if (point.y() < 0 || y < 0) return -1;
    const int index = y / height;
    return index < m_doc.LineCount() ? index : -1;
}

void CTavrelView::CopyLog() {
    // The lines as they are drawn, each ended by a line feed.
    QString text;
    for (const std::string& line : m_doc.Lines()) text += LineText(line) + QLatin1Char('\n');
    QGuiApplication::clipboard()->setText(text);
}

void CTavrelView::OpenContainingFolder(const std::string& created_file) {
    // The folder as the system knows it, control characters and all.
    const QByteArray folder = QByteArray::fromStdString(tavrel::platform::FolderOf(created_file));
    const QString name = QFile::decodeName(folder);
    // A folder whose name is not UTF-8 has no name as text: its URL carries its bytes
    // percent-encoded, which is how the desktop's file managers pass such names on.
    const QUrl url = QFile::encodeName(name) == folder
                         ? QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath())
                         : QUrl::fromEncoded("file://" + folder.toPercentEncoding("/"));
    QDesktopServices::openUrl(url);
}

void CTavrelView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("logMenu"));
    QAction* copy = menu.addAction(tr("Copy"), this, &CTavrelView::CopyLog);
    copy->setObjectName(QStringLiteral("copyLogAction"));
    copy->setEnabled(m_doc.LineCount() > 0);
    // Keys have no line under them; the pointer's line decides.
    const std::string created = event->reason() == QContextMenuEvent::Mouse
                                    ? m_doc.CreatedFileAt(LineAt(event->pos()))
                                    : std::string();
    if (!created.empty()) {
        QAction* open = menu.addAction(tr("Open Containing Folder"), this,
                                       [created] { OpenContainingFolder(created); });
        open->setObjectName(QStringLiteral("openFolderAction"));
    }
    menu.exec(event->globalPos());
}

#include "moc_tavrel_view.cpp"
