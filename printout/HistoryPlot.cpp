/*
 * Draws a tag's calibration histories into one PNG, a panel of fixed size for each, stacked from
 * top to bottom. WriteHistoryPlot creates the image and calls DrawPanel for each history.
 * DrawPanel takes its vertical scale from ScaleOf, maps errors and calibrations to pixels, and
 * paints title, grid, tolerance and dates before the points, which therefore lie on top. The
 * panels share one painter, so each sets the pens and fonts it needs.
 */
#include "printout/HistoryPlot.h"

#include "printout/DrawingApplication.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Width = 1200;
constexpr int PanelHeight = 380;
// The margins around the plot hold the scale's numbers at the left, the legend at the right, two
// title lines above and the dates below.
constexpr int Left = 110;
constexpr int Right = 150;
constexpr int Top = 64;
constexpr int Bottom = 56;
constexpr int GridLines = 4;           // each side of zero
constexpr double SmallestScale = 0.05; // % of span

// Taken in turn: with nine colours, the tenth test point gets the first one again.
const QColor PointColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                               QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2),
                               QColor(0x7f, 0x7f, 0x7f), QColor(0xbc, 0xbd, 0x22), QColor(0x17, 0xbe, 0xcf)};

QString WithSeparator(QString text, char decimalSeparator)
{
    if (decimalSeparator != '.')
        text.replace(QLatin1Char('.'), QLatin1Char(decimalSeparator));
    return text;
}

QString Number(double value, int decimals, char decimalSeparator)
{
    return WithSeparator(QString::number(value, 'f', decimals), decimalSeparator);
}

// Up to six significant digits without trailing zeros, so a tolerance of 0.10 reads "0.1".
QString Shortest(double value, char decimalSeparator)
{
    return WithSeparator(QString::number(value, 'g', 6), decimalSeparator);
}

