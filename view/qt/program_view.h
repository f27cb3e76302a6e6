#pragma once

#include "program_canvas.h"

#include "core/cutter.h"
#include "core/listing.h"
#include "core/parallel_work.h"
#include "view/source_image.h"
#include "view/toolpath.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class QVBoxLayout;

namespace platform {
class ListingView;
}

namespace view {

// What a view knows beside the program.
struct ViewContext
{
    // The image and the fields the program was made from, when it is opened from a
    // converter's listing: shown beside the carving, and the difference from it.
    std::shared_ptr<const SourceImage> image;
    // The per-user settings file that keeps the view's rapid rate; empty: none is kept.
    std::string settingsPath;
};

// A program seen before the machine runs it: the picture of its moves, or the work as the
// cutter carves it ("Faragás", with the image and the difference from it when they are
// known), and beside it its figures (lines, distances, deepest cut, the area cut, the
// estimated time), the depth legend and the lines that could not be read.
class ProgramView : public QWidget
{
    Q_OBJECT

public:
    // source: what the program is (a listing's caption, a file's name), for the title.
    ProgramView(std::shared_ptr<const Toolpath> toolpath, const QString &source,
            QWidget *parent = nullptr, ViewContext context = {});
    // The program read by reader beside the window's thread, its progress shown meanwhile;
    // reader is told whether to stop and tells how far it has come, and gives nothing once it
    // stops. An error it raises is said in the window.
    using ProgramReader =
            std::function<std::shared_ptr<const Toolpath>(core::BackgroundTask::Control &)>;
    ProgramView(ProgramReader reader, const QString &source, QWidget *parent = nullptr,
            ViewContext context = {});
    ~ProgramView() override;

    // Whether the program is read and shown; the rest of the view waits for it.
    bool isLoaded() const { return m_canvas != nullptr; }

    // Null until the program is read.
    ProgramCanvas *canvas() const { return m_canvas; }
    const Toolpath &toolpath() const { return m_picture->toolpath(); }
    // The text shown for one figure, by its name: lines, unreadable, cutLength, travelLength,
    // deepestCut, workArea, time, timeNote, deeper, shallower.
    QString figureText(const char *name) const;

    // Shows a layer; a carved one starts the carving when it is not made yet.
    void showLayer(ProgramCanvas::Layer layer);
    // The cutter the carving is made with: the program's own, the fields', or chosen here.
    core::Cutter cutter() const;
    void setCutter(const core::Cutter &cutter);
    // Whether the carving is being made.
    bool carving() const { return m_task != nullptr; }
    // The rapid rate the time counts travel at, mm / min; 0 for the feed rate.
    void setRapidRate(int rate);
    // Writes the layer on view, the whole work, as a PNG image; false when it cannot.
    bool exportPicture(const QString &path) const;
    // The picture exportPicture writes.
    QImage exportedPicture() const;

signals:
    // The program read beside the window's thread is shown.
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUp(const QString &source);
    void fitSide();
    void build(std::shared_ptr<const Toolpath> toolpath);
    QLabel *addFigure(
            class QFormLayout *form, const char *caption, const char *name, const QString &text);
    void startCarving();
    void checkCarving();
    void showTime();
    // Keeps the rapid rate on view in the per-user settings file.
    void keepRapidRate();
    void showDifference();
    void chooseExport();

    std::shared_ptr<const Toolpath> m_toolpath;
    std::shared_ptr<const ToolpathPicture> m_picture;
    ViewContext m_context;
    ProgramCanvas *m_canvas = nullptr;
    QVBoxLayout *m_outer = nullptr;
    QWidget *m_waiting = nullptr;
    QWidget *m_side = nullptr;
    QLabel *m_loadingState = nullptr;
    std::unique_ptr<core::BackgroundTask> m_reading;
    QListWidget *m_unreadable = nullptr;
    QComboBox *m_layer = nullptr;
    QComboBox *m_shape = nullptr;
    QDoubleSpinBox *m_diameter = nullptr;
    QSpinBox *m_angle = nullptr;
    QSpinBox *m_rapid = nullptr;
    QTimer *m_rapidKeeper = nullptr; // running while a changed rate waits to be kept
    QProgressBar *m_progress = nullptr;
    QLabel *m_carvingState = nullptr;
    QWidget *m_legend = nullptr;
    QTimer *m_poll = nullptr;
    std::unique_ptr<core::BackgroundTask> m_task;
    std::shared_ptr<std::shared_ptr<const CarvingPicture>> m_made;
};

// The figures' texts.
QString millimetreText(double value); // up to three decimals, '.' as in the listings
// h:mm:ss, rounded up to the next second; beyond a trillion hours "több mint" that.
QString durationText(double minutes);
QString problemText(const UnreadableLine &line);
// A line's bytes as the list of unreadable lines shows them: characters of other scripts,
// controls and bytes that are not UTF-8 by their codes (\u0905, \x07, \xFF).
QString shownText(std::string_view bytes);
// One entry of that list: the line's number, its text (the beginning of a long one, with how
// much is left out) and why it cannot be read.
QString unreadableText(const UnreadableLine &line);

// Stops with the memory refusal (core::MemoryError) when the view of a program would not fit in
// the memory this process may use: textBytes of text to read yet, lines lines to read into
// moves (at most one a line) and the rasters.
void requireViewMemory(std::uint64_t textBytes, std::size_t lines);

// Reads every line of a listing into a toolpath.
std::shared_ptr<Toolpath> readListing(const core::Listing &listing);

// Sizes and places a window of the programs' own: as large as it asks within the screen's
// room, centred on the screen, or, beside an owner, in the largest room the owner leaves
// free when that room holds it.
void placeWindow(QWidget &window, const QWidget *owner = nullptr);

// The most lines the view reads on the window's thread: a few milliseconds' work.
inline constexpr std::size_t linesReadAtOnce = 200000;
// Reads the lines into a toolpath beside the window's thread.
ProgramView::ProgramReader listingReader(core::Listing::Snapshot lines);

// Opens a window with the view of the listing as it stands, beside owner; nothing when the
// listing holds no program (only what the window put there at creation, or nothing at all).
ProgramView *openProgramView(const platform::ListingView &listing, const QString &source,
        QWidget *owner, std::shared_ptr<const SourceImage> image = nullptr);

} // namespace view
