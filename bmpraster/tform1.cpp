#include "tform1.h"

#include "cutter_settings.h"
#include "raster_generation.h"
#include "texts.h"

#include "core/conversion.h"
#include "core/errors.h"
#include "core/loading.h"
#include "core/saving.h"
#include "core/work_area.h"
#include "forms/file_drop.h"
#include "forms/source_image_of.h"
#include "platform/text.h"
#include "view/qt/view_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace bmpraster {

TForm1::TForm1(core::CoreState &state, core::Dialogs &dialogs, QWidget *parent)
    : MainForm(dialogs, outerSize, parent), m_state(state)
{
    // The controls only this window has, each at its place and size in pixels; the controls
    // both windows share are made by MainForm. Label13 and Label14 trade places and roles with
    // those of bmptrace.
    Label12 = makeBanner(texts::banner, 96, 8);
    Label14 = makeCaption(core::Field::Edit6, 8, 178);
    Edit6 = makeField(core::Field::Edit6, 88, 176, 105, 21);
    Label13 = makeUnit(core::Field::Edit6, 200, 178);
    CheckBox2 = makeCheckBox(texts::blackDeepestCaption, 256, 176, 129, 17);
    Label11 = makeLabel(texts::listingsCaption, 256, 58);
    ListBox1 = makeListing(256, 72, 193, 33);
    ListBox2 = makeListing(256, 112, 193, 57);
    // The cutter's rows, below the designed ones.
    Label15 = makeCaption(core::Field::ComboBox1, 8, 268);
    ComboBox1 = makeChoice(core::Field::ComboBox1, 88, 264, 105, 21);
    CheckBox3 = makeCheckBox(texts::allowForCutterCaption, 256, 266, 129, 17);
    Label16 = makeCaption(core::Field::Edit8, 8, 292);
    Edit8 = makeField(core::Field::Edit8, 88, 288, 105, 21);
    Label17 = makeUnit(core::Field::Edit8, 200, 290);
    Label18 = makeCaption(core::Field::ComboBox2, 256, 292);
    ComboBox2 = makeChoice(core::Field::ComboBox2, 296, 288, 153, 21);
    Label19 = makeCaption(core::Field::Edit9, 8, 316);
    Edit9 = makeField(core::Field::Edit9, 88, 312, 105, 21);
    Label20 = makeUnit(core::Field::Edit9, 200, 314);
    Label21 = makeCaption(core::Field::Edit10, 256, 316);
    Edit10 = makeField(core::Field::Edit10, 296, 312, 129, 21);
    Label22 = makeUnit(core::Field::Edit10, 432, 314);
    Edit8->setEnabled(false); // the flat cutter has no angle
    attach({ nullptr, CheckBox2, CheckBox3, ListBox1, ListBox2 });
    const auto image = [this]() -> std::shared_ptr<const view::SourceImage> {
        auto image = forms::sourceImageOf(port(), m_state, view::SourceImage::Kind::Relief);
        if (!image)
            return nullptr;
        image->blackDeepest = port().checked(core::Box::CheckBox2);
        // The view carves with the cutter the fields name; one it cannot read leaves the
        // choice to the program's comment or to the view.
        try {
            const CutterTexts cutter = cutterTexts(port());
            image->cutter = core::Cutter(cutter.shape,
                    core::toDecimal(port().text(core::Field::Edit6), m_state.decimalSeparator),
                    cutter.shape == core::CutterShape::Vee
                            ? core::toDecimal(cutter.angle, m_state.decimalSeparator)
                            : 90.0L);
        } catch (const core::Error &) {
        }
        return image;
    };
    viewOnDoubleClick(ListBox1, view::texts::generatedListing, image);
    viewOnDoubleClick(ListBox2, view::texts::optimisedListing, image);

    setTabOrderChain({ Button1, ListBox1, Edit1, Edit2, Button2, Button3, Edit3, Edit4, Edit5,
            CheckBox2, Edit7, ListBox2, Edit6, ComboBox1, CheckBox3, Edit8, ComboBox2, Edit9,
            Edit10 });

    bindEvents({ [this] { Button1Click(); }, [this] { Button2Click(); }, [this] { Button3Click(); },
            [this] { Edit1Change(); }, [this] { FormCreate(); } });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { runHandler([this] { ComboBox1Change(); }, Kind::Plain); });
    // A file dropped onto the window loads as if it had been chosen in the open dialog.
    forms::acceptFileDrops(*this, [this](const std::string &path) { openFile(path); });
}

void TForm1::FormCreate()
{
    setWindowTitle(platform::toQString(texts::windowTitle));
    centreOnPrimaryScreen();
    for (const char *line : texts::usage)
        port().append(core::ListBox::ListBox1, line);
}

void TForm1::ComboBox1Change()
{
    const core::CutterShape cutter = shapeOf(platform::toUtf8(ComboBox1->currentText()));
    const bool flat = cutter == core::CutterShape::Flat;
    if (flat != CheckBox3->isEnabled()) {
        if (flat) {
            CheckBox3->setChecked(m_flatAllowedFor);
        } else {
            m_flatAllowedFor = CheckBox3->isChecked();
            CheckBox3->setChecked(true);
        }
        CheckBox3->setEnabled(flat);
    }
    Edit8->setEnabled(cutter == core::CutterShape::Vee);
}

void TForm1::LoadGerber()
{
    core::loadBitmap(port(), dialogs(), m_state, texts::windowTitle, false);
}

void TForm1::Button1Click()
{
    LoadGerber();
}

void TForm1::openFile(const std::string &path)
{
    runHandler([this, &path] {
        core::loadBitmapFile(port(), dialogs(), m_state, path, texts::windowTitle, false);
    });
}

void TForm1::Button2Click()
{
    generate(port(), dialogs(), m_state);
}

void TForm1::Edit1Change()
{
    core::recomputeHeight(port(), m_state);
}

void TForm1::Button3Click()
{
    core::saveProgram(port(), dialogs(), core::ListBox::ListBox2, false,
            core::controllerSaving(m_state, texts::programName, core::Windows::Raster));
}

} // namespace bmpraster
