/*
 * Shows a G-code program in a window: its moves or the simulated carving on a canvas, with
 * figures, a legend and the unreadable lines beside it. A view gets its toolpath either ready-made
 * or from a reader run on a background task, and both ways end in build, which makes the canvas
 * and the widgets; until then m_canvas is null and the public calls return early. One timer,
 * m_poll, watches the reading first and the carving afterwards, so widgets are touched on the
 * window's thread alone. A change of layer or cutter leads to startCarving, and checkCarving takes
 * over its result. The free functions at the end read a listing, place the window and open it.
 */
#include "program_view.h"

#include "view_texts.h"

#include "core/controller_settings_file.h"
#include "core/errors.h"
#include "core/memory_budget.h"
#include "core/parallel_work.h"
#include "platform/listing_view.h"
#include "view/carving.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace view {

namespace {

// The texts are UTF-8 bytes, so they are decoded as such; a Latin-1 conversion would garble the
// accented letters.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The depth ramp with the depth range beside it, and what the other marks mean.
class DepthLegend : public QWidget
{
public:
    // The canvas is asked at each painting for its layer and carving, so the legend keeps no copy
    // of either. Whoever changes them has to call update() on the legend, as showLayer and
    // checkCarving do.
    DepthLegend(std::shared_ptr<const ToolpathPicture> picture, const ProgramCanvas *canvas,
            QWidget *parent)
        : QWidget(parent), m_picture(std::move(picture)), m_canvas(canvas)
    {
        // Wide enough for the longest caption beside its sample line.
        int captions = 0;
        for (const char *caption :
                { texts::cutLegend, texts::travelLegend, texts::shallowerLegend })
            captions = std::max(captions, fontMetrics().horizontalAdvance(text(caption)));
        // Captions start at x = 26, beside samples 18 pixels wide, and 4 pixels stay free on the
        // right. A caption of 230 pixels gives a width of 260, a short one still 220.
        setMinimumSize(std::max(220, 26 + captions + 4), 190);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // This test comes before a painter is opened, because paintCarvingLegend opens its own and
        // a widget takes only one active painter at a time.
        if (m_canvas->layer() != ProgramCanvas::Layer::Moves) {
            paintCarvingLegend();
            return;
        }
        QPainter painter(this);
        const ProgramFigures &figures = m_picture->toolpath().figures();
        const int lineHeight = fontMetrics().height();
        int y = 0;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(0, y + fontMetrics().ascent(), text(texts::depthLegend));
        y += lineHeight + 4;
        const int barHeight = 80;
        if (figures.hasCut) {
            for (int i = 0; i < barHeight; ++i) {
                // Dividing by barHeight - 1 makes the first row exactly the shallowest depth (0 /
                // 79) and the last exactly the deepest (79 / 79), which are the two depths written
                // beside the bar.
                const double share = static_cast<double>(i) / (barHeight - 1);
                const double depth = figures.shallowestCut
                        + share * (figures.deepestCut - figures.shallowestCut);
                painter.fillRect(0, y + i, 18, 1, m_picture->depthColour(depth));
            }
            // The depths are compared below as they are written, not as doubles: -1.0001 and
            // -1.0002 both read -1, and one depth written twice would look like a range.
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(26, y + fontMetrics().ascent(),
                    millimetreText(figures.shallowestCut) + QStringLiteral(" mm"));
            // One depth only: one figure.
            if (millimetreText(figures.deepestCut) != millimetreText(figures.shallowestCut))
                painter.drawText(26, y + barHeight,
                        millimetreText(figures.deepestCut) + QStringLiteral(" mm"));
        } else {
            painter.drawText(0, y + fontMetrics().ascent(), text(texts::noCut));
        }
        // The height of the bar is skipped even when nothing is cut, so the marks below stay at
        // the same place for every program.
        y += barHeight + 10;
        const int middle = lineHeight / 2;
        painter.setPen(QPen(m_picture->depthColour(figures.deepestCut), 2));
        painter.drawLine(0, y + middle, 18, y + middle);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(26, y + fontMetrics().ascent(), text(texts::cutLegend));
        y += lineHeight + 2;
        painter.setPen(QPen(ToolpathPicture::travelColour(), 1, Qt::DashLine));
        painter.drawLine(0, y + middle, 18, y + middle);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(26, y + fontMetrics().ascent(), text(texts::travelLegend));
        y += lineHeight + 2;
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(0, 150, 0), 2));
        painter.drawEllipse(QPointF(9, y + middle), 7, 7);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(26, y + fontMetrics().ascent(), text(texts::startLegend));
        y += lineHeight + 2;
        painter.setPen(QPen(QColor(200, 0, 0), 2));
        painter.drawRect(QRectF(4, y + middle - 5, 10, 10));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(26, y + fontMetrics().ascent(), text(texts::endLegend));
    }

private:
    // The carving's tones from the stock's top to the deepest any cell can lie, and the
    // difference's two colours when it is on view.
    void paintCarvingLegend()
    {
        QPainter painter(this);
        const int lineHeight = fontMetrics().height();
        const int ascent = fontMetrics().ascent();
        int y = 0;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(0, y + ascent, text(texts::depthLegend));
        y += lineHeight + 4;
        // There is no carving before the first one is made, while another is being computed or
        // after one has failed. Only the caption is drawn then.
        const CarvingPicture *carving = m_canvas->carving();
        if (!carving)
            return;
        const int barHeight = 80;
        // A tone is chosen by the share of the full depth, 0 at the stock's top and 1 at the
        // deepest, so the bar looks the same for every carving and only the figure under it
        // changes.
        for (int i = 0; i < barHeight; ++i)
            painter.fillRect(0, y + i, 18, 1,
                    CarvingPicture::tone(static_cast<double>(i) / (barHeight - 1)));
        painter.drawText(26, y + ascent, QStringLiteral("0 mm (") + text(texts::stockTop) + ")");
        painter.drawText(26, y + barHeight, millimetreText(carving->carving().deepest()) + " mm");
        y += barHeight + 10;
        if (m_canvas->layer() != ProgramCanvas::Layer::Difference || !carving->hasImage())
            return;
        for (const auto &[colour, caption] :
                { std::pair(CarvingPicture::deeperColour(), texts::deeperLegend),
                        std::pair(CarvingPicture::shallowerColour(), texts::shallowerLegend) }) {
            painter.fillRect(0, y + 2, 18, lineHeight - 4, colour);
            painter.drawText(26, y + ascent, text(caption));
            y += lineHeight + 2;
        }
    }

    std::shared_ptr<const ToolpathPicture> m_picture;
    // The picture is shared, the canvas only pointed to: build makes canvas and legend together
    // and both stay as long as the view, so the pointer must not be given a canvas with a shorter
    // life.
    const ProgramCanvas *m_canvas;
};

