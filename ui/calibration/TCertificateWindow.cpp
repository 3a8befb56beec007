/*
 * Collects the details of a calibration certificate, shows its results and issues it as a PDF. A
 * change in an edit runs TakeDetails, which copies the fields into Certificate_ and names what is
 * missing or invalid, and then ShowReadings, which derives the summaries and the verdict from
 * Certificate_. A check measurement runs as a job on the link's thread and hands its result to
 * ShowCheck, which goes through the same two methods. Saving writes the results to the journal,
 * then the PDF, then the PDF's entry in the journal, and last the module's tag; a failure at one
 * of these ends the sequence with its own message.
 */
#include "ui/calibration/TCertificateWindow.h"

#include "calibration/CalibrationJournalLines.h"
#include "calibration/CheckMeasurement.h"
#include "core/CertificateSettings.h"
#include "link/LinkErrorString.h"
#include "platform/DecimalSeparator.h"
#include "platform/FreeFileName.h"
#include "printout/CertificatePdf.h"
#include "ui/common/WidgetNaming.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr int ValueWidth = 380;
// Lines of text for which a label keeps its height even while it is empty.
constexpr int ReservedLines = 2;

// What the run remembers from one certificate to the next: every field but the module's tag.
std::map<std::string, QString> &FieldsOfThisRun()
{
    static std::map<std::string, QString> fields;
    return fields;
}

QString Text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// Formats with the given printf format and then swaps the point for the separator: 0.0124 with
// "%+.3f" and a comma gives "+0,012".
QString Decimal(double value, const char *format, char separator)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text).replace(QLatin1Char('.'), QLatin1Char(separator));
}

// "3 z 5 bodů, největší chyba +0,012 % rozpětí".
QString PointsText(const TCalibrationCertificate &certificate,
                   const std::vector<std::optional<TPointReading>> &points,
                   const std::optional<TPointReading> &check, char separator)
{
    // The vector holds a place for every test point, empty where nothing was measured, so its size
    // is the total and the filled places are the count.
    int measured = 0;
    std::optional<double> largest;
    const auto consider = [&](const std::optional<TPointReading> &point) {
        if (!point)
            return;
        const double error = ErrorOfSpan(*point, certificate.Report.RangeCode);
        // Compares magnitudes but keeps the sign: after +0.012, an error of -0.020 takes its place
        // and is shown with its minus. Of two equal magnitudes the earlier one stays.
        if (!largest || std::abs(error) > std::abs(*largest))
            largest = error;
    };
    for (const auto &point : points) {
        measured += point ? 1 : 0;
        consider(point);
    }
    // The check can supply the largest error but is not counted among the measured points; the
    // text mentions it separately.
    consider(check);
    QString text = TCertificateWindow::tr("%1 z %2 bodů").arg(measured).arg(points.size());
    if (check)
        text += TCertificateWindow::tr(" a kontrola v bodě nastavení");
    // Without any reading there is no largest error, and the text ends after the count.
    if (largest)
        text += TCertificateWindow::tr(", největší chyba %1 % rozpětí")
                    .arg(Decimal(*largest, "%+.3f", separator));
    return text;
}

} // namespace

