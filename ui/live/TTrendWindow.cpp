/*
 * Plots the samples of a buffer filled by its owner and can write them to a CSV log. The owner
 * pushes a sample and then calls SampleAdded, which logs it and either appends it to the plot or
 * falls back to Replot; failed ticks come through TickFailed and go to the log alone. Replot
 * rebuilds the series and both axes, while AppendNewSamples leaves them alone and draws on path
 * items above the chart. PlottedUpToMs, Stepped and ShownInputs, set during a replot, tell whether
 * appending is enough.
 */
#include "ui/live/TTrendWindow.h"

#include "ui/common/WidgetNaming.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsPathItem>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr qint64 MsPerMinute = 60 * 1000;
constexpr int DefaultSpanIndex = 1; // 10 minutes: long enough to see a drift
constexpr double ValueMargin = 0.05;
// The macro only marks the text for translation; tr() looks it up where it is used.
const char *const PauseText = QT_TRANSLATE_NOOP("TTrendWindow", "Pozastavit");
const char *const ResumeText = QT_TRANSLATE_NOOP("TTrendWindow", "Pokračovat");
const char *const StartLogText = QT_TRANSLATE_NOOP("TTrendWindow", "Záznam do CSV…");
const char *const StopLogText = QT_TRANSLATE_NOOP("TTrendWindow", "Ukončit záznam");
// Eight colours told apart at a glance; the chart's own theme repeats after five.
constexpr std::array<QRgb, AnalogInputCount> InputColours = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728,
                                                             0x9467bd, 0x8c564b, 0xe377c2, 0x17becf};
constexpr int LineWidth = 2;
constexpr qreal AppendedLineZ = 100.0; // above the chart's plot area, grid and series

QString DefaultLogFile()
{
    // The quoted parts are literal in Qt's date format and the rest becomes date and time, so
    // names made in different seconds differ.
    const QString name =
        QDateTime::currentDateTime().toString(QStringLiteral("'trend-'yyyyMMdd-HHmmss'.csv'"));
    return QDir::home().filePath(name);
}

// A line of the input's colour on both axes.
QLineSeries *AddInputSeries(QChart *chart, QDateTimeAxis *timeAxis, QValueAxis *valueAxis, int input)
{
    auto *series = new QLineSeries;
    series->setPen(QPen(QColor(InputColours[static_cast<std::size_t>(input)]), LineWidth));
    // The series must belong to the chart before it can be attached to the chart's axes. The chart
    // owns it from here on.
    chart->addSeries(series);
    series->attachAxis(timeAxis);
    series->attachAxis(valueAxis);
    return series;
}

} // namespace

