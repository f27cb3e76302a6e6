#include "main_form.h"

#include "activation_watch.h"
#include "fonts.h"
#include "platform/centring.h"
#include "platform/focus_leave_filter.h"
#include "platform/guarded.h"
#include "platform/text.h"
#include "view/qt/program_view.h"

#include "core/fields.h"
#include "core/texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <stdexcept>

namespace forms {

using platform::toQString;
using platform::toUtf8;

namespace {

int index(core::Field field)
{
    return static_cast<int>(field);
}

// A close request while a command holds the thread: the program ends at once. What the
// command has built lives in memory only, so there is nothing to finish and nothing is written.
void endProgramNow()
{
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

// Return and Enter click a focused button, on the press, as Space does on its release.
class ReturnClicks : public QObject
{
public:
    explicit ReturnClicks(QPushButton *button) : QObject(button), m_button(button) { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_button || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (!key->isAutoRepeat() && m_button->isEnabled())
            m_button->click();
        return true;
    }

private:
    QPushButton *m_button;
};

// The control that takes the focus in place of from: from itself when it still takes it,
// otherwise the next one in tab order that does.
QWidget *focusTaker(QWidget *from)
{
    QWidget *widget = from;
    do {
        if (widget->window() == from->window() && widget->isEnabled() && widget->isVisible()
                && (widget->focusPolicy() & Qt::TabFocus))
            return widget;
        widget = widget->nextInFocusChain();
    } while (widget && widget != from);
    return nullptr;
}

} // namespace

MainForm::MainForm(core::Dialogs &dialogs, QSize designedOuterSize, QWidget *parent)
    : QWidget(parent), m_dialogs(dialogs), m_designedOuterSize(designedOuterSize),
      m_gate(new InputGate(this))
{
    m_pacer.setPump([this] { pump(); });
    m_gate->setOnCloseRequest(&endProgramNow);
    // A press on another window of the program (the preview) may have brought it up over
    // this one; this window stays on top while a command runs.
    m_gate->setOnDroppedPress([this](QWidget *window) {
        if (window != this && QGuiApplication::platformName() != QLatin1String("offscreen"))
            raise();
    });
    setFont(formFont());
    resize(designedOuterSize - designedFrame);

    // The rows both windows share, as designed.
    using core::Field;
    Label1 = makeCaption(Field::Edit1, 8, 58);
    Edit1 = makeField(Field::Edit1, 72, 56, 121, 21);
    Label6 = makeUnit(Field::Edit1, 200, 58);
    Label2 = makeCaption(Field::Edit2, 8, 80);
    Edit2 = makeField(Field::Edit2, 72, 80, 121, 21);
    makeReadOnly(Edit2);
    Label7 = makeUnit(Field::Edit2, 200, 82);
    Label3 = makeCaption(Field::Edit3, 8, 108);
    Edit3 = makeField(Field::Edit3, 88, 104, 105, 21);
    Label8 = makeUnit(Field::Edit3, 200, 106);
    Label4 = makeCaption(Field::Edit4, 8, 132);
    Edit4 = makeField(Field::Edit4, 112, 128, 81, 21);
    Label9 = makeUnit(Field::Edit4, 200, 130);
    Label5 = makeCaption(Field::Edit5, 8, 154);
    Edit5 = makeField(Field::Edit5, 96, 152, 97, 21);
    Label10 = makeUnit(Field::Edit5, 200, 154);
    Button1 = makeButton(core::texts::openButton, 8, 200, 83, 25);
    Button2 = makeButton(core::texts::generateButton, 96, 200, 105, 25);
    Edit7 = makeField(Field::Edit7, 216, 200, 233, 21);
    makeReadOnly(Edit7);
    Button3 = makeButton(core::texts::saveButton, 8, 232, 75, 25);
    Gauge1 = new Gauge(this);
    Gauge1->setGeometry(88, 232, 361, 25);
    Gauge1->setBarColour(QColor(0x00, 0x00, 0xFF));

    // The first control in tab order holds the focus when the window first shows.
    Button1->setFocus();
}

MainForm::~MainForm()
{
    // Marks of a command that did not finish would point at controls about to go.
    m_pacer.discard();
}

void MainForm::attach(const OwnControls &own)
{
    m_boxes = { own.checkBox1, own.checkBox2, own.checkBox3 };
    m_listings = { own.listBox1, own.listBox2 };
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fieldRepaints[i].field = m_fields[i];
}

QLabel *MainForm::makeLabel(const char *text, int left, int top)
{
    auto *label = new QLabel(toQString(text), this);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLabel *MainForm::makeBanner(const char *text, int left, int top)
{
    auto *label = new QLabel(toQString(text), this);
    label->setFont(bannerFont());
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLabel *MainForm::makeCaption(core::Field field, int left, int top)
{
    return makeLabel(core::fieldRow(field).caption, left, top);
}

QLabel *MainForm::makeUnit(core::Field field, int left, int top)
{
    return makeLabel(core::fieldRow(field).unit, left, top);
}

QLineEdit *MainForm::makeField(core::Field field, int left, int top, int width, int height)
{
    auto *edit = new QLineEdit(toQString(core::fieldRow(field).initialText), this);
    edit->setGeometry(left, top, width, height);
    m_fields[static_cast<std::size_t>(index(field))] = edit;
    return edit;
}

QComboBox *MainForm::makeChoice(core::Field field, int left, int top, int width, int height)
{
    auto *box = new QComboBox(this);
    for (const char *item : core::fieldRow(field).choices.items)
        box->addItem(toQString(item));
    box->setGeometry(left, top, width, height);
    m_choices[static_cast<std::size_t>(index(field))] = box;
    return box;
}

QPushButton *MainForm::makeButton(const char *text, int left, int top, int width, int height)
{
    auto *button = new QPushButton(toQString(text), this);
    button->setAutoDefault(false);
    button->installEventFilter(new ReturnClicks(button));
    button->setGeometry(left, top, width, height);
    return button;
}

QCheckBox *MainForm::makeCheckBox(const char *text, int left, int top, int width, int height)
{
    auto *box = new QCheckBox(toQString(text), this);
    box->setGeometry(left, top, width, height);
    return box;
}

ListingView *MainForm::makeListing(int left, int top, int width, int height)
{
    auto *view = new ListingView(this);
    view->setGeometry(left, top, width, height);
    return view;
}

void MainForm::makeReadOnly(QLineEdit *field)
{
    field->setReadOnly(true);
    // Qt has no menu colour of its own; its styles paint menus on the window colour.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    field->setPalette(palette);
}

void MainForm::setTabOrderChain(std::initializer_list<QWidget *> chain)
{
    QWidget *previous = nullptr;
    for (QWidget *widget : chain) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void MainForm::onClick(QPushButton *button, std::function<void()> handler)
{
    connect(button, &QPushButton::clicked, this,
            [this, handler = std::move(handler)] { runHandler(handler); });
}

void MainForm::onLeave(QLineEdit *field, std::function<void()> handler)
{
    // A command that moves the focus itself (Qt hands it on when a focused button is disabled)
    // is not the user leaving the field.
    field->installEventFilter(
            new platform::FocusLeaveFilter(field, [this, handler = std::move(handler)] {
                if (!m_handlerRunning)
                    runHandler(handler, Kind::Plain);
            }));
}

void MainForm::bindEvents(Handlers handlers)
{
    onClick(Button1, std::move(handlers.button1Click));
    onClick(Button2, std::move(handlers.button2Click));
    onClick(Button3, std::move(handlers.button3Click));
    onLeave(Edit1, std::move(handlers.edit1Change));
    runHandler(handlers.formCreate, Kind::Plain);
}

void MainForm::viewOnDoubleClick(ListingView *listing, const char *source, SourceImageMaker image)
{
    // Plain: the view's window must stay in front, and the listing keeps taking input.
    connect(listing, &ListingView::listingDoubleClicked, this,
            [this, listing, source = QString::fromUtf8(source), image = std::move(image)] {
                runHandler(
                        [&] {
                            view::openProgramView(
                                    *listing, source, this, image ? image() : nullptr);
                        },
                        Kind::Plain);
            });
}

void MainForm::centreOnPrimaryScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect();
    move(area.topLeft() + platform::centredPosition(area.size(), m_designedOuterSize));
}

void MainForm::runHandler(const std::function<void()> &handler, Kind kind)
{
    const bool outer = !m_handlerRunning;
    // A command asked for while another holds the thread (an event that reached the window
    // some other way than input) is not run: one command at a time, as the user can start them.
    if (!outer && kind == Kind::Command)
        return;
    const bool command = outer && kind == Kind::Command;
    m_handlerRunning = true;
    // The window's own focus control, also when another window is the active one: the
    // window gives it the focus when the user comes back.
    const QPointer<QWidget> focusBefore = focusWidget();
    const bool wasActive = isActiveWindow();
    std::optional<ActivationWatch> activation;
    if (command) {
        activation.emplace(windowHandle());
        // No control looks ready for typing while the command holds the thread (disabling
        // the focused button would hand the focus on to a field); it comes back at the end.
        if (QWidget *focused = focusWidget())
            focused->clearFocus();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        pump(); // the cursor reaches the screen before the work begins
    }
    platform::guarded(m_dialogs, *this, [this, &handler] {
        try {
            handler();
        } catch (...) {
            flushRepaints(); // the error box then finds the window as the handler left it
            throw;
        }
    });
    flushRepaints();
    if (command) {
        // Input made while the command held the thread and not yet seen is dropped now.
        pump();
        restoreFocus(focusBefore, wasActive && !activation->userWentElsewhere());
        QGuiApplication::restoreOverrideCursor();
    }
    if (outer)
        m_handlerRunning = false;
}

void MainForm::flushRepaints()
{
    for (ListingView *view : m_listings)
        if (view)
            view->showAppended();
    if (m_pacer.hasPending())
        m_pacer.flush();
}

void MainForm::pump()
{
    InputGate::Closed closed(*m_gate);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void MainForm::restoreFocus(QWidget *before, bool takeActivation)
{
    // A window the command showed and hid (the preview) may have left none active. A window
    // the user went to keeps the keyboard: what they type there is not meant for this one.
    const bool activate = takeActivation && isVisible() && !isActiveWindow();
    if (activate)
        activateWindow();
    if (before && before->window() == this)
        if (QWidget *taker = focusTaker(before); taker && focusWidget() != taker)
            taker->setFocus(Qt::OtherFocusReason);
    if (activate)
        pump(); // the window system's answer: the window active, the focus on its control
}

void MainForm::FieldRepaint::repaintPaced()
{
    if (field)
        field->repaint();
}

QLineEdit *MainForm::field(core::Field field) const
{
    QLineEdit *edit = m_fields[index(field)];
    if (!edit)
        throw std::logic_error("the window has no such field");
    return edit;
}

QComboBox *MainForm::choice(core::Field field) const
{
    QComboBox *box = m_choices[static_cast<std::size_t>(index(field))];
    if (!box)
        throw std::logic_error("the window has no such choice");
    return box;
}

QPushButton *MainForm::button(core::Button button) const
{
    switch (button) {
    case core::Button::Button1:
        return Button1;
    case core::Button::Button2:
        return Button2;
    case core::Button::Button3:
        return Button3;
    }
    throw std::logic_error("the window has no such button");
}

platform::PacedTarget &MainForm::fieldRepaint(core::Field field)
{
    FieldRepaint &target = m_fieldRepaints[index(field)];
    if (!target.field)
        throw std::logic_error("the window has no such field");
    return target;
}

ListingView *MainForm::listing(core::ListBox listBox) const
{
    ListingView *view = m_listings[static_cast<int>(listBox)];
    if (!view)
        throw std::logic_error("the window has no such list box");
    return view;
}

} // namespace forms
