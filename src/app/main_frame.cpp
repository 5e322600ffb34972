#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <QWhatsThis>
#include <QWindow>

#ifdef TAVREL_HAVE_X11
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include "app/frame_status_bar.h"
#include "app/help_window.h"
#ifdef TAVREL_HAVE_X11
#include "app/x11_atoms.h"
#endif

namespace {
// Which page of the help an action explains.
constexpr const char* kTopicProperty = "helpTopic";

// One command of the window, as the menus and the accelerators offer it.
struct Command {
    const char* name;  // the action's object name
    const char* menu;  // "file", "help", or nullptr when only keys lead to it
    QString text;
    QList<QKeySequence> keys;
    QString prompt;  // the first pane while highlighted; empty empties the pane
    QString whatsThis;
    QString topic;
    std::function<void()> run;  // none: the keys are taken and do nothing
    bool separatorBefore = false;
};

Command MenuItem(const char* name, const char* menu, QString text, QString prompt,
                 QString whatsThis, QString topic, std::function<void()> run,
                 bool separatorBefore = false) {
    return Command{name,
                   menu,
                   std::move(text),
                   {},
                   std::move(prompt),
                   std::move(whatsThis),
                   std::move(topic),
                   std::move(run),
                   separatorBefore};
}

Command KeysOnly(const char* name, QList<QKeySequence> keys, std::function<void()> run = {}) {
    return Command{name, nullptr, {}, std::move(keys), {}, {}, {}, std::move(run), false};
}

#ifdef TAVREL_HAVE_X11
// Whether `message` is the window manager's request to close a window (WM_DELETE_WINDOW).
bool IsCloseRequest(const xcb_client_message_event_t& message) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || message.format != 32) return false;
    static const std::uint32_t protocols = X11AtomNamed(x11->display(), "WM_PROTOCOLS");
    static const std::uint32_t delete_window = X11AtomNamed(x11->display(), "WM_DELETE_WINDOW");
    return protocols != 0 && message.type == protocols && message.data.data32[0] == delete_window;
}
#endif

QKeySequence Keys(QKeyCombination combination) {
    return QKeySequence(combination);
}

// The handlers, each of those that open panels and dialogs followed by giving the window its
// keys back: some window managers leave the focus nowhere once those windows are gone.
FrameHandlers TakingFocusBack(CMainFrame* frame, FrameHandlers h) {
    for (std::function<void()>* run : {&h.encode, &h.encodeMultipart, &h.decode, &h.decodeMultipart,
                                       &h.decodeAll, &h.setup, &h.about, &h.fileNew, &h.fileOpen}) {
        if (*run)
            *run = [frame, command = *run] {
                command();
                frame->TakeFocusBack();
            };
    }
    return h;
}

