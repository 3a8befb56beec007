#include "ui/calibration/TForm6.h"

#include "calibration/CalibrationJournalLines.h"
#include "calibration/CertificateFields.h"
#include "core/CertificateSettings.h"
#include "core/Settings.h"
#include "link/LinkErrorString.h"
#include "link/ModuleCatalogue.h"
#include "platform/DecimalSeparator.h"
#include "platform/UserLanguage.h"
#include "records/JournalCheck.h"
#include "ui/calibration/TCertificateWindow.h"
#include "ui/common/WidgetNaming.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace {

constexpr int LiveReadingIntervalMs = 500;

// The job whose work runs on this thread: what the calibration says meanwhile reaches the window
// through it, in order before the step's result, and its stop is the calibration's.
thread_local const TLinkJob *RunningJob = nullptr;

class TRunningJob {
public:
    explicit TRunningJob(const TLinkJob &job) : Outer(std::exchange(RunningJob, &job)) {}
    ~TRunningJob() { RunningJob = Outer; }
    TRunningJob(const TRunningJob &) = delete;
    TRunningJob &operator=(const TRunningJob &) = delete;

private:
    const TLinkJob *Outer;
};

// On the window's thread at once; from a job's work, once the window's thread gets to it.
void ShowInWindow(std::function<void()> show)
{
    if (RunningJob != nullptr)
        RunningJob->Show(std::move(show));
    else
        show();
}

} // namespace

TForm6::TForm6(QWidget *parent)
    : TModuleWindow(tr("Kalibrace vstupů"), parent),
      Run(std::make_shared<TRun>(TRun{TCalibrationProcedure(View()), {}, {}})),
      Settings(CurrentSettingsFiles())
{
    setObjectName(QStringLiteral("Form6"));
    setWindowFlag(Qt::WindowMinimizeButtonHint);

    Label1 = Named(new QLabel(tr("Kalibrovaný vstup"), this), "Label1");
    ComboBox2 = Named(new QComboBox(this), "ComboBox2");
    Label1->setBuddy(ComboBox2);
    Label5 = Named(new QLabel(tr("Kalibrovaný rozsah"), this), "Label5");
    ComboBox1 = Named(new QComboBox(this), "ComboBox1");
    Label5->setBuddy(ComboBox1);
    Label2 = Named(new QLabel(tr("Zadaná hodnota [V]"), this), "Label2");
    Edit2 = Named(new QLineEdit(this), "Edit2");
    Label2->setBuddy(Edit2);
    Label4 = Named(new QLabel(tr("Okamžitá hodnota"), this), "Label4");
    Edit3 = Named(new QLineEdit(this), "Edit3");
    Edit3->setReadOnly(true);
    Label4->setBuddy(Edit3);
    Button1 = Named(new QPushButton(tr("Kalibrace"), this), "Button1");
    Button2 = Named(new QPushButton(tr("Potvrzení"), this), "Button2");
    Button4 = Named(new QPushButton(tr("Zrušit"), this), "Button4");
    Label3 = Named(new QLabel(tr("Pokyn"), this), "Label3");
    Memo1 = Named(new QPlainTextEdit(this), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Label3->setBuddy(Memo1);
    Button3 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button3");
    ReportButton = Named(new QPushButton(tr("Protokol…"), this), "ReportButton");
    ReportButton->setEnabled(false);
    PointInstruction = Named(new QLabel(this), "PointInstruction");
    PointInstruction->setWordWrap(true);
    // Two lines kept for the instruction, so the window keeps its size whatever it says.
    PointInstruction->setMinimumHeight(2 * PointInstruction->fontMetrics().lineSpacing());
    PointButton = Named(new QPushButton(tr("Z&měřit"), this), "PointButton");
    SkipPointButton = Named(new QPushButton(tr("Přeskočit &bod"), this), "SkipPointButton");
    // Enter in the value box must not start or confirm a step.
    for (QPushButton *button :
         {Button1, Button2, Button4, Button3, ReportButton, PointButton, SkipPointButton})
        button->setAutoDefault(false);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    const std::pair<QLabel *, QWidget *> rows[] = {
        {Label1, ComboBox2}, {Label5, ComboBox1}, {Label2, Edit2}, {Label4, Edit3}};
    for (int row = 0; row < 4; ++row) {
        fields->addWidget(rows[row].first, row, 0);
        fields->addWidget(rows[row].second, row, 1);
    }
    fields->setColumnMinimumWidth(1, 150);
    auto *procedure = new QVBoxLayout;
    for (QPushButton *button : {Button1, Button2, Button4}) {
        button->setMinimumWidth(110);
        procedure->addWidget(button);
    }
    procedure->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(fields);
    top->addStretch();
    top->addLayout(procedure);

    // With the default font these give the form's client area, 592 × 373 with the status bar.
    Memo1->setMinimumWidth(570);
    Memo1->setFixedHeight(163);
    auto *closeRow = new QHBoxLayout;
    ReportButton->setMinimumWidth(110);
    closeRow->addWidget(ReportButton);
    for (QPushButton *button : {PointButton, SkipPointButton}) {
        button->setMinimumWidth(110);
        closeRow->addWidget(button);
    }
    closeRow->addStretch();
    Button3->setMinimumWidth(110);
    closeRow->addWidget(Button3);

    BodyLayout()->addLayout(top);
    BodyLayout()->addSpacing(6);
    BodyLayout()->addWidget(Label3);
    BodyLayout()->addWidget(Memo1);
    BodyLayout()->addWidget(PointInstruction);
    BodyLayout()->addLayout(closeRow);

    FillLists();

    connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm6::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &TForm6::Button4Click);
    connect(Button3, &QPushButton::clicked, this, &TForm6::Button3Click);
    connect(ReportButton, &QPushButton::clicked, this, &TForm6::ReportButtonClick);
    connect(PointButton, &QPushButton::clicked, this, &TForm6::PointButtonClick);
    connect(SkipPointButton, &QPushButton::clicked, this, &TForm6::SkipPointButtonClick);
    RunCertificateWindow = [](TCertificateWindow &window) { window.exec(); };
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TForm6::ComboBox2Change);

    StartPolling(LiveReadingIntervalMs);
}

