#pragma once

#include "calibration/CalibrationArithmetic.h"
#include "calibration/CalibrationReport.h"
#include "calibration/RawInput.h"
#include "ui/common/EventLoopLinkWait.h"
#include "ui/common/TModuleWindow.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The guided two-point calibration of one analog input in one range, with the live reading of
// the selected input every 500 ms.
//
// The input and range boxes are locked from "Kalibrace" until the calibration ends, so the zero
// reading, the span reading, the stored record and the live reading all belong to the input and
// range chosen at "Kalibrace".
class TForm6 : public TModuleWindow {
    Q_OBJECT

public:
    enum class TStep : std::uint8_t {
        Idle = 0,
        VoltageZero = 1,
        VoltageSpan = 2,
        CurrentZero = 11,
        CurrentSpan = 12
    };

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

    TStep Step() const { return Step_; }
    std::uint8_t InputIndex() const { return InputIndex_; }
    std::uint8_t RangeCode() const { return RangeCode_; }
    const std::string &ModelName() const { return ModelName_; }
    const TCalibrationWork &Work() const { return Work_; }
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
    void EnterStep(TStep step);
    void Log(const QString &line);
    void ShowLinkError(std::uint8_t errorCode);
    void ConfirmZero();
    void ConfirmSpan();
    // The log's closing lines after a calibration, under the given result line.
    void LogEnd(const QString &result);
    bool TakeRawReading(double &reading);
    void OfferReport(std::optional<TCalibrationReport> report);

    TStep Step_ = TStep::Idle;
    std::uint8_t InputIndex_ = 0;
    std::uint8_t RangeCode_ = 0;
    std::string ModelName_;
    TCalibrationWork Work_;
    TWait ReadingWait = PauseInEventLoop;
    std::optional<TCalibrationReport> Report_;
    bool Journalled = false; // the report's line is in the journal: a second PDF adds none
    std::optional<std::filesystem::path> JournalFile;
    std::function<QString(const QString &)> ChooseReportFile;
};