// The items of the File and Help menus, in menu order.
std::vector<Command> MenuCommands(CMainFrame* frame, const FrameHandlers& h) {
    const auto exit = [frame] { frame->close(); };
    const auto helpFinder = [frame] { frame->OnHelpFinder(); };
    const QString none;
    return {
        MenuItem(
            "encodeAction", "file", CMainFrame::tr("&Encode"), none,
            CMainFrame::tr(
                "<b>Encode</b><p>Turns each chosen file into one .uue text file beside it.</p>"),
            "commands.html#encode", h.encode),
        MenuItem("encodeMultipartAction", "file", CMainFrame::tr("Encode Multipart"), none,
                 CMainFrame::tr(
                     "<b>Encode Multipart</b><p>Asks for a part size in kilobytes, then turns "
                     "each chosen file into numbered .uue part files of that size.</p>"),
                 "commands.html#encode-multipart", h.encodeMultipart),
        MenuItem(
            "decodeAction", "file", CMainFrame::tr("&Decode"), CMainFrame::tr("UUDecode a file"),
            CMainFrame::tr(
                "<b>Decode</b><p>Turns each chosen .uue file back into the file its begin line "
                "names, beside it.</p>"),
            "commands.html#decode", h.decode),
        MenuItem(
            "decodeMultipartAction", "file", CMainFrame::tr("Decode Multipart"), none,
            CMainFrame::tr(
                "<b>Decode Multipart</b><p>Lets you put chosen part files in order, joins them and "
                "decodes them as one text.</p>"),
            "commands.html#decode-multipart", h.decodeMultipart),
        MenuItem("decodeAllAction", "file", CMainFrame::tr("Decode &All..."),
                 CMainFrame::tr("Decode every file found in a folder, mailboxes or saved articles"),
                 CMainFrame::tr(
                     "<b>Decode All</b><p>Looks through a folder or chosen files (mailboxes, saved "
                     "articles) for encoded files and sets of parts, lists them with their state, "
                     "and decodes the sets you check, each set's parts joined in order.</p>"),
                 "commands.html#decode-all", h.decodeAll),
        MenuItem("exitAction", "file", CMainFrame::tr("E&xit"),
                 CMainFrame::tr("Quit the application; prompts to save documents"),
                 CMainFrame::tr("<b>Exit</b><p>Closes Tavrel. The log is not kept.</p>"),
                 "index.html", exit, true),
        MenuItem("helpTopicsAction", "help", CMainFrame::tr("&Help Topics"),
                 CMainFrame::tr("List Help topics"),
                 CMainFrame::tr("<b>Help Topics</b><p>Opens the contents of Tavrel's help.</p>"),
                 "index.html", helpFinder),
        MenuItem("setupAction", "help", CMainFrame::tr("&Setup"), none,
                 CMainFrame::tr(
                     "<b>Setup</b><p>Sets the folders in which the Encode and Decode file choosers "
                     "open.</p>"),
                 "settings.html", h.setup, true),
        MenuItem("aboutAction", "help", CMainFrame::tr("&About tavrel..."),
                 CMainFrame::tr("Display program information, version number and copyright"),
                 CMainFrame::tr("<b>About</b><p>Shows Tavrel's version.</p>"), "index.html",
                 h.about),
    };
}

// The accelerators that no menu item shows, in key order.
std::vector<Command> KeyCommands(CMainFrame* frame, const FrameHandlers& h) {
    const auto help = [frame] { frame->OnHelp(); };
    const auto contextHelp = [frame] { frame->OnContextHelp(); };
    return {
        KeysOnly("editCopyAction", {Keys(Qt::CTRL | Qt::Key_C), Keys(Qt::CTRL | Qt::Key_Insert)}),
        KeysOnly("fileNewAction", {Keys(Qt::CTRL | Qt::Key_N)}, h.fileNew),
        KeysOnly("fileOpenAction", {Keys(Qt::CTRL | Qt::Key_O)}, h.fileOpen),
        // The log has nothing to save, so Ctrl+S is taken and does nothing.
        KeysOnly("fileSaveAction", {Keys(Qt::CTRL | Qt::Key_S)}),
        KeysOnly("editPasteAction", {Keys(Qt::CTRL | Qt::Key_V), Keys(Qt::SHIFT | Qt::Key_Insert)}),
        KeysOnly("editUndoAction", {Keys(Qt::ALT | Qt::Key_Backspace), Keys(Qt::CTRL | Qt::Key_Z)}),
        KeysOnly("editCutAction", {Keys(Qt::SHIFT | Qt::Key_Delete), Keys(Qt::CTRL | Qt::Key_X)}),
        KeysOnly("helpAction", {Keys(Qt::Key_F1)}, help),
        KeysOnly("contextHelpAction", {Keys(Qt::SHIFT | Qt::Key_F1)}, contextHelp),
        // The window has a single pane.
        KeysOnly("nextPaneAction", {Keys(Qt::Key_F6)}),
        KeysOnly("prevPaneAction", {Keys(Qt::SHIFT | Qt::Key_F6)}),
    };
}

// The action of `command`, without its handler: its name, keys, texts and help topic.
QAction* NewAction(const Command& command, QObject* parent) {
    auto* action = new QAction(command.text, parent);
    action->setObjectName(QString::fromLatin1(command.name));
    action->setShortcuts(command.keys);
    action->setStatusTip(command.prompt);
    action->setWhatsThis(command.whatsThis);
    action->setProperty(kTopicProperty, command.topic);
    return action;
}

// The system's bytes of a local file's URL. The URL carries them percent-encoded, and they
// are taken from there: the URL's text (toLocalFile) would turn every byte of no UTF-8
// character into a replacement character, and the name into one that names nothing. A host
// is kept in front, as the text would have it ("//host/path").
std::string LocalPath(const QUrl& url) {
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString host = url.host();
    if (!host.isEmpty())
        path = "//" + host.toUtf8() + (path.startsWith('/') || path.isEmpty() ? "" : "/") + path;
    return path.toStdString();
}

