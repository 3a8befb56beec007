#include "ui/calibration/TForm6.h"

#include "calibration/CalibrationStorage.h"
#include "core/Settings.h"
#include "link/LinkErrorString.h"
#include "link/ModuleCatalogue.h"
#include "link/ModuleNumber.h"
#include "module/ConfigMemory.h"
#include "module/ModelRules.h"
#include "module/ModuleExchange.h"
#include "module/ValueText.h"
#include "platform/DecimalSeparator.h"
#include "platform/DecimalText.h"
#include "ui/calibration/CalibrationReportPdf.h"
#include "ui/common/WidgetNaming.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {

constexpr int LiveReadingIntervalMs = 500;
constexpr int LiveReadingSignificantDigits = 10;
constexpr int MostLiveDecimals = 6;
constexpr int MilliampereDecimalShift = 3;
constexpr int InputsOfSmallModels = 4;

// Plausibility bounds of the typed value, the same in every range.
constexpr double LowestVolts = 0.5;
constexpr double HighestVolts = 15.0;
constexpr double LowestMilliamperes = 1.0;
constexpr double HighestMilliamperes = 25.0;

const QString Rule = QString(57, QLatin1Char('_'));
const QString ChooseAndStart =
    QStringLiteral("Vyber kalibrovaný vstup a rozsah, stiskni tlačítko Kalibrace.");
const QString ShortTheInput = QStringLiteral("Zkratuj vstup a stiskni tlačítko Potvrzení.");
const QString ApplyVoltage = QStringLiteral(
    "Připoj na vstup napětí 80-100% rozsahu, zadej hodnotu napětí a stiskni tlačítko Potvrzení.");
const QString ApplyCurrent = QStringLiteral(
    "Připoj na vstup proud 80-100% rozsahu, zadej hodnotu proudu a stiskni tlačítko Potvrzení.");
const QString BadMeasurement =
    QStringLiteral("Chyba naměřených hodnot. Zkontroluj připojení vstupu a proveď znovu kalibraci.");
const QString VoltageOutOfBounds = QStringLiteral("Hodnota napětí musí být v 80-100% rozsahu.");
const QString CurrentOutOfBounds = QStringLiteral("Hodnota proudu musí být v rozsahu 18-20mA.");
const QString MindTheSeparator =
    QStringLiteral(" Pozor na desetinnou čárku resp. tečku (nastaveno v systému).");
const QString MemoryWriteError = QStringLiteral("Chyba zápisu do konfigurační paměti modulu.");

const char *const CurrentRange = RangeCode::Names[RangeCode::MilliAmps20];

} // namespace

TForm6::TForm6(QWidget *parent) : TModuleWindow(QStringLiteral("Kalibrace vstupů"), parent)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowFlag(Qt::WindowMinimizeButtonHint);

    Label1 = Named(new QLabel(QStringLiteral("Kalibrovaný vstup"), this), "Label1");
    ComboBox2 = Named(new QComboBox(this), "ComboBox2");
    Label1->setBuddy(ComboBox2);
    Label5 = Named(new QLabel(QStringLiteral("Kalibrovaný rozsah"), this), "Label5");
    ComboBox1 = Named(new QComboBox(this), "ComboBox1");
    Label5->setBuddy(ComboBox1);
    Label2 = Named(new QLabel(QStringLiteral("Zadaná hodnota [V]"), this), "Label2");
    Edit2 = Named(new QLineEdit(this), "Edit2");
    Label2->setBuddy(Edit2);
    Label4 = Named(new QLabel(QStringLiteral("Okamžitá hodnota"), this), "Label4");
    Edit3 = Named(new QLineEdit(this), "Edit3");
    Edit3->setReadOnly(true);
    Label4->setBuddy(Edit3);
    Button1 = Named(new QPushButton(QStringLiteral("Kalibrace"), this), "Button1");
    Button2 = Named(new QPushButton(QStringLiteral("Potvrzení"), this), "Button2");
    Button4 = Named(new QPushButton(QStringLiteral("Zrušit"), this), "Button4");
    Label3 = Named(new QLabel(QStringLiteral("Pokyn"), this), "Label3");
    Memo1 = Named(new QPlainTextEdit(this), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Label3->setBuddy(Memo1);
    Button3 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button3");
    ReportButton = Named(new QPushButton(QStringLiteral("Protokol…"), this), "ReportButton");
    ReportButton->setEnabled(false);
    // Enter in the value box must not start or confirm a step.
    for (QPushButton *button : {Button1, Button2, Button4, Button3, ReportButton})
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
    closeRow->addStretch();
    Button3->setMinimumWidth(110);
    closeRow->addWidget(Button3);

    BodyLayout()->addLayout(top);
    BodyLayout()->addSpacing(6);
    BodyLayout()->addWidget(Label3);
    BodyLayout()->addWidget(Memo1);
    BodyLayout()->addLayout(closeRow);

    FillLists();

    connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm6::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &TForm6::Button4Click);
    connect(Button3, &QPushButton::clicked, this, &TForm6::Button3Click);
    connect(ReportButton, &QPushButton::clicked, this, &TForm6::ReportButtonClick);
    ChooseReportFile = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Protokol o kalibraci"), suggested,
                                            QStringLiteral("PDF (*.pdf)"));
    };
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TForm6::ComboBox2Change);

    StartPolling(LiveReadingIntervalMs);
}

