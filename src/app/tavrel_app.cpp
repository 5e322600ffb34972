#include "app/tavrel_app.h"

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <system_error>

#include "app/about_box.h"
#include "app/app_icon.h"
#include "app/main_frame.h"
#include "app/screen_fit.h"
#include "commands/file_commands.h"
#include "commands/widget_dialogs.h"
#include "log/tavrel_view.h"
#include "platform/file.h"
#include "runs/texts.h"
#include "settings/settings_store.h"

namespace {
// `path` from the current folder when it is relative, without "." and ".." steps and without a
// trailing slash, as a chooser gives a file; the bytes of every name kept as they are.
std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;  // no current folder to start from: the name as given
    std::string full = absolute.lexically_normal().native();
    if (full.size() > 1 && full.back() == '/') full.pop_back();
    return full;
}
}  // namespace

CTavrelApp::CTavrelApp(UserDialogs* dialogs) {
    if (!dialogs) {
        m_ownDialogs = std::make_unique<WidgetDialogs>();
        dialogs = m_ownDialogs.get();
    }
    m_dialogs = dialogs;
    // Every window it shows (the main window, help, choosers, dialogs, boxes) keeps to the
    // part of the screen that windows may use.
    qApp->installEventFilter(new ScreenFit(this));
}

CTavrelApp::~CTavrelApp() {
    // The commands' panels are children of the window, and the view observes the document:
    // both go first.
    m_commands.reset();
    m_frame.reset();
}

bool CTavrelApp::InitInstance(const std::vector<std::string>& arguments) {
    QApplication::setWindowIcon(AppIcon());

    m_view = new CTavrelView(m_doc);
    FrameHandlers handlers;
    handlers.encode = [this] { m_commands->OnEncode(); };
    handlers.encodeMultipart = [this] { m_commands->OnEncodeMultipart(); };
    handlers.decode = [this] { m_commands->OnDecode(); };
    handlers.decodeMultipart = [this] { m_commands->OnDecodeMultipart(); };
    handlers.decodeAll = [this] { m_commands->OnDecodeAll(); };
    handlers.setup = [this] { m_commands->OnSetup(); };
    handlers.about = [this] { OnAppAbout(); };
    handlers.fileNew = [this] { OnFileNew(); };
    handlers.fileOpen = [this] { OnFileOpen(); };
    handlers.dropFiles = [this](const std::vector<std::string>& paths) {
        m_commands->OnDropFiles(paths);
    };
    handlers.mayClose = [this] { return MayClose(); };
    m_frame = std::make_unique<CMainFrame>(m_view, std::move(handlers));
    if (m_ownDialogs) m_ownDialogs->SetOwner(m_frame.get());
    // The panels' owner is the log view, as the runs' were.
    m_commands = std::make_unique<FileCommands>(m_doc, *m_dialogs, m_view);
    m_commands->SetWhenDone([this] {
        // Files dropped or named on the command line end as the menu's commands do.
        if (!m_closeWhenDone) {
            m_frame->TakeFocusBack();
            return;
        }
        m_closeWhenDone = false;
        // Once the command has returned to the event loop.
        QTimer::singleShot(0, m_frame.get(), [this] { m_frame->close(); });
    });

    // The first argument that is not an option of Qt's names the document to open.
    if (!arguments.empty()) {
        if (!OpenDocumentFile(arguments.front())) {
            m_commands.reset();
            m_frame.reset();
            m_view = nullptr;
            return false;
        }
    } else {
        OnFileNew();
    }
    m_frame->show();
    return true;
}

bool CTavrelApp::Start(const StartRequest& request) {
    if (request.command == StartRequest::Command::kOpen) return InitInstance(request.files);
    if (!InitInstance({})) return false;
    // As a chooser gives them: full paths, in the order named.
    std::vector<std::string> paths;
    for (const std::string& file : request.files) paths.push_back(FullPath(file));
    if (paths.empty()) return true;
    // The command runs from the event loop, so the window is drawn before its first panel or
    // dialog.
    QTimer::singleShot(0, m_frame.get(), [this, command = request.command, paths] {
        switch (command) {
            case StartRequest::Command::kDecode:
                m_commands->DecodeFiles(paths);
                break;
            case StartRequest::Command::kEncode:
                m_commands->EncodeFiles(paths);
                break;
            case StartRequest::Command::kDecodeMultipart:
                m_commands->DecodeMultipartFiles(paths);
                break;
            case StartRequest::Command::kOpen:
                break;
        }
    });
    return true;
}

bool CTavrelApp::MayClose() {
    if (!m_commands || !m_commands->Busy()) return true;
    // One question at a time, and none once the command is stopping.
    if (m_closeWhenDone || m_askingToStop) return false;
    m_askingToStop = true;
    const bool stop = m_dialogs->AskStopToClose();
    m_askingToStop = false;
    if (stop) {
        m_closeWhenDone = true;
        m_commands->StopCommand();
    }
    return false;
}

void CTavrelApp::OnAppAbout() {
    CAboutBox box(m_frame.get());
    box.exec();
}

void CTavrelApp::OnFileNew() {
    const DefaultDirectories dirs = ReadDefaultDirectories();
    m_doc.OnNewDocument(dirs.encode, dirs.decode);
}

void CTavrelApp::OnFileOpen() {
    const std::vector<std::string> chosen =
        m_dialogs->ChooseFiles(FileChooserRequest{"Open", {"All Files (*)"}, "", false});
    if (!chosen.empty()) OpenDocumentFile(chosen.front());
}

bool CTavrelApp::OpenDocumentFile(const std::string& path) {
    // The log keeps nothing in files: the document is opened and closed again, nothing read.
    const auto file = tavrel::platform::File::OpenRead(path);
    if (!file) {
        m_dialogs->ShowMessage(tavrel::texts::kCouldNotOpen + file.Error().Describe());
        return false;
    }
    return true;
}

#include "moc_tavrel_app.cpp"