// The local files among what is dragged, in its order, as the system's bytes.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths.push_back(LocalPath(url));
    }
    return paths;
}
}  // namespace

CMainFrame::CMainFrame(QWidget* view, FrameHandlers handlers) : m_handlers(std::move(handlers)) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QStringLiteral("Tavrel"));
    // A title bar with the system menu, minimize and close, and no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setCentralWidget(view);
    m_status = new FrameStatusBar(this);
    setStatusBar(m_status);
    menuBar()->setObjectName(QStringLiteral("menuBar"));
    menuBar()->setWhatsThis(
        tr("<b>Menu bar</b><p>File holds the five commands that encode and decode files; Help "
           "holds the help, Setup of the default folders and the About box.</p>"));
    CreateCommands();
    PlaceOnScreen();
    // Files dropped anywhere on the window are taken (see FrameHandlers::dropFiles).
    setAcceptDrops(true);
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() = default;

HelpWindow* CMainFrame::Help() const {
    return m_help.data();
}

void CMainFrame::CreateCommands() {
    const FrameHandlers handlers = TakingFocusBack(this, m_handlers);
    std::vector<Command> commands = MenuCommands(this, handlers);
    for (Command& keys : KeyCommands(this, handlers)) commands.push_back(std::move(keys));

    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    QMenu* help_menu = menuBar()->addMenu(tr("&Help"));
    help_menu->setObjectName(QStringLiteral("helpMenu"));
    for (QMenu* menu : {file, help_menu}) {
        connect(menu, &QMenu::aboutToHide, this, &CMainFrame::RestoreIdlePromptLater);
    }

    for (const Command& command : commands) {
        QAction* action = NewAction(command, this);
        if (command.run) connect(action, &QAction::triggered, this, command.run);
        if (!command.menu) {
            addAction(action);
            continue;
        }
        QMenu* menu = QLatin1String(command.menu) == QLatin1String("file") ? file : help_menu;
        if (command.separatorBefore) menu->addSeparator();
        menu->addAction(action);
    }
}

void CMainFrame::PlaceOnScreen() {
    // Half the primary screen's width and height, centred on it; the size never changes.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int width = screen.width() / 2;
    const int height = screen.height() / 2;
    m_outer = QRect(screen.x() + width / 2, screen.y() + height / 2, width, height);
    FitIntoPlace();
}

void CMainFrame::FitIntoPlace() {
    // The place is the outer frame's. Where the window system reports the frame around the
    // window (often only once it is shown), the inside is smaller by the frame's margins;
    // where it reports none, the inside takes the whole place. Once the window stands in its
    // place, in its frame, only its size is kept: the user may move it.
    const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (m_placed) m_outer.moveTopLeft(geometry().topLeft() - QPoint(margins.left(), margins.top()));
    const QRect inside = m_outer.marginsRemoved(margins);
    if (inside.size() != minimumSize() || inside.size() != maximumSize())
        setFixedSize(inside.size());
    if (geometry() != inside) {
        setGeometry(inside);
    } else if (!margins.isNull()) {
        m_placed = true;
    }
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FitIntoPlace();
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // A window manager that puts a frame around the window moves it into the frame.
    if (isVisible()) FitIntoPlace();
}

bool CMainFrame::nativeEvent(const QByteArray& event_type, void* message, qintptr* result) {
#ifdef TAVREL_HAVE_X11
    if (event_type == "xcb_generic_event_t") {
        // An X window manager frames the window after it is shown (ReparentNotify) and reports
        // the frame's size in a property (PropertyNotify), often without moving the window, so
        // no move event follows. Qt reads the new frame once it has taken the event.
        const auto type = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f;
        if (type == XCB_REPARENT_NOTIFY || type == XCB_PROPERTY_NOTIFY) {
            QTimer::singleShot(0, this, [this] {
                if (isVisible()) FitIntoPlace();
            });
        }
        // While a modal window (a run's panel, a box) holds the input, Qt drops the window
        // manager's request to close this window, with no close event. A command holds the
        // input through all its runs, so the request is taken here, once this event is
        // handled. With no command under way it stays dropped, as everywhere: the modal
        // window is answered first.
        if (type == XCB_CLIENT_MESSAGE && QApplication::activeModalWidget() &&
            IsCloseRequest(*static_cast<const xcb_client_message_event_t*>(message))) {
            QTimer::singleShot(0, this, [this] {
                if (m_handlers.mayClose) m_handlers.mayClose();
            });
        }
    }
#endif
    return QMainWindow::nativeEvent(event_type, message, result);
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        // Some window managers maximize on a title bar double click despite the hints.
        QTimer::singleShot(0, this,
                           [this] { setWindowState(windowState() & ~Qt::WindowMaximized); });
    }
}

