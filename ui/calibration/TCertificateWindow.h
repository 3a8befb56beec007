#pragma once

#include "calibration/CalibrationCertificate.h"
#include "calibration/CertificateFields.h"
#include "calibration/CheckMeasurement.h"
#include "calibration/RawInput.h"
#include "core/Settings.h"
#include "records/CalibrationJournal.h"
#include "ui/common/TModuleWindow.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>

class QLabel;
class QLineEdit;
class QPushButton;

// " Kalibrační protokol": the certificate of the calibration the calibration window has just
// ended. It asks for what is entered per calibration (the technician, the customer, the
// reference instrument, the conditions, the module's tag; kept for the run, the tag per bus
// address in the settings), takes what is fixed for the station from the settings, names a
// missing field before anything is written, warns of a reference past its due date, makes the
// check measurement after the record was written (one job on the link's thread; a close meanwhile
// waits for it) and saves the certificate as a PDF. Its size stays the same whatever it shows.
class TCertificateWindow : public TModuleWindow {
    Q_OBJECT

public:
    explicit TCertificateWindow(QWidget *parent = nullptr);

    QLineEdit *TechnicianEdit;
    QLineEdit *ReferenceNameEdit;
    QLineEdit *ReferenceSerialEdit;
    QLineEdit *ReferenceCertificateEdit;
    QLineEdit *ReferenceIssuerEdit;
    QLineEdit *ReferenceDueEdit;
    QLineEdit *UncertaintyPercentEdit;  // % of reading
    QLineEdit *UncertaintyAbsoluteEdit; // V or mA
    QLineEdit *UncertaintyKEdit;        // the k its certificate states
    QLineEdit *CustomerEdit;
    QLineEdit *TagEdit;
    QLineEdit *DeviationsEdit;
    QLineEdit *AmbientEdit;  // °C
    QLineEdit *HumidityEdit; // %
    QLabel *DueWarning;      // says so while the reference's due date has passed
    QLabel *MissingValue;    // the fields a certificate still needs
    QLabel *NumberValue;
    QLabel *AsFoundValue;
    QLabel *AsLeftValue;
    QLabel *VerdictValue;
    QPushButton *CheckButton; // "Kontrolní měření"
    QPushButton *SaveButton;  // "Uložit PDF…"
    QPushButton *CloseButton;

    // The calibration, and the folder the PDF is first offered in.
    void SetCertificate(const TCalibrationCertificate &certificate, const std::filesystem::path &folder);
    const TCalibrationCertificate &Certificate() const { return Certificate_; }

    void CheckButtonClick();
    void SaveButtonClick();

    // Where the PDF goes, asked with a suggested path; tests answer at once. Empty saves nothing.
    void SetFileChooser(std::function<QString(const QString &suggested)> chooser);
    // The journal's folder in place of the one the settings file names.
    void SetRecordPlace(TRecordPlace place);
    // The settings file of the tag and the certificate's settings in place of the tool's own.
    void SetSettingsFiles(const SettingsFiles &files);
    // How the pause between the check's readings is waited; tests make it return at once.
    void SetReadingWait(TWait wait);

protected:
    void FormShow() override;
    void done(int result) override;

private:
    // The fields and the settings into the certificate and into what the run remembers.
    TCertificateInput TakeDetails();
    void ShowDueDate();
    void ShowReadings();
    void ShowCheck(const TCheckMeasurement &check, std::uint8_t interfaceKind);
    static void ShowValue(QLabel *label, const QString &name, const QString &value);

    TCalibrationCertificate Certificate_;
    std::filesystem::path Folder;
    SettingsFiles Settings;
    std::optional<TRecordPlace> RecordPlace;
    TWait ReadingWait;
    std::function<QString(const QString &)> ChooseFile;
    std::map<std::string, QLineEdit *> FieldEdits; // by the field's key
    std::map<std::string, QLabel *> FieldLabels;
};
