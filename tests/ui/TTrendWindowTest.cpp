/*
 * Feeds made-up samples into a TTrendBuffer and checks what the trend window plots, how it thins,
 * breaks and scales the lines, and what it writes to the CSV log. A sample is pushed into the
 * buffer first and SampleAdded then tells the window, which plots it when shown and not paused and
 * logs it when a log is open. Samples pushed without that call turn up with the next replot. Ticks
 * serves as sample number, clock and AIN0 value at once, so the expected counts, times and values
 * follow from it by arithmetic.
 */
#include "ui/live/TTrendWindow.h"

#include "tests/platform/TemporaryFolder.h"

#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsPathItem>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t PeriodMs = 400;
// A whole multiple of 6000 ms, the step of the hour span's time axis; the step arithmetic in the
// hour test depends on it.
constexpr std::int64_t StartMs = 1'797'403'512'000;
const std::array<std::string, AnalogInputCount> CurrentUnits{"mA", "mA", "mA", "mA"};
const std::array<std::string, AnalogInputCount> MixedUnits{"V", "V", "V", "V", "V", "V", "V", "mA"};

class TTrendWindowTest : public testing::Test {
protected:
    // Window already exists here, since member initialisers run before the constructor body. It
    // has to be shown because a closed window does not plot.
    TTrendWindowTest() { Window.show(); }

    // A tick's sample: AIN0 ramps by 0.1 a tick, AIN1 stays at 12.
    void Tick()
    {
        // The push has to come first: SampleAdded takes the sample from the buffer.
        AddSamples(1);
        Window.SampleAdded();
    }

    // Samples the window hears of only with the next tick; the first after failed ticks when
    // afterGap.
    void AddSamples(int count, bool afterGap = false)
    {
        for (int n = 0; n < count; ++n) {
            TTrendSample sample;
            sample.AfterGap = afterGap && n == 0;
            // Time follows Ticks, not the number of pushes, so raising Ticks alone leaves a hole
            // like that of failed ticks.
            sample.TimeMs = StartMs + Ticks * PeriodMs;
            sample.Values[0] = static_cast<float>(Ticks) / 10.0f;
            sample.Values[1] = 12.0f;
            sample.Decimals.fill(3);
            ++Ticks;
            Buffer.Push(sample);
        }
    }

    std::int64_t Ticks = 0;
    TTrendBuffer Buffer;
    // Declared after Buffer, which it refers to, so that it is built later and destroyed earlier.
    TTrendWindow Window{Buffer, nullptr};
};

TEST_F(TTrendWindowTest, PlotsThePresentInputsInTheirUnitsOverTheChosenSpan)
{
    EXPECT_EQ(Window.windowTitle(), QStringLiteral("Trend analogových vstupů"));
    EXPECT_EQ(Window.SpanBox->currentText(), QStringLiteral("10 min"));
    EXPECT_EQ(Window.SpanLabel->buddy(), Window.SpanBox);

    Buffer.SetInputs(4, CurrentUnits);
    // With the tick that follows, 1000 samples numbered 0 to 999. The last has the value 99.9 at
    // 399.6 s, so the ten-minute span holds them all.
    AddSamples(999);
    Tick();
    for (int n = 0; n < AnalogInputCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Window.InputBoxes[n]->isEnabled(), n < 4);
        EXPECT_EQ(Window.Series[n]->isVisible(), n < 4);
    }
    EXPECT_EQ(Window.Series[0]->name(), QStringLiteral("AIN0 [mA]"));
    EXPECT_EQ(Window.ValueAxis->titleText(), QStringLiteral("mA"));

    const auto newest = QDateTime::fromMSecsSinceEpoch(StartMs + 999 * PeriodMs);
    ASSERT_EQ(Window.Series[0]->count(), 1000);
    EXPECT_FLOAT_EQ(Window.Series[0]->at(999).y(), 99.9f);
    // On this span the axis ends at the newest sample itself, without the 6 s rounding of the hour
    // span.
    EXPECT_EQ(Window.TimeAxis->max(), newest);
    EXPECT_EQ(Window.TimeAxis->min(), newest.addSecs(-600));
    EXPECT_LT(Window.ValueAxis->min(), 0.0);
    EXPECT_GT(Window.ValueAxis->max(), 99.9);

    // 60 000 ms / 400 ms = 150 steps between points, so 151 points.
    Window.SpanBox->setCurrentIndex(0);
    EXPECT_EQ(Window.Series[0]->count(), 151) << "a minute of 400 ms ticks, both ends included";
    EXPECT_EQ(Window.TimeAxis->min(), newest.addSecs(-60));
    // Pushed without SampleAdded; the replot on changing the span picks them up. The 4000 samples
    // exceed the limit, and thinning has to keep the first and the last point.
    AddSamples(3000);
    Window.SpanBox->setCurrentIndex(2);
    EXPECT_EQ(Window.Series[0]->count(), static_cast<int>(TTrendWindow::MostPointsPerInput))
        << "thinned to what the plot can show";
    EXPECT_FLOAT_EQ(Window.Series[0]->at(0).y(), 0.0f);
    EXPECT_FLOAT_EQ(Window.Series[0]->at(Window.Series[0]->count() - 1).y(), 399.9f);

    // AIN1 alone is left, constant at 12, so the axis has to close in around it.
    for (int n : {0, 2, 3})
        Window.InputBoxes[n]->setChecked(false);
    EXPECT_FALSE(Window.Series[0]->isVisible());
    EXPECT_GT(Window.ValueAxis->min(), 11.0) << "the axis follows the inputs shown";
    EXPECT_LT(Window.ValueAxis->max(), 13.0);
}