// The edits come first, then the labels, the layout that holds them all, and the signals. The size
// is fixed last, because the size hint is right only when the layout is complete.
TCertificateWindow::TCertificateWindow(QWidget *parent)
    : TModuleWindow(tr(" Kalibrační protokol"), parent), Settings(CurrentSettingsFiles()),
      ReadingWait(SleepFor)
{
    setObjectName(QStringLiteral("CertificateWindow"));

    // The key ties the edit to its certificate field in TakeDetails and to its caption in
    // FieldLabels, so it has to be spelled the same in the calls of row below.
    const auto edit = [this](const char *name, const char *key) {
        QLineEdit *field = Named(new QLineEdit(this), name);
        field->setMinimumWidth(260);
        FieldEdits[key] = field;
        return field;
    };
    TechnicianEdit = edit("TechnicianEdit", "technician");
    ReferenceNameEdit = edit("ReferenceNameEdit", "reference");
    ReferenceSerialEdit = edit("ReferenceSerialEdit", "reference-serial");
    ReferenceCertificateEdit = edit("ReferenceCertificateEdit", "reference-certificate");
    ReferenceIssuerEdit = edit("ReferenceIssuerEdit", "reference-issuer");
    ReferenceDueEdit = edit("ReferenceDueEdit", "reference-due");
    ReferenceDueEdit->setPlaceholderText(tr("RRRR-MM-DD"));
    UncertaintyPercentEdit = edit("UncertaintyPercentEdit", "reference-uncertainty-percent");
    UncertaintyPercentEdit->setPlaceholderText(tr("např. 0,01"));
    UncertaintyAbsoluteEdit = edit("UncertaintyAbsoluteEdit", "reference-uncertainty-absolute");
    UncertaintyAbsoluteEdit->setPlaceholderText(tr("např. 0,0002"));
    UncertaintyKEdit = edit("UncertaintyKEdit", "reference-k");
    UncertaintyKEdit->setPlaceholderText(QStringLiteral("2"));
    CustomerEdit = edit("CustomerEdit", "customer");
    TagEdit = edit("TagEdit", "tag");
    DeviationsEdit = edit("DeviationsEdit", "deviations");
    DeviationsEdit->setPlaceholderText(tr("žádné"));
    AmbientEdit = edit("AmbientEdit", "ambient");
    HumidityEdit = edit("HumidityEdit", "humidity");

    // For messages that come and go across both columns: wrapped at a fixed width and aligned to
    // the top, so that a short text does not jump when a longer one replaces it.
    const auto reserved = [this](const char *name) {
        QLabel *label = Named(new QLabel(this), name);
        label->setWordWrap(true);
        label->setFixedWidth(ValueWidth + 260);
        label->setMinimumHeight(ReservedLines * label->fontMetrics().lineSpacing());
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    };
    DueWarning = reserved("DueWarning");
    DueWarning->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    MissingValue = reserved("MissingValue");
    MissingValue->setStyleSheet(QStringLiteral("color: #b00000"));
    // For shown results: the text can be selected with the mouse for copying, and the fixed width
    // makes a long one wrap instead of pushing the window wider.
    const auto value = [this](const char *name) {
        QLabel *label = Named(new QLabel(this), name);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setFixedWidth(ValueWidth);
        label->setMinimumHeight(label->fontMetrics().lineSpacing());
        return label;
    };
    NumberValue = value("NumberValue");
    AsFoundValue = value("AsFoundValue");
    AsLeftValue = value("AsLeftValue");
    VerdictValue = value("VerdictValue");
    // The results as left gain the check and may wrap to a second line then.
    for (QLabel *label : {AsLeftValue, VerdictValue})
        label->setMinimumHeight(ReservedLines * label->fontMetrics().lineSpacing());
    VerdictValue->setStyleSheet(QStringLiteral("font-weight: bold"));

    // Every group's labels in a column of one width, so that the fields line up.
    std::vector<QGridLayout *> grids;
    std::vector<QLabel *> captions;
    // Adds a caption and its field below the rows the grid already has. Rows given a key also
    // enter the caption in FieldLabels, from which TakeDetails names a missing or invalid field;
    // the result rows have none because nothing is typed there.
    const auto row = [&](QGridLayout *grid, const QString &caption, QWidget *field,
                         const char *key = nullptr) {
        auto *label = new QLabel(caption, this);
        // The buddy makes the caption's & shortcut move the focus to the field.
        label->setBuddy(field);
        const int at = grid->rowCount();
        grid->addWidget(label, at, 0, Qt::AlignTop);
        // A shown value keeps to the left of its column, as the edits do.
        if (qobject_cast<QLabel *>(field))
            grid->addWidget(field, at, 1, Qt::AlignLeft | Qt::AlignTop);
        else
            grid->addWidget(field, at, 1);
        captions.push_back(label);
        if (key)
            FieldLabels[key] = label;
    };
    const auto group = [&](const QString &title) {
        auto *box = new QGroupBox(title, this);
        auto *grid = new QGridLayout(box);
        grids.push_back(grid);
        BodyLayout()->addWidget(box);
        return grid;
    };
    QGridLayout *people = group(tr("Kalibraci provedl a etalon"));
    row(people, tr("&Kalibraci provedl"), TechnicianEdit, "technician");
    row(people, tr("&Etalon"), ReferenceNameEdit, "reference");
    row(people, tr("&Výrobní číslo etalonu"), ReferenceSerialEdit, "reference-serial");
    row(people, tr("Kalibrační &list etalonu (číslo)"), ReferenceCertificateEdit, "reference-certificate");
    row(people, tr("Kalibrační list &vydal"), ReferenceIssuerEdit, "reference-issuer");
    row(people, tr("&Platnost kalibrace etalonu do"), ReferenceDueEdit, "reference-due");
    row(people, tr("&Nejistota etalonu [% z hodnoty]"), UncertaintyPercentEdit,
        "reference-uncertainty-percent");
    row(people, tr("Nejistota etalonu, &absolutní [V, mA]"), UncertaintyAbsoluteEdit,
        "reference-uncertainty-absolute");
    row(people, tr("Koeficient rozšíření k &etalonu"), UncertaintyKEdit, "reference-k");
    people->addWidget(DueWarning, people->rowCount(), 0, 1, 2);

    QGridLayout *module = group(tr("Modul a podmínky"));
    row(module, tr("Zá&kazník"), CustomerEdit, "customer");
    row(module, tr("&Označení modulu (štítek, výrobní číslo)"), TagEdit, "tag");
    row(module, tr("Odc&hylky od metody"), DeviationsEdit, "deviations");
    row(module, tr("&Teplota okolí [°C]"), AmbientEdit, "ambient");
    row(module, tr("&Relativní vlhkost [%]"), HumidityEdit, "humidity");

    QGridLayout *result = group(tr("Výsledek"));
    row(result, tr("Číslo protokolu"), NumberValue);
    row(result, tr("Před kalibrací"), AsFoundValue);
    row(result, tr("Po kalibraci"), AsLeftValue);
    row(result, tr("Výsledek ověření"), VerdictValue);
    auto *instruction = new QLabel(
        tr("Ponech na vstupu přiloženou hodnotu rozpětí a stiskni tlačítko Kontrolní měření."), this);
    instruction->setWordWrap(true);
    result->addWidget(instruction, result->rowCount(), 0, 1, 2);
    result->addWidget(MissingValue, result->rowCount(), 0, 1, 2);

    // Each group has a grid of its own, which would size its caption column by itself. The widest
    // caption of all the groups becomes the minimum in every grid.
    int widest = 0;
    for (QLabel *caption : captions)
        widest = std::max(widest, caption->sizeHint().width());
    for (QGridLayout *grid : grids) {
        grid->setColumnMinimumWidth(0, widest);
        grid->setColumnStretch(1, 1); // spare width goes to the values, never between the columns
    }

    CheckButton = Named(new QPushButton(tr("Kontrolní &měření"), this), "CheckButton");
    SaveButton = Named(new QPushButton(tr("&Uložit PDF…"), this), "SaveButton");
    CloseButton = Named(new QPushButton(tr("Zavřít"), this), "CloseButton");
    for (QPushButton *button : {CheckButton, SaveButton, CloseButton}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit
        // could then press one, starting a measurement or a save.
        button->setAutoDefault(false);
        button->setMinimumWidth(110);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CheckButton);
    buttons->addWidget(SaveButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    BodyLayout()->addLayout(buttons);

    connect(CheckButton, &QPushButton::clicked, this, &TCertificateWindow::CheckButtonClick);
    connect(SaveButton, &QPushButton::clicked, this, &TCertificateWindow::SaveButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // The due date's edit is connected twice: here for the overdue warning, and in the loop below
    // with the other edits for the details and the verdict.
    connect(ReferenceDueEdit, &QLineEdit::textChanged, this, &TCertificateWindow::ShowDueDate);
    // The verdict and what is missing follow what is typed.
    for (const auto &[key, field] : FieldEdits)
        connect(field, &QLineEdit::textChanged, this, [this] {
            TakeDetails();
            ShowReadings();
        });
    // The default chooser. getSaveFileName returns an empty string when the dialog is cancelled,
    // and SaveButtonClick takes an empty path to mean just that.
    ChooseFile = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(this, tr("Protokol o kalibraci"), suggested, tr("PDF (*.pdf)"));
    };
    // The space of the warning and the results is kept, so the window neither grows nor shrinks.
    setFixedSize(sizeHint());
}

// Optional: as long as no place is set, SaveButtonClick asks CalibrationRecordPlace() for one at
// each save.
void TCertificateWindow::SetRecordPlace(TRecordPlace place)
{
    RecordPlace = std::move(place);
}

void TCertificateWindow::SetCertificate(const TCalibrationCertificate &certificate,
                                        const std::filesystem::path &folder)
{
    // Has to precede the filling of the edits: a changed text runs TakeDetails through
    // textChanged, and that writes into Certificate_.
    Certificate_ = certificate;
    Folder = folder;
    for (const auto &[key, edit] : FieldEdits) {
        const auto remembered = FieldsOfThisRun().find(key);
        edit->setText(remembered == FieldsOfThisRun().end() ? QString() : remembered->second);
    }
    // The tag belongs to one module, so it is looked up by the module's address; SaveButtonClick
    // stores it under the same address.
    TagEdit->setText(Text(ModuleTagOf(Settings, certificate.Report.ModuleAddress)));
    // Called outright because QLineEdit sends no textChanged when the new text equals the old one;
    // with edits that stay empty, nothing else would take the details.
    const TCertificateInput input = TakeDetails();
    // Only a certificate that brings no test points gets the ones from the settings, so readings
    // already taken are kept. The settings have to be read by then, hence after TakeDetails.
    if (Certificate_.Points.Percents.empty())
        Certificate_.Points = TTestPointResults(input.Settings.TestPoints);
    ShowDueDate();
    ShowReadings();
}

void TCertificateWindow::SetFileChooser(std::function<QString(const QString &)> chooser)
{
    ChooseFile = std::move(chooser);
}

// Call it before SetCertificate, which reads the module's tag and the fields without an edit from
// these files straight away. Files set later are not read until the details are taken again.
void TCertificateWindow::SetSettingsFiles(const SettingsFiles &files)
{
    Settings = files;
}

// The wait is copied into the job when a check starts, so a new one applies from the next check
// on.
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

TCertificateInput TCertificateWindow::TakeDetails()
{
    // A field with an edit is answered by its trimmed text, even when that is empty; the settings
    // are asked only for fields that have no edit. A field with neither gives an empty string.
    const TCertificateInput input = ReadCertificateFields([this](const TCertificateField &field) {
        if (const auto edit = FieldEdits.find(field.Key); edit != FieldEdits.end())
            return edit->second->text().trimmed().toStdString();
        return field.SettingsKey ? CertificateSetting(Settings, field.SettingsKey) : std::string();
    });
    // Only the details and the settings are replaced; the number, the points and the check stay as
    // they are, so this can run at each keystroke.
    Certificate_.Details = input.Details;
    Certificate_.Settings = input.Settings;
    for (const auto &[key, edit] : FieldEdits)
        if (edit != TagEdit)
            FieldsOfThisRun()[key] = edit->text().trimmed();
    // A field by the caption of its box, or by its key in the settings when it is fixed there.
    const auto named = [this](const std::string &key) {
        // The caption without its shortcut mark: "&Etalon" is named as "Etalon".
        if (const auto label = FieldLabels.find(key); label != FieldLabels.end())
            return label->second->text().remove(QLatin1Char('&'));
        // A field without an edit is named by its translated settings key with a note that it is
        // found in the settings. A key that matches no such field is shown as it is.
        for (const TCertificateField &field : CertificateFields())
            if (key == field.Key && field.SettingsKey)
                return tr("%1 (v nastavení)")
                    .arg(QCoreApplication::translate("CertificateFields", field.SettingsKey));
        return Text(key);
    };
    QStringList missing;
    for (const std::string &key : input.Missing)
        missing << named(key);
    QString problems;
    if (!missing.isEmpty())
        problems = tr("Protokol ještě potřebuje: %1.").arg(missing.join(QStringLiteral(", ")));
    // Invalid input is reported by a single key, whereas missing fields come as a list. The space
    // goes in only when the sentence about missing fields stands before it.
    if (!input.Invalid.empty())
        problems += (problems.isEmpty() ? QString() : QStringLiteral(" ")) +
                    tr("Neplatná hodnota: %1.").arg(named(input.InvalidKey));
    MissingValue->setText(problems);
    MissingValue->setAccessibleName(problems);
    // Returned so that SaveButtonClick can refuse to issue and SetCertificate can use the settings
    // just read.
    return input;
}

void TCertificateWindow::ShowDueDate()
{
    const std::string due = ReferenceDueEdit->text().trimmed().toStdString();
    // Only the due date is filled in, as it is typed at this moment; the other details of the
    // reference are left empty.
    const bool overdue =
        ReferenceOverdue({{}, {}, {}, {}, due, {}}, IsoLocalDate(std::chrono::system_clock::now()));
    // The text comes and goes in space kept for it.
    DueWarning->setText(
        overdue
            ? tr("Platnost kalibrace etalonu vypršela %1. Etalon je třeba znovu zkalibrovat; výsledek nebude "
                 "ověřen.")
                  .arg(Text(due))
            : QString());
    // Runs at each change of the date, so the message about its form can show while a date is half
    // typed. An empty date brings no message, and the single space clears an earlier one.
    if (overdue)
        SetStatus(tr(" Platnost kalibrace etalonu vypršela."));
    else if (!due.empty() && !IsIsoDate(due))
        SetStatus(tr(" Datum platnosti kalibrace etalonu zadej ve tvaru RRRR-MM-DD."));
    else
        SetStatus(QStringLiteral(" "));
    DueWarning->setAccessibleName(DueWarning->text());
}

// The caption goes to the accessible name and the value to the description, so assistive tools can
// tell which result a text belongs to.
void TCertificateWindow::ShowValue(QLabel *label, const QString &name, const QString &value)
{
    label->setText(value);
    label->setAccessibleName(name);
    label->setAccessibleDescription(value);
}

// Reads Certificate_ alone and not the edits, so after a change in the fields TakeDetails has to
// run first.
void TCertificateWindow::ShowReadings()
{
    const char separator = DecimalSeparator();
    ShowValue(NumberValue, tr("Číslo protokolu"),
              Certificate_.Number.empty() ? tr("nepřiděleno") : Text(Certificate_.Number));
    // No check is passed here, because the check measurement belongs to the results after
    // calibration.
    ShowValue(AsFoundValue, tr("Před kalibrací"),
              PointsText(Certificate_, Certificate_.Points.AsFound, std::nullopt, separator));
    ShowValue(AsLeftValue, tr("Po kalibraci"),
              PointsText(Certificate_, Certificate_.Points.AsLeft, Certificate_.AsLeftSpan, separator));
    // Asked for anew at each call and not stored, so it follows the details, settings and check
    // that Certificate_ holds now.
    const TVerdict verdict = Certificate_.Verdict();
    QString rule = Certificate_.Settings.Rule == TDecisionRule::Guarded
                       ? tr("přijetí s ochranným pásmem w = U")
                       : tr("jednoduché přijetí");
    ShowValue(VerdictValue, tr("Výsledek ověření"),
              tr("%1; tolerance ± %2 % rozpětí, %3")
                  .arg(QCoreApplication::translate("CalibrationCertificate", VerdictText(verdict).c_str()),
                       Decimal(Certificate_.Settings.TolerancePercent, "%g", separator), rule));
    const bool failed = verdict == TVerdict::Fail;
    // The plain style is set again too, since a verdict that failed may change with the next check
    // or a changed field.
    VerdictValue->setStyleSheet(failed ? QStringLiteral("font-weight: bold; color: #b00000")
                                       : QStringLiteral("font-weight: bold"));
}

void TCertificateWindow::CheckButtonClick()
{
    if (ReportMissingLink())
        return;
    // What the job needs is captured by value below, so the link's thread works with its own
    // copies while the window may go on changing Certificate_.
    const TCalibrationReport &report = Certificate_.Report;
    // A second check does not start before this one has returned.
    if (!StartJob(
            [this, target = TargetOf(*Data), input = report.Input, range = report.RangeCode,
             applied = report.Work.AppliedValue, wait = ReadingWait](const TLinkJob &job) {
                // The wait and the stop query go along with the measurement, so that closing the
                // window can ask it to end early.
                const TCheckMeasurement check =
                    MeasureCheckPoint(target, input, range, applied, wait, [&job] { return job.Stopped(); });
                // This returned function is the part that may touch the window. The interface kind
                // goes with it, so that an error is worded for the link that was measured.
                return [this, check, kind = target.Kind] { ShowCheck(check, kind); };
            },
            [this] { CheckButton->setEnabled(true); }))
        return;
    // Disabled only once the job has been accepted. The function passed to StartJob enables the
    // button again, and after a refusal that function could not be relied on to do so.
    CheckButton->setEnabled(false);
    SetStatus(tr(" Probíhá kontrolní měření."));
}

void TCertificateWindow::ShowCheck(const TCheckMeasurement &check, std::uint8_t interfaceKind)
{
    // A stopped measurement leaves everything as it was, including the result of an earlier check.
    if (check.Stopped)
        return;
    // An error is only reported; the certificate keeps the check it had, if there was one.
    if (check.ErrorCode != 0) {
        SetStatus(QStringLiteral(" ") + Text(LinkErrorString(interfaceKind, check.ErrorCode)));
        return;
    }
    const TCalibrationReport &report = Certificate_.Report;
    // A repeated check replaces the one before it, so the certificate carries the latest.
    Certificate_.AsLeftSpan = check.Point;
    TakeDetails();
    ShowReadings();
    // Compares the magnitude with the tolerance alone, the limit included: an error of -0.05 %
    // passes at a tolerance of 0.1 %. The decision rule does not enter here, so this message and
    // the verdict are separate judgements.
    SetStatus(std::abs(ErrorOfSpan(check.Point, report.RangeCode)) <= Certificate_.Settings.TolerancePercent
                  ? tr(" Kontrolní měření v toleranci.")
                  : tr(" Kontrolní měření mimo toleranci: vstup nevyhovuje."));
}

void TCertificateWindow::SaveButtonClick()
{
    // The journal entries and the suggested file name are built on the number, so nothing can be
    // issued without one.
    if (Certificate_.Number.empty()) {
        SetStatus(tr(" Protokol nemá číslo: deník kalibrací nelze zapsat."));
        return;
    }
    // Taken again here and not trusted to the last keystroke, because the check for missing and
    // invalid fields below needs the returned input.
    const TCertificateInput input = TakeDetails();
    ShowReadings();
    if (!input.Missing.empty() || !input.Invalid.empty()) {
        SetStatus(tr(" Protokol nelze vydat: chybí nebo je neplatné pole."));
        return;
    }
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
        // The old number has to be kept before it is overwritten. The new one stays in
        // Certificate_ even if the file dialog is then cancelled, so the next attempt goes on with
        // it as long as the journal has no PDF under it.
        Certificate_.Replaces = Certificate_.Number;
        Certificate_.Number = *number;
        ShowReadings();
    }
    // Looked up after the number is settled, so the journal and the PDF are both given the same
    // previous calibration.
    Certificate_.Previous = PreviousCalibration(place, Certificate_);
    // The results stand in the journal before the document that shows them.
    if (!JournalResults(place, Certificate_, error)) {
        StatusBar1->setToolTip(Text(place.Journal().string()));
        SetStatus(tr(" Zápis do deníku kalibrací selhal: %1").arg(Text(error)));
        return;
    }
    const QString suggested = Text(
        FreeFileName(Folder / ("protokol-" + Certificate_.Number + "-" + ReportFileName(Certificate_.Report)))
            .string());
    // Calling an empty std::function would throw, so a missing chooser counts as a cancelled
    // dialog. The results entered in the journal above stay there in either case.
    const QString pdf = ChooseFile ? ChooseFile(suggested) : QString();
    if (pdf.isEmpty())
        return;
    // The time of issue is set once a file has been chosen and before the PDF is written from
    // Certificate_, so cancelling does not change it.
    Certificate_.IssuedAt = std::chrono::system_clock::now();
    // The status panel widens its window to fit its text: the path goes to the tooltip.
    StatusBar1->setToolTip(pdf);
    if (!WriteCertificatePdf(pdf.toStdString(), Certificate_, DecimalSeparator(), error)) {
        SetStatus(tr(" Protokol nelze uložit: %1").arg(Text(error)));
        return;
    }
    // Comes after the PDF has been written successfully, so the journal does not list a file that
    // could not be saved.
    if (!JournalPdf(place, Certificate_.Number, pdf.toStdString(), error)) {
        SetStatus(tr(" Protokol uložen, jeho otisk nelze zapsat do deníku: %1").arg(Text(error)));
        return;
    }
    // The tag is stored last, as a convenience for the next certificate of this module; when that
    // fails, the PDF and its journal entry remain.
    if (!SaveModuleTag(Settings, Certificate_.Report.ModuleAddress, Certificate_.Details.ModuleTag)) {
        SetStatus(tr(" Protokol uložen, označení modulu nelze zapsat do nastavení."));
        return;
    }
    SetStatus(tr(" Protokol %1 uložen.").arg(Text(Certificate_.Number)));
}
