#include "file_drop.h"

#include "main_form.h"
#include "platform/text.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace forms {

FileDrop::FileDrop(MainForm &form, std::function<void(const std::string &)> open)
    : QObject(&form), m_form(form), m_open(std::move(open))
{
    // Every control that takes drops of its own (the fields take text) is asked first; the
    // others pass a drag on to the window.
    form.setAcceptDrops(true);
    form.installEventFilter(this);
    for (QWidget *control : form.findChildren<QWidget *>())
        control->installEventFilter(this);
}

std::string FileDrop::droppedFile(const QMimeData *data)
{
    if (data == nullptr || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    return platform::toUtf8(urls.front().toLocalFile());
}

bool FileDrop::eventFilter(QObject *, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *drag = static_cast<QDropEvent *>(event);
    const std::string path = droppedFile(drag->mimeData());
    if (path.empty())
        return false;
    if (m_form.handlerRunning()) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    if (type == QEvent::Drop)
        // After the drop, so that the desktop's drag ends before any box the load shows.
        QMetaObject::invokeMethod(
                this,
                [this, path] {
                    if (!m_form.handlerRunning())
                        m_open(path);
                },
                Qt::QueuedConnection);
    return true;
}

void acceptFileDrops(MainForm &form, std::function<void(const std::string &)> open)
{
    new FileDrop(form, std::move(open));
}

} // namespace forms