TTrendWindow::TTrendWindow(const TTrendBuffer &buffer, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      Buffer(buffer)
{
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(tr("Trend analogových vstupů"));
    // The default chooser, which SetLogFileChooser can replace. It runs at the press of the log
    // button, so the suggested name carries that moment.
    ChooseLogFile = [this] {
        return QFileDialog::getSaveFileName(this, tr("Záznam do CSV"), DefaultLogFile(),
                                            QStringLiteral("CSV (*.csv)"));
    };

    auto *inputs = new QHBoxLayout;
    for (int n = 0; n < AnalogInputCount; ++n) {
        auto *box = new QCheckBox(QStringLiteral("AIN%1").arg(n), this);
        box->setObjectName(QStringLiteral("InputBox%1").arg(n));
        // Ticked before the signal is connected; the other way round this would call Replot while
        // the chart does not exist yet.
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, &TTrendWindow::Replot);
        InputBoxes[static_cast<std::size_t>(n)] = box;
        inputs->addWidget(box);
    }
    inputs->addStretch();

    SpanLabel = Named(new QLabel(tr("Časová osa"), this), "SpanLabel");
    SpanBox = Named(new QComboBox(this), "SpanBox");
    for (const int minutes : SpanMinutes)
        SpanBox->addItem(QStringLiteral("%1 min").arg(minutes));
    // Also set before connecting, for the same reason as the ticks above.
    SpanBox->setCurrentIndex(DefaultSpanIndex);
    SpanLabel->setBuddy(SpanBox);
    connect(SpanBox, &QComboBox::currentIndexChanged, this, &TTrendWindow::Replot);
    PauseButton = Named(new QPushButton(tr(PauseText), this), "PauseButton");
    PauseButton->setCheckable(true);
    connect(PauseButton, &QPushButton::toggled, this, [this](bool paused) {
        PauseButton->setText(tr(paused ? ResumeText : PauseText));
        // Holds the end of the axis at the newest sample, or at the present when there is none.
        // Replot reads it, so changing the span or the inputs during a pause leaves out samples
        // that came later.
        if (paused)
            PausedAtMs =
                Buffer.Size() > 0 ? Buffer.At(Buffer.Size() - 1).TimeMs : QDateTime::currentMSecsSinceEpoch();
        Replot();
    });
    LogButton = Named(new QPushButton(tr(StartLogText), this), "LogButton");
    connect(LogButton, &QPushButton::clicked, this, &TTrendWindow::LogButtonClick);
    auto *controls = new QHBoxLayout;
    controls->addWidget(SpanLabel);
    controls->addWidget(SpanBox);
    controls->addSpacing(12);
    controls->addWidget(PauseButton);
    controls->addStretch();
    controls->addWidget(LogButton);

    Chart = new QChart;
    Chart->setObjectName(QStringLiteral("Chart"));
    Chart->legend()->setAlignment(Qt::AlignBottom);
    Chart->setLocalizeNumbers(true);
    TimeAxis = new QDateTimeAxis;
    TimeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    TimeAxis->setTitleText(tr("Čas"));
    ValueAxis = new QValueAxis;
    // The axes go in before the series, since AddInputSeries attaches each series to both.
    Chart->addAxis(TimeAxis, Qt::AlignBottom);
    Chart->addAxis(ValueAxis, Qt::AlignLeft);
    for (int n = 0; n < AnalogInputCount; ++n) {
        Series[static_cast<std::size_t>(n)] = AddInputSeries(Chart, TimeAxis, ValueAxis, n);
        Series[static_cast<std::size_t>(n)]->setName(QStringLiteral("AIN%1").arg(n));
    }
    for (int n = 0; n < AnalogInputCount; ++n) {
        auto *line = new QGraphicsPathItem(Chart);
        line->setPen(QPen(QColor(InputColours[static_cast<std::size_t>(n)]), LineWidth));
        line->setZValue(AppendedLineZ);
        AppendedLines[static_cast<std::size_t>(n)] = line;
    }
    // The paths are kept in chart positions, so a resized plot area needs them mapped again.
    connect(Chart, &QChart::plotAreaChanged, this, &TTrendWindow::DrawAppendedLines);
    ChartView = Named(new QChartView(Chart, this), "ChartView");
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setMinimumSize(760, 420);

    LogState = Named(new QLabel(this), "LogState");
    LogState->setTextFormat(Qt::PlainText);
    CloseButton = Named(new QPushButton(tr("Zavřít"), this), "CloseButton");
    CloseButton->setAutoDefault(false);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(LogState, 1);
    bottom->addWidget(CloseButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(inputs);
    layout->addLayout(controls);
    layout->addWidget(ChartView, 1);
    layout->addLayout(bottom);

    // Both calls touch widgets and series made above, so they stay at the end.
    ShowLogState();
    Replot();
}

bool TTrendWindow::Paused() const
{
    return PauseButton->isChecked();
}

void TTrendWindow::SetLogFileChooser(std::function<QString()> chooser)
{
    ChooseLogFile = std::move(chooser);
}

void TTrendWindow::SampleAdded()
{
    // Logging does not depend on the pause or on the window being visible; only the plotting below
    // does.
    if (CsvLog.IsOpen() && Buffer.Size() > 0)
        LogWritten(CsvLog.Write(Buffer.At(Buffer.Size() - 1), Buffer.InputCount(), Buffer.InputUnits()));
    // A closed window lives on with the monitor; it catches up when shown again.
    if (!Paused() && isVisible() && !AppendNewSamples())
        Replot();
}

void TTrendWindow::TickFailed(std::int64_t timeMs)
{
    if (CsvLog.IsOpen())
        LogWritten(CsvLog.WriteGap(timeMs));
}

// A failed write ends the log: the button offers a new one, and the error stays on show until the
// next StartLog clears it.
void TTrendWindow::LogWritten(bool written)
{
    if (!written) {
        LogError = QString::fromStdString(CsvLog.ErrorText());
        CsvLog.Close();
        LogButton->setText(tr(StartLogText));
    }
    ShowLogState();
}

void TTrendWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Replot();
}

bool TTrendWindow::StartLog(const QString &path)
{
    // A log still running is ended first, so a second call switches files. The path is kept even
    // when opening fails, because the error text names it.
    StopLog();
    LogPath = path;
    LogError.clear();
    const bool opened = CsvLog.Open(path.toStdString());
    if (!opened)
        LogError = QString::fromStdString(CsvLog.ErrorText());
    LogButton->setText(tr(opened ? StopLogText : StartLogText));
    ShowLogState();
    return opened;
}

void TTrendWindow::StopLog()
{
    CsvLog.Close();
    LogButton->setText(tr(StartLogText));
    ShowLogState();
}

void TTrendWindow::done(int result)
{
    // Escape, the close button and the title bar all close a dialog through done, so the log ends
    // with the window although the object lives on.
    StopLog();
    QDialog::done(result);
}

