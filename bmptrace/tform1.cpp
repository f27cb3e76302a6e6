#include "tform1.h"

#include "path_generation.h"
#include "texts.h"
#include "tform2.h"

#include "core/loading.h"
#include "core/saving.h"
#include "core/work_area.h"
#include "forms/file_drop.h"
#include "forms/source_image_of.h"
#include "platform/text.h"
#include "view/qt/view_texts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

namespace bmptrace {

TForm1::TForm1(TraceState &state, core::Dialogs &dialogs, QWidget *parent)
    : MainForm(dialogs, outerSize, parent), m_state(state)
{
    // The controls only this window has, each at its place and size in pixels; the controls
    // both windows share are made by MainForm.
    Label12 = makeBanner(texts::banner, 72, 8);
    CheckBox1 = makeCheckBox(texts::diagonalCaption, 24, 176, 105, 17);
    CheckBox2 = makeCheckBox(texts::directionCaption, 152, 176, 97, 17);
    Label13 = makeCaption(core::Field::Edit6, 248, 178);
    Edit6 = makeField(core::Field::Edit6, 328, 176, 89, 21);
    Label14 = makeUnit(core::Field::Edit6, 424, 178);
    Label11 = makeLabel(texts::listingCaption, 256, 58);
    ListBox1 = makeListing(256, 72, 193, 97);
    attach({ CheckBox1, CheckBox2, nullptr, ListBox1, nullptr });
    viewOnDoubleClick(ListBox1, view::texts::optimisedListing, [this] {
        return std::shared_ptr<const view::SourceImage>(
                forms::sourceImageOf(port(), m_state.core, view::SourceImage::Kind::Drawing));
    });

    setTabOrderChain({ Button1, ListBox1, Edit1, Edit2, Button2, Button3, Edit3, Edit4, Edit5,
            Edit7, CheckBox1, CheckBox2, Edit6 });

    bindEvents({ [this] { Button1Click(); }, [this] { Button2Click(); }, [this] { Button3Click(); },
            [this] { Edit1Change(); }, [this] { FormCreate(); } });
    // A file dropped onto the window loads as if it had been chosen in the open dialog.
    forms::acceptFileDrops(*this, [this](const std::string &path) { openFile(path); });
}

void TForm1::setPreviewWindow(TForm2 *form2)
{
    m_form2 = form2;
    if (m_form2)
        m_form2->setMainWindow(this);
}

void TForm1::FormCreate()
{
    setWindowTitle(platform::toQString(texts::windowTitle));
    centreOnPrimaryScreen();
    for (const char *line : texts::usage)
        port().append(core::ListBox::ListBox1, line);
    port().setEnabled(core::Button::Button2, false);
    port().setEnabled(core::Button::Button3, false);
}

void TForm1::LoadGerber()
{
    core::loadBitmap(port(), dialogs(), m_state.core, texts::windowTitle, true);
}

void TForm1::Button1Click()
{
    LoadGerber();
}

void TForm1::openFile(const std::string &path)
{
    runHandler([this, &path] {
        core::loadBitmapFile(port(), dialogs(), m_state.core, path, texts::windowTitle, true);
    });
}

void TForm1::Button2Click()
{
    if (!m_form2)
        throw std::logic_error("the preview window has not been created");
    Form2Preview preview(*m_form2, pacer());
    generatePath(port(), preview, m_state);
}

void TForm1::Edit1Change()
{
    core::recomputeHeight(port(), m_state.core);
}

void TForm1::Button3Click()
{
    core::saveProgram(port(), dialogs(), core::ListBox::ListBox1, true,
            core::controllerSaving(m_state.core, texts::applicationTitle, core::Windows::Trace));
}

} // namespace bmptrace