// Ended during a step, as when closed: the step asks for no further request.
TForm6::~TForm6()
{
    StopJobs();
}

QString TForm6::RangeLabel(std::uint8_t rangeCode)
{
    return QString::fromStdString(TCalibrationProcedure::RangeLabel(rangeCode));
}

void TForm6::SetReadingWait(TWait wait)
{
    ReadingWait = wait;
    Run->Procedure.SetReadingWait(std::move(wait));
}

TCalibrationProcedure::TView TForm6::View()
{
    return {[this](const std::string &line) {
                ShowInWindow([this, text = QString::fromStdString(line)] { Log(text); });
            },
            [this](const std::string &text) {
                ShowInWindow([this, text = QString::fromStdString(text)] { SetStatus(text); });
            },
            // Stopped while the span reading was taken: the record is not written.
            [] { return RunningJob != nullptr && RunningJob->Stopped(); }};
}

// The controls rest before the job starts: from then on the link's thread has the calibration.
bool TForm6::StartStep(TLinkJobs::TWork work)
{
    if (StepRunning)
        return false;
    StepRunning = true;
    ShowStep();
    const bool started = StartJob(
        [work = std::move(work), run = Run, live = Live](const TLinkJob &job) {
            const TRunningJob running(job);
            std::function<void()> shown = work(job);
            // The next reading, after the step on the link's thread, is in the unit of its range.
            live.SetRange(run->Procedure.Range());
            return shown;
        },
        [this] {
            StepRunning = false;
            ShowStep();
        });
    if (!started) {
        StepRunning = false;
        ShowStep();
    }
    return started;
}

// The lists as the procedure offers them on the module; before it is known, AIN0..AIN7 and the
// four voltage ranges.
void TForm6::FillLists()
{
    const TCalibrationOffer &offer = Run->Procedure.Offer();
    ComboBox2->clear();
    for (int input = 0; input < offer.Inputs; ++input)
        ComboBox2->addItem(QStringLiteral("AIN%1").arg(input));
    ComboBox1->clear();
    for (const std::uint8_t range : offer.Ranges)
        ComboBox1->addItem(QString::fromUtf8(RangeCode::Names[range]));
    Label2->setText(QCoreApplication::translate("CalibrationOffer", offer.ValueCaption));
}

void TForm6::FormShow()
{
    // The Czech interface keeps its "0,0"; another language shows the separator it will accept.
    Edit2->setText(InterfaceLanguage() == TUserLanguage::Czech
                       ? QStringLiteral("0,0")
                       : QStringLiteral("0") + QLatin1Char(DecimalSeparator()) + QStringLiteral("0"));
    Edit3->clear();
    Memo1->clear();
    OfferReport(std::nullopt);
    Run->PointRun.End();
    InputIndex_ = 0;
    const bool linked = !ReportMissingLink();
    Run->Procedure.Reset(linked ? Data->ModuleName : std::string());
    FillLists();
    Live.SetInput(InputIndex_);
    Live.SetRange(Run->Procedure.Range());
    ShowStep();
    WarnOfBrokenJournal();
}