bool CMainFrame::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // While a menu is open, the first pane shows its highlighted item's prompt, empty when
        // it has none. Otherwise no item is highlighted: a title on the menu bar, as it stays
        // marked after a menu closed from the keyboard, has no prompt, and the idle text shows.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (tip.isEmpty() && !QApplication::activePopupWidget())
            m_status->ShowIdle();
        else
            m_status->ShowPrompt(tip);
        return true;
    }
    return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_CapsLock || key->key() == Qt::Key_NumLock ||
                key->key() == Qt::Key_ScrollLock) {
                m_status->UpdateLockPanes();
            }
            // F1 while a menu item is highlighted opens that command's page.
            auto* menu = qobject_cast<QMenu*>(watched);
            if (menu && event->type() == QEvent::KeyPress && key->key() == Qt::Key_F1 &&
                key->modifiers() == Qt::NoModifier) {
                const QAction* active = menu->activeAction();
                const QString topic = active ? active->property(kTopicProperty).toString()
                                             : QStringLiteral("index.html");
                while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
                ShowHelpTopic(topic.isEmpty() ? QStringLiteral("index.html") : topic);
                return true;
            }
            break;
        }
        case QEvent::ApplicationStateChange:
            m_status->UpdateLockPanes();
            break;
        case QEvent::LeaveWhatsThisMode:
            m_status->ShowIdle();
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::RestoreIdlePromptLater() {
    QTimer::singleShot(0, this, [this] {
        if (!QApplication::activePopupWidget() && !QWhatsThis::inWhatsThisMode())
            m_status->ShowIdle();
    });
}

void CMainFrame::TakeFocusBack() {
    // Once the command has returned to the event loop, where the windows it closed are gone.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() || isMinimized() || QApplication::activeModalWidget() ||
            QApplication::activePopupWidget())
            return;
        activateWindow();
    });
}

void CMainFrame::OnHelpFinder() {
    ShowHelpTopic(QStringLiteral("index.html"));
}

void CMainFrame::OnHelp() {
    // The log view (or whatever holds the focus inside it) has its own page.
    QWidget* focus = QApplication::focusWidget();
    const bool in_log = focus && centralWidget() &&
                        (focus == centralWidget() || centralWidget()->isAncestorOf(focus));
    ShowHelpTopic(in_log ? QStringLiteral("log.html") : QStringLiteral("index.html"));
}

void CMainFrame::OnContextHelp() {
    QWhatsThis::enterWhatsThisMode();
    m_status->ShowPrompt(QString::fromLatin1(kContextHelpPrompt));
}

void CMainFrame::ShowHelpTopic(const QString& topic) {
    if (!m_help) m_help = new HelpWindow(this);
    m_help->ShowTopic(topic);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (m_handlers.dropFiles && !LocalFiles(event->mimeData()).empty())
        event->acceptProposedAction();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event) {
    if (m_handlers.dropFiles && !LocalFiles(event->mimeData()).empty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths = LocalFiles(event->mimeData());
    if (!m_handlers.dropFiles || paths.empty()) return;
    event->acceptProposedAction();
    // The work starts once the drop is over, so the program the files came from is not kept
    // waiting while they are decoded or encoded.
    QTimer::singleShot(0, this, [this, paths = std::move(paths)] { m_handlers.dropFiles(paths); });
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (m_handlers.mayClose && !m_handlers.mayClose()) {
        event->ignore();
        return;
    }
    // The help window belongs to this window and goes with it.
    if (m_help) m_help->close();
    QMainWindow::closeEvent(event);
}

#include "moc_main_frame.cpp"