QString TForm6::RangeLabel(std::uint8_t rangeCode)
{
    switch (rangeCode) {
    case RangeCode::Volts10:
        return QStringLiteral(" (0-10V) ");
    case RangeCode::Volts5:
        return QStringLiteral(" (0-5V)  ");
    case RangeCode::Volts2:
        return QStringLiteral(" (0-2V)  ");
    case RangeCode::Volts1:
        return QStringLiteral(" (0-1V)  ");
    case RangeCode::MilliAmps20:
        return QStringLiteral(" (0-20mA)");
    default:
        return QStringLiteral(" (?\?\?)   ");
    }
}

void TForm6::SetReadingWait(TWait wait)
{
    ReadingWait = std::move(wait);
}

// The lists as the form holds them before the model is known: AIN0..AIN7, four voltage ranges.
void TForm6::FillLists()
{
    ComboBox2->clear();
    for (int input = 0; input < AnalogInputCount; ++input)
        ComboBox2->addItem(QStringLiteral("AIN%1").arg(input));
    ComboBox1->clear();
    for (std::uint8_t range = RangeCode::Volts10; range <= RangeCode::Volts1; ++range)
        ComboBox1->addItem(QString::fromUtf8(RangeCode::Names[range]));
    Label2->setText(QStringLiteral("Zadaná hodnota [V]"));
}

void TForm6::FormShow()
{
    FillLists();
    Edit2->setText(QStringLiteral("0,0"));
    Edit3->clear();
    Memo1->clear();
    Log(ChooseAndStart);
    EnterStep(TStep::Idle);
    OfferReport(std::nullopt);
    InputIndex_ = 0;
    RangeCode_ = 0;
    ModelName_.clear();
    if (ReportMissingLink())
        return;

    ModelName_ = ModelOf(Data->ModuleName);
    const bool fourInputs = HasFourAnalogInputs(ModelName_);
    const bool currentOnly = MeasuresCurrentOnly(ModelName_);
    if (fourInputs) {
        ComboBox2->clear();
        for (int input = 0; input < InputsOfSmallModels; ++input)
            ComboBox2->addItem(QStringLiteral("AIN%1").arg(input));
    }
    if (currentOnly) {
        ComboBox1->clear();
        ComboBox1->addItem(QString::fromUtf8(CurrentRange));
        Label2->setText(QStringLiteral("Zadaná hodnota [mA]"));
    } else if (ModelName_ == "KV-230") {
        ComboBox1->addItem(QString::fromUtf8(CurrentRange));
        Label2->setText(QStringLiteral("Zadaná hodnota [V,mA]"));
    }
}