void TTrendWindow::LogButtonClick()
{
    if (CsvLog.IsOpen()) {
        StopLog();
        return;
    }
    // A chooser that is not set counts as a cancelled choice, like an empty path.
    const QString path = ChooseLogFile ? ChooseLogFile() : QString();
    if (!path.isEmpty())
        StartLog(path);
}

void TTrendWindow::ShowLogState()
{
    const auto lines = static_cast<qulonglong>(CsvLog.LinesWritten());
    // The error is asked for first: a failed write has closed the log, and the branch for a closed
    // log would report an ordinary end.
    if (!LogError.isEmpty())
        LogState->setText(tr("Zápis do %1 selhal: %2").arg(LogPath, LogError));
    else if (CsvLog.IsOpen())
        LogState->setText(tr("Záznam do %1: %2 řádků").arg(LogPath).arg(lines));
    else if (!LogPath.isEmpty())
        LogState->setText(tr("Záznam do %1 ukončen: %2 řádků").arg(LogPath).arg(lines));
    else
        LogState->setText(tr("Záznam do CSV neběží."));
}

void TTrendWindow::ShowInputs()
{
    const int count = Buffer.InputCount();
    if (count == ShownInputs)
        return;
    ShownInputs = count;
    QStringList units;
    for (int n = 0; n < AnalogInputCount; ++n) {
        const auto input = static_cast<std::size_t>(n);
        // A box past the count is only disabled and keeps its tick for when the input is there
        // again.
        InputBoxes[input]->setEnabled(n < count);
        if (n >= count)
            continue;
        const QString unit = QString::fromStdString(Buffer.InputUnits()[input]);
        Series[input]->setName(QStringLiteral("AIN%1 [%2]").arg(n).arg(unit));
        if (!units.contains(unit))
            units << unit;
    }
    // Each unit is named once, in input order: inputs in mA, V and mA give "mA, V".
    ValueAxis->setTitleText(units.join(QStringLiteral(", ")));
}

qint64 TTrendWindow::SpanMs() const
{
    // With nothing selected the index is -1, and the first span is taken instead. The default of
    // 10 minutes gives 600000 ms.
    return SpanMinutes[static_cast<std::size_t>(std::max(SpanBox->currentIndex(), 0))] * MsPerMinute;
}

void TTrendWindow::Replot()
{
    // Comes first because it brings ShownInputs up to date, which AppendNewSamples compares with
    // the buffer.
    ShowInputs();
    qint64 newest = QDateTime::currentMSecsSinceEpoch();
    if (Paused())
        newest = PausedAtMs;
    else if (Buffer.Size() > 0)
        newest = Buffer.At(Buffer.Size() - 1).TimeMs;
    // Stored before the axis end is moved to a step. Taken afterwards it would lie ahead of the
    // newest sample, and samples arriving in that room would pass for plotted ones.
    PlottedUpToMs = newest;
    Stepped = !Paused() && SpanBox->currentIndex() == static_cast<int>(SteppedSpanIndex);
    if (Stepped) {
        // The end of the axis on the next step at or after the newest sample.
        const qint64 step = SpanMs() / static_cast<qint64>(MostPointsPerInput / 2);
        // With a step of 1000 and a newest time of 12345, 655 is added and the axis ends at 13000.
        // A time already on a step stays, thanks to the outer remainder. The room left on the
        // right is what AppendNewSamples fills without moving the axis.
        newest += (step - newest % step) % step;
    }
    const qint64 from = newest - SpanMs();

    // The limits start the wrong way round, so low is still above high when no shown input has a
    // point; the axis then falls back to 0 to 1.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (int n = 0; n < AnalogInputCount; ++n) {
        const auto input = static_cast<std::size_t>(n);
        const bool shown = n < Buffer.InputCount() && InputBoxes[input]->isChecked();
        Series[input]->setVisible(shown);
        QList<QPointF> points;
        std::vector<QList<QPointF>> earlier;
        if (shown) {
            const std::vector<TTrendPoint> thinned = Buffer.Points(n, from, newest, MostPointsPerInput);
            // The series keeps this list: no room to spare for points never added.
            points.reserve(static_cast<qsizetype>(thinned.size()));
            // Points A and B, then C and D after a gap, leave A and B as an earlier stretch and C
            // and D in points. The newest stretch thus lands in the input's main series, the one
            // appended lines continue from.
            for (const TTrendPoint &point : thinned) {
                // No line across a gap: it would show values never read.
                if (point.AfterGap && !points.isEmpty())
                    earlier.push_back(std::exchange(points, {}));
                points.append(QPointF(static_cast<double>(point.TimeMs), point.Value));
                low = std::min(low, static_cast<double>(point.Value));
                high = std::max(high, static_cast<double>(point.Value));
            }
        }
        Series[input]->replace(points);
        // The samples appended since the last replot now come from the buffer again and would
        // otherwise be drawn twice.
        AppendedPoints[input].clear();
        // Runs to the larger of the two counts, because series are kept for reuse: with one
        // stretch now and three series from before, the last two are emptied and hidden.
        for (std::size_t k = 0; k < std::max(earlier.size(), EarlierStretches[input].size()); ++k) {
            QLineSeries *stretch = EarlierStretch(n, k);
            stretch->replace(k < earlier.size() ? earlier[k] : QList<QPointF>{});
            stretch->setVisible(k < earlier.size());
        }
    }
    TimeAxis->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(newest));
    if (low > high) {
        low = 0.0;
        high = 1.0;
    }
    // A flat line stays in the middle of the plot rather than on its edge.
    const double margin = high > low ? (high - low) * ValueMargin : 0.5;
    // Values from 0 to 10 ask for -0.5 to 10.5, and a flat line at 5 for 4.5 to 5.5, before the
    // limits are rounded to even ticks.
    ValueAxis->setRange(low - margin, high + margin);
    ValueAxis->applyNiceNumbers();
    // The appended lists are empty by now, so this wipes the old paths.
    DrawAppendedLines();
}

