#pragma once

#include <QObject>

#include <functional>
#include <set>

class QWidget;

namespace platform {

// Keeps the user's input away from the application's windows while a command holds the thread.
// Installed on the application, it sees every event; while closed it drops mouse, wheel, key,
// touch, tablet, context-menu and drag-and-drop events, for every window, and lets the rest
// (paints, exposures, moves, timers) through. A gesture whose start was dropped is dropped
// whole: the release of a dropped press, and the moves and repeats that go with it, are
// dropped even once the gate is open again, so nothing begun during a command acts after it.
//
// A close request that reaches a window whose closing ends the program, while the gate is
// closed, runs onCloseRequest; other close requests are refused while it is closed.
class InputGate : public QObject
{
public:
    explicit InputGate(QObject *parent = nullptr);
    ~InputGate() override;

    // Closed for the life of the scope.
    class Closed
    {
    public:
        explicit Closed(InputGate &gate) : m_gate(gate), m_wasClosed(gate.m_closed)
        {
            gate.m_closed = true;
        }
        ~Closed() { m_gate.m_closed = m_wasClosed; }
        Closed(const Closed &) = delete;
        Closed &operator=(const Closed &) = delete;

    private:
        InputGate &m_gate;
        bool m_wasClosed;
    };

    bool isClosed() const { return m_closed; }
    // What a close request of the program's window does while the gate is closed.
    void setOnCloseRequest(std::function<void()> onCloseRequest)
    {
        m_onCloseRequest = std::move(onCloseRequest);
    }
    // Runs after a dropped mouse press, with the window it was meant for.
    void setOnDroppedPress(std::function<void(QWidget *)> onDroppedPress)
    {
        m_onDroppedPress = std::move(onDroppedPress);
    }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool filterClose(QObject *watched, QEvent *event);

    bool m_closed = false;
    Qt::MouseButtons m_droppedButtons;
    std::set<int> m_droppedKeys;
    std::function<void()> m_onCloseRequest;
    std::function<void(QWidget *)> m_onDroppedPress;
};

} // namespace platform
