#pragma once

#include "core/dialogs.h"
#include "platform/qt_dialogs.h"

#include <QString>
#include <QWidget>

#include <functional>

class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace view {
class ProgramView;
}

namespace bmpview {

// The window of bmpview: the view of one saved program, replaced by the next one opened
// (Ctrl+O) or dropped on it, and "Mentés vezérlőnek…" (Ctrl+S), which writes the program shown
// for a controller.
class ViewerWindow : public QWidget
{
    Q_OBJECT

public:
    // dialogs: the dialogs and boxes it opens; Qt's own when none is given.
    explicit ViewerWindow(QWidget *parent = nullptr, core::Dialogs *dialogs = nullptr);

    // The size from which a file is read beside the window's thread, the view showing its
    // progress meanwhile: below it, reading takes a few tens of milliseconds.
    static constexpr qint64 largeFile = 8 << 20;
    // Reads the file and shows it; a file that cannot be read keeps what is shown and says so.
    // True when the file was shown (or, for a large one, is being read).
    bool openFile(const QString &path);
    // The open dialog; a cancelled one changes nothing.
    void chooseFile();
    // "Mentés vezérlőnek…": the save dialog offers the controllers; the program shown is read
    // from its file again and written for the one chosen, as the converters' save writes it
    // (core::saveForController), with the figures it has for a comment block. A program with
    // a line the program view could not read is refused, naming the line. Nothing is shown:
    // nothing happens.
    void saveForController();

    view::ProgramView *view() const { return m_view; }
    QPushButton *saveButton() const { return m_save; }

    // Runs one handler of the window as the converters' windows run theirs: an error that
    // escapes it (a program too large for the memory left) ends in the default error box.
    void guarded(const std::function<void()> &handler);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QLabel *m_hint;
    QPushButton *m_save;
    view::ProgramView *m_view = nullptr;
    platform::QtDialogs m_qtDialogs;
    core::Dialogs &m_dialogs;
    QString m_folder; // where the dialogs open
    QString m_path; // the program shown
};

} // namespace bmpview