TEST_F(TTrendWindowTest, FailedTicksBreakTheLineWithoutANewLegendEntry)
{
    Buffer.SetInputs(4, CurrentUnits);
    AddSamples(3);
    // Samples 0 to 2 form the first stretch and 8 to 10 the second, three points each.
    Ticks += 5; // ticks that failed
    AddSamples(1, true);
    Tick();
    Tick();

    EXPECT_EQ(Window.Series[0]->count(), 3) << "the newest stretch";
    ASSERT_EQ(Window.EarlierStretches[0].size(), 1u);
    EXPECT_EQ(Window.EarlierStretches[0][0]->count(), 3);
    EXPECT_EQ(Window.EarlierStretches[0][0]->pen().color(), Window.Series[0]->pen().color());
    EXPECT_EQ(Window.Chart->legend()->markers(Window.EarlierStretches[0][0]).size(), 1);
    EXPECT_FALSE(Window.Chart->legend()->markers(Window.EarlierStretches[0][0]).front()->isVisible());

    Window.InputBoxes[0]->setChecked(false);
    EXPECT_FALSE(Window.EarlierStretches[0][0]->isVisible());
    // Showing the stretch again must not bring its legend entry back with it.
    Window.InputBoxes[0]->setChecked(true);
    EXPECT_TRUE(Window.EarlierStretches[0][0]->isVisible());
    EXPECT_FALSE(Window.Chart->legend()->markers(Window.EarlierStretches[0][0]).front()->isVisible());
    Window.SpanBox->setCurrentIndex(0);
    // After the tick the newest sample is number 211, so the minute begins at 211 - 150 = 61, long
    // after the gap at 3 to 7. The earlier series is hidden but stays in the list, which keeps
    // index 0 valid.
    AddSamples(200);
    Tick();
    EXPECT_FALSE(Window.EarlierStretches[0][0]->isVisible()) << "the gap has left the time window";
    EXPECT_EQ(Window.Series[0]->count(), 151);
}

