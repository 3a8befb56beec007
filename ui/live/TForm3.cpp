/*
 * Shows eight analog inputs as texts and feeds the complete readings to a trend buffer. Timer1
 * starts the work: with a usable link its tick hands over to a repeated reading on the link's
 * thread and stops the timer, otherwise the tick is done right here. Both ways end in ShowTick,
 * which fills the labels, adds a sample or notes a gap, and sets the status. State travels with
 * the reading as a copy and comes back with each result, so the window's own members are touched
 * only by the closures it runs.
 */
#include "ui/live/TForm3.h"

#include "module/LinkReady.h"
#include "platform/DecimalSeparator.h"
#include "ui/common/ValueLabel.h"
#include "ui/common/WidgetNaming.h"
#include "ui/live/TTrendWindow.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

constexpr int PollingIntervalMs = 400;
// Used by the captions and by the values alike; two different spacings would shift the rows
// against each other.
constexpr int RowSpacing = 6;
constexpr int PanelMargin = 4;
// Wide enough for a negative value with three places in milliamperes, so that the window
// keeps its size while the values change.
const QString WidestUsualValue = QStringLiteral("-88888,888 mA");

struct TColumn {
    QFrame *Panel;
    QLayout *Captions;
};

// One column of the window: the captions beside a sunken panel of right-aligned values, each
// caption on the line of its value.
TColumn BuildColumn(QWidget *owner, const char *panelName, const std::array<QLabel *, 4> &captions,
                    const std::array<QLabel *, 4> &values)
{
    auto *panel = Named(new QFrame(owner), panelName);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *valueColumn = new QVBoxLayout(panel);
    valueColumn->setContentsMargins(PanelMargin, PanelMargin, PanelMargin, PanelMargin);
    valueColumn->setSpacing(RowSpacing);

    // The captions have no frame of their own, so the panel's margin and frame width are added
    // above and below them; without this each caption would sit higher than its value.
    const int inset = PanelMargin + panel->frameWidth();
    auto *captionColumn = new QVBoxLayout;
    captionColumn->setContentsMargins(0, inset, 0, inset);
    captionColumn->setSpacing(RowSpacing);

    for (std::size_t row = 0; row < values.size(); ++row) {
        QLabel *value = values[row];
        value->setParent(panel);
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(WidestUsualValue) + 2 * PanelMargin);
        ShowsValueOf(value, captions[row]->text());
        // Both labels of a row get the taller of the two heights, which keeps the two separate
        // layouts in step line by line.
        const int rowHeight = std::max(value->sizeHint().height(), captions[row]->sizeHint().height());
        value->setFixedHeight(rowHeight);
        captions[row]->setFixedHeight(rowHeight);
        valueColumn->addWidget(value);
        captionColumn->addWidget(captions[row]);
    }
    return {panel, captionColumn};
}

} // namespace

TForm3::TForm3(QWidget *parent) : TModuleWindow(tr("Okamžité hodnoty analogových vstupů"), parent)
{
    setObjectName(QStringLiteral("Form3"));
    const auto label = [this](const char *name, const QString &text = {}) {
        return Named(new QLabel(text, this), name);
    };
    const auto caption = [&](const char *name, int input) {
        return label(name, QStringLiteral("AIN%1").arg(input));
    };

    Label1 = caption("Label1", 0);
    Label2 = caption("Label2", 1);
    Label3 = caption("Label3", 2);
    Label4 = caption("Label4", 3);
    Label6 = caption("Label6", 4);
    Label7 = caption("Label7", 5);
    Label8 = caption("Label8", 6);
    Label10 = caption("Label10", 7);
    Label9 = label("Label9", tr("Hodnota"));
    Label5 = label("Label5", tr("Hodnota"));
    Label18 = label("Label18");
    Label19 = label("Label19");
    Label20 = label("Label20");
    Label21 = label("Label21");
    Label11 = label("Label11");
    Label12 = label("Label12");
    Label13 = label("Label13");
    Label14 = label("Label14");
    Button1 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button1");
    TrendButton = Named(new QPushButton(tr("Trend…"), this), "TrendButton");

    const TColumn low =
        BuildColumn(this, "Panel1", {Label1, Label2, Label3, Label4}, {Label18, Label19, Label20, Label21});
    const TColumn high =
        BuildColumn(this, "Panel2", {Label6, Label7, Label8, Label10}, {Label11, Label12, Label13, Label14});
    Panel1 = low.Panel;
    Panel2 = high.Panel;

    auto *columns = new QGridLayout;
    columns->setHorizontalSpacing(10);
    columns->setColumnMinimumWidth(2, 24);
    columns->addWidget(Label9, 0, 1, Qt::AlignHCenter);
    columns->addLayout(low.Captions, 1, 0);
    columns->addWidget(Panel1, 1, 1);
    columns->addWidget(Label5, 0, 4, Qt::AlignHCenter);
    columns->addLayout(high.Captions, 1, 3);
    columns->addWidget(Panel2, 1, 4);

    // "Cancel" stays in the middle; the trend's button sits at the left edge beside it.
    auto *buttonRow = new QGridLayout;
    buttonRow->setColumnStretch(0, 1);
    buttonRow->setColumnStretch(2, 1);
    buttonRow->addWidget(TrendButton, 0, 0, Qt::AlignLeft);
    buttonRow->addWidget(Button1, 0, 1);

    BodyLayout()->addLayout(columns);
    BodyLayout()->addSpacing(8);
    BodyLayout()->addLayout(buttonRow);

    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(TrendButton, &QPushButton::clicked, this, &TForm3::TrendButtonClick);
    // Resets the state and the labels before the first tick can fill them.
    FormCreate();
    StartPolling(PollingIntervalMs);
}