QString countText(std::size_t count)
{
    // Groups of three digits with a thin space, as Hungarian writes large numbers.
    QString digits = QString::number(static_cast<qulonglong>(count));
    // Working from the right keeps the places still to come unmoved by the insertions: 1234567
    // gets its first space at 4, then at 1, and reads 1 234 567. Three digits or fewer never enter
    // the loop.
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QChar(0x202F));
    return digits;
}

// hours:mm:ss of a whole number of seconds.
QString clockText(long long seconds)
{
    // Hours are neither padded nor wrapped at 24: 3725 seconds read 1:02:05, and 360000 read
    // 100:00:00. The number must not be negative, or the parts would carry minus signs;
    // durationText sees to that.
    return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The bytes of the well-formed UTF-8 character that text begins with (no overlong form, no
// surrogate, nothing beyond U+10FFFF), or 0 when it begins with none.
std::size_t utf8Length(std::string_view text)
{
    // Byte 0 is read unchecked, so the text must hold at least one byte. The cast matters where
    // char is signed: 0xC3 would otherwise compare as a negative number.
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    // Leads 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII
    // characters. Bytes 0x80 to 0xBF continue a character and so cannot begin one either; both
    // fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte's range does the rest of the checking. After 0xE0 anything below 0xA0
        // would be overlong, and after 0xED anything above 0x9F a surrogate; likewise 0xF0 needs
        // at least 0x90, and 0xF4 at most 0x8F to stay within U+10FFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, so that a character cut off at the end of the text gives 0 instead
    // of a read past it.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

char32_t utf8Value(std::string_view character)
{
    // Expects exactly one whole character that utf8Length has accepted; nothing is checked again
    // here.
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1)
        return lead;
    // The shift leaves just the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For E2 82 AC the value goes 0x2, 0x82, 0x20AC, six bits for each further byte.
    char32_t value = lead & (0x7F >> character.size());
    for (std::size_t i = 1; i < character.size(); ++i)
        value = (value << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
    return value;
}

// Whether a character is shown as it is: a visible one of the alphabets that need no shaping
// (a line of G-code, a comment in a European language). The others would have the fonts
// searched for scripts they may not support, with a warning for each, for a line that is
// only shown to say it cannot be read.
bool plainCharacter(char32_t code)
{
    // The category is tested first because many control and format characters belong to the common
    // script and would pass the second test. A tab counts as a control here, so shownText lets it
    // through by itself.
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    switch (QChar::script(code)) {
    // Digits, punctuation and most symbols are Common, and combining accents are Inherited, so a
    // line of G-code needs both besides the letters.
    case QChar::Script_Common:
    case QChar::Script_Inherited:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
        return true;
    default:
        return false;
    }
}

} // namespace

QString millimetreText(double value)
{
    // Anything that would round to zero is made zero first, so -0.0002 does not come out as
    // -0.000.
    if (std::abs(value) < 0.0005)
        value = 0;
    QString number = QString::number(value, 'f', 3);
    // Three decimals are always written, so there is a point for this loop to stop at: 12.500
    // becomes 12.5, and 100.000 becomes "100." and then 100, with the zeros of the whole part
    // kept.
    while (number.endsWith(QLatin1Char('0')))
        number.chop(1);
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    return number == QLatin1String("-0") ? QStringLiteral("0") : number;
}

QString durationText(double minutes)
{
    // A trillion hours: far beyond any real program, and its seconds still whole in a double.
    constexpr double longest = 1e12 * 3600;
    // A begun second counts as a whole one: 0.51 minutes are 30.6 seconds and read 0:00:31. The
    // small subtraction keeps rounding noise from adding a second, as when 90 seconds come out as
    // 90.0000000001.
    const double seconds = std::ceil(minutes * 60 - 1e-9);
    // Written as a negation so that a NaN, for which every comparison is false, also lands here,
    // together with infinity. Casting either to long long would be undefined.
    if (!(seconds <= longest))
        return text(texts::timeBeyond) + clockText(static_cast<long long>(longest));
    return clockText(static_cast<long long>(std::max(seconds, 0.0)));
}

// Turns raw bytes into text that can be displayed, writing out whatever is malformed or not plain.
// It is for showing only: a backslash in the line stays as it is, so the result cannot be turned
// back into the bytes.
QString shownText(std::string_view bytes)
{
    QString shown;
    shown.reserve(static_cast<qsizetype>(bytes.size()));
    auto escape = [&shown](const char *prefix, unsigned value, int digits) {
        shown += QLatin1String(prefix)
                + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = utf8Length(bytes.substr(i));
        // One bad byte is written out and the search goes on at the very next, so a broken
        // character does not take the readable ones after it along. A lone 0xC3 before "X1" shows
        // as \xC3X1.
        if (length == 0) {
            escape("\\x", static_cast<unsigned char>(bytes[i]), 2);
            ++i;
            continue;
        }
        const char32_t code = utf8Value(bytes.substr(i, length));
        i += length;
        if (code == '\t' || plainCharacter(code))
            shown += QString::fromUcs4(&code, 1);
        else if (code < 0x80)
            escape("\\x", static_cast<unsigned>(code), 2);
        else
            escape("\\u", static_cast<unsigned>(code), 4);
    }
    return shown;
}

QString problemText(const UnreadableLine &line)
{
    const QString detail = shownText(line.detail);
    // The switch has no default, so a compiler that warns of unhandled enumerators points here
    // when a problem is added. Problems that concern the line as a whole give their text without
    // the detail.
    switch (line.problem) {
    case ReadProblem::None:
        return {};
    case ReadProblem::UnknownCharacter:
        return text(texts::unknownCharacter) + QStringLiteral("„") + detail + QStringLiteral("”");
    case ReadProblem::MissingNumber:
        return text(texts::missingNumber) + detail;
    case ReadProblem::UnknownWord:
        return text(texts::unknownWord) + detail;
    case ReadProblem::UnknownCode:
        return text(texts::unknownCode) + detail;
    case ReadProblem::RepeatedWord:
        return text(texts::repeatedWord) + detail;
    case ReadProblem::ConflictingCodes:
        return text(texts::conflictingCodes) + detail;
    case ReadProblem::NoMotionMode:
        return text(texts::noMotionMode);
    case ReadProblem::MissingAxis:
        return text(texts::missingAxis);
    case ReadProblem::BadFeed:
        return text(texts::badFeed) + detail;
    case ReadProblem::OpenComment:
        return text(texts::openComment);
    case ReadProblem::OutOfRange:
        return text(texts::outOfRange) + detail;
    }
    return {};
}

QString unreadableText(const UnreadableLine &line)
{
    QString shown = QString::number(static_cast<qulonglong>(line.number)) + text(texts::lineWord)
            + shownText(line.text);
    // A cut line holds only its beginning in text, while length is that of the whole line. With a
    // length of 1500 and 300 kept, the note says that 1 200 are left out.
    if (line.cut())
        shown += text(texts::cutLineStart) + countText(line.length - line.text.size())
                + text(texts::cutLineEnd);
    return shown + QStringLiteral(" — ") + problemText(line);
}

ProgramView::ProgramView(std::shared_ptr<const Toolpath> toolpath, const QString &source,
        QWidget *parent, ViewContext context)
    : QWidget(parent), m_context(std::move(context))
{
    // setUp has to come first, since build adds to m_outer and the carving relies on m_poll. With
    // the toolpath at hand the view is complete when this constructor returns, and loaded() is not
    // emitted.
    setUp(source);
    build(std::move(toolpath));
}

ProgramView::ProgramView(
        ProgramReader reader, const QString &source, QWidget *parent, ViewContext context)
    : QWidget(parent), m_context(std::move(context))
{
    setUp(source);
    m_waiting = new QWidget(this);
    auto *waiting = new QVBoxLayout(m_waiting);
    waiting->addStretch(1);
    m_loadingState = new QLabel(text(texts::reading), m_waiting);
    m_loadingState->setObjectName(QStringLiteral("readingState"));
    m_loadingState->setAlignment(Qt::AlignCenter);
    m_loadingState->setWordWrap(true);
    waiting->addWidget(m_loadingState);
    m_progress = new QProgressBar(m_waiting);
    m_progress->setObjectName(QStringLiteral("readingProgress"));
    m_progress->setRange(0, 1000);
    waiting->addWidget(m_progress);
    waiting->addStretch(2);
    m_outer->addWidget(m_waiting);
    // The task and the timer's lambda share this holder. It stays null until the reader has
    // returned, so a reader that throws or gives up leaves null, which is how the failure is told
    // below.
    auto read = std::make_shared<std::shared_ptr<const Toolpath>>();
    m_reading = std::make_unique<core::BackgroundTask>(
            [reader = std::move(reader), read](
                    core::BackgroundTask::Control &control) { *read = reader(control); });
    // setUp has connected the timer to checkCarving; while the program is being read the same
    // timer must serve the reading alone.
    m_poll->disconnect();
    connect(m_poll, &QTimer::timeout, this, [this, read] {
        if (!m_reading->finished()) {
            m_progress->setValue(static_cast<int>(std::lround(m_reading->progress() * 1000)));
            return;
        }
        // The timer goes back to the carving before build and loaded() run, because a slot of
        // loaded() may choose a layer, which starts a carving and this timer with it.
        m_poll->stop();
        m_poll->disconnect();
        connect(m_poll, &QTimer::timeout, this, [this] { checkCarving(); });
        try {
            // An exception of the reader was caught on its own thread and is thrown again here,
            // where a label can show it. The bad_alloc handler has to stand before that of
            // std::exception, which would match it too.
            m_reading->rethrowError();
        } catch (const std::bad_alloc &) {
            m_loadingState->setText(text(texts::programTooLarge));
        } catch (const core::MemoryError &) {
            m_loadingState->setText(text(texts::programTooLarge));
        } catch (const std::exception &error) {
            m_loadingState->setText(QString::fromUtf8(error.what()));
        }
        m_reading.reset();
        // Without a toolpath the view stays as it is, with the message in place of the progress
        // bar. m_canvas remains null, so later calls such as setCutter do nothing.
        if (!*read) {
            m_progress->hide();
            return;
        }
        // The label and the bar are children of the panel and go with it. m_progress is cleared
        // because build uses the same member for the carving's bar.
        delete m_waiting;
        m_waiting = nullptr;
        m_progress = nullptr;
        build(*read);
        emit loaded();
    });
    m_poll->start();
}

void ProgramView::setUp(const QString &source)
{
    setWindowTitle(source.isEmpty() ? text(texts::windowTitle)
                                    : text(texts::windowTitle) + QStringLiteral(" – ") + source);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    // The timer is made stopped; the reading or startCarving starts it. It fires on the window's
    // thread, which is why the results of the tasks can be put into widgets from its slots.
    m_poll = new QTimer(this);
    m_poll->setInterval(50);
    connect(m_poll, &QTimer::timeout, this, [this] { checkCarving(); });
}

// Expects a toolpath that is not null. The order matters at several places: showTime and
// showDifference look up labels by object name, so those have to exist, and stored or default
// values are set before the signals are connected.
void ProgramView::build(std::shared_ptr<const Toolpath> toolpath)
{
    m_toolpath = std::move(toolpath);
    m_picture = std::make_shared<ToolpathPicture>(m_toolpath);
    m_canvas = new ProgramCanvas(m_picture, this);

    auto *side = new QVBoxLayout;
    // A narrow side puts a long row's value below its caption.
    auto *choices = new QFormLayout;
    choices->setRowWrapPolicy(QFormLayout::WrapLongRows);
    m_layer = new QComboBox(this);
    m_layer->setObjectName(QStringLiteral("layer"));
    // Each entry carries its layer as data, and showLayer searches by that data, so the places in
    // the list may change freely. The image and difference layers are offered only with an image,
    // and showLayer ignores a layer that is not listed.
    m_layer->addItem(text(texts::layerMoves), int(ProgramCanvas::Layer::Moves));
    m_layer->addItem(text(texts::layerCarving), int(ProgramCanvas::Layer::Carving));
    if (m_context.image) {
        m_layer->addItem(text(texts::layerImage), int(ProgramCanvas::Layer::Image));
        m_layer->addItem(text(texts::layerDifference), int(ProgramCanvas::Layer::Difference));
    }
    choices->addRow(text(texts::layer) + QStringLiteral(":"), m_layer);
    auto *cutterRow = new QHBoxLayout;
    m_shape = new QComboBox(this);
    m_shape->setObjectName(QStringLiteral("cutterShape"));
    m_shape->addItem(text(texts::flatCutter), int(core::CutterShape::Flat));
    m_shape->addItem(text(texts::ballCutter), int(core::CutterShape::Ball));
    m_shape->addItem(text(texts::veeCutter), int(core::CutterShape::Vee));
    m_diameter = new QDoubleSpinBox(this);
    m_diameter->setObjectName(QStringLiteral("cutterDiameter"));
    m_diameter->setRange(0.1, 50);
    m_diameter->setDecimals(2);
    m_diameter->setSingleStep(0.5);
    m_diameter->setSuffix(text(texts::diameterUnit));
    m_angle = new QSpinBox(this);
    m_angle->setObjectName(QStringLiteral("cutterAngle"));
    // The full angle at the tip. 0 and 180 degrees are left out: the one would have no width, the
    // other no slope.
    m_angle->setRange(1, 179);
    m_angle->setSuffix(text(texts::angleUnit));
    cutterRow->addWidget(m_shape);
    cutterRow->addWidget(m_diameter);
    cutterRow->addWidget(m_angle);
    choices->addRow(text(texts::cutter) + QStringLiteral(":"), cutterRow);
    side->addLayout(choices);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("carvingProgress"));
    // The task reports a share from 0 to 1, and the bar counts in thousandths: 0.25 sets it to
    // 250.
    m_progress->setRange(0, 1000);
    m_progress->setFormat(text(texts::carvingBusy));
    m_progress->hide();
    side->addWidget(m_progress);
    m_carvingState = new QLabel(this);
    m_carvingState->setObjectName(QStringLiteral("carvingState"));
    m_carvingState->setWordWrap(true);
    m_carvingState->hide();
    side->addWidget(m_carvingState);

    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    const ProgramFigures &f = m_picture->toolpath().figures();
    // The second name becomes the label's object name, the key by which showTime, showDifference
    // and figureText find it again. Renaming one here means renaming it there as well.
    addFigure(form, texts::lines, "lines", countText(f.lines));
    addFigure(form, texts::unreadableLines, "unreadable", countText(f.unreadableLines));
    const QString mm = QStringLiteral(" mm");
    addFigure(form, texts::cutLength, "cutLength", millimetreText(f.cutLength) + mm);
    addFigure(form, texts::travelLength, "travelLength", millimetreText(f.travelLength) + mm);
    addFigure(form, texts::deepestCut, "deepestCut",
            f.hasCut ? millimetreText(f.deepestCut) + mm : text(texts::noCut));
    const QString area = f.hasCut
            ? QStringLiteral("X %1 … %2, Y %3 … %4 mm\n(%5 × %6 mm)")
                      .arg(millimetreText(f.cutMinX), millimetreText(f.cutMaxX),
                              millimetreText(f.cutMinY), millimetreText(f.cutMaxY),
                              millimetreText(f.cutMaxX - f.cutMinX),
                              millimetreText(f.cutMaxY - f.cutMinY))
            : text(texts::noCut);
    addFigure(form, texts::workArea, "workArea", area);
    // Made empty, because its text depends on the rapid rate; showTime fills it once that field
    // has its value.
    addFigure(form, texts::machiningTime, "time", QString());
    m_rapid = new QSpinBox(this);
    m_rapid->setObjectName(QStringLiteral("rapidRate"));
    // The lowest value, 0, is shown as the special text instead of a number, and showTime takes it
    // to mean that no rapid rate is given.
    m_rapid->setRange(0, 100000);
    m_rapid->setSingleStep(500);
    m_rapid->setSpecialValueText(text(texts::rapidAtFeed));
    m_rapid->setSuffix(text(texts::rateUnit));
    form->addRow(text(texts::rapidRate) + QStringLiteral(":"), m_rapid);
    if (m_context.image) {
        addFigure(form, texts::deeper, "deeper", QString());
        addFigure(form, texts::shallower, "shallower", QString());
    }
    side->addLayout(form);
    auto *note = new QLabel(this);
    note->setObjectName(QStringLiteral("timeNote"));
    note->setWordWrap(true);
    side->addWidget(note);
    side->addSpacing(8);
    m_legend = new DepthLegend(m_picture, m_canvas, this);
    side->addWidget(m_legend);
    if (!m_picture->toolpath().unreadable().empty()) {
        side->addWidget(new QLabel(text(texts::unreadableCaption), this));
        m_unreadable = new QListWidget(this);
        m_unreadable->setObjectName(QStringLiteral("unreadableLines"));
        m_unreadable->setMinimumHeight(80);
        for (const UnreadableLine &line : m_picture->toolpath().unreadable())
            m_unreadable->addItem(unreadableText(line));
        // The toolpath may keep fewer unreadable lines than it counts, and a last entry then says
        // that there are more.
        if (f.unreadableLines > m_picture->toolpath().unreadable().size())
            m_unreadable->addItem(text(texts::moreUnreadable));
        side->addWidget(m_unreadable, 1);
    } else {
        side->addStretch(1);
    }
    auto *exportButton = new QPushButton(text(texts::exportPicture), this);
    exportButton->setObjectName(QStringLiteral("exportPicture"));
    side->addWidget(exportButton, 0, Qt::AlignLeft);
    auto *hint = new QLabel(text(texts::hint), this);
    hint->setWordWrap(true);
    side->addWidget(hint);

    // The side scrolls rather than push the window past a small screen or a large scale.
    auto *sideWidget = new QWidget;
    // Setting the layout makes its widgets children of sideWidget. findChild still reaches them
    // from the view, as it searches the whole tree below it.
    sideWidget->setLayout(side);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(sideWidget);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_side = scroll;
    fitSide();
    auto *content = new QWidget(this);
    auto *layout = new QHBoxLayout(content);
    layout->addWidget(m_canvas, 1);
    layout->addWidget(scroll);
    m_outer->addWidget(content);
    // After a background reading the view can already be on screen, and a child made then is not
    // shown by its parent's own show().
    content->show();
    // A cutter typed digit by digit is carved once, when the typing pauses.
    auto *recarve = new QTimer(this);
    recarve->setSingleShot(true);
    recarve->setInterval(400);
    connect(recarve, &QTimer::timeout, this, [this] {
        // With only the moves on view and no carving made or under way, a new cutter needs no work
        // yet: showLayer will start with the values of that moment.
        if (m_canvas->layer() != ProgramCanvas::Layer::Moves || m_canvas->carving() || m_task)
            startCarving();
    });
    const auto cutterChanged = [this, recarve] {
        m_angle->setEnabled(m_shape->currentData().toInt() == int(core::CutterShape::Vee));
        recarve->start();
    };
    // The cutter named in the program comes first, then the one given with the image, then a flat
    // one of diameter 1.
    if (m_toolpath->namedCutter())
        setCutter(*m_toolpath->namedCutter());
    else if (m_context.image && m_context.image->cutter)
        setCutter(*m_context.image->cutter);
    else
        setCutter(core::Cutter(core::CutterShape::Flat, 1));
    connect(m_shape, &QComboBox::currentIndexChanged, this, cutterChanged);
    connect(m_diameter, &QDoubleSpinBox::valueChanged, this, cutterChanged);
    connect(m_angle, &QSpinBox::valueChanged, this, cutterChanged);
    connect(m_layer, &QComboBox::currentIndexChanged, this, [this] {
        showLayer(static_cast<ProgramCanvas::Layer>(m_layer->currentData().toInt()));
    });

    if (!m_context.settingsPath.empty()) {
        const std::optional<std::string> kept =
                core::readSetting(m_context.settingsPath, "view", "rapid-rate");
        bool ok = false;
        // Text that is no whole number leaves ok false and the field at 0. A number out of range
        // is brought into it by the spin box.
        const int rate = kept ? QString::fromStdString(*kept).toInt(&ok) : 0;
        if (ok)
            m_rapid->setValue(rate);
    }
    showTime();
    // A rate typed digit by digit or stepped through is written once, when the changes pause.
    m_rapidKeeper = new QTimer(this);
    m_rapidKeeper->setSingleShot(true);
    m_rapidKeeper->setInterval(400);
    connect(m_rapidKeeper, &QTimer::timeout, this, [this] { keepRapidRate(); });
    // Connected after the stored rate was set, so opening a view does not write the same value
    // back. The time follows each change at once; only the writing waits.
    connect(m_rapid, &QSpinBox::valueChanged, this, [this] {
        showTime();
        if (!m_context.settingsPath.empty())
            m_rapidKeeper->start();
    });
    connect(exportButton, &QPushButton::clicked, this, [this] { chooseExport(); });
    showDifference();
    m_canvas->setFocus();
}

ProgramView::~ProgramView()
{
    // A change made less than 400 ms before closing is still waiting for the timer and would be
    // lost. The timer is null if the view closes before build has run.
    if (m_rapidKeeper && m_rapidKeeper->isActive())
        keepRapidRate();
}

void ProgramView::keepRapidRate()
{
    // Not kept is no reason to stop the view: the next one asks again.
    try {
        core::writeSetting(
                m_context.settingsPath, "view", "rapid-rate", std::to_string(m_rapid->value()));
    } catch (const core::InOutError &) {
    }
}

void ProgramView::fitSide()
{
    // The picture keeps two thirds of a narrow window, the figures scroll in the rest.
    if (m_side)
        m_side->setFixedWidth(std::clamp(width() / 3, 300, 410));
}

void ProgramView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitSide();
}