void TForm6::Button1Click()
{
    if (ReportMissingLink())
        return;
    StartStep([this, run = Run, target = TargetOf(*Data), input = ComboBox2->currentIndex(),
               range = ComboBox1->currentIndex()](const TLinkJob &) -> std::function<void()> {
        if (run->Procedure.Start(target, input, range).Outcome != TCalibrationProcedure::TOutcome::Advanced)
            return {};
        // A new calibration replaces the last one's report.
        return [this] {
            OfferReport(std::nullopt);
            BeginPoints(TTestPointRun::TPhase::AsFound);
        };
    });
}

void TForm6::Button2Click()
{
    if (ReportMissingLink())
        return;
    StartStep([this, run = Run, target = TargetOf(*Data), typed = Edit2->text().toStdString(),
               separator = DecimalSeparator()](const TLinkJob &) {
        const auto confirmed = run->Procedure.Confirm(target, typed, separator);
        return [this, outcome = confirmed.Outcome] { Confirmed(outcome); };
    });
}

void TForm6::Confirmed(TCalibrationProcedure::TOutcome outcome)
{
    const TCalibrationProcedure &procedure = Run->Procedure;
    if (outcome == TCalibrationProcedure::TOutcome::Calibrated) {
        TCalibrationCertificate certificate;
        certificate.Report =
            MakeCalibrationReport(Data->ModuleName, Data->ModuleAddress, procedure.Input(), procedure.Range(),
                                  std::chrono::system_clock::now(), procedure.Work());
        certificate.Points = Run->Points;
        certificate.Settings = StationSettings();
        certificate.Software = SoftwareIdentity();
        certificate.Details.ModuleTag = ModuleTagOf(Settings, Data->ModuleAddress);
        OfferReport(std::move(certificate));
        Journal();
        BeginPoints(TTestPointRun::TPhase::AsLeft);
    } else if (procedure.Step() == TStep::Idle) {
        Run->PointRun.End();
    }
}

void TForm6::Button3Click()
{
    reject();
}

void TForm6::Button4Click()
{
    if (ReportMissingLink())
        return;
    // The step that runs asks for no further request; its lines stand before the cancellation's.
    if (StepRunning)
        StopJobs([this] { VypisKalibraceUkoncena(); });
    else
        VypisKalibraceUkoncena();
}

void TForm6::ComboBox2Change()
{
    const int input = ComboBox2->currentIndex();
    if (input >= 0 && input < AnalogInputCount) {
        InputIndex_ = static_cast<std::uint8_t>(input);
        Live.SetInput(InputIndex_);
    }
}

void TForm6::Timer1Timer()
{
    if (!ReportMissingLink())
        StartReading();
}

// The timer stays for a window without a link.
bool TForm6::StartReading()
{
    if (!StartLinkPolling(
            std::chrono::milliseconds(LiveReadingIntervalMs), TLinkPolling::TPace::Period,
            Live.Read(TargetOf(*Data), DecimalSeparator(),
                      [this](const TLiveReadingPolling::TShown &shown) { ShowReading(shown); })))
        return false;
    Timer1->stop();
    return true;
}

void TForm6::ShowReading(const TLiveReadingPolling::TShown &shown)
{
    if (shown.Good) {
        Edit3->setText(QString::fromStdString(shown.Text));
        return;
    }
    Edit3->clear();
    SetStatus(QString::fromStdString(shown.Text));
}

void TForm6::VypisKalibraceUkoncena()
{
    Run->Procedure.Cancel();
    if (Run->PointRun.Phase() == TTestPointRun::TPhase::AsFound)
        Run->PointRun.End();
    ShowStep();
}

void TForm6::ShowStep()
{
    const bool boxes = Run->Procedure.Step() == TStep::Idle && !StepRunning;
    ComboBox2->setEnabled(boxes);
    ComboBox1->setEnabled(boxes);
    Button1->setEnabled(!StepRunning);
    Button2->setEnabled(!StepRunning);
    ReportButton->setEnabled(Certificate_.has_value() && !StepRunning);
    ShowPoint();
}

TCertificateSettings TForm6::StationSettings() const
{
    // Only what is fixed for the station; the certificate window asks for the rest.
    return ReadCertificateFields([this](const TCertificateField &field) {
               return field.SettingsKey ? CertificateSetting(Settings, field.SettingsKey) : std::string();
           })
        .Settings;
}

void TForm6::BeginPoints(TTestPointRun::TPhase phase)
{
    const TCertificateSettings settings = StationSettings();
    if (phase == TTestPointRun::TPhase::AsFound)
        Run->Points = TTestPointResults(settings.TestPoints);
    Run->PointRun.Begin(phase, Run->Points, Run->Procedure.Input(), Run->Procedure.Range(), settings.Samples);
}

