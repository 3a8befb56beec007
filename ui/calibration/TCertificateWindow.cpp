#include "ui/calibration/TCertificateWindow.h"

#include "calibration/CalibrationJournalLines.h"
#include "calibration/CheckMeasurement.h"
#include "core/CertificateSettings.h"
#include "link/LinkErrorString.h"
#include "platform/DecimalSeparator.h"
#include "platform/FreeFileName.h"
#include "printout/CertificatePdf.h"
#include "ui/common/EventLoopLinkWait.h"
#include "ui/common/WidgetNaming.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <chrono>
#include <cstdio>

namespace {

// What the run remembers from one certificate to the next: everything but the module's tag.
TCertificateDetails &DetailsOfThisRun()
{
    static TCertificateDetails details;
    return details;
}

QString Text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

QString PointText(const std::optional<TPointReading> &point, std::uint8_t rangeCode, char separator)
{
    if (!point)
        return TCertificateWindow::tr("neměřeno");
    char error[32];
    std::snprintf(error, sizeof error, "%+.3f", ErrorOfSpan(*point, rangeCode));
    QString value = QString::number(point->Reading, 'g', 6) + QStringLiteral(" ") + Text(UnitOf(rangeCode));
    return TCertificateWindow::tr("%1, chyba %2 % rozpětí")
        .arg(value.replace(QLatin1Char('.'), QLatin1Char(separator)),
             QString::fromLatin1(error).replace(QLatin1Char('.'), QLatin1Char(separator)));
}

} // namespace

TCertificateWindow::TCertificateWindow(QWidget *parent)
    : TModuleWindow(tr(" Kalibrační protokol"), parent), Settings(CurrentSettingsFiles()),
      ReadingWait(PauseInEventLoop)
{
    setObjectName(QStringLiteral("CertificateWindow"));

    const auto edit = [this](const char *name) { return Named(new QLineEdit(this), name); };
    TechnicianEdit = edit("TechnicianEdit");
    ReferenceNameEdit = edit("ReferenceNameEdit");
    ReferenceSerialEdit = edit("ReferenceSerialEdit");
    ReferenceDueEdit = edit("ReferenceDueEdit");
    ReferenceDueEdit->setPlaceholderText(tr("RRRR-MM-DD"));
    UncertaintyEdit = edit("UncertaintyEdit");
    UncertaintyEdit->setPlaceholderText(tr("např. 0,01 % + 0,2 mV (k = 2)"));
    TagEdit = edit("TagEdit");
    AmbientEdit = edit("AmbientEdit");
    AmbientEdit->setPlaceholderText(tr("nepovinné"));
    for (QLineEdit *field : {TechnicianEdit, ReferenceNameEdit, ReferenceSerialEdit, ReferenceDueEdit,
                             UncertaintyEdit, TagEdit, AmbientEdit})
        field->setMinimumWidth(260);

    DueWarning = Named(new QLabel(this), "DueWarning");
    DueWarning->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    DueWarning->setWordWrap(true);
    DueWarning->hide();
    const auto value = [this](const char *name) {
        QLabel *label = Named(new QLabel(this), name);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    NumberValue = value("NumberValue");
    AsFoundValue = value("AsFoundValue");
    AsLeftValue = value("AsLeftValue");
    VerdictValue = value("VerdictValue");
    VerdictValue->setStyleSheet(QStringLiteral("font-weight: bold"));

    auto *people = new QGroupBox(tr("Kalibraci provedl a etalon"), this);
    auto *peopleForm = new QFormLayout(people);
    const auto row = [](QFormLayout *form, const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, field->parentWidget());
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row(peopleForm, tr("&Kalibraci provedl"), TechnicianEdit);
    row(peopleForm, tr("&Etalon"), ReferenceNameEdit);
    row(peopleForm, tr("&Výrobní číslo etalonu"), ReferenceSerialEdit);
    row(peopleForm, tr("&Platnost kalibrace etalonu do"), ReferenceDueEdit);
    row(peopleForm, tr("&Nejistota etalonu"), UncertaintyEdit);
    peopleForm->addRow(DueWarning);

    auto *module = new QGroupBox(tr("Modul a podmínky"), this);
    auto *moduleForm = new QFormLayout(module);
    row(moduleForm, tr("&Označení modulu (štítek, výrobní číslo)"), TagEdit);
    row(moduleForm, tr("&Teplota okolí [°C]"), AmbientEdit);

    auto *result = new QGroupBox(tr("Výsledek"), this);
    auto *resultForm = new QFormLayout(result);
    resultForm->addRow(tr("Číslo protokolu"), NumberValue);
    resultForm->addRow(tr("Před kalibrací (rozpětí)"), AsFoundValue);
    resultForm->addRow(tr("Po kalibraci (rozpětí)"), AsLeftValue);
    resultForm->addRow(tr("Výsledek ověření"), VerdictValue);
    auto *instruction = new QLabel(
        tr("Ponech na vstupu přiloženou hodnotu rozpětí a stiskni tlačítko Kontrolní měření."), this);
    instruction->setWordWrap(true);
    resultForm->addRow(instruction);

    CheckButton = Named(new QPushButton(tr("Kontrolní &měření"), this), "CheckButton");
    SaveButton = Named(new QPushButton(tr("&Uložit PDF…"), this), "SaveButton");
    CloseButton = Named(new QPushButton(tr("Zavřít"), this), "CloseButton");
    for (QPushButton *button : {CheckButton, SaveButton, CloseButton}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(110);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CheckButton);
    buttons->addWidget(SaveButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);

    BodyLayout()->addWidget(people);
    BodyLayout()->addWidget(module);
    BodyLayout()->addWidget(result);
    BodyLayout()->addLayout(buttons);

    connect(CheckButton, &QPushButton::clicked, this, &TCertificateWindow::CheckButtonClick);
    connect(SaveButton, &QPushButton::clicked, this, &TCertificateWindow::SaveButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ReferenceDueEdit, &QLineEdit::textChanged, this, &TCertificateWindow::ShowDueDate);
    ChooseFile = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(this, tr("Protokol o kalibraci"), suggested, tr("PDF (*.pdf)"));
    };
}