void ProgramView::setRapidRate(int rate)
{
    // The field does not exist before build, so a rate set earlier is dropped. Later it takes the
    // same way as a typed one and is stored too when there is a settings path.
    if (!m_canvas)
        return;
    m_rapid->setValue(rate);
}

void ProgramView::showLayer(ProgramCanvas::Layer layer)
{
    if (!m_canvas)
        return;
    const int index = m_layer->findData(int(layer));
    if (index < 0)
        return;
    // This emits currentIndexChanged, which calls showLayer again with the same layer. The inner
    // call changes no index, so it goes no deeper; a carving it starts has set m_task, and the
    // outer call does not start a second.
    m_layer->setCurrentIndex(index);
    m_canvas->setLayer(layer);
    m_legend->update();
    if (layer != ProgramCanvas::Layer::Moves && !m_canvas->carving() && !m_task)
        startCarving();
}

core::Cutter ProgramView::cutter() const
{
    if (!m_canvas)
        return core::Cutter(core::CutterShape::Flat, 1);
    const auto shape = static_cast<core::CutterShape>(m_shape->currentData().toInt());
    // The angle is passed on whatever the shape; its field is merely disabled for those other than
    // the vee.
    return core::Cutter(shape, m_diameter->value(), m_angle->value());
}

void ProgramView::setCutter(const core::Cutter &cutter)
{
    if (!m_canvas)
        return;
    // Three fields change for one cutter, and the blockers keep them from starting the delayed
    // recarving. What cutterChanged would have done, enabling the angle and carving anew, is
    // therefore done by hand below.
    const QSignalBlocker shapeBlocker(m_shape), diameterBlocker(m_diameter), angleBlocker(m_angle);
    m_shape->setCurrentIndex(m_shape->findData(int(cutter.shape())));
    // The field rounds to two decimals and keeps to its range, so cutter() can return slightly
    // different values from those set: a diameter of 3.1234 becomes 3.12.
    m_diameter->setValue(static_cast<double>(2 * cutter.radius()));
    // The slope is depth over radius, so half the tip's angle is atan(1 / slope): slope 1 gives 90
    // degrees, slope 1.732 gives 60. The field holds whole degrees, hence the rounding.
    const double angle = cutter.shape() == core::CutterShape::Vee
            ? 2 * std::atan(1 / static_cast<double>(cutter.slope())) * 180 / std::numbers::pi
            : 90;
    m_angle->setValue(static_cast<int>(std::lround(angle)));
    m_angle->setEnabled(cutter.shape() == core::CutterShape::Vee);
    if (m_canvas->carving() || m_task)
        startCarving();
}

