#pragma once

#include "calibration/CalibrationCertificate.h"
#include "calibration/CalibrationProcedure.h"
#include "calibration/CalibrationReport.h"
#include "calibration/TestPointRun.h"
#include "core/Settings.h"
#include "records/CalibrationJournal.h"
#include "ui/calibration/LiveReadingPolling.h"
#include "ui/common/TModuleWindow.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCertificateWindow;

// The window of the guided two-point calibration of one analog input in one range
// (TCalibrationProcedure), with the live reading of the selected input every 500 ms on the link's
// thread, from the timer's first tick with a link on; the timer reports a missing link until then.
//
// The input and range boxes are locked from "Kalibrace" until the calibration ends, so the live
// reading follows the input being calibrated. Each step's exchanges run as one job on the link's
// thread; meanwhile the boxes and the step buttons rest, and "Zrušit" cancels once it returned.
class TForm6 : public TModuleWindow {
    Q_OBJECT

public:
    using TStep = TCalibrationProcedure::TStep;

    explicit TForm6(QWidget *parent = nullptr);
    ~TForm6() override;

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
    // After "Vstup zkalibrován.": the certificate window (check measurement, PDF).
    QPushButton *ReportButton;
    // Beside the calibration's steps: the test points as found (in the zero and span steps, before
    // the record is written) and as left (after "Vstup zkalibrován."), one after the other.
    QLabel *PointInstruction;
    QPushButton *PointButton;     // "Změřit"
    QPushButton *SkipPointButton; // "Přeskočit bod"

    void FormShow() override;
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ComboBox2Change();
    void Timer1Timer() override;
    void VypisKalibraceUkoncena();
    void ReportButtonClick();
    void PointButtonClick();
    void SkipPointButtonClick();
    static QString RangeLabel(std::uint8_t rangeCode);

    TStep Step() const { return Run->Procedure.Step(); }
    std::uint8_t InputIndex() const { return InputIndex_; }
    std::uint8_t RangeCode() const { return Run->Procedure.Range(); }
    const std::string &ModelName() const { return Run->Procedure.Model(); }
    const TCalibrationWork &Work() const { return Run->Procedure.Work(); }
    // The last calibration that ended with "Vstup zkalibrován.", until the next one starts: its
    // journal line is written and its certificate number taken.
    const std::optional<TCalibrationCertificate> &Certificate() const { return Certificate_; }

    // How the certificate window is shown; tests drive it at once.
    void SetCertificateWindowRunner(std::function<void(TCertificateWindow &)> runner);
    // The settings file of the test points in place of the tool's own.
    void SetSettingsFiles(const SettingsFiles &files);
    const TTestPointResults &Points() const { return Run->Points; }
    // The journal's folder in place of the one the settings file names.
    void SetRecordPlace(TRecordPlace place);

    // How the 100 ms before each raw reading are waited; tests make it return at once.
    void SetReadingWait(TWait wait);

private:
    // What a step's job changes on the link's thread: the window leaves it alone until the job
    // has ended, and a window gone meanwhile leaves it to the job.
    struct TRun {
        TCalibrationProcedure Procedure;
        TTestPointResults Points;
        TTestPointRun PointRun;
    };

    TCalibrationProcedure::TView View();
    bool StartReading();
    void ShowReading(const TLiveReadingPolling::TShown &shown);
    // The step's exchanges as one job; false, with nothing started, while another one runs.
    bool StartStep(TLinkJobs::TWork work);
    void FillLists();
    // What the window does once "Potvrzení"'s job has returned.
    void Confirmed(TCalibrationProcedure::TOutcome outcome);
    // The boxes are locked while a calibration runs, the steps' controls while a step's job runs.
    void ShowStep();
    void Log(const QString &line);
    void OfferReport(std::optional<TCalibrationCertificate> certificate);
    // Every calibration that wrote its record gets a line there, certificate or not.
    void Journal();
    TCertificateSettings StationSettings() const;
    void BeginPoints(TTestPointRun::TPhase phase);
    void ShowPoint();
    // After each point; once the last point as left is done, its results go to the journal.
    void PointsDone();
    TRecordPlace Records() const;
    // A journal whose chain is broken is named in the status line, so that it is looked at.
    void WarnOfBrokenJournal();

    std::shared_ptr<TRun> Run;
    bool StepRunning = false;
    std::uint8_t InputIndex_ = 0; // of the live reading
    TLiveReadingPolling Live;
    SettingsFiles Settings;
    TWait ReadingWait = SleepFor;
    std::optional<TCalibrationCertificate> Certificate_;
    std::optional<TRecordPlace> RecordPlace;
    std::function<void(TCertificateWindow &)> RunCertificateWindow;
};
