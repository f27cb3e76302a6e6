#include "focus_leave_filter.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

namespace platform {

FocusLeaveFilter::FocusLeaveFilter(QObject *parent, std::function<void()> onLeave)
    : QObject(parent), m_onLeave(std::move(onLeave))
{
}

bool FocusLeaveFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return false;
    // Qt has already handed the focus on when the old holder hears of it.
    const QWidget *left = qobject_cast<QWidget *>(watched);
    const QWidget *taker = QApplication::focusWidget();
    if (left && taker && taker != left && taker->window() == left->window())
        m_onLeave();
    return false;
}

} // namespace platform