void ProgramView::startCarving()
{
    // The one carving in hand stops; its thread is waited for, a step of its sweep at most.
    m_task.reset();
    // The old picture is taken away at once, so the canvas never shows a carving that does not
    // belong to the cutter in the fields, and the shares go back to dashes.
    m_canvas->setCarving(nullptr);
    showDifference();
    m_carvingState->hide();
    if (!m_toolpath->figures().hasMoves())
        return;
    // Read here because widgets belong to the window's thread; the task works with this copy,
    // whatever is typed meanwhile.
    const core::Cutter chosen = cutter();
    // Each run gets a holder of its own, filled by the task and read by checkCarving only once the
    // task has finished, so the two threads never use it at the same time.
    auto made = std::make_shared<std::shared_ptr<const CarvingPicture>>();
    m_made = made;
    // The captures share ownership of the toolpath and the image, and nothing of the view itself
    // is used on the other thread.
    m_task = std::make_unique<core::BackgroundTask>(
            [toolpath = m_toolpath, image = m_context.image, chosen, made](
                    core::BackgroundTask::Control &control) {
                std::optional<double> pitchX, pitchY;
                // An image only one pixel wide or high gives no pitch; both stay empty, and the
                // grid is chosen from the toolpath and the cutter alone.
                if (image && image->bitmap.width() > 1 && image->bitmap.height() > 1) {
                    pitchX = image->pitchX();
                    pitchY = image->pitchY();
                }
                const GridShape grid = defaultCarvingGrid(*toolpath, chosen, pitchX, pitchY);
                std::shared_ptr<const Carving> carving = carve(
                        *toolpath, chosen, grid,
                        [&control](double done) { control.progress = done; }, &control.cancel);
                // A cancelled run leaves the holder null. The picture is built here rather than in
                // checkCarving, so that its cost does not hold up the window.
                if (carving && !control.cancel)
                    *made = std::make_shared<CarvingPicture>(std::move(carving), image);
            });
    m_progress->setValue(0);
    m_progress->show();
    m_poll->start();
}