// The label numbers do not follow the inputs: AIN0 is Label18 and AIN4 is Label11. ShowTick pairs
// index n with ValueTexts[n], so another order here would put values beside the wrong captions.
std::array<QLabel *, AnalogInputCount> TForm3::ValueLabels() const
{
    return {Label18, Label19, Label20, Label21, Label11, Label12, Label13, Label14};
}

void TForm3::FormCreate()
{
    State = {};
    for (QLabel *value : ValueLabels())
        value->setText(QString());
}

// FormCreate has reset the whole state in the constructor; the module's address goes into it when
// the window is shown.
void TForm3::FormShow()
{
    if (Data != nullptr)
        State.ModuleAddress = Data->ModuleAddress;
}

void TForm3::Button1Click()
{
    reject();
}

void TForm3::TrendButtonClick()
{
    // Made on the first press and kept as a child of the monitor, so later presses bring the same
    // window forward. It draws from TrendSamples, so samples gathered before it was opened appear
    // too.
    if (Trend_ == nullptr)
        Trend_ = new TTrendWindow(TrendSamples, this);
    Trend_->show();
    Trend_->raise();
    Trend_->activateWindow();
}

namespace {

std::int64_t WallClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

void TForm3::Timer1Timer()
{
    // StartReading is tried only with a usable link. When it succeeds the timer is stopped; when
    // it fails the tick goes on below.
    if (LinkReady(Data) && StartReading())
        return;
    // Without a link the tick says so; over a handle no link answers to its request fails at once.
    const TAnalogMonitorHooks hooks{[this] { PausePolling(); }, [this] { ResumePolling(); }, {}};
    // This tick can pause and resume the timer through its hooks. It has no stop check; the
    // reading on the link's thread passes one.
    ShowTick(AnalogMonitorTick(Data, State, DecimalSeparator(), hooks));
}

// The reading keeps its copy of the state on the link's thread and hands it back with each tick
// it shows. A tick cut short by the close shows nothing.
bool TForm3::StartReading()
{
    // The closure owns copies of the data record and the state and is mutable, so what one reading
    // leaves in the state is there for the next. The decimal separator is the one in force when
    // the reading started.
    auto read = [this, data = *Data, state = State,
                 separator = DecimalSeparator()](const TLinkPolling::TStopped &stopped) mutable -> std::function<void()> {
        const TAnalogMonitorHooks hooks{{}, {}, stopped};
        TAnalogTickResult result = AnalogMonitorTick(&data, state, separator, hooks);
        if (result.Outcome == TAnalogTickOutcome::NoData)
            return nullptr;
        // Carries the result together with the state as it stood after that tick. State is set
        // first, because ShowTick reaches AddTrendSample, which takes the units from it.
        return [this, result = std::move(result), state] {
            State = state;
            ShowTick(result);
        };
    };
    if (!StartLinkPolling(std::chrono::milliseconds(PollingIntervalMs), TLinkPolling::TPace::AfterReading,
                          std::move(read)))
        return false;
    // From here the link polling sets the pace; a timer left running would start further readings
    // beside it.
    Timer1->stop();
    return true;
}

void TForm3::ShowTick(const TAnalogTickResult &result)
{
    // Leaves the labels, the status and the trend as they were.
    if (result.Outcome == TAnalogTickOutcome::NoData)
        return;
    if (result.Outcome == TAnalogTickOutcome::Completed) {
        const auto labels = ValueLabels();
        for (std::size_t n = 0; n < labels.size(); ++n)
            labels[n]->setText(QString::fromStdString(result.ValueTexts[n]));
        AddTrendSample(result);
    } else {
        // One flag covers a run of failed ticks: three failures and then a complete tick give one
        // sample marked as coming after a gap. An existing trend window is still told of each
        // failure.
        TrendGap = true;
        if (Trend_ != nullptr)
            Trend_->TickFailed(WallClockMs());
    }
    SetStatus(QString::fromStdString(result.StatusText));
}

void TForm3::AddTrendSample(const TAnalogTickResult &result)
{
    TrendSamples.SetInputs(result.InputCount, State.UnitTexts);
    // The exchange hands the gap flag to this sample and clears it, so the following sample joins
    // on normally. The push comes before SampleAdded, which looks for the newest sample in the
    // buffer.
    TrendSamples.Push({WallClockMs(), result.Values, result.Decimals, std::exchange(TrendGap, false)});
    if (Trend_ != nullptr)
        Trend_->SampleAdded();
}
