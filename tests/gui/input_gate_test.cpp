// The input gate on a widget that notes what reaches it: input dropped while closed, a gesture
// begun while closed dropped whole, close requests while closed.

#include "platform/input_gate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Notes the events the gate lets through.
class Recorder : public QWidget
{
public:
    std::vector<std::string> seen;

protected:
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            seen.push_back("press");
            break;
        case QEvent::MouseButtonRelease:
            seen.push_back("release");
            break;
        case QEvent::MouseMove:
            seen.push_back("move");
            break;
        case QEvent::KeyPress:
            seen.push_back(static_cast<QKeyEvent *>(event)->isAutoRepeat() ? "repeat" : "key");
            break;
        case QEvent::KeyRelease:
            seen.push_back("key up");
            break;
        case QEvent::Wheel:
            seen.push_back("wheel");
            break;
        case QEvent::Close:
            seen.push_back("close");
            break;
        default:
            break;
        }
        return QWidget::event(event);
    }
};

void send(QWidget &widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)), button, buttons,
            Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void sendKey(QWidget &widget, QEvent::Type type, bool autoRepeat = false)
{
    QKeyEvent event(type, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"), autoRepeat);
    QApplication::sendEvent(&widget, &event);
}

TEST(InputGate, dropsInputWhileClosedAndTheRestOfAGestureBegunThen)
{
    Recorder widget;
    widget.resize(50, 50);
    widget.show();
    platform::InputGate gate;
    {
        const platform::InputGate::Closed closed(gate);
        send(widget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        send(widget, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        sendKey(widget, QEvent::KeyPress);
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&widget, &wheel);
        // Not input: passes.
        QPaintEvent paint(QRect(0, 0, 1, 1));
        QApplication::sendEvent(&widget, &paint);
    }
    EXPECT_TRUE(widget.seen.empty());
    EXPECT_FALSE(gate.isClosed());

    // Open again: the moves, repeats and releases of what was pressed while closed stay away.
    send(widget, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    send(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    sendKey(widget, QEvent::KeyPress, true);
    sendKey(widget, QEvent::KeyRelease);
    EXPECT_TRUE(widget.seen.empty());

    // A gesture begun while open ends even while closed; then everything passes again.
    send(widget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    {
        const platform::InputGate::Closed closed(gate);
        send(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    }
    sendKey(widget, QEvent::KeyPress);
    sendKey(widget, QEvent::KeyRelease);
    const std::vector<std::string> expected = { "press", "release", "key", "key up" };
    EXPECT_EQ(widget.seen, expected);
}

TEST(InputGate, aFreshPressPassesWhenTheReleaseOfADroppedOneWasLost)
{
    Recorder widget;
    widget.show();
    platform::InputGate gate;
    {
        const platform::InputGate::Closed closed(gate);
        send(widget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        sendKey(widget, QEvent::KeyPress);
    }
    send(widget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    send(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    sendKey(widget, QEvent::KeyPress);
    sendKey(widget, QEvent::KeyRelease);
    const std::vector<std::string> expected = { "press", "release", "key", "key up" };
    EXPECT_EQ(widget.seen, expected);
}

TEST(InputGate, aCloseRequestWhileClosedRunsTheCallbackAndClosesNothing)
{
    Recorder program; // closing it ends the program
    Recorder preview;
    preview.setAttribute(Qt::WA_QuitOnClose, false);
    program.show();
    preview.show();
    platform::InputGate gate;
    int requests = 0;
    gate.setOnCloseRequest([&requests] { ++requests; });
    {
        const platform::InputGate::Closed closed(gate);
        EXPECT_FALSE(preview.close());
        EXPECT_EQ(requests, 0);
        EXPECT_FALSE(program.close());
        EXPECT_EQ(requests, 1);
    }
    EXPECT_TRUE(program.isVisible());
    EXPECT_TRUE(preview.isVisible());
    EXPECT_TRUE(program.seen.empty());

    // Open: a close is a close.
    EXPECT_TRUE(preview.close());
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(preview.seen, std::vector<std::string>{ "close" });
}

} // namespace
