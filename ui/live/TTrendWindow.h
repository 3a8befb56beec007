#pragma once

#include "records/TrendBuffer.h"
#include "records/TrendCsvLog.h"

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QDateTimeAxis;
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
    int ShownInputs = -1;  // inputs the boxes and series were set up for
    qint64 PausedAtMs = 0; // the end of the time axis while paused
    std::function<QString()> ChooseLogFile;
};
