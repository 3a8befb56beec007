#pragma once

#include "calibration/CalibrationProcedure.h"
#include "calibration/CalibrationReport.h"
#include "ui/common/TModuleWindow.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The window of the guided two-point calibration of one analog input in one range
// (TCalibrationProcedure), with the live reading of the selected input every 500 ms.
//
// The input and range boxes are locked from "Kalibrace" until the calibration ends, so the live
// reading follows the input being calibrated.
class TForm6 : public TModuleWindow {
    Q_OBJECT

public:
    using TStep = TCalibrationProcedure::TStep;

    explicit TForm6(QWidget *parent = nullptr);

    QLabel *Label1;
    QComboBox *ComboBox2; // input
    QLabel *Label5;
    QComboBox *ComboBox1; // range
    QLabel *Label2;
    QLineEdit *Edit2; // value applied at the span step
    QLabel *Label4;
    QLineEdit *Edit3; // live reading
    QLabel *Label3;
    QPlainTextEdit *Memo1; // the log
    QPushButton *Button1;  // "Kalibrace"
    QPushButton *Button2;  // "Potvrzení"
    QPushButton *Button4;  // "Zrušit"
    QPushButton *Button3;  // "Cancel"
    // After "Vstup zkalibrován.": saves the report as a PDF and adds it to the calibration journal.
    QPushButton *ReportButton;

    void FormShow() override;
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ComboBox2Change();
    void Timer1Timer() override;
    void VypisKalibraceUkoncena();
    void ReportButtonClick();
    static QString RangeLabel(std::uint8_t rangeCode);

    TStep Step() const { return Procedure.Step(); }
    std::uint8_t InputIndex() const { return InputIndex_; }
    std::uint8_t RangeCode() const { return Procedure.Range(); }
    const std::string &ModelName() const { return Procedure.Model(); }
    const TCalibrationWork &Work() const { return Procedure.Work(); }
    // The last calibration that ended with "Vstup zkalibrován.", until the next one starts.
    const std::optional<TCalibrationReport> &Report() const { return Report_; }

    // Where the report's PDF goes, asked with a suggested path; tests answer at once. An empty
    // path saves nothing.
    void SetReportFileChooser(std::function<QString(const QString &suggested)> chooser);
    // The journal in place of the one the settings file names.
    void SetJournalFile(std::filesystem::path journal);

    // How the 100 ms before each raw reading are waited; tests make it return at once.
    void SetReadingWait(TWait wait);

private:
    void FillLists();
    // The boxes are locked while a calibration runs.
    void ShowStep();
    void Log(const QString &line);
    void OfferReport(std::optional<TCalibrationReport> report);

    TCalibrationProcedure Procedure;
    std::uint8_t InputIndex_ = 0; // of the live reading
    std::optional<TCalibrationReport> Report_;
    bool Journalled = false; // the report's line is in the journal: a second PDF adds none
    std::optional<std::filesystem::path> JournalFile;
    std::function<QString(const QString &)> ChooseReportFile;
};
