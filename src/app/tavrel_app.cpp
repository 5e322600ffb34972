#include "app/tavrel_app.h"

#include <QApplication>
#include <QFile>

#include "app/about_box.h"
#include "app/app_icon.h"
#include "app/main_frame.h"
#include "commands/widget_dialogs.h"
#include "log/tavrel_view.h"
#include "platform/file.h"
#include "runs/run_options.h"

CTavrelApp::CTavrelApp(UserDialogs* dialogs) {
    if (!dialogs) {
        m_ownDialogs = std::make_unique<WidgetDialogs>();
        dialogs = m_ownDialogs.get();
    }
    m_dialogs = dialogs;
}

CTavrelApp::~CTavrelApp() {
    // The view observes the document; it goes first.
    m_frame.reset();
}

bool CTavrelApp::InitInstance(const QStringList& arguments) {
    QApplication::setWindowIcon(AppIcon());

    m_view = new CTavrelView(m_doc, *m_dialogs);
    FrameHandlers handlers;
    handlers.encode = [this] { m_view->OnEncode(); };
    handlers.encodeMultipart = [this] { m_view->OnEncodeMultipart(); };
    handlers.decode = [this] { m_view->OnDecode(); };
    handlers.decodeMultipart = [this] { m_view->OnDecodeMultipart(); };
    handlers.setup = [this] { m_view->OnSetup(); };
    handlers.about = [this] { OnAppAbout(); };
    handlers.fileNew = [this] { OnFileNew(); };
    handlers.fileOpen = [this] { OnFileOpen(); };
    m_frame = std::make_unique<CMainFrame>(m_view, std::move(handlers));
    if (m_ownDialogs) m_ownDialogs->SetOwner(m_frame.get());

    // The first argument that is not an option of Qt's names the document to open.
    if (!arguments.isEmpty()) {
        if (!OpenDocumentFile(QFile::encodeName(arguments.front()).toStdString())) {
            m_frame.reset();
            m_view = nullptr;
            return false;
        }
    } else {
        m_doc.OnNewDocument();
    }
    m_frame->show();
    return true;
}

void CTavrelApp::OnAppAbout() {
    CAboutBox box(m_frame.get());
    box.exec();
}

void CTavrelApp::OnFileNew() {
    m_doc.OnNewDocument();
}

void CTavrelApp::OnFileOpen() {
    const std::vector<std::string> chosen =
        m_dialogs->ChooseFiles(FileChooserRequest{"Open", {"All Files (*)"}, "", false});
    if (!chosen.empty()) OpenDocumentFile(chosen.front());
}

bool CTavrelApp::OpenDocumentFile(const std::string& path) {
    // The log keeps nothing in files: the document is opened and closed again, nothing read.
    tavrel::platform::File file;
    if (auto error = tavrel::platform::File::OpenRead(path, file)) {
        m_dialogs->ShowMessage(tavrel::texts::kCouldNotOpen + error->Describe());
        return false;
    }
    return true;
}
