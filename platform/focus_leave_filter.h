#pragma once

#include <QObject>

#include <functional>

namespace platform {

// Calls onLeave whenever the focus leaves the watched control for another control of the same
// window, by the mouse, the Tab key or otherwise, whether or not its text changed. Return
// alone, typing, the window losing activation and a popup (the field's context menu) are not
// leaving it.
class FocusLeaveFilter : public QObject
{
    Q_OBJECT

public:
    FocusLeaveFilter(QObject *parent, std::function<void()> onLeave);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onLeave;
};

} // namespace platform
