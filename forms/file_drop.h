#pragma once

#include <QObject>

#include <functional>
#include <string>

class QMimeData;

namespace forms {

class MainForm;

// Files dropped onto a main window: a drop of one local file anywhere on the window (its
// fields too) runs open with the file's path (UTF-8) once the drop is over, as a load from the
// open dialog would. While a handler of the window runs, drops are refused. Other drags, such
// as text onto a field, go on as usual.
class FileDrop : public QObject
{
public:
    FileDrop(MainForm &form, std::function<void(const std::string &)> open);

    // The one local file a drag carries, or an empty text.
    static std::string droppedFile(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MainForm &m_form;
    std::function<void(const std::string &)> m_open;
};

// Lets form take dropped files (FileDrop); the form owns what this makes.
void acceptFileDrops(MainForm &form, std::function<void(const std::string &)> open);

} // namespace forms
