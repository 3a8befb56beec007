#include "ui/calibration/TForm6.h"

#include "core/Settings.h"
#include "link/ModuleCatalogue.h"
#include "module/ValueText.h"
#include "platform/DecimalSeparator.h"
#include "ui/calibration/CalibrationReportPdf.h"
#include "ui/common/EventLoopLinkWait.h"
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

#include <chrono>

namespace {

constexpr int LiveReadingIntervalMs = 500;
constexpr int LiveReadingSignificantDigits = 10;

} // namespace

TForm6::TForm6(QWidget *parent)
    : TModuleWindow(QStringLiteral("Kalibrace vstupů"), parent),
      Procedure({[this](const std::string &line) { Log(QString::fromStdString(line)); },
                 [this](const std::string &text) { SetStatus(QString::fromStdString(text)); },
                 // Closed while the span reading was waited for: the record is not written.
                 [this] { return StopRequested(); }})
{
    setObjectName(QStringLiteral("Form6"));
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    Procedure.SetReadingWait(PauseInEventLoop);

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
    StopOnPress(Button4);
    StopOnPress(Button3);
    ChooseReportFile = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Protokol o kalibraci"), suggested,
                                            QStringLiteral("PDF (*.pdf)"));
    };
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TForm6::ComboBox2Change);

    StartPolling(LiveReadingIntervalMs);
}

QString TForm6::RangeLabel(std::uint8_t rangeCode)
{
    return QString::fromStdString(TCalibrationProcedure::RangeLabel(rangeCode));
}

void TForm6::SetReadingWait(TWait wait)
{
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
    Label2->setText(QString::fromUtf8(offer.ValueCaption));
}

void TForm6::FormShow()
{
    Edit2->setText(QStringLiteral("0,0"));
    Edit3->clear();
    Memo1->clear();
    OfferReport(std::nullopt);
    InputIndex_ = 0;
    const bool linked = !ReportMissingLink();
    Procedure.Reset(linked ? Data->ModuleName : std::string());
    FillLists();
    ShowStep();
}

void TForm6::Button1Click()
{
    if (ReportMissingLink())
        return;
    const auto started =
        Procedure.Start(TargetOf(*Data), ComboBox2->currentIndex(), ComboBox1->currentIndex());
    // A new calibration replaces the last one's report.
    if (started.Outcome == TCalibrationProcedure::TOutcome::Advanced)
        OfferReport(std::nullopt);
    ShowStep();
}

void TForm6::Button2Click()
{
    ForgetStopRequest();
    if (ReportMissingLink())
        return;
    const auto confirmed =
        Procedure.Confirm(TargetOf(*Data), Edit2->text().toStdString(), DecimalSeparator());
    if (confirmed.Outcome == TCalibrationProcedure::TOutcome::Calibrated)
        OfferReport(MakeCalibrationReport(Data->ModuleName, Data->ModuleAddress, Procedure.Input(),
                                          Procedure.Range(), std::chrono::system_clock::now(),
                                          Procedure.Work()));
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
    ShowStep();
}

void TForm6::ShowStep()
{
    const bool idle = Procedure.Step() == TStep::Idle;
    ComboBox2->setEnabled(idle);
    ComboBox1->setEnabled(idle);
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