void TForm6::Button1Click()
{
    if (ReportMissingLink() || Step_ != TStep::Idle)
        return;
    const int input = ComboBox2->currentIndex();
    if (input < 0 || input >= AnalogInputCount) {
        SetStatus(QStringLiteral(" Číslo vstupu musí být v rozsahu 0-7."));
        return;
    }
    InputIndex_ = static_cast<std::uint8_t>(input);
    RangeCode_ = static_cast<std::uint8_t>(ComboBox1->currentIndex());
    if (MeasuresCurrentOnly(ModelName_))
        RangeCode_ = RangeCode::MilliAmps20;

    // The range stays in the module's settings whatever follows.
    const TVerifiedWrite written = WriteMemoryByteVerified(
        TargetOf(*Data), MemoryBlock::Settings, SettingsAddress::AinRange(InputIndex_), RangeCode_);
    if (written.ErrorCode != 0) {
        ShowLinkError(written.ErrorCode);
        return;
    }
    if (written.Mismatch) {
        SetStatus(QLatin1Char(' ') + MemoryWriteError);
        return;
    }
    Log(QString());
    Log(Rule + QStringLiteral(" Kalibrace vstupu AIN") + QString::number(InputIndex_) +
        RangeLabel(RangeCode_));
    Log(QString());
    Log(ShortTheInput);
    EnterStep(RangeCode_ < RangeCode::MilliAmps20 ? TStep::VoltageZero : TStep::CurrentZero);
    SetStatus(QStringLiteral(" "));
}