void ProgramView::checkCarving()
{
    if (!m_task)
        return;
    // Until the task is done only the bar moves. Everything below runs once for each carving, on
    // the first tick after its end.
    if (!m_task->finished()) {
        m_progress->setValue(static_cast<int>(std::lround(m_task->progress() * 1000)));
        return;
    }
    m_poll->stop();
    m_progress->hide();
    try {
        // Throws what the task threw, and so skips setCarving. The canvas then keeps the null
        // carving from startCarving, and the label says why there is none.
        m_task->rethrowError();
        m_canvas->setCarving(*m_made);
    } catch (const core::MemoryError &) {
        m_carvingState->setText(text(texts::carvingTooLarge));
        m_carvingState->show();
    } catch (const std::bad_alloc &) {
        m_carvingState->setText(text(texts::carvingTooLarge));
        m_carvingState->show();
    } catch (const std::exception &error) {
        m_carvingState->setText(text(texts::carvingFailed) + QString::fromUtf8(error.what()));
        m_carvingState->show();
    }
    m_task.reset();
    m_made.reset();
    // Called after both outcomes: it shows the shares of a new carving, or dashes when there is
    // none.
    showDifference();
    m_legend->update();
}

void ProgramView::showTime()
{
    const ProgramFigures &f = m_toolpath->figures();
    auto *time = findChild<QLabel *>(QStringLiteral("time"));
    auto *note = findChild<QLabel *>(QStringLiteral("timeNote"));
    const QString unit = QStringLiteral(" (") + text(texts::timeUnit) + QStringLiteral(")");
    const int rapid = m_rapid->value();
    QString noteText;
    // The cases go from the strongest: no moves, then a rapid rate above 0, for which the minutes
    // are computed anew, then the toolpath's own minutes. A time that cannot be told gets no note,
    // as there is nothing to explain.
    if (!f.hasMoves()) {
        time->setText(text(texts::noMoves));
    } else if (rapid > 0) {
        const std::optional<double> minutes = minutesWithRapids(f, rapid);
        time->setText(minutes ? durationText(*minutes) + unit : text(texts::timeUnknown));
        if (minutes)
            noteText = text(texts::timeNoteRapidStart) + QString::number(rapid)
                    + text(texts::timeNoteRapidEnd);
    } else if (f.timeKnown && f.hasFeed) {
        time->setText(durationText(f.minutes) + unit);
        // A program with a single feed has it named in the note; with several, naming the first
        // would mislead.
        noteText = f.feedChanges ? text(texts::timeNoteChanging)
                                 : text(texts::timeNoteStart) + millimetreText(f.firstFeed)
                        + text(texts::timeNoteEnd);
    } else {
        time->setText(text(texts::timeUnknown));
    }
    note->setText(noteText);
    note->setVisible(!noteText.isEmpty());
}

