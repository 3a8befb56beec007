#pragma once

#include "records/TrendBuffer.h"
#include "records/TrendCsvLog.h"

#include <QDialog>
#include <QList>
#include <QPointF>

#include <array>
#include <functional>
#include <vector>

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QDateTimeAxis;
class QGraphicsPathItem;
class QLabel;
class QLineSeries;
class QPushButton;
class QValueAxis;

// The analog inputs over the last minutes, from the samples the analog input monitor reads: it
// has no poller of its own. The plot can be paused while the samples and the CSV log go on.
// Closing the window ends the log.
class TTrendWindow : public QDialog {
    Q_OBJECT

public:
    // The time axis spans, in minutes, in the order SpanBox offers them.
    static constexpr std::array<int, 3> SpanMinutes = {1, 10, 60};
    // More points than a plot is wide in pixels show nothing more.
    static constexpr std::size_t MostPointsPerInput = 1200;
    // On the longest span a tick moves the time axis by a fraction of a pixel: the axis moves in
    // steps of one thinned run (6 s at 60 minutes), and between steps each tick's points are
    // appended rather than the whole chart thinned and drawn again.
    static constexpr std::size_t SteppedSpanIndex = SpanMinutes.size() - 1;

    TTrendWindow(const TTrendBuffer &buffer, QWidget *parent);

    std::array<QCheckBox *, AnalogInputCount> InputBoxes;
    QLabel *SpanLabel;
    QComboBox *SpanBox;
    QPushButton *PauseButton;
    QPushButton *LogButton;
    QLabel *LogState;
    QPushButton *CloseButton;
    QChartView *ChartView;
    QChart *Chart;
    // Each input's line since its latest gap (failed ticks), and the stretches before it, a
    // series each, kept out of the legend.
    std::array<QLineSeries *, AnalogInputCount> Series;
    std::array<std::vector<QLineSeries *>, AnalogInputCount> EarlierStretches;
    // On the stepped span, each input's points of the ticks since the last whole replot, joined
    // to the end of its line, and the short line that draws them: a plain path over the chart,
    // so that a tick repaints a few pixels instead of the chart laying out and drawing every
    // series again.
    std::array<QList<QPointF>, AnalogInputCount> AppendedPoints;
    std::array<QGraphicsPathItem *, AnalogInputCount> AppendedLines;
    QDateTimeAxis *TimeAxis;
    QValueAxis *ValueAxis;

    // The monitor added a sample: the log gets its line, and the plot follows unless paused.
    void SampleAdded();
    // A tick of the monitor read nothing: the log gets a row with the time and no values.
    void TickFailed(std::int64_t timeMs);
    bool Paused() const;

    // Starts the log in the given file, emptied first; false, with the reason shown, when it
    // cannot be written.
    bool StartLog(const QString &path);
    void StopLog();
    const TTrendCsvLog &Log() const { return CsvLog; }
    // How the log's file is chosen; tests answer at once. An empty path chooses nothing.
    void SetLogFileChooser(std::function<QString()> chooser);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Replot();
    // Appends the samples the plot lacks to the appended lines; false, with nothing changed, when
    // only a whole replot shows them: the time axis must move, a value leaves the value axis, a
    // gap breaks the line, or the span is not the stepped one.
    bool AppendNewSamples();
    // The appended points where the chart puts their values now.
    void DrawAppendedLines();
    qint64 SpanMs() const;
    // The series of the input's stretch before the latest, made when first needed.
    QLineSeries *EarlierStretch(int input, std::size_t index);
    void ShowInputs();
    void LogButtonClick();
    void ShowLogState();
    // After a line was written or refused: a refused one ends the log, said once.
    void LogWritten(bool written);

    const TTrendBuffer &Buffer;
    TTrendCsvLog CsvLog;
    QString LogPath;
    QString LogError;
    int ShownInputs = -1;     // inputs the boxes and series were set up for
    qint64 PausedAtMs = 0;    // the end of the time axis while paused
    qint64 PlottedUpToMs = 0; // the time of the newest sample the plot shows
    bool Stepped = false;     // the plot's time axis moves in steps and takes appended points
    std::function<QString()> ChooseLogFile;
};