void TForm6::ShowPoint()
{
    const QString instruction = QString::fromStdString(Run->PointRun.Instruction(DecimalSeparator()));
    PointInstruction->setText(instruction);
    PointInstruction->setAccessibleName(instruction);
    PointButton->setEnabled(Run->PointRun.Active() && !StepRunning);
    SkipPointButton->setEnabled(Run->PointRun.Active() && !StepRunning);
}

void TForm6::PointButtonClick()
{
    if (ReportMissingLink() || !Run->PointRun.Active())
        return;
    // The samples have the link to themselves: no tick and no step runs between them.
    if (!StartStep([this, run = Run, target = TargetOf(*Data), wait = ReadingWait,
                    kind = Data->InterfaceKind](const TLinkJob &job) {
            const TCheckMeasurement measured =
                run->PointRun.MeasureNext(target, wait, [&job] { return job.Stopped(); });
            return [this, measured, kind] {
                // Stopped by "Zrušit": the point stays next, unless the cancellation ends the points.
                if (measured.Stopped) {
                    SetStatus(QStringLiteral(" "));
                    return;
                }
                if (measured.ErrorCode != 0) {
                    SetStatus(QStringLiteral(" ") +
                              QString::fromStdString(LinkErrorString(kind, measured.ErrorCode)));
                    return;
                }
                if (Certificate_)
                    Certificate_->Points = Run->Points;
                SetStatus(QStringLiteral(" "));
                PointsDone();
            };
        }))
        return;
    SetStatus(tr(" Probíhá měření kontrolního bodu."));
}

void TForm6::SkipPointButtonClick()
{
    Run->PointRun.Skip();
    PointsDone();
}

void TForm6::PointsDone()
{
    ShowPoint();
    const TTestPointRun &pointRun = Run->PointRun;
    if (pointRun.Active() || pointRun.Phase() != TTestPointRun::TPhase::AsLeft || !Certificate_)
        return;
    // The points as left are kept in the journal whether or not a certificate is ever saved.
    const TRecordPlace place = Records();
    std::string error;
    if (!JournalResults(place, *Certificate_, error)) {
        StatusBar1->setToolTip(QString::fromStdString(place.Journal().string()));
        SetStatus(tr(" Zápis do deníku kalibrací selhal: %1").arg(QString::fromStdString(error)));
    }
    Run->PointRun.End();
}

void TForm6::SetSettingsFiles(const SettingsFiles &files)
{
    Settings = files;
}

void TForm6::OfferReport(std::optional<TCalibrationCertificate> certificate)
{
    Certificate_ = std::move(certificate);
    ReportButton->setEnabled(Certificate_.has_value() && !StepRunning);
}

void TForm6::Journal()
{
    // The number is taken with the line, so that it stands in the journal before any certificate.
    const TRecordPlace place = Records();
    std::string error;
    if (const auto number = JournalCalibration(place, *Certificate_, error)) {
        Certificate_->Number = *number;
        WarnOfBrokenJournal();
        return;
    }
    // The status panel widens its window to fit its text: the path goes to the tooltip.
    StatusBar1->setToolTip(QString::fromStdString(place.Journal().string()));
    SetStatus(tr(" Zápis do deníku kalibrací selhal: %1").arg(QString::fromStdString(error)));
}

void TForm6::WarnOfBrokenJournal()
{
    const TRecordPlace place = Records();
    std::error_code missing;
    if (!std::filesystem::exists(place.Journal(), missing))
        return;
    const TJournalCheck check = CheckCalibrationJournal(place);
    if (check.Intact())
        return;
    StatusBar1->setToolTip(QString::fromStdString(place.Journal().string()));
    SetStatus(tr(" Deník kalibrací je porušen na řádku %1, ověř ho příkazem kvctl journal verify.")
                  .arg(check.Line));
}

TRecordPlace TForm6::Records() const
{
    return RecordPlace ? *RecordPlace : CalibrationRecordPlace();
}

void TForm6::SetCertificateWindowRunner(std::function<void(TCertificateWindow &)> runner)
{
    RunCertificateWindow = std::move(runner);
}

void TForm6::SetRecordPlace(TRecordPlace place)
{
    RecordPlace = std::move(place);
}

void TForm6::ReportButtonClick()
{
    if (!Certificate_ || ReportMissingLink())
        return;
    TCertificateWindow window(this);
    window.Data = Data;
    Certificate_->Points = Run->Points;
    const TRecordPlace place = Records();
    window.SetRecordPlace(place);
    window.SetCertificate(*Certificate_, place.Folder);
    // The check measurement has the link to itself.
    Live.Pause(true);
    RunCertificateWindow(window);
    Live.Pause(false);
    // A certificate issued again there has a new number; the next one replaces that.
    Certificate_->Number = window.Certificate().Number;
}

void TForm6::Log(const QString &line)
{
    Memo1->appendPlainText(line);
    // The newest instruction is the one the technician must see.
    Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}