void ProgramView::showDifference()
{
    auto *deeper = findChild<QLabel *>(QStringLiteral("deeper"));
    auto *shallower = findChild<QLabel *>(QStringLiteral("shallower"));
    // The two labels are made only when there is an image to compare with.
    if (!deeper || !shallower)
        return;
    const CarvingPicture *carving = m_canvas->carving();
    // A dash stands for "not compared", which is different from 0.0 %, a comparison that found
    // nothing. A share of 0.1234 reads 12.3 %.
    if (!carving || !carving->difference()) {
        deeper->setText(QStringLiteral("–"));
        shallower->setText(QStringLiteral("–"));
        return;
    }
    const auto percent = [](double share) {
        return QString::number(share * 100, 'f', 1) + QStringLiteral(" %");
    };
    deeper->setText(percent(carving->difference()->deeperShare()));
    shallower->setText(percent(carving->difference()->shallowerShare()));
}

// Gives the picture of the layer on view at its own resolution, independent of the canvas's zoom;
// a null image before build.
QImage ProgramView::exportedPicture() const
{
    if (!m_canvas)
        return {};
    const ProgramCanvas::Layer layer = m_canvas->layer();
    const CarvingPicture *carving = m_canvas->carving();
    // Another layer whose carving is not there yet is exported as the moves too. The finest level
    // is drawn to its end here, so the call may take a while the first time.
    if (layer == ProgramCanvas::Layer::Moves || !carving) {
        while (!m_picture->levelReady(0))
            m_picture->drawStep(0);
        return m_picture->pictureOfLevel(0);
    }
    if (layer == ProgramCanvas::Layer::Image && carving->hasImage()) {
        const QImage &image = carving->overlay(CarvingPicture::Overlay::Image, 0);
        // The pixels are copied bit for bit into a format that ignores alpha, so half-transparent
        // ones come out in full colour and are not blended with a background. The casts need four
        // bytes to a pixel on both sides. Rows are copied singly because each image has its own
        // line stride.
        QImage opaque(image.size(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            std::copy_n(reinterpret_cast<const QRgb *>(image.constScanLine(y)), image.width(),
                    reinterpret_cast<QRgb *>(opaque.scanLine(y)));
        return opaque;
    }
    // A proof large enough to print, small enough to send.
    const Carving &work = carving->carving();
    int level = 0;
    // Takes the first level whose longer side is at most 4096 cells, or the last one there is. A
    // grid of 4096 by 3000 is exported as it is, one of 4097 goes up a level.
    while (level + 1 < work.levels() && std::max(work.columns(level), work.rows(level)) > 4096)
        ++level;
    const QRect cells(0, 0, work.columns(level), work.rows(level));
    // Without an image there is no difference to mark, and the plain relief is returned.
    const bool difference = layer == ProgramCanvas::Layer::Difference && carving->hasImage();
    QImage relief = carving->relief(level, cells, difference);
    if (!difference)
        return relief;
    // The difference's pixel over each cell's centre, by hand: Qt's scaling of large images
    // hands them to threads.
    const QImage &marks = carving->overlay(CarvingPicture::Overlay::Difference, 0);
    const QRectF area = carving->overlayArea(0);
    for (int y = 0; y < relief.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(relief.scanLine(y));
        const int row = cells.bottom() - y;
        for (int x = 0; x < relief.width(); ++x) {
            const QPointF centre = carving->cellArea(level, x, row).center();
            // An area from 0 to 50 mm on 500 pixels puts a centre at 12.34 mm on pixel 123. floor
            // rather than a plain cast keeps centres just left of the image out: -0.4 becomes -1
            // and not 0.
            const int px = static_cast<int>(
                    std::floor((centre.x() - area.left()) / area.width() * marks.width()));
            // Measured down from bottom(), which for a QRectF is the largest Y and so the top edge
            // of the image.
            const int py = static_cast<int>(
                    std::floor((area.bottom() - centre.y()) / area.height() * marks.height()));
            // The carving may reach beyond the image; cells there have nothing to be compared with
            // and keep the relief.
            if (px < 0 || py < 0 || px >= marks.width() || py >= marks.height())
                continue;
            const QRgb mark = reinterpret_cast<const QRgb *>(marks.constScanLine(py))[px];
            // Only opaque marks replace a pixel; elsewhere the relief shows through unchanged.
            if (qAlpha(mark) == 255)
                out[x] = mark;
        }
    }
    return relief;
}

bool ProgramView::exportPicture(const QString &path) const
{
    // Before build the image is null, and saving a null image returns false. The format is given
    // outright, so the path's ending does not decide it.
    return exportedPicture().save(path, "PNG");
}

void ProgramView::chooseExport()
{
    QString path = QFileDialog::getSaveFileName(
            this, text(texts::exportTitle), QString(), text(texts::exportFilter));
    // An empty path means that the dialog was cancelled.
    if (path.isEmpty())
        return;
    // Any other ending stays and gets the suffix added: "part" becomes part.png, "part.v2" becomes
    // part.v2.png, while "part.PNG" is left alone.
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    if (!exportPicture(path))
        QMessageBox::warning(this, text(texts::windowTitle), text(texts::exportError) + path);
}

QLabel *ProgramView::addFigure(
        QFormLayout *form, const char *caption, const char *name, const QString &value)
{
    auto *label = new QLabel(value, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long value (why no time can be estimated) wraps rather than push its caption out.
    label->setWordWrap(true);
    form->addRow(text(caption) + QStringLiteral(":"), label);
    return label;
}

QString ProgramView::figureText(const char *name) const
{
    const auto *label = findChild<QLabel *>(QString::fromLatin1(name));
    // An unknown name, or any name before build, gives an empty string, the same as a figure that
    // has no text.
    return label ? label->text() : QString();
}

void requireViewMemory(std::uint64_t textBytes, std::size_t lines)
{
    // One point is reckoned for each line, and the rasters at their largest whatever the program's
    // size. The count is widened before it is multiplied, so the product does not overflow where
    // size_t has 32 bits.
    core::requireMemory(textBytes + std::uint64_t(lines) * sizeof(ToolPoint)
            + ToolpathPicture::mostRasterBytes);
}

std::shared_ptr<Toolpath> readListing(const core::Listing &listing)
{
    // The memory is asked for before the first line is read, so a program too large is refused at
    // the start and not halfway. The text counts as 0 because the listing already holds it.
    requireViewMemory(0, listing.size());
    auto toolpath = std::make_shared<Toolpath>();
    // The lines must go in from first to last, as G-code modes and positions carry over from one
    // line to the next.
    for (std::size_t i = 0; i < listing.size(); ++i)
        toolpath->addLine(listing.at(i));
    return toolpath;
}

void placeWindow(QWidget &window, const QWidget *owner)
{
    // The owner's screen comes first, then the primary one. With no screen at all the window keeps
    // whatever size and place it has.
    QScreen *screen = owner ? owner->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // What the window manager adds around the window, about.
    const QSize frame(16, 40);
    const QSize smallest = window.minimumSizeHint().expandedTo(QSize(480, 360));
    QRect within = room;
    if (owner && owner->isVisible()) {
        const QRect taken = owner->frameGeometry();
        // The free strips left, right, above and below the owner, so that the new window need not
        // cover it. QRect corners are inclusive, hence the steps of one. In a room of 1920 by 1080
        // with an owner 600 wide at its left edge, the right strip is 1320 by 1080 and the left
        // one is empty.
        const QRect free[] = {
            QRect(QPoint(room.left(), room.top()), QPoint(taken.left() - 1, room.bottom())),
            QRect(QPoint(taken.right() + 1, room.top()), room.bottomRight()),
            QRect(room.topLeft(), QPoint(room.right(), taken.top() - 1)),
            QRect(QPoint(room.left(), taken.bottom() + 1), room.bottomRight()),
        };
        long long best = 0;
        for (const QRect &part : free) {
            // An owner partly off the screen can give strips that reach outside it, so each is cut
            // to the room first. The largest that holds the smallest window with its frame wins;
            // if none does, the whole room is used and the owner may be covered.
            const QRect usable = part.intersected(room);
            const long long size = static_cast<long long>(usable.width()) * usable.height();
            if (usable.width() - frame.width() >= smallest.width()
                    && usable.height() - frame.height() >= smallest.height() && size > best) {
                best = size;
                within = usable;
            }
        }
    }
    const QSize size = QSize(1100, 720).boundedTo(within.size() - frame);
    window.resize(size);
    // move() places the frame's corner, so the frame counts in the centring. In the strip of 1320
    // by 1080 from x = 600, the outer size is 1116 by 760 and the corner goes to 702, 160.
    const QSize outer = size + frame;
    window.move(within.left() + (within.width() - outer.width()) / 2,
            within.top() + (within.height() - outer.height()) / 2);
}

ProgramView::ProgramReader listingReader(core::Listing::Snapshot lines)
{
    // The snapshot sits behind a shared pointer, so copies of the reader share the lines instead
    // of copying them.
    return [lines = std::make_shared<core::Listing::Snapshot>(std::move(lines))](
                   core::BackgroundTask::Control &control) -> std::shared_ptr<const Toolpath> {
        // Asked on the task's thread, so a refusal reaches the view through rethrowError and
        // becomes a message in its window.
        requireViewMemory(0, lines->size());
        auto toolpath = std::make_shared<Toolpath>();
        for (std::size_t i = 0; i < lines->size(); ++i) {
            if (i % 4096 == 0) {
                if (control.cancel)
                    return nullptr;
                control.progress = static_cast<double>(i) / static_cast<double>(lines->size());
            }
            toolpath->addLine(lines->at(i));
        }
        return toolpath;
    };
}

ProgramView *openProgramView(const platform::ListingView &listing, const QString &source,
        QWidget *owner, std::shared_ptr<const SourceImage> image)
{
    // Null tells the caller that there is no program to show; no window is made then.
    if (!listing.listingModel().holdsProgram() || listing.listing().empty())
        return nullptr;
    ViewContext context;
    context.image = std::move(image);
    context.settingsPath = core::controllerSettingsPath();
    // A large listing is read beside the window's thread, from the lines it holds now, so
    // that the double-click returns at once.
    auto *view = listing.listing().size() <= linesReadAtOnce
            ? new ProgramView(readListing(listing.listing()), source, owner, std::move(context))
            : new ProgramView(
                    listingReader(listing.listing().snapshot()), source, owner, std::move(context));
    // A widget with a parent would otherwise be drawn inside it; as a window it stands by itself,
    // yet is still deleted with its owner.
    view->setWindowFlag(Qt::Window);
    // Closing deletes the view, so the returned pointer must not be used after that.
    view->setAttribute(Qt::WA_DeleteOnClose);
    // The owner may be a widget deep inside a window, but the space is free only beside that whole
    // window. The view is placed before it is shown, so it does not jump.
    placeWindow(*view, owner ? owner->window() : nullptr);
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}

} // namespace view