void TCertificateWindow::SetRecordPlace(TRecordPlace place)
{
    RecordPlace = std::move(place);
}

void TCertificateWindow::SetCertificate(const TCalibrationCertificate &certificate,
                                        const std::filesystem::path &folder)
{
    Certificate_ = certificate;
    Folder = folder;
    const TCertificateDetails &remembered = DetailsOfThisRun();
    TechnicianEdit->setText(Text(remembered.Technician));
    ReferenceNameEdit->setText(Text(remembered.Reference.Name));
    ReferenceSerialEdit->setText(Text(remembered.Reference.SerialNumber));
    ReferenceDueEdit->setText(Text(remembered.Reference.DueDate));
    UncertaintyEdit->setText(Text(remembered.Reference.Uncertainty));
    AmbientEdit->setText(Text(remembered.AmbientTemperature));
    TagEdit->setText(Text(ModuleTagOf(Settings, certificate.Report.ModuleAddress)));
    Certificate_.TolerancePercent = CertificateTolerancePercent(Settings);
    ShowDueDate();
    ShowReadings();
}

void TCertificateWindow::SetFileChooser(std::function<QString(const QString &)> chooser)
{
    ChooseFile = std::move(chooser);
}

void TCertificateWindow::SetSettingsFiles(const SettingsFiles &files)
{
    Settings = files;
}

void TCertificateWindow::SetReadingWait(TWait wait)
{
    ReadingWait = std::move(wait);
}

void TCertificateWindow::FormShow()
{
    ShowDueDate();
}

void TCertificateWindow::done(int result)
{
    TakeDetails();
    TModuleWindow::done(result);
}

void TCertificateWindow::TakeDetails()
{
    TCertificateDetails &details = Certificate_.Details;
    details.Technician = TechnicianEdit->text().trimmed().toStdString();
    details.Reference.Name = ReferenceNameEdit->text().trimmed().toStdString();
    details.Reference.SerialNumber = ReferenceSerialEdit->text().trimmed().toStdString();
    details.Reference.DueDate = ReferenceDueEdit->text().trimmed().toStdString();
    details.Reference.Uncertainty = UncertaintyEdit->text().trimmed().toStdString();
    details.ModuleTag = TagEdit->text().trimmed().toStdString();
    details.AmbientTemperature = AmbientEdit->text().trimmed().toStdString();
    TCertificateDetails remembered = details;
    remembered.ModuleTag.clear();
    DetailsOfThisRun() = remembered;
}

void TCertificateWindow::ShowDueDate()
{
    const std::string due = ReferenceDueEdit->text().trimmed().toStdString();
    const bool overdue = ReferenceOverdue({{}, {}, due, {}}, IsoLocalDate(std::chrono::system_clock::now()));
    DueWarning->setVisible(overdue);
    if (overdue) {
        DueWarning->setText(
            tr("Platnost kalibrace etalonu vypršela %1. Etalon je třeba znovu zkalibrovat.").arg(Text(due)));
        SetStatus(tr(" Platnost kalibrace etalonu vypršela."));
    } else if (!due.empty() && !IsIsoDate(due)) {
        SetStatus(tr(" Datum platnosti kalibrace etalonu zadej ve tvaru RRRR-MM-DD."));
    } else {
        SetStatus(QStringLiteral(" "));
    }
    DueWarning->setAccessibleName(DueWarning->text());
}

