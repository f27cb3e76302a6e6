/*
 * Shows one G-code program at a time in a window and writes it out again for a chosen controller.
 * The start, the open dialog and a drop all lead to openFile, which builds a new view first and
 * only then swaps it for the old one, so a refusal or an error on the way leaves the window as it
 * was. Small files are parsed at once, large ones by a reader handed to the view, whose loaded
 * signal enables saving. m_path and m_folder, set on each swap, are what saveForController and the
 * dialogs work from.
 */
#include "viewer_window.h"

#include "core/controller_settings_file.h"
#include "core/errors.h"
#include "core/line_stream.h"
#include "core/saving.h"
#include "core/version.h"
#include "platform/guarded.h"
#include "view/controller_writer.h"
#include "view/qt/program_view.h"
#include "view/qt/view_texts.h"
#include "view/toolpath.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <memory>

namespace bmpview {

namespace {

namespace texts = view::texts;

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The first local file among what is dragged, or nothing.
QString draggedFile(const QMimeData *data)
{
    // Gives an empty string for missing data or data without URLs, which both drag handlers take
    // as "not for this window".
    if (!data || !data->hasUrls())
        return {};
    // Web addresses are passed over: of a web link and two local files, the first local file is
    // taken and the second ignored.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

// The cast gives both branches of the choice the same type, so m_dialogs binds to the object
// itself. Dialogs passed in by the caller are not owned and must outlive the window.
ViewerWindow::ViewerWindow(QWidget *parent, core::Dialogs *dialogs)
    : QWidget(parent), m_layout(new QVBoxLayout(this)),
      m_dialogs(dialogs ? *dialogs : static_cast<core::Dialogs &>(m_qtDialogs))
{
    setWindowTitle(text(texts::windowTitle));
    setAcceptDrops(true);
    auto *bar = new QHBoxLayout;
    m_save = new QPushButton(text(texts::saveForController), this);
    m_save->setObjectName(QStringLiteral("saveForController"));
    // Nothing is loaded yet; openFile or the view's loaded signal enables the button.
    m_save->setEnabled(false);
    bar->addWidget(m_save);
    bar->addStretch(1);
    m_layout->addLayout(bar);
    m_hint = new QLabel(text(texts::dropHint), this);
    m_hint->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(m_hint, 1);
    resize(1000, 640);
    auto *open = new QShortcut(QKeySequence::Open, this);
    // Each slot runs its work through guarded, because an exception must not travel out of a slot
    // into Qt's event loop.
    connect(open, &QShortcut::activated, this, [this] { guarded([this] { chooseFile(); }); });
    auto *save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this,
            [this] { guarded([this] { saveForController(); }); });
    connect(m_save, &QPushButton::clicked, this,
            [this] { guarded([this] { saveForController(); }); });
}

void ViewerWindow::guarded(const std::function<void()> &handler)
{
    platform::guarded(m_dialogs, *this, handler);
}

// Errors reach the caller in two ways: a file that cannot be opened or read gives a warning and
// false, while too little memory is thrown, so callers wrap this in guarded.
bool ViewerWindow::openFile(const QString &path)
{
    QFile file(path);
    auto refuse = [this, &path] {
        QMessageBox::warning(this, text(texts::windowTitle), text(texts::readError) + path);
        return false;
    };
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return refuse();
    // A file larger than the memory left is refused before its text is read, and its lines
    // before they are read into moves; what is shown stays.
    view::requireViewMemory(static_cast<std::uint64_t>(file.size()), 0);
    view::ViewContext context;
    context.settingsPath = core::controllerSettingsPath();
    view::ProgramView *view = nullptr;
    // The limit itself still counts as small: 8388608 bytes are read here, 8388609 go to the
    // reader.
    if (file.size() <= largeFile) {
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return refuse();
        const std::string_view programText(
                bytes.constData(), static_cast<std::size_t>(bytes.size()));
        view::requireViewMemory(0, view::countLines(programText));
        auto toolpath = std::make_shared<view::Toolpath>(view::readProgramText(programText));
        // Frees the file's text before the view is built. programText points into it and must not
        // be used from here on.
        bytes = QByteArray();
        view = new view::ProgramView(
                std::move(toolpath), QFileInfo(path).fileName(), this, std::move(context));
    } else {
        // A large file is read beside the window's thread: the window answers meanwhile and
        // closes at once; what cannot be read is said in the view.
        file.close();
        // Runs after openFile has returned, so it holds its own copy of the path and opens the
        // file anew. It must touch no widget: it works outside the window's thread, which is why a
        // failure is thrown and not shown in a box.
        const auto reader = [path](core::BackgroundTask::Control &control)
                -> std::shared_ptr<const view::Toolpath> {
            QFile file(path);
            QByteArray bytes;
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
            if (!file.isOpen() || file.error() != QFileDevice::NoError)
                throw core::ReadError((text(texts::readError) + path).toStdString());
            // A view closed meanwhile waits for no more of the file's text.
            if (control.cancel)
                return nullptr;
            const std::string_view programText(
                    bytes.constData(), static_cast<std::size_t>(bytes.size()));
            view::requireViewMemory(0, view::countLines(programText));
            if (control.cancel)
                return nullptr;
            // The callback passes on the progress and returns false once the view is cancelled; a
            // reading without a result then ends as a null pointer.
            std::optional<view::Toolpath> toolpath =
                    view::readProgramText(programText, [&control](double done) {
                        control.progress = done;
                        return !control.cancel;
                    });
            if (!toolpath)
                return nullptr;
            return std::make_shared<view::Toolpath>(std::move(*toolpath));
        };
        view = new view::ProgramView(view::ProgramView::ProgramReader(reader),
                QFileInfo(path).fileName(), this, std::move(context));
    }
    // The new view exists by now, so the old one can go. deleteLater leaves its destruction to the
    // event loop, in case one of its own handlers is still running.
    if (m_view) {
        m_layout->removeWidget(m_view);
        m_view->deleteLater();
    }
    m_hint->hide();
    m_view = view;
    m_layout->addWidget(m_view, 1);
    setWindowTitle(m_view->windowTitle());
    m_folder = QFileInfo(path).absolutePath();
    // Kept absolute, since saving reads the file again later, when the working directory may
    // differ.
    m_path = QFileInfo(path).absoluteFilePath();
    m_save->setEnabled(m_view->isLoaded());
    if (m_view->isLoaded())
        m_view->canvas()->setFocus();
    // A view with a reader finishes after this function returns, so the button and the focus are
    // set then.
    connect(m_view, &view::ProgramView::loaded, this, [this] {
        m_save->setEnabled(true);
        m_view->canvas()->setFocus();
    });
    return true;
}

void ViewerWindow::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(
            this, text(texts::openTitle), m_folder, text(texts::programFilter));
    if (!path.isEmpty())
        openFile(path);
}

void ViewerWindow::saveForController()
{
    if (m_path.isEmpty())
        return;
    std::string filter;
    // Joins the filters in the order of controllerRows, as "A | B | C", so that the index the
    // dialog returns is also the row's index.
    for (const core::ControllerRow &row : core::controllerRows)
        filter.append(filter.empty() ? "" : " | ").append(core::controllerFilter(row.controller));
    const std::optional<core::SaveChoice> chosen =
            m_dialogs.saveFile(filter, m_folder.toStdString());
    // Covers a cancelled dialog and keeps the row lookup below inside the table.
    if (!chosen || chosen->filterIndex >= core::controllerRows.size())
        return;
    core::ControllerSaving saving;
    saving.writer = &view::controllerWriter();
    saving.program = std::string("bmpview ") + core::programVersion();
    saving.settingsPath = core::controllerSettingsPath();
    core::ProgramDescription description;
    description.program = saving.program;
    description.source = QFileInfo(m_path).fileName().toStdString();
    // A program from elsewhere is read as the view reads it: a ',' in a number is no point.
    core::saveForController(m_dialogs, saving, core::controllerRows[chosen->filterIndex].controller,
            chosen->path, core::FileSource(m_path.toStdString()), description, false);
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!draggedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void ViewerWindow::dropEvent(QDropEvent *event)
{
    const QString path = draggedFile(event->mimeData());
    if (path.isEmpty())
        return;
    // Accepted before the file is opened, so the drop counts as taken even when openFile then
    // refuses the file.
    event->acceptProposedAction();
    guarded([this, &path] { openFile(path); });
}

} // namespace bmpview