TEST_F(TTrendWindowTest, OnTheHourSpanTicksAppendTheirPointsUntilTheTimeAxisSteps)
{
    Buffer.SetInputs(4, CurrentUnits);
    AddSamples(3000);
    Window.SpanBox->setCurrentIndex(2);
    // The newest sample is 5.6 s past a 6 s step: the axis ends on the next step.
    const auto axisEnd = QDateTime::fromMSecsSinceEpoch(StartMs + 3000 * PeriodMs);
    // The newest sample is number 2999, at 1 199 600 ms after StartMs. Rounded up to the 6 s step
    // that gives 1 200 000 ms, the place of sample 3000.
    EXPECT_EQ(Window.TimeAxis->max(), axisEnd);
    EXPECT_EQ(Window.TimeAxis->min(), axisEnd.addSecs(-3600));
    const QPointF thinnedEnd = Window.Series[0]->at(Window.Series[0]->count() - 1);

    // Sample 3000 lands exactly on the axis end, so nothing is replotted: the thinned series stays
    // as it is, and the point goes into a separate line that starts at the last point of the
    // series.
    Tick();
    EXPECT_EQ(Window.TimeAxis->max(), axisEnd) << "the tick fell within the axis";
    EXPECT_EQ(Window.Series[0]->count(), static_cast<int>(TTrendWindow::MostPointsPerInput));
    EXPECT_EQ(Window.Series[0]->at(Window.Series[0]->count() - 1), thinnedEnd);
    const QPointF appended(StartMs + 3000 * PeriodMs, 300.0f);
    EXPECT_EQ(Window.AppendedPoints[0], QList<QPointF>({thinnedEnd, appended})) << "joined to the line";
    EXPECT_TRUE(Window.AppendedPoints[5].isEmpty()) << "an input the module lacks";
    EXPECT_EQ(Window.AppendedLines[0]->pen().color(), Window.Series[0]->pen().color());
    // Drawn where the chart puts the value, also once the plot area has changed.
    const auto drawnEnd = [&] {
        const QPainterPath line = Window.AppendedLines[0]->path();
        // Two path elements are a move and a line; another count yields a null point instead of
        // reading an element that is not there.
        return line.elementCount() == 2 ? QPointF(line.elementAt(1)) : QPointF();
    };
    EXPECT_EQ(drawnEnd(), Window.Chart->mapToPosition(appended, Window.Series[0]));
    Window.resize(Window.width() + 300, Window.height() + 100);
    // Lets the resize reach the chart before the positions are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(drawnEnd(), Window.Chart->mapToPosition(appended, Window.Series[0]));

    // Sample 3001, at 1 200 400 ms, is past the axis end, so the axis moves on and the appended
    // point is absorbed into the replotted series.
    Tick();
    EXPECT_EQ(Window.TimeAxis->max(), axisEnd.addSecs(6)) << "the next step, with the whole hour replotted";
    EXPECT_TRUE(Window.AppendedPoints[0].isEmpty());
    EXPECT_TRUE(Window.AppendedLines[0]->path().isEmpty());
    EXPECT_EQ(Window.Series[0]->at(Window.Series[0]->count() - 1),
              QPointF(StartMs + 3001 * PeriodMs, 300.1f));

    Ticks += 3; // ticks that failed
    // Sample 3005 is at 1 202 000 ms, inside the axis that now ends at 1 206 000 ms, so it is the
    // gap and not a step of the axis that forces the replot.
    AddSamples(1, true);
    Window.SampleAdded();
    EXPECT_EQ(Window.Series[0]->count(), 1) << "the line breaks at the gap";
    ASSERT_EQ(Window.EarlierStretches[0].size(), 1u);
    EXPECT_TRUE(Window.EarlierStretches[0][0]->isVisible());

    TTrendSample spike;
    // Number 3006 is inside the time axis too, so the value alone causes the rescale.
    spike.TimeMs = StartMs + Ticks++ * PeriodMs;
    spike.Values[0] = 1000.0f;
    Buffer.Push(spike);
    Window.SampleAdded();
    EXPECT_GT(Window.ValueAxis->max(), 1000.0) << "a value off the axis rescales it";
}

TEST_F(TTrendWindowTest, AClosedWindowCatchesUpWhenShownAgain)
{
    Buffer.SetInputs(4, CurrentUnits);
    Tick();
    // The two ticks that follow reach the buffer but not the plot; show() has to fetch them from
    // there.
    Window.CloseButton->click();
    Tick();
    Tick();
    EXPECT_EQ(Window.Series[0]->count(), 1) << "no plotting while closed";
    Window.show();
    EXPECT_EQ(Window.Series[0]->count(), 3);
}

TEST_F(TTrendWindowTest, AVoltageAndACurrentInputShareTheAxisWithBothUnits)
{
    Buffer.SetInputs(8, MixedUnits);
    Tick();
    // Seven inputs share V, yet the title names each unit once.
    EXPECT_EQ(Window.ValueAxis->titleText(), QStringLiteral("V, mA"));
    EXPECT_EQ(Window.Series[7]->name(), QStringLiteral("AIN7 [mA]"));
    for (QCheckBox *box : Window.InputBoxes)
        EXPECT_TRUE(box->isEnabled());
}