void TCertificateWindow::ShowValue(QLabel *label, const QString &name, const QString &value)
{
    label->setText(value);
    label->setAccessibleName(name);
    label->setAccessibleDescription(value);
}

void TCertificateWindow::ShowReadings()
{
    const char separator = DecimalSeparator();
    const std::uint8_t range = Certificate_.Report.RangeCode;
    ShowValue(NumberValue, tr("Číslo protokolu"),
              Certificate_.Number.empty() ? tr("nepřiděleno") : Text(Certificate_.Number));
    ShowValue(AsFoundValue, tr("Před kalibrací"), PointText(Certificate_.AsFoundSpan, range, separator));
    ShowValue(AsLeftValue, tr("Po kalibraci"), PointText(Certificate_.AsLeftSpan, range, separator));
    const QString tolerance =
        QString::number(Certificate_.TolerancePercent).replace(QLatin1Char('.'), QLatin1Char(separator));
    ShowValue(VerdictValue, tr("Výsledek ověření"),
              tr("%1; tolerance ± %2 % rozpětí")
                  .arg(QCoreApplication::translate("CalibrationCertificate", VerdictText(Certificate_).c_str()),
                       tolerance));
    const bool failed = Certificate_.AsLeftSpan && !Certificate_.Passed();
    VerdictValue->setStyleSheet(failed ? QStringLiteral("font-weight: bold; color: #b00000")
                                       : QStringLiteral("font-weight: bold"));
}

void TCertificateWindow::CheckButtonClick()
{
    if (ReportMissingLink())
        return;
    SetStatus(tr(" Probíhá kontrolní měření."));
    const TCalibrationReport &report = Certificate_.Report;
    const TCheckMeasurement check = MeasureCheckPoint(TargetOf(*Data), report.Input, report.RangeCode,
                                                      report.Work.AppliedValue, ReadingWait);
    if (check.ErrorCode != 0) {
        SetStatus(QStringLiteral(" ") + Text(LinkErrorString(Data->InterfaceKind, check.ErrorCode)));
        return;
    }
    Certificate_.AsLeftSpan = check.Point;
    ShowReadings();
    SetStatus(Certificate_.Passed() ? tr(" Kontrolní měření v toleranci.")
                                    : tr(" Kontrolní měření mimo toleranci: vstup nevyhovuje."));
}

void TCertificateWindow::SaveButtonClick()
{
    if (Certificate_.Number.empty()) {
        SetStatus(tr(" Protokol nemá číslo: deník kalibrací nelze zapsat."));
        return;
    }
    const std::string due = ReferenceDueEdit->text().trimmed().toStdString();
    if (!due.empty() && !IsIsoDate(due)) {
        SetStatus(tr(" Datum platnosti kalibrace etalonu zadej ve tvaru RRRR-MM-DD."));
        ReferenceDueEdit->setFocus();
        return;
    }
    TakeDetails();
    const TRecordPlace place = RecordPlace ? *RecordPlace : CalibrationRecordPlace();
    std::string error;
    // A certificate already issued as a PDF is issued again under a number of its own.
    if (JournalHasPdf(place, Certificate_.Number)) {
        const auto number = JournalReissue(place, Certificate_, error);
        if (!number) {
            StatusBar1->setToolTip(Text(place.Journal().string()));
            SetStatus(tr(" Zápis do deníku kalibrací selhal: %1").arg(Text(error)));
            return;
        }
        Certificate_.Number = *number;
        ShowReadings();
    }
    const QString suggested = Text(
        FreeFileName(Folder / ("protokol-" + Certificate_.Number + "-" + ReportFileName(Certificate_.Report)))
            .string());
    const QString pdf = ChooseFile ? ChooseFile(suggested) : QString();
    if (pdf.isEmpty())
        return;
    Certificate_.IssuedAt = std::chrono::system_clock::now();
    // The status panel widens its window to fit its text: the path goes to the tooltip.
    StatusBar1->setToolTip(pdf);
    if (!WriteCertificatePdf(pdf.toStdString(), Certificate_, DecimalSeparator(), error)) {
        SetStatus(tr(" Protokol nelze uložit: %1").arg(Text(error)));
        return;
    }
    if (!JournalPdf(place, Certificate_.Number, pdf.toStdString(), error)) {
        SetStatus(tr(" Protokol uložen, jeho otisk nelze zapsat do deníku: %1").arg(Text(error)));
        return;
    }
    if (!SaveModuleTag(Settings, Certificate_.Report.ModuleAddress, Certificate_.Details.ModuleTag)) {
        SetStatus(tr(" Protokol uložen, označení modulu nelze zapsat do nastavení."));
        return;
    }
    SetStatus(tr(" Protokol %1 uložen.").arg(Text(Certificate_.Number)));
}
