#pragma once

#include "platform/gauge.h"
#include "platform/input_gate.h"
#include "platform/listing_view.h"
#include "platform/repaint_pacer.h"

#include "core/dialogs.h"
#include "core/form_port.h"
#include "widget_form_port.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace view {
struct SourceImage;
}

namespace forms {

using platform::Gauge;
using platform::InputGate;
using platform::ListingView;
using platform::PacedTarget;
using platform::RepaintPacer;

// What both main windows have in common: the controls they show alike (named as designed and
// placed as designed, in pixels of the client area), the way every event runs its handler, and
// the commands' view of the window (port(), an adapter over its widgets). Each window adds its own controls, its layout
// and its handlers.
class MainForm : public QWidget
{
    Q_OBJECT

public:
    // The frame the designed outer sizes include: 4 pixels at each side, a 23-pixel title bar.
    static constexpr QSize designedFrame{ 8, 27 };

    ~MainForm() override;

    // Controls both windows have alike, in the designed order.
    QPushButton *Button1;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QLabel *Label1;
    QLabel *Label2;
    QPushButton *Button2;
    QPushButton *Button3;
    QLineEdit *Edit3;
    QLabel *Label3;
    QLineEdit *Edit4;
    QLabel *Label4;
    QLineEdit *Edit5;
    QLabel *Label5;
    QLabel *Label6;
    QLabel *Label7;
    QLabel *Label8;
    QLabel *Label9;
    QLabel *Label10;
    QLineEdit *Edit7;
    Gauge *Gauge1;

    // What a command may touch on the window, through the window's widgets.
    core::FormPort &port() { return m_port; }

    // The controls the port reads and changes, by their designed names: a field, a button or a
    // listing the window does not have is an error of the program; a check box it does not
    // have is null.
    QLineEdit *field(core::Field field) const;
    QComboBox *choice(core::Field field) const;
    QPushButton *button(core::Button button) const;
    platform::ListingView *listing(core::ListBox listBox) const;
    QCheckBox *checkBox(core::Box box) const { return m_boxes[static_cast<int>(box)]; }
    // Repaints the field at the pace of the screen.
    platform::PacedTarget &fieldRepaint(core::Field field);

    // Runs one handler as every event of the window does: an escaping error ends in the default
    // error box (guarded), and the screen is brought up to date before that box and after the
    // handler, whatever happened.
    //
    // A command (the default) also looks busy while it holds the thread: the wait cursor shows
    // (the dialogs it opens show their own), the user's input reaching any window is dropped,
    // and a close request of the window ends the program at once. When it ends, the window is
    // the active one again if it was when the command began and the user has not gone to
    // another window meanwhile, and the focus is back where it was, or on the next control in
    // tab order that takes it. A command asked for while another one runs is not run. A plain
    // handler (the focus leaving a field, the creation) is run inside the input that caused it
    // and does none of this.
    enum class Kind { Command, Plain };
    void runHandler(const std::function<void()> &handler, Kind kind = Kind::Command);
    bool handlerRunning() const { return m_handlerRunning; }

    // The repaints of a command in progress, shared with the windows it paints on.
    RepaintPacer &pacer() { return m_pacer; }
    core::Dialogs &dialogs() const { return m_dialogs; }

    QSize designedOuterSize() const { return m_designedOuterSize; }

protected:
    MainForm(core::Dialogs &dialogs, QSize designedOuterSize, QWidget *parent);

    // The controls each window places itself; null where the window has none.
    struct OwnControls
    {
        QCheckBox *checkBox1 = nullptr;
        QCheckBox *checkBox2 = nullptr;
        QCheckBox *checkBox3 = nullptr;
        ListingView *listBox1 = nullptr;
        ListingView *listBox2 = nullptr;
    };
    void attach(const OwnControls &own);

    // Controls at their designed place on the client area; labels size themselves.
    QLabel *makeLabel(const char *text, int left, int top);
    QLabel *makeBanner(const char *text, int left, int top);
    // A field of the table (core/fields.h), with its caption and its unit: the port reads and
    // changes the field by its name.
    QLabel *makeCaption(core::Field field, int left, int top);
    QLineEdit *makeField(core::Field field, int left, int top, int width, int height);
    // A choice field of the table, its items in the table's order, the first one chosen.
    QComboBox *makeChoice(core::Field field, int left, int top, int width, int height);
    QLabel *makeUnit(core::Field field, int left, int top);
    QPushButton *makeButton(const char *text, int left, int top, int width, int height);
    QCheckBox *makeCheckBox(const char *text, int left, int top, int width, int height);
    ListingView *makeListing(int left, int top, int width, int height);
    // A field the user cannot change, on the background menus have.
    static void makeReadOnly(QLineEdit *field);

    // Tab order: each control after the one before it in the list.
    static void setTabOrderChain(std::initializer_list<QWidget *> chain);

    // What the events both windows handle run: the clicks on the three buttons, the focus
    // leaving Edit1, and the creation of the window.
    struct Handlers
    {
        std::function<void()> button1Click;
        std::function<void()> button2Click;
        std::function<void()> button3Click;
        std::function<void()> edit1Change;
        std::function<void()> formCreate;
    };
    // Binds the events to their handlers, then runs FormCreate, as creating the window does.
    void bindEvents(Handlers handlers);

    // A double-click on the listing opens the program view of the listing as it stands, under
    // the window's error handling; source names the listing in the view's title, and image
    // gives what the view compares the program with (nothing: the program alone).
    using SourceImageMaker = std::function<std::shared_ptr<const view::SourceImage>()>;
    void viewOnDoubleClick(ListingView *listing, const char *source, SourceImageMaker image = {});

    // Left and top so that the designed outer size stands centred on the primary screen.
    void centreOnPrimaryScreen();

private:
    // Paced repaint of one field.
    struct FieldRepaint : PacedTarget
    {
        QLineEdit *field = nullptr;
        void repaintPaced() override;
    };

    // The events that run handlers: a click, and the focus leaving a field.
    void onClick(QPushButton *button, std::function<void()> handler);
    void onLeave(QLineEdit *field, std::function<void()> handler);

    // Shows what the handler appended and repaints what it asked for.
    void flushRepaints();
    // Serves the window system with the input gate closed: exposures and queued repaints are
    // handled, input is dropped.
    void pump();
    // The focus where it was before the command, or on the next control that takes it; the
    // window made the active one again when takeActivation says so.
    void restoreFocus(QWidget *before, bool takeActivation);

    core::Dialogs &m_dialogs;
    QSize m_designedOuterSize;
    std::array<QLineEdit *, core::fieldCount> m_fields{};
    std::array<QComboBox *, core::fieldCount> m_choices{};
    std::array<QCheckBox *, core::boxCount> m_boxes{};
    std::array<ListingView *, 2> m_listings{};
    std::array<FieldRepaint, core::fieldCount> m_fieldRepaints;
    RepaintPacer m_pacer;
    InputGate *m_gate; // a child of the window
    bool m_handlerRunning = false;
    WidgetFormPort m_port{ *this };
};

} // namespace forms
