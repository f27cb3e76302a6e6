#pragma once

#include <QString>
#include <QWidget>

class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QVBoxLayout;

namespace platform {
class ProgramView;
}

namespace bmpview {

// The window of bmpview: the view of one saved program, replaced by the next one opened
// (Ctrl+O) or dropped on it.
class ViewerWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ViewerWindow(QWidget *parent = nullptr);

    // Reads the file and shows it; a file that cannot be read keeps what is shown and says so.
    // True when the file was shown.
    bool openFile(const QString &path);
    // The open dialog; a cancelled one changes nothing.
    void chooseFile();

    platform::ProgramView *view() const { return m_view; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QLabel *m_hint;
    platform::ProgramView *m_view = nullptr;
    QString m_folder; // where the dialog opens
};

} // namespace bmpview
