#pragma once

#include "core/core_state.h"
#include "core/dialogs.h"
#include "forms/main_form.h"

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace bmpraster {

// The main window Form1 of bmpraster: the work-area fields, the depth option, the three
// buttons that open, generate and save, the program listing beside the optimised listing that
// is saved, the status field and the gauge. No button is ever disabled.
class TForm1 : public forms::MainForm
{
    Q_OBJECT

public:
    // The designed outer size, which centring uses.
    static constexpr QSize outerSize{ 467, 292 };

    // Constructing the window runs FormCreate.
    TForm1(core::CoreState &state, core::Dialogs &dialogs, QWidget *parent = nullptr);

    // Controls of this window besides those both windows share, in the designed order. The
    // open and save dialogs (OpenDialog1, SaveDialog1) are the Dialogs the window was given.
    platform::ListingView *ListBox1;
    QLabel *Label11;
    QCheckBox *CheckBox2;
    QLabel *Label12;
    platform::ListingView *ListBox2;
    QLineEdit *Edit6;
    QLabel *Label13;
    QLabel *Label14;

    // The load command, run by Button1Click and nothing else.
    void LoadGerber();
    void Button1Click();
    // Loads the file at path (UTF-8) as if it had been chosen in the open dialog, under the
    // window's error handling: the start-up argument and a dropped file come this way.
    void openFile(const std::string &path);
    // The generate command: raster, optimiser, readout.
    void Button2Click();
    // The width field left: the height follows from the bitmap's proportions.
    void Edit1Change();
    // Saves the optimised listing, ListBox2.
    void Button3Click();
    // Caption, centring and usage text.
    void FormCreate();

private:
    core::CoreState &m_state;
};

} // namespace bmpraster