void TForm6::Button2Click()
{
    if (ReportMissingLink())
        return;
    switch (Step_) {
    case TStep::VoltageZero:
    case TStep::CurrentZero:
        ConfirmZero();
        break;
    case TStep::VoltageSpan:
    case TStep::CurrentSpan:
        ConfirmSpan();
        break;
    case TStep::Idle:
        break;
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
    if (Step_ != TStep::Idle)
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
    const TModuleReply reply =
        RequestModule(TargetOf(*Data), Command::ReadValue,
                      static_cast<std::uint8_t>(ValueParameter::FirstAnalogInput + InputIndex_));
    if (reply.ErrorCode != 0) {
        Edit3->clear();
        ShowLinkError(reply.ErrorCode);
        return;
    }
    float value =
        static_cast<float>(DecodeModuleNumber(reply.Data[0], reply.Data[1], reply.Data[2], reply.Data[3]));
    int decimals = std::min(reply.Data[3] & 0x7F, MostLiveDecimals);
    // The module reports a current in amperes; the dialog shows milliamperes once a current
    // range has been chosen at "Kalibrace".
    if (RangeCode_ == RangeCode::MilliAmps20) {
        value *= 1000.0f;
        decimals = decimals >= MilliampereDecimalShift ? decimals - MilliampereDecimalShift
                                                       : MilliampereDecimalShift;
    }
    Edit3->setText(
        QString::fromStdString(ValueText(value, decimals, DecimalSeparator(), LiveReadingSignificantDigits)));
}

void TForm6::VypisKalibraceUkoncena()
{
    LogEnd(QStringLiteral("Kalibrace vstupu zrušena !"));
    EnterStep(TStep::Idle);
}

void TForm6::ConfirmZero()
{
    double reading = 0.0;
    if (!TakeRawReading(reading))
        return;
    if (TakeZero(Work_, reading) == TMeasurement::Bad) {
        Log(BadMeasurement);
        VypisKalibraceUkoncena();
        return;
    }
    const bool current = Step_ == TStep::CurrentZero;
    Log(current ? ApplyCurrent : ApplyVoltage);
    SetStatus(QStringLiteral(" "));
    EnterStep(current ? TStep::CurrentSpan : TStep::VoltageSpan);
}

void TForm6::ConfirmSpan()
{
    const bool current = Step_ == TStep::CurrentSpan;
    const QString outOfBounds = current ? CurrentOutOfBounds : VoltageOutOfBounds;
    const auto typed = ParseDecimal(Edit2->text().toStdString(), DecimalSeparator());
    if (!typed) {
        Log(outOfBounds + MindTheSeparator);
        VypisKalibraceUkoncena();
        return;
    }
    const double lowest = current ? LowestMilliamperes : LowestVolts;
    const double highest = current ? HighestMilliamperes : HighestVolts;
    if (*typed < lowest || *typed > highest) {
        Log(outOfBounds);
        VypisKalibraceUkoncena();
        return;
    }
    double reading = 0.0;
    if (!TakeRawReading(reading))
        return;
    // Closed while the reading was waited for: the record is not written.
    if (StopRequested())
        return;
    if (ComputeSpan(Work_, RangeCode_, *typed, reading) == TMeasurement::Bad) {
        Log(BadMeasurement);
        VypisKalibraceUkoncena();
        return;
    }

    SetStatus(QStringLiteral(" Probíhá zápis kalibračních konstant."));
    const TRecordWrite written =
        WriteCalibrationRecord(TargetOf(*Data), InputIndex_, RangeCode_, Work_.Record);
    switch (written.Outcome) {
    case TRecordWrite::TOutcome::LinkError:
        // The span step stays open: "Potvrzení" measures and writes the whole record again.
        ShowLinkError(written.ErrorCode);
        return;
    case TRecordWrite::TOutcome::VerifyMismatch:
        Log(MemoryWriteError);
        VypisKalibraceUkoncena();
        return;
    case TRecordWrite::TOutcome::Written:
        LogEnd(QStringLiteral("Vstup zkalibrován."));
        SetStatus(QStringLiteral(" "));
        EnterStep(TStep::Idle);
        OfferReport(MakeCalibrationReport(Data->ModuleName, Data->ModuleAddress, InputIndex_, RangeCode_,
                                          std::chrono::system_clock::now(), Work_));
        return;
    }
}

bool TForm6::TakeRawReading(double &reading)
{
    const TRawReading raw = ReadRawInput(TargetOf(*Data), InputIndex_, ReadingWait);
    if (raw.ErrorCode != 0) {
        const QString text = QString::fromStdString(LinkErrorString(Data->InterfaceKind, raw.ErrorCode));
        SetStatus(QLatin1Char(' ') + text);
        Log(text);
        VypisKalibraceUkoncena();
        return false;
    }
    reading = raw.Reading;
    return true;
}

void TForm6::LogEnd(const QString &result)
{
    Log(QString());
    Log(result);
    Log(QString());
    Log(Rule + QLatin1Char(' '));
    Log(QString());
    Log(ChooseAndStart);
}

void TForm6::EnterStep(TStep step)
{
    Step_ = step;
    const bool idle = step == TStep::Idle;
    ComboBox2->setEnabled(idle);
    ComboBox1->setEnabled(idle);
    // A new calibration replaces the last one's report.
    if (!idle)
        OfferReport(std::nullopt);
}

void TForm6::OfferReport(std::optional<TCalibrationReport> report)
{
    Report_ = std::move(report);
    Journalled = false;
    ReportButton->setEnabled(Report_.has_value());
}

void TForm6::SetReportFileChooser(std::function<QString(const QString &)> chooser)
{
    ChooseReportFile = std::move(chooser);
}

void TForm6::SetJournalFile(std::filesystem::path journal)
{
    JournalFile = std::move(journal);
}

void TForm6::ReportButtonClick()
{
    if (!Report_)
        return;
    const std::filesystem::path journal = JournalFile ? *JournalFile : CalibrationJournalFile();
    const QString suggested =
        QString::fromStdString((journal.parent_path() / ReportFileName(*Report_)).string());
    const QString pdf = ChooseReportFile ? ChooseReportFile(suggested) : QString();
    if (pdf.isEmpty())
        return;
    // The status panel widens its window to fit its text: the paths go to the tooltip.
    StatusBar1->setToolTip(QStringLiteral("%1\n%2").arg(pdf, QString::fromStdString(journal.string())));
    if (!WriteCalibrationReportPdf(pdf, *Report_, DecimalSeparator())) {
        SetStatus(QStringLiteral(" Protokol nelze uložit."));
        return;
    }
    if (!Journalled) {
        std::string error;
        if (!AppendToCalibrationJournal(journal, *Report_, error)) {
            SetStatus(QStringLiteral(" Protokol uložen, zápis do deníku kalibrací selhal: %1")
                          .arg(QString::fromStdString(error)));
            return;
        }
        Journalled = true;
    }
    SetStatus(QStringLiteral(" Protokol uložen, kalibrace zapsána do deníku."));
}

void TForm6::Log(const QString &line)
{
    Memo1->appendPlainText(line);
    // The newest instruction is the one the technician must see.
    Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}

void TForm6::ShowLinkError(std::uint8_t errorCode)
{
    SetStatus(QLatin1Char(' ') + QString::fromStdString(LinkErrorString(Data->InterfaceKind, errorCode)));
}