QFont FontOf(int pixels, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The largest error or tolerance drawn, with room above it.
double ScaleOf(const TTagHistory &history)
{
    // The lower bound keeps the scale above zero, by which DrawPanel divides, when errors and
    // tolerances are all zero. A tolerance of 0.1 and a largest error of -0.25 give 0.25 * 1.2 =
    // 0.3.
    double largest = SmallestScale;
    for (const TJournalCalibration &calibration : history.Calibrations) {
        largest = std::max(largest, calibration.TolerancePercent);
        for (const TJournalPoint &point : calibration.AsFound)
            largest = std::max(largest, std::fabs(point.ErrorPercent));
    }
    return largest * 1.2;
}

// The history must hold at least one calibration: the count is a divisor and the last entry gives
// the tolerance.
void DrawPanel(QPainter &painter, const std::string &tag, const TTagHistory &history, int top,
               char decimalSeparator)
{
    const QRect plot(Left, top + Top, Width - Left - Right, PanelHeight - Top - Bottom);
    const double scale = ScaleOf(history);
    // Zero lies in the middle and positive errors go up. The plot is 260 pixels high, so an error
    // equal to the scale is 130 pixels from the middle.
    const auto y = [&](double error) { return plot.center().y() - error / scale * plot.height() / 2.0; };
    const auto count = static_cast<int>(history.Calibrations.size());
    // Calibrations stand in equal slots by their order, not at distances in time, each in the
    // middle of its slot: two in a plot 940 pixels wide are at 235 and 705 from its left edge.
    const auto x = [&](int n) { return plot.left() + (n + 0.5) * plot.width() / count; };

    painter.setPen(Qt::black);
    painter.setFont(FontOf(18, true));
    painter.drawText(
        Left, top + 26,
        QString::fromStdString(tag + "   AIN" + std::to_string(history.Input) + "   " + history.RangeText));
    painter.setFont(FontOf(14, false));
    painter.drawText(Left, top + 48,
                     QStringLiteral("chyba před kalibrací v % rozpětí / as-found error in % of span"));

    painter.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1));
    painter.setFont(FontOf(13, false));
    for (int line = -GridLines; line <= GridLines; ++line) {
        const double error = scale * line / GridLines;
        const int at = static_cast<int>(std::lround(y(error)));
        painter.setPen(QPen(line == 0 ? QColor(0x99, 0x99, 0x99) : QColor(0xdd, 0xdd, 0xdd), 1));
        painter.drawLine(plot.left(), at, plot.right(), at);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, at - 10, Left - 10, 20), Qt::AlignRight | Qt::AlignVCenter,
                         (error > 0 ? QStringLiteral("+") : QString()) + Number(error, 3, decimalSeparator));
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(plot);

    // The tolerance below the points' legend; the same word in both languages.
    const double tolerance = history.Calibrations.back().TolerancePercent;
    // The last calibration's tolerance is drawn over the whole panel, though the scale has room
    // for the earlier ones too. Zero draws no limits and no legend entry.
    if (tolerance > 0) {
        const QPen dashed(QColor(0xcc, 0x22, 0x22), 2, Qt::DashLine);
        painter.setPen(dashed);
        for (const double limit : {tolerance, -tolerance})
            painter.drawLine(QPointF(plot.left(), y(limit)), QPointF(plot.right(), y(limit)));
        const int legend = plot.top() + 10 + static_cast<int>(history.Percents.size()) * 22;
        painter.drawLine(plot.right() + 16, legend, plot.right() + 40, legend);
        painter.setPen(Qt::black);
        painter.drawText(plot.right() + 46, legend + 5,
                         QStringLiteral("± ") + Shortest(tolerance, decimalSeparator) + QStringLiteral(" %"));
    }

    // Dates under the points, thinned out so that they do not overlap.
    painter.setPen(Qt::black);
    // Keeps more than 110 pixels between dates: 8 calibrations give 880 / 940 + 1 = 1 and show
    // each date, 9 give 990 / 940 + 1 = 2 and show every second one.
    const int every = std::max(1, count * 110 / plot.width() + 1);
    for (int n = 0; n < count; n += every)
        painter.drawText(QRectF(x(n) - 60, plot.bottom() + 6, 120, 20), Qt::AlignCenter,
                         QString::fromStdString(history.Calibrations[n].Time.substr(0, 10)));

    painter.setRenderHint(QPainter::Antialiasing, true);
    for (std::size_t p = 0; p < history.Percents.size(); ++p) {
        const QColor colour = PointColours[p % std::size(PointColours)];
        QPainterPath path;
        bool drawing = false;
        for (int n = 0; n < count; ++n) {
            const auto error = AsFoundErrorAt(history.Calibrations[n], history.Percents[p]);
            if (!error) {
                // A calibration without this test point breaks the line, and the next one found
                // starts a new piece; a point alone between two gaps shows only its dot.
                drawing = false;
                continue;
            }
            const QPointF at(x(n), y(*error));
            drawing ? path.lineTo(at) : path.moveTo(at);
            drawing = true;
            // The dots are painted at once without an outline, while the line is collected in the
            // path and drawn over them after the loop.
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(at, 4.5, 4.5);
        }
        // With the dots' brush still set, drawPath would fill the area the line encloses.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, 2));
        painter.drawPath(path);
        const int legend = plot.top() + 10 + static_cast<int>(p) * 22;
        painter.drawLine(plot.right() + 16, legend, plot.right() + 40, legend);
        painter.setPen(Qt::black);
        painter.drawText(plot.right() + 46, legend + 5,
                         Number(history.Percents[p], 0, decimalSeparator) + " %");
    }
    // Switched off again for the next panel, whose grid and frame are drawn with the same painter.
    painter.setRenderHint(QPainter::Antialiasing, false);
}

} // namespace

bool WriteHistoryPlot(const std::string &path, const std::string &tag,
                      const std::vector<TTagHistory> &histories, char decimalSeparator, std::string &error)
{
    const auto application = ApplicationForDrawing();
    // Without histories the image is still one panel high and is saved as a blank white picture.
    const int panels = std::max<int>(1, static_cast<int>(histories.size()));
    QImage image(Width, panels * PanelHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The scope ends the painter before the image is saved.
        QPainter painter(&image);
        for (std::size_t n = 0; n < histories.size(); ++n)
            DrawPanel(painter, tag, histories[n], static_cast<int>(n) * PanelHeight, decimalSeparator);
    }
    if (!image.save(QString::fromStdString(path), "PNG")) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