// Returns false when a whole replot is needed, and true also when there is nothing new. The checks
// all come before the first change, so a refusal leaves the plot as it was.
bool TTrendWindow::AppendNewSamples()
{
    if (!Stepped || Buffer.InputCount() != ShownInputs)
        return false;
    // The samples since the plot's newest; a long run of them at once is left to a whole replot.
    constexpr std::size_t MostAppended = 64;
    std::size_t first = Buffer.Size();
    while (first > 0 && Buffer.Size() - first < MostAppended && Buffer.At(first - 1).TimeMs > PlottedUpToMs)
        --first;
    if (first == Buffer.Size())
        return true;
    // The walk back stopped at its limit with unplotted samples still before it: of 70 new ones, 6
    // would be missing from the line.
    if (first > 0 && Buffer.At(first - 1).TimeMs > PlottedUpToMs)
        return false;
    for (std::size_t index = first; index < Buffer.Size(); ++index) {
        const TTrendSample &sample = Buffer.At(index);
        // A gap needs a new stretch and a later time needs the axis moved; appending can do
        // neither.
        if (sample.AfterGap || sample.TimeMs > TimeAxis->max().toMSecsSinceEpoch())
            return false;
        for (int n = 0; n < Buffer.InputCount(); ++n) {
            // Inputs that are not ticked may leave the value range, as they are not drawn.
            const double value = sample.Values[static_cast<std::size_t>(n)];
            if (InputBoxes[static_cast<std::size_t>(n)]->isChecked() &&
                (value < ValueAxis->min() || value > ValueAxis->max()))
                return false;
        }
    }
    for (int n = 0; n < Buffer.InputCount(); ++n) {
        const auto input = static_cast<std::size_t>(n);
        if (!InputBoxes[input]->isChecked())
            continue;
        QList<QPointF> &points = AppendedPoints[input];
        // Starts from the last point of the series so that the new line joins it. With an empty
        // series the line begins at its first new sample.
        if (points.isEmpty() && Series[input]->count() > 0)
            points.append(Series[input]->at(Series[input]->count() - 1));
        for (std::size_t index = first; index < Buffer.Size(); ++index)
            points.append(
                QPointF(static_cast<double>(Buffer.At(index).TimeMs), Buffer.At(index).Values[input]));
    }
    // The next call takes only samples later than this one.
    PlottedUpToMs = Buffer.At(Buffer.Size() - 1).TimeMs;
    DrawAppendedLines();
    return true;
}

void TTrendWindow::DrawAppendedLines()
{
    for (std::size_t input = 0; input < AnalogInputCount; ++input) {
        QPainterPath path;
        for (const QPointF &point : AppendedPoints[input]) {
            // The points are stored as time and value and mapped on each call, so the same list
            // serves any size of the plot.
            const QPointF position = Chart->mapToPosition(point, Series[input]);
            // A new path stands at (0, 0); starting with lineTo would draw a line from that
            // corner.
            if (path.elementCount() == 0)
                path.moveTo(position);
            else
                path.lineTo(position);
        }
        AppendedLines[input]->setPath(path);
    }
}

QLineSeries *TTrendWindow::EarlierStretch(int input, std::size_t index)
{
    std::vector<QLineSeries *> &stretches = EarlierStretches[static_cast<std::size_t>(input)];
    // Adds series until the index exists and keeps them for later replots.
    while (stretches.size() <= index) {
        QLineSeries *series = AddInputSeries(Chart, TimeAxis, ValueAxis, input);
        // The input's main series already stands in the legend; each stretch would add another
        // entry for the same input.
        for (QLegendMarker *marker : Chart->legend()->markers(series))
            marker->setVisible(false);
        stretches.push_back(series);
    }
    return stretches[index];
}