TEST_F(TTrendWindowTest, PauseFreezesThePlotWhileTheLogGoesOn)
{
    TemporaryFolder folder;
    const auto file = folder.Path() / "trend.csv";
    Buffer.SetInputs(4, CurrentUnits);
    // Gives the log button a file name without asking a user.
    Window.SetLogFileChooser([&] { return QString::fromStdString(file.string()); });
    Window.LogButton->click();
    EXPECT_EQ(Window.LogButton->text(), QStringLiteral("Ukončit záznam"));
    Tick();
    Tick();

    Window.PauseButton->click();
    EXPECT_EQ(Window.PauseButton->text(), QStringLiteral("Pokračovat"));
    Tick();
    Tick();
    EXPECT_EQ(Window.Series[0]->count(), 2);
    // Toggling a box must not let in the two samples that came during the pause.
    Window.InputBoxes[1]->setChecked(false);
    EXPECT_EQ(Window.Series[0]->count(), 2) << "still the paused span";
    // Counts data rows without the header: 4 here, against 5 line ends in the file below.
    EXPECT_EQ(Window.Log().LinesWritten(), 4u);

    Window.PauseButton->click();
    EXPECT_EQ(Window.PauseButton->text(), QStringLiteral("Pozastavit"));
    EXPECT_EQ(Window.Series[0]->count(), 4);

    Window.LogButton->click();
    EXPECT_EQ(Window.LogButton->text(), QStringLiteral("Záznam do CSV…"));
    Tick();
    EXPECT_EQ(Window.Log().LinesWritten(), 4u) << "stopped";
    const std::string written = ReadBytes(file);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 5) << "header and four lines";
    EXPECT_TRUE(Window.LogState->text().contains(QStringLiteral("4 řádků")));
}

TEST_F(TTrendWindowTest, ClosingTheWindowEndsTheLogAndAFileThatCannotBeWrittenSaysSo)
{
    TemporaryFolder folder;
    Buffer.SetInputs(4, CurrentUnits);
    ASSERT_TRUE(Window.StartLog(QString::fromStdString((folder.Path() / "trend.csv").string())));
    Window.show();
    Window.CloseButton->click();
    EXPECT_FALSE(Window.isVisible());
    EXPECT_FALSE(Window.Log().IsOpen());

    EXPECT_FALSE(Window.StartLog(QString::fromStdString((folder.Path() / "missing" / "trend.csv").string())));
    EXPECT_TRUE(Window.LogState->text().contains(QStringLiteral("selhal")))
        << Window.LogState->text().toStdString();
    EXPECT_EQ(Window.LogButton->text(), QStringLiteral("Záznam do CSV…"));

    // An empty name stands for a cancelled choice.
    Window.SetLogFileChooser([] { return QString(); });
    Window.LogButton->click();
    EXPECT_FALSE(Window.Log().IsOpen()) << "no file chosen";

    // On Linux this device opens normally but fails writes for lack of space, so the error first
    // appears when a line is written.
    ASSERT_TRUE(Window.StartLog(QStringLiteral("/dev/full")));
    Tick();
    EXPECT_FALSE(Window.Log().IsOpen()) << "a failed line ends the log";
    EXPECT_TRUE(Window.LogState->text().contains(QStringLiteral("selhal")));
}

TEST_F(TTrendWindowTest, AFailedTickLeavesARowWithItsTimeAndNoValuesInTheLog)
{
    TemporaryFolder folder;
    const auto file = folder.Path() / "trend.csv";
    Buffer.SetInputs(4, CurrentUnits);
    ASSERT_TRUE(Window.StartLog(QString::fromStdString(file.string())));
    Window.TickFailed(StartMs);
    // The header comes with the first sample, so a tick that fails before it leaves the file
    // empty.
    EXPECT_EQ(ReadBytes(file), "") << "no columns to leave empty before the first sample";
    Tick();
    Window.TickFailed(StartMs + PeriodMs);
    // The failed tick takes its time slot but pushes no sample, so the next sample is at 800 ms
    // and is still Buffer.At(1).
    ++Ticks;
    Tick();
    // The log is still open here, so the comparison also needs the lines to reach the file as they
    // are written.
    const std::string written = ReadBytes(file);
    const std::string expected = TrendCsvHeader(4, CurrentUnits) + "\n" + TrendCsvRow(Buffer.At(0), 4) +
                                 "\n" + TrendCsvGapRow(StartMs + PeriodMs, 4) + "\n" +
                                 TrendCsvRow(Buffer.At(1), 4) + "\n";
    EXPECT_EQ(written, expected);
    // The gap row counts as a line written, the header does not.
    EXPECT_EQ(Window.Log().LinesWritten(), 3u);
}

} // namespace
