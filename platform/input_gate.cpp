#include "input_gate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// The top-level widget an event for watched is meant for, if any.
QWidget *windowOf(QObject *watched)
{
    if (auto *widget = qobject_cast<QWidget *>(watched))
        return widget->window();
    if (auto *window = qobject_cast<QWindow *>(watched))
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window)
                return widget;
    return nullptr;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
        return true;
    default:
        return false;
    }
}

} // namespace

InputGate::InputGate(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputGate::~InputGate()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool InputGate::filterClose(QObject *watched, QEvent *event)
{
    QWidget *window = windowOf(watched);
    if (!window)
        return false;
    event->ignore();
    if (window->testAttribute(Qt::WA_QuitOnClose) && m_onCloseRequest)
        m_onCloseRequest();
    return true;
}

bool InputGate::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (!m_closed) {
            m_droppedButtons &= ~button; // a new gesture, whatever became of the last one
            return false;
        }
        m_droppedButtons |= button;
        if (event->type() == QEvent::MouseButtonPress && m_onDroppedPress)
            if (QWidget *window = windowOf(watched))
                m_onDroppedPress(window);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (!(m_droppedButtons & button))
            return false; // the end of a press made before the command
        m_droppedButtons &= ~button;
        return true;
    }
    case QEvent::MouseMove:
        return m_closed || (static_cast<QMouseEvent *>(event)->buttons() & m_droppedButtons);
    case QEvent::KeyPress: {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (m_closed) {
            m_droppedKeys.insert(keyEvent->key());
            return true;
        }
        // The repeats of a key pressed during a command go with it; a fresh press is new.
        if (keyEvent->isAutoRepeat() && m_droppedKeys.count(keyEvent->key()) > 0)
            return true;
        m_droppedKeys.erase(keyEvent->key());
        return false;
    }
    case QEvent::KeyRelease: {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (m_droppedKeys.count(keyEvent->key()) == 0)
            return false;
        if (!keyEvent->isAutoRepeat())
            m_droppedKeys.erase(keyEvent->key());
        return true;
    }
    case QEvent::Close:
        return m_closed && filterClose(watched, event);
    default:
        return m_closed && isInput(event->type());
    }
}

} // namespace platform
