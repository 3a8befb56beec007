#include "ui/calibration/TForm6.h"

#include "calibration/CalibrationJournalLines.h"
#include "calibration/CertificateFields.h"
#include "core/CertificateSettings.h"
#include "core/Settings.h"
#include "link/LinkErrorString.h"
#include "link/ModuleCatalogue.h"
#include "module/ValueText.h"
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
#include <QVBoxLayout>

#include <chrono>

namespace {

constexpr int LiveReadingIntervalMs = 500;
constexpr int LiveReadingSignificantDigits = 10;

} // namespace

TForm6::TForm6(QWidget *parent)
    : TModuleWindow(tr("Kalibrace vstupů"), parent),
      Procedure({[this](const std::string &line) { Log(QString::fromStdString(line)); },
                 [this](const std::string &text) { SetStatus(QString::fromStdString(text)); },
                 {}}),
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

QString TForm6::RangeLabel(std::uint8_t rangeCode)
{
    return QString::fromStdString(TCalibrationProcedure::RangeLabel(rangeCode));
}

void TForm6::SetReadingWait(TWait wait)
{
    ReadingWait = wait;
    Procedure.SetReadingWait(std::move(wait));
}

// The lists as the procedure offers them on the module; before it is known, AIN0..AIN7 and the
// four voltage ranges.
void TForm6::FillLists()
{
    const TCalibrationOffer &offer = Procedure.Offer();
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
    PointRun.End();
    InputIndex_ = 0;
    const bool linked = !ReportMissingLink();
    Procedure.Reset(linked ? Data->ModuleName : std::string());
    FillLists();
    ShowStep();
    WarnOfBrokenJournal();
}

void TForm6::Button1Click()
{
    if (ReportMissingLink())
        return;
    const auto started =
        Procedure.Start(TargetOf(*Data), ComboBox2->currentIndex(), ComboBox1->currentIndex());
    // A new calibration replaces the last one's report.
    if (started.Outcome == TCalibrationProcedure::TOutcome::Advanced) {
        OfferReport(std::nullopt);
        BeginPoints(TTestPointRun::TPhase::AsFound);
    }
    ShowStep();
}

void TForm6::Button2Click()
{
    if (ReportMissingLink())
        return;
    const auto confirmed =
        Procedure.Confirm(TargetOf(*Data), Edit2->text().toStdString(), DecimalSeparator());
    if (confirmed.Outcome == TCalibrationProcedure::TOutcome::Calibrated) {
        TCalibrationCertificate certificate;
        certificate.Report =
            MakeCalibrationReport(Data->ModuleName, Data->ModuleAddress, Procedure.Input(), Procedure.Range(),
                                  std::chrono::system_clock::now(), Procedure.Work());
        certificate.Points = Points_;
        certificate.Settings = StationSettings();
        certificate.Software = SoftwareIdentity();
        certificate.Details.ModuleTag = ModuleTagOf(Settings, Data->ModuleAddress);
        OfferReport(std::move(certificate));
        Journal();
        BeginPoints(TTestPointRun::TPhase::AsLeft);
    } else if (Procedure.Step() == TStep::Idle) {
        PointRun.End();
    }
    ShowStep();
}

void TForm6::Button3Click()
{
    reject();
}

void TForm6::Button4Click()
{
    if (ReportMissingLink())
        return;
    VypisKalibraceUkoncena();
}

void TForm6::ComboBox2Change()
{
    const int input = ComboBox2->currentIndex();
    if (input >= 0 && input < AnalogInputCount)
        InputIndex_ = static_cast<std::uint8_t>(input);
}

void TForm6::Timer1Timer()
{
    if (ReportMissingLink())
        return;
    const auto live = Procedure.LiveReading(TargetOf(*Data), InputIndex_);
    if (live.ErrorCode != 0) {
        Edit3->clear();
        return;
    }
    Edit3->setText(QString::fromStdString(
        ValueText(live.Value, live.Decimals, DecimalSeparator(), LiveReadingSignificantDigits)));
}

void TForm6::VypisKalibraceUkoncena()
{
    Procedure.Cancel();
    if (PointRun.Phase() == TTestPointRun::TPhase::AsFound)
        PointRun.End();
    ShowStep();
}

void TForm6::ShowStep()
{
    const bool idle = Procedure.Step() == TStep::Idle;
    ComboBox2->setEnabled(idle);
    ComboBox1->setEnabled(idle);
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
        Points_ = TTestPointResults(settings.TestPoints);
    PointRun.Begin(phase, Points_, Procedure.Input(), Procedure.Range(), settings.Samples);
}

void TForm6::ShowPoint()
{
    const QString instruction = QString::fromStdString(PointRun.Instruction(DecimalSeparator()));
    PointInstruction->setText(instruction);
    PointInstruction->setAccessibleName(instruction);
    PointButton->setEnabled(PointRun.Active());
    SkipPointButton->setEnabled(PointRun.Active());
}

void TForm6::PointButtonClick()
{
    if (ReportMissingLink() || !PointRun.Active())
        return;
    SetStatus(tr(" Probíhá měření kontrolního bodu."));
    // The samples have the link to themselves, and no step runs between them.
    PausePolling();
    const QList<QPushButton *> steps{Button1, Button2, Button4, PointButton, SkipPointButton, ReportButton};
    QList<bool> enabled;
    for (QPushButton *button : steps) {
        enabled.push_back(button->isEnabled());
        button->setEnabled(false);
    }
    const TCheckMeasurement measured = PointRun.MeasureNext(TargetOf(*Data), ReadingWait);
    for (qsizetype b = 0; b < steps.size(); ++b)
        steps[b]->setEnabled(enabled[b]);
    ResumePolling();
    if (measured.ErrorCode != 0) {
        SetStatus(QStringLiteral(" ") +
                  QString::fromStdString(LinkErrorString(Data->InterfaceKind, measured.ErrorCode)));
        return;
    }
    if (Certificate_)
        Certificate_->Points = Points_;
    SetStatus(QStringLiteral(" "));
    PointsDone();
}

void TForm6::SkipPointButtonClick()
{
    PointRun.Skip();
    PointsDone();
}

void TForm6::PointsDone()
{
    ShowPoint();
    if (PointRun.Active() || PointRun.Phase() != TTestPointRun::TPhase::AsLeft || !Certificate_)
        return;
    // The points as left are kept in the journal whether or not a certificate is ever saved.
    const TRecordPlace place = Records();
    std::string error;
    if (!JournalResults(place, *Certificate_, error)) {
        StatusBar1->setToolTip(QString::fromStdString(place.Journal().string()));
        SetStatus(tr(" Zápis do deníku kalibrací selhal: %1").arg(QString::fromStdString(error)));
    }
    PointRun.End();
}

void TForm6::SetSettingsFiles(const SettingsFiles &files)
{
    Settings = files;
}

void TForm6::OfferReport(std::optional<TCalibrationCertificate> certificate)
{
    Certificate_ = std::move(certificate);
    ReportButton->setEnabled(Certificate_.has_value());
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
    Certificate_->Points = Points_;
    const TRecordPlace place = Records();
    window.SetRecordPlace(place);
    window.SetCertificate(*Certificate_, place.Folder);
    // The check measurement has the link to itself.
    PausePolling();
    RunCertificateWindow(window);
    ResumePolling();
    // A certificate issued again there has a new number; the next one replaces that.
    Certificate_->Number = window.Certificate().Number;
}

void TForm6::Log(const QString &line)
{
    Memo1->appendPlainText(line);
    // The newest instruction is the one the technician must see.
    Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}
