/*
 * Walks the calibration window through its steps against a fake module: Kalibrace writes the
 * range, the first confirmation takes the zero reading, the second takes the span reading, writes
 * a seven-byte record and issues a certificate that goes into a journal. Requests run as jobs on
 * the link's thread, so helpers press a button and wait for the job, then compare step, log,
 * status and exchange count. The second fixture holds exchanges back to see what cancelling,
 * closing or destroying the window does in the middle of a step. Language and decimal separator
 * are global settings, and a test that changes them has to restore them.
 */
#include "tests/fakes/FakeModule.h"
#include "tests/ui/CalibrationWindowJobs.h"
#include "tests/ui/HeldExchange.h"

#include "calibration/CalibrationJournalLines.h"
#include "calibration/CalibrationJournalMembers.h"
#include "platform/DecimalSeparator.h"
#include "platform/UserLanguage.h"
#include "tests/platform/TemporaryFolder.h"
#include "ui/calibration/TCertificateWindow.h"
#include "ui/calibration/TForm6.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using TStep = TForm6::TStep;

// The log is compared character by character, so the rule must have exactly this length.
const QString Rule(57, QLatin1Char('_'));
const QString Choose = QStringLiteral("Vyber kalibrovaný vstup a rozsah, stiskni tlačítko Kalibrace.");
const QString NoLink = QStringLiteral(" Připojení k modulu není inicializováno.");
const QString BadMeasurement =
    QStringLiteral("Chyba naměřených hodnot. Zkontroluj připojení vstupu a proveď znovu kalibraci.");
const QString ApplyVoltage = QStringLiteral(
    "Připoj na vstup napětí 80-100% rozsahu, zadej hodnotu napětí a stiskni tlačítko Potvrzení.");
const QString ApplyCurrent = QStringLiteral(
    "Připoj na vstup proud 80-100% rozsahu, zadej hodnotu proudu a stiskni tlačítko Potvrzení.");

// The four lines that a successful start adds to the log: a blank one, the rule with input and
// range, another blank one and the instruction for the zero step.
QStringList Header(int input, const char *rangeLabel)
{
    return {QString(),
            Rule + QStringLiteral(" Kalibrace vstupu AIN%1").arg(input) + QString::fromUtf8(rangeLabel),
            QString(), QStringLiteral("Zkratuj vstup a stiskni tlačítko Potvrzení.")};
}

// The six lines that end a calibration, whether it succeeded or not. The space after the rule is
// part of the text, and the last line is the same prompt that the window opens with.
QStringList Closing(const QString &result)
{
    return {QString(), result, QString(), Rule + QLatin1Char(' '), QString(), Choose};
}

const QStringList Cancelled = Closing(QStringLiteral("Kalibrace vstupu zrušena !"));
const QStringList Calibrated = Closing(QStringLiteral("Vstup zkalibrován."));

class TForm6Test : public FakeLinkTest {
protected:
    void SetUp() override
    {
        FakeLinkTest::SetUp();
        // Typed and shown values in these tests use a decimal comma, whatever the machine is set
        // to.
        SetDecimalSeparator(',');
        // Every calibration that writes its record is journalled: never into the tool's own journal.
        Dialog.SetRecordPlace({Records.Path(), "", {}});
        // With an empty runner the certificate window is not run at all, so a test that does not
        // care about it cannot get stuck there. Tests that do care put in their own runner.
        Dialog.SetCertificateWindowRunner([](TCertificateWindow &) {});
    }

    void TearDown() override
    {
        SetDecimalSeparator(std::nullopt);
        FakeLinkTest::TearDown();
    }

    // The dialog shown for a connected module of this name.
    void Open(const char *moduleName = "KV-430   v.1.05")
    {
        // The name has to be set before the window is shown, because showing is when the lists of
        // inputs and ranges are adapted to the model.
        Data.ModuleName = moduleName;
        Connect();
        // Error 9 is what FailNextSend() injects by default, so this text appears in the status
        // and the log of the failure cases.
        FakeDriver::SetErrorText(9, "modul neodpovídá");
        Show();
    }

    void Show()
    {
        Dialog.Data = &Data;
        // Replaces the settle wait before a raw reading with nothing, so that a confirmation does
        // not really wait.
        Dialog.SetReadingWait([](std::chrono::milliseconds) {});
        Dialog.show();
    }

    void Start(int input, int rangeItem)
    {
        // The second argument is a position in the range list, not a range code: on a current-only
        // model position 0 stands for code 4. An input of -1 leaves the list without a selection.
        Dialog.ComboBox2->setCurrentIndex(input);
        Dialog.ComboBox1->setCurrentIndex(rangeItem);
        Press(Dialog, Dialog.Button1);
    }

    // Presses "Potvrzení" with this raw reading of the calibrated input.
    void Confirm(std::int32_t raw)
    {
        // The raw reading of an input has the channel number 16 + input, while 0 to 7 are the
        // corrected values. AIN1 is therefore read raw on channel 17.
        Module.SetReading(static_cast<std::uint8_t>(16 + Dialog.InputIndex()), raw);
        Press(Dialog, Dialog.Button2);
    }

    // A calibration of AIN0 in 0 - 10V (or the current range of a current-only model) brought to
    // its span step with a zero of 10 counts.
    void ToSpanStep()
    {
        Start(0, 0);
        Confirm(10);
        // A failed ASSERT only leaves this helper, not the test that called it. Some callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(Dialog.Step() == TStep::VoltageSpan || Dialog.Step() == TStep::CurrentSpan);
    }

    void FailNextSend(int inExchanges, std::int32_t error = 9)
    {
        // The failing exchange is counted from this reset: 1 means the very next one. A value of 0
        // switches the failure off again, which the loops use between their cases.
        Module.Sends = 0;
        Module.FailingSend = inExchanges;
        Module.FailingError = error;
    }

    QStringList Log() const { return Dialog.Memo1->toPlainText().split(QLatin1Char('\n')); }
    QString Status() const { return Dialog.StatusPanelText(); }

    // Declared before the dialog and so destroyed after it: the folder exists for as long as the
    // dialog may write its journal there.
    TemporaryFolder Records;
    TForm6 Dialog;
};

QStringList Items(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

TEST_F(TForm6Test, ShowsItsControlsAndAdaptsThemToTheModel)
{
    const QStringList allInputs{"AIN0", "AIN1", "AIN2", "AIN3", "AIN4", "AIN5", "AIN6", "AIN7"};
    const QStringList fourInputs{"AIN0", "AIN1", "AIN2", "AIN3"};
    const QStringList voltage{"0 - 10V", "0 - 5V", "0 - 2V", "0 - 1V"};
    const QStringList current{"0 - 20mA"};
    // The model is the first six characters of the name, compared exactly. "KV-23" is too short
    // and "kv-232" has the wrong case, so both get the general lists with eight inputs and four
    // voltage ranges.
    const struct {
        const char *Name;
        QStringList Inputs;
        QStringList Ranges;
        const char *ValueLabel;
    } cases[] = {
        {"KV-230   v.1.05", fourInputs, voltage + current, "Zadaná hodnota [V,mA]"},
        {"KV-232   v.1.05", fourInputs, current, "Zadaná hodnota [mA]"},
        {"KV-432", allInputs, current, "Zadaná hodnota [mA]"},
        {"KV-430   v.1.05", allInputs, voltage, "Zadaná hodnota [V]"},
        {"kv-232", allInputs, voltage, "Zadaná hodnota [V]"}, // the comparison is case-sensitive
        {"KV-23", allInputs, voltage, "Zadaná hodnota [V]"},
        {"", allInputs, voltage, "Zadaná hodnota [V]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a new dialog, so lists adapted to one model cannot carry over to the
        // next.
        TForm6 dialog;
        dialog.SetRecordPlace({Records.Path(), "", {}});
        Data.ModuleName = c.Name;
        Connect();
        dialog.Data = &Data;
        dialog.show();
        EXPECT_EQ(dialog.ModelName(), std::string(c.Name).substr(0, 6));
        EXPECT_EQ(Items(dialog.ComboBox2), c.Inputs);
        EXPECT_EQ(Items(dialog.ComboBox1), c.Ranges);
        EXPECT_EQ(dialog.ComboBox2->currentIndex(), 0);
        EXPECT_EQ(dialog.ComboBox1->currentIndex(), 0);
        EXPECT_EQ(dialog.Label2->text(), QString::fromUtf8(c.ValueLabel));
        EXPECT_EQ(dialog.StatusPanelText(), QStringLiteral(" "));
        EXPECT_EQ(Module.Sends, 0) << "showing sends nothing";
        // Closes this case's link, because the next case opens one with Connect().
        std::int32_t handle = Data.LinkHandle;
        LinkClose(ikComPort, handle);
    }

    Open();
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Kalibrace vstupů"));
    EXPECT_TRUE(Dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    const std::pair<const QLabel *, const char *> labels[] = {{Dialog.Label1, "Kalibrovaný vstup"},
                                                              {Dialog.Label5, "Kalibrovaný rozsah"},
                                                              {Dialog.Label4, "Okamžitá hodnota"},
                                                              {Dialog.Label3, "Pokyn"}};
    for (const auto &[label, text] : labels)
        EXPECT_EQ(label->text(), QString::fromUtf8(text));
    const std::pair<const QPushButton *, const char *> buttons[] = {{Dialog.Button1, "Kalibrace"},
                                                                    {Dialog.Button2, "Potvrzení"},
                                                                    {Dialog.Button4, "Zrušit"},
                                                                    {Dialog.Button3, "Cancel"}};
    for (const auto &[button, text] : buttons)
        EXPECT_EQ(button->text(), QString::fromUtf8(text));
    EXPECT_EQ(Dialog.Edit2->text(), QStringLiteral("0,0"));
    EXPECT_TRUE(Dialog.Edit3->text().isEmpty());
    EXPECT_TRUE(Dialog.Edit3->isReadOnly());
    EXPECT_EQ(Log(), QStringList{Choose});
    EXPECT_EQ(Dialog.Step(), TStep::Idle);
    // The period of the live reading. Later tests rely on it when they make a request last longer
    // than this.
    EXPECT_EQ(Dialog.Timer1->interval(), 500);
    EXPECT_TRUE(Dialog.Timer1->isActive());
    for (QWidget *control : std::initializer_list<QWidget *>{Dialog.ComboBox2, Dialog.ComboBox1, Dialog.Edit2,
                                                             Dialog.Edit3, Dialog.Memo1})
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).isEmpty());
}

TEST_F(TForm6Test, RangeLabelsAreNineCharactersEach)
{
    // The backslashes keep two question marks and the bracket after them from being read as a
    // trigraph. Codes 0 to 4 have a label; 5 and 255 stand for the unknown ones. Shorter labels
    // are padded with spaces to nine characters.
    const char *labels[] = {" (0-10V) ", " (0-5V)  ", " (0-2V)  ", " (0-1V)  ", " (0-20mA)", " (?\?\?)   "};
    for (std::uint8_t code = 0; code < 6; ++code) {
        EXPECT_EQ(TForm6::RangeLabel(code), QString::fromUtf8(labels[code]));
        EXPECT_EQ(TForm6::RangeLabel(code).size(), 9);
    }
    EXPECT_EQ(TForm6::RangeLabel(255), QStringLiteral(" (?\?\?)   "));
}

TEST_F(TForm6Test, KalibraceWritesTheRangeAndEntersTheZeroStep)
{
    // Position and code agree where the list starts with the voltage ranges: position 4 of a
    // KV-230 is code 4. The current-only models have one entry, so position 0 must be turned into
    // code 4, and the code decides between the voltage and the current steps.
    const struct {
        const char *Model;
        int Input;
        int RangeItem;
        std::uint8_t RangeCode;
        const char *Label;
        TStep Step;
    } cases[] = {
        {"KV-430   v.1.05", 0, 0, 0, " (0-10V) ", TStep::VoltageZero},
        {"KV-430   v.1.05", 6, 2, 2, " (0-2V)  ", TStep::VoltageZero},
        {"KV-230   v.1.05", 1, 3, 3, " (0-1V)  ", TStep::VoltageZero},
        {"KV-230   v.1.05", 3, 4, 4, " (0-20mA)", TStep::CurrentZero},
        {"KV-232   v.1.05", 2, 0, 4, " (0-20mA)", TStep::CurrentZero},
        {"KV-432   v.1.05", 7, 0, 4, " (0-20mA)", TStep::CurrentZero},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Model << " AIN" << c.Input);
        TForm6 dialog;
        dialog.SetRecordPlace({Records.Path(), "", {}});
        Data.ModuleName = c.Model;
        Connect();
        // A value that is no range code, so the check below can tell a written range from an
        // untouched byte.
        Module.Memory[c.Input] = 0xEE;
        dialog.Data = &Data;
        dialog.show();
        dialog.ComboBox2->setCurrentIndex(c.Input);
        dialog.ComboBox1->setCurrentIndex(c.RangeItem);
        Press(dialog, dialog.Button1);

        const std::int32_t input = c.Input;
        // The range is written with function 103 and read back with 102. The input number is the
        // address of its range byte.
        ASSERT_EQ(FakeDriver::CallsOf("Send").size(), 2u);
        EXPECT_EQ(SendRequest(0),
                  (std::vector<std::int32_t>{1, 103, 0, 0, input, input, c.RangeCode, c.RangeCode}));
        EXPECT_EQ(SendRequest(1), (std::vector<std::int32_t>{1, 102, 0, 0, input, input, 0, 0}));
        EXPECT_EQ(Module.Memory[c.Input], c.RangeCode);
        EXPECT_EQ(dialog.Memo1->toPlainText().split(QLatin1Char('\n')),
                  QStringList{Choose} + Header(c.Input, c.Label));
        EXPECT_EQ(dialog.Step(), c.Step);
        EXPECT_EQ(dialog.RangeCode(), c.RangeCode);
        EXPECT_EQ(dialog.StatusPanelText(), QStringLiteral(" "));
        EXPECT_FALSE(dialog.ComboBox2->isEnabled()) << "the input stays the one being calibrated";
        EXPECT_FALSE(dialog.ComboBox1->isEnabled());
        std::int32_t handle = Data.LinkHandle;
        LinkClose(ikComPort, handle);
    }
}

TEST_F(TForm6Test, KalibraceFailuresOnlyReportInTheStatusBar)
{
    Open();
    // The failing exchange decides how far the step gets: 1 stops at the write, 2 at the
    // read-back. Without a selected input nothing is sent at all. In none of the cases may the
    // step or the log change.
    const struct {
        const char *What;
        int FailingSend;
        bool ReadsBackWrong;
        int InputItem;
        const char *Status;
        int Exchanges;
    } cases[] = {
        {"link error on the write", 1, false, 0, " modul neodpovídá", 1},
        {"link error on the read-back", 2, false, 0, " modul neodpovídá", 2},
        {"range reads back different", 0, true, 0, " Chyba zápisu do konfigurační paměti modulu.", 2},
        {"no input selected", 0, false, -1, " Číslo vstupu musí být v rozsahu 0-7.", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        FailNextSend(c.FailingSend);
        // Removes the wrong read-back of an earlier case. A range of 0 - 10V writes code 0, so
        // reading back 3 is a mismatch.
        Module.ReadsBackAs.clear();
        if (c.ReadsBackWrong)
            Module.ReadsBackAs[0] = 3;
        Start(c.InputItem, 0);
        EXPECT_EQ(Status(), QString::fromUtf8(c.Status));
        EXPECT_EQ(Module.Sends, c.Exchanges);
        EXPECT_EQ(Dialog.Step(), TStep::Idle);
        EXPECT_EQ(Log(), QStringList{Choose});
        EXPECT_TRUE(Dialog.ComboBox2->isEnabled());
    }
}

TEST_F(TForm6Test, VoltageCalibrationLogsEveryStepAndStoresTheRecord)
{
    Open();
    Start(0, 0);
    Confirm(12);
    EXPECT_EQ(Dialog.Step(), TStep::VoltageSpan);
    EXPECT_EQ(Log(), QStringList{Choose} + Header(0, " (0-10V) ") + QStringList{ApplyVoltage});
    EXPECT_EQ(Status(), QStringLiteral(" "));
    // The offset is the negated zero reading: 12 counts give -12, which is 0xFFF4 and begins the
    // record below as 0xF4, 0xFF, low byte first.
    EXPECT_EQ(Dialog.Work().Record.Offset, -12);

    // The window's status, looked at while the module holds the first write of the record.
    const QString writing = QStringLiteral(" Probíhá zápis kalibračních konstant.");
    HeldExchange held;
    // Set to false by the first matching write, so the other six bytes of the record pass without
    // being held.
    std::atomic<bool> firstRecordWrite = true;
    FakeDriver::SetResponder([&](const std::array<std::uint8_t, 8> &request) {
        if (request[1] == 103 && request[2] == 30 && firstRecordWrite.exchange(false))
            held.Hold();
        return Module.Answer(request);
    });
    QString statusAtFirstRecordWrite;
    int looks = 0;
    // The look is repeated while the exchange is held, because the status text may reach the
    // window a little later. After 500 vain looks it gives up, and the comparison below then fails
    // instead of the test hanging.
    held.WhileHeld([&] {
        statusAtFirstRecordWrite = Status();
        return statusAtFirstRecordWrite == writing || ++looks > 500;
    });
    Dialog.Edit2->setText(QStringLiteral("10,0"));
    Module.Sends = 0;
    Confirm(30012);
    EXPECT_EQ(statusAtFirstRecordWrite, writing);
    // One raw reading, then a write and a read-back for each of seven bytes: 1 + 7 * 2 = 15
    // exchanges.
    EXPECT_EQ(Module.Sends, 15) << "one raw reading and seven verified bytes";
    const std::array<std::uint8_t, 7> record{0xF4, 0xFF, 0x05, 0x0D, 0x10, 0x27, 0x83};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(Module.Block(30)[k], record[k]) << "byte " << k;
    EXPECT_EQ(Log(), QStringList{Choose} + Header(0, " (0-10V) ") + QStringList{ApplyVoltage} + Calibrated);
    EXPECT_EQ(Status(), QStringLiteral(" "));
    EXPECT_EQ(Dialog.Step(), TStep::Idle);
    EXPECT_TRUE(Dialog.ComboBox2->isEnabled());
    EXPECT_TRUE(Dialog.ComboBox1->isEnabled());
}

// The test points stand beside the steps: they only read the input, and the log, the steps and
// the record are the same whether they are measured or skipped.
TEST_F(TForm6Test, TestPointsAreMeasuredBesideTheStepsAndChangeNoneOfThem)
{
    // Both settings files point into the test's own folder, so the test does not depend on files
    // of the machine it runs on.
    Dialog.SetSettingsFiles({Records.Path() / "Ostracfg.ini", Records.Path() / "Ostracfg.ini"});
    Open();
    EXPECT_FALSE(Dialog.PointButton->isEnabled()) << "no calibration, no points";
    Start(0, 0);
    EXPECT_EQ(Dialog.PointInstruction->text(),
              QStringLiteral("Před kalibrací: přilož na vstup 0 V (0 % rozsahu) a stiskni tlačítko Změřit."));
    std::vector<std::array<std::uint8_t, 8>> requests;
    // Takes the place of the module's own responder to record the requests, and still lets the
    // module answer. Module.Attach() further down puts the plain one back.
    FakeDriver::SetResponder([&](const std::array<std::uint8_t, 8> &request) {
        requests.push_back(request);
        return Module.Answer(request);
    });
    // The number 2 with 3 decimals is 0.002, and channel 0 is the corrected value of AIN0, not its
    // raw reading on channel 16.
    Module.SetReading(0, 2, 3); // 0.002 V
    Press(Dialog, Dialog.PointButton);
    ASSERT_EQ(requests.size(), 5u) << "five readings";
    for (const auto &request : requests)
        EXPECT_EQ((std::pair{int{request[1]}, int{request[2]}}), (std::pair{0, 0}))
            << "the corrected value of AIN0";
    ASSERT_TRUE(Dialog.Points().AsFound[0]);
    EXPECT_DOUBLE_EQ(Dialog.Points().AsFound[0]->Reading, 0.002);
    EXPECT_EQ(
        Dialog.PointInstruction->text(),
        QStringLiteral("Před kalibrací: přilož na vstup 2,5 V (25 % rozsahu) a stiskni tlačítko Změřit."));
    // There are five points, at 0, 25, 50, 75 and 100 % of the range. The first has been measured,
    // so four presses skip the rest.
    for (int skipped = 0; skipped < 4; ++skipped)
        Press(Dialog, Dialog.SkipPointButton);
    EXPECT_EQ(Dialog.PointInstruction->text(), QStringLiteral("Konec kontrolních bodů."));
    EXPECT_FALSE(Dialog.PointButton->isEnabled());
    Module.Attach();

    Confirm(12);
    Dialog.Edit2->setText(QStringLiteral("10,0"));
    Confirm(30012);
    EXPECT_EQ(Log(), QStringList{Choose} + Header(0, " (0-10V) ") + QStringList{ApplyVoltage} + Calibrated);
    EXPECT_EQ(Module.Block(30)[2], 0x05) << "the record as without the points";
    // After the record is written the points begin again from 0 %, this time for the state after
    // calibration.
    EXPECT_EQ(Dialog.PointInstruction->text(),
              QStringLiteral("Po kalibraci: přilož na vstup 0 V (0 % rozsahu) a stiskni tlačítko Změřit."));
    EXPECT_EQ(Dialog.Points().Untested(), (std::vector<double>{0, 25, 50, 75, 100})) << "none measured after";
    ASSERT_TRUE(Dialog.Certificate().has_value());
    EXPECT_TRUE(Dialog.Certificate()->Points.AsFound[0].has_value())
        << "the as found goes to the certificate";
}

TEST_F(TForm6Test, EveryFinishedCalibrationIsJournalledWithItsCertificateNumber)
{
    // A folder of its own gives an empty journal, which is why the first number must end in 0001.
    TemporaryFolder folder;
    const TRecordPlace place{folder.Path(), "", {}};
    Dialog.SetRecordPlace(place);
    std::vector<TCalibrationCertificate> shown;
    // Keeps a copy of the certificate the window was given, since the window itself is not run.
    Dialog.SetCertificateWindowRunner(
        [&](TCertificateWindow &window) { shown.push_back(window.Certificate()); });
    Open();
    EXPECT_EQ(Dialog.ReportButton->text(), QStringLiteral("Protokol…"));
    EXPECT_FALSE(Dialog.ReportButton->isEnabled());

    ToSpanStep();
    EXPECT_FALSE(Dialog.ReportButton->isEnabled());
    Dialog.Edit2->setText(QStringLiteral("10,0"));
    Confirm(30010);
    // Six is the number of lines in the closing block.
    ASSERT_EQ(Log().mid(Log().size() - 6), Calibrated);
    EXPECT_EQ(Status(), QStringLiteral(" ")) << "the dialog's own texts stay";
    ASSERT_TRUE(Dialog.ReportButton->isEnabled());
    ASSERT_TRUE(Dialog.Certificate().has_value());
    // This refers into the dialog, so it may be used only until the next calibration starts and
    // the dialog drops its certificate.
    const TCalibrationCertificate &certificate = *Dialog.Certificate();
    EXPECT_EQ(certificate.Report.Input, 0);
    EXPECT_EQ(certificate.Report.Work.Record, Dialog.Work().Record);
    // Eight digits, a hyphen and a four-digit counter. Only the counter is known to the test, so
    // the digits in front of it are matched by their form.
    EXPECT_TRUE(std::regex_match(certificate.Number, std::regex(R"(\d{8}-0001)"))) << certificate.Number;
    // No certificate was ever saved: the line is there all the same.
    EXPECT_EQ(ReadBytes(place.Journal()), "{\"format\":2,\"prev\":\"" + std::string(64, '0') + "\"," +
                                              CalibrationJournalMembers(certificate, certificate.Number) +
                                              "}\n");

    Press(Dialog, Dialog.ReportButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Number, certificate.Number);

    Start(1, 0);
    EXPECT_FALSE(Dialog.ReportButton->isEnabled()) << "a new calibration replaces the certificate";
    EXPECT_FALSE(Dialog.Certificate().has_value());
    // The typed value is still 10,0 from the first calibration, so the second needs just its two
    // readings.
    Confirm(10);
    Confirm(30010);
    ASSERT_TRUE(Dialog.Certificate().has_value());
    EXPECT_TRUE(Dialog.Certificate()->Number.ends_with("-0002")) << "numbers are never given twice";
}

TEST_F(TForm6Test, AJournalThatCannotBeWrittenIsReported)
{
    TemporaryFolder folder;
    std::filesystem::create_directory(folder.Path() / JournalFileName); // a folder where the file should be
    Dialog.SetRecordPlace({folder.Path(), "", {}});
    Open();
    ToSpanStep();
    Dialog.Edit2->setText(QStringLiteral("10,0"));
    Confirm(30010);
    // Only the beginning is compared; what follows the colon is the reason for the failure and is
    // not fixed here.
    EXPECT_TRUE(Status().startsWith(QStringLiteral(" Zápis do deníku kalibrací selhal: ")))
        << Status().toStdString();
}

TEST_F(TForm6Test, AJournalWhoseChainIsBrokenIsNamedInTheStatusLine)
{
    TemporaryFolder folder;
    const TRecordPlace place{folder.Path(), "", {}};
    Dialog.SetRecordPlace(place);
    Open();
    EXPECT_EQ(Status(), QStringLiteral(" ")) << "no journal yet, nothing to warn of";
    // Two good calibrations give the journal two lines, so the line changed below is followed by
    // another one.
    for (int n = 0; n < 2; ++n) {
        Start(0, 0);
        Confirm(10);
        Dialog.Edit2->setText(QStringLiteral("10,0"));
        Confirm(30010);
        EXPECT_EQ(Status(), QStringLiteral(" "));
    }
    std::string journal = ReadBytes(place.Journal());
    journal.replace(journal.find("\"input\":0"), 9, "\"input\":1");
    WriteBytes(place.Journal(), journal);
    // The chain is checked when the window is shown, so it has to be hidden and shown again to
    // notice the change.
    Dialog.hide();
    Show();
    EXPECT_EQ(
        Status(),
        QStringLiteral(" Deník kalibrací je porušen na řádku 1, ověř ho příkazem kvctl journal verify."));
}

TEST_F(TForm6Test, CurrentCalibrationOfAKv232)
{
    Open("KV-232   v.1.05");
    Start(2, 0);
    EXPECT_EQ(Dialog.Step(), TStep::CurrentZero);
    // A zero of 3 counts gives the offset -3, or 0xFFFD, and so the first two record bytes 0xFD,
    // 0xFF. The span of 24003 counts lies 24000 above the zero.
    Confirm(3);
    EXPECT_EQ(Dialog.Step(), TStep::CurrentSpan);
    Dialog.Edit2->setText(QStringLiteral("19,5"));
    Confirm(24003);
    EXPECT_EQ(Log(), QStringList{Choose} + Header(2, " (0-20mA)") + QStringList{ApplyCurrent} + Calibrated);
    const std::array<std::uint8_t, 7> record{0xFD, 0xFF, 0xBD, 0x1F, 0x10, 0x27, 0x86};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(Module.Block(30)[160 + k], record[k]) << "byte " << k;
}

TEST_F(TForm6Test, ZeroStepFailuresCancelTheCalibration)
{
    // A reading of exactly 0 counts as no measurement. A reading of 40000 needs an offset of
    // -40000, which does not fit into 16 signed bits, whose lowest value is -32768.
    const struct {
        const char *What;
        bool LinkError;
        std::int32_t Raw;
        std::uint8_t Places;
        QStringList Logged;
        const char *Status;
    } cases[] = {
        {"link error", true, 12, 0, {QStringLiteral("modul neodpovídá")}, " modul neodpovídá"},
        {"zero reading of exactly 0", false, 0, 0, {BadMeasurement}, " "},
        {"offset beyond 16 bits", false, 40000, 0, {BadMeasurement}, " "},
    };
    Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Empties the log between the cases. The expected lines are then built on what the log
        // holds after the start.
        Dialog.Memo1->clear();
        Start(1, 0);
        const QStringList started = Log();
        Module.Sends = 0;
        if (c.LinkError)
            FailNextSend(1);
        // Channel 17 is the raw reading of AIN1, the input that Start() has just selected.
        Module.SetReading(17, c.Raw, c.Places);
        Press(Dialog, Dialog.Button2);
        // Switches the failure off, since otherwise the next case's start would run into it.
        FailNextSend(0);
        EXPECT_EQ(Log(), started + c.Logged + Cancelled);
        EXPECT_EQ(Status(), QString::fromUtf8(c.Status));
        EXPECT_EQ(Dialog.Step(), TStep::Idle);
        EXPECT_TRUE(Dialog.ComboBox2->isEnabled());
    }

    Start(1, 0);
    Module.SetReading(17, 1, 3);
    Press(Dialog, Dialog.Button2);
    EXPECT_EQ(Dialog.Step(), TStep::VoltageSpan) << "a zero reading of 0.001 is a measurement";
}

// The pre-filled value is the pattern the technician types over: in English it must be one the
// span step accepts.
TEST_F(TForm6Test, TheAppliedValueIsPrefilledWithASeparatorTheSpanStepAccepts)
{
    const struct {
        TUserLanguage Language;
        char Separator;
        const char *Prefilled;
    } cases[] = {
        {TUserLanguage::Czech, ',', "0,0"},
        {TUserLanguage::Czech, '.', "0,0"}, // as the window always showed it
        {TUserLanguage::English, '.', "0.0"},
        {TUserLanguage::English, ',', "0,0"},
    };
    Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "separator " << c.Separator);
        SetInterfaceLanguage(c.Language);
        SetDecimalSeparator(c.Separator);
        // Called directly, because the pre-filled value is chosen when the form is shown, and the
        // language and the separator have changed since then.
        Dialog.FormShow();
        EXPECT_EQ(Dialog.Edit2->text(), QString::fromLatin1(c.Prefilled));
    }

    // Under en_US the value typed as shown calibrates.
    SetInterfaceLanguage(TUserLanguage::English);
    SetDecimalSeparator('.');
    Dialog.FormShow();
    ToSpanStep();
    Dialog.Edit2->setText(QStringLiteral("9.5"));
    Confirm(28510);
    // The language is global. It is set back before the check, so a failing comparison cannot
    // leave later tests in English.
    SetInterfaceLanguage(TUserLanguage::Czech);
    EXPECT_EQ(Log().mid(Log().size() - Calibrated.size()), Calibrated);
}

TEST_F(TForm6Test, TypedValueMustBeANumberWithinTheBounds)
{
    const QString voltageBounds = QStringLiteral("Hodnota napětí musí být v 80-100% rozsahu.");
    const QString currentBounds = QStringLiteral("Hodnota proudu musí být v rozsahu 18-20mA.");
    const QString separator = QStringLiteral(" Pozor na desetinnou čárku resp. tečku (nastaveno v systému).");
    // The cases pin down the limits that are accepted, ends included: 0.5 to 15 for a voltage and
    // 1 to 25 for a current, whatever the range is. Text that is no number under the decimal
    // comma, such as "9.5" or an empty field, gets the same refusal with the hint about the
    // separator added.
    const struct {
        const char *Model;
        int RangeItem;
        const char *Typed;
        QString Refusal; // empty: accepted
    } cases[] = {
        {"KV-430", 3, "15", {}}, // 15 V is accepted even in 0 - 1V
        {"KV-430", 0, "15", {}},
        {"KV-430", 0, "15,01", voltageBounds},
        {"KV-430", 0, "0,5", {}},
        {"KV-430", 0, "0,49", voltageBounds},
        {"KV-430", 0, "9.5", voltageBounds + separator},
        {"KV-430", 0, "", voltageBounds + separator},
        {"KV-230", 4, "1", {}},
        {"KV-230", 4, "25", {}},
        {"KV-230", 4, "0,99", currentBounds},
        {"KV-230", 4, "25,01", currentBounds},
        {"KV-230", 4, "19.5", currentBounds + separator},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Model << " typed " << c.Typed);
        TForm6 dialog;
        dialog.SetRecordPlace({Records.Path(), "", {}});
        Data.ModuleName = c.Model;
        Connect();
        dialog.Data = &Data;
        dialog.SetReadingWait([](std::chrono::milliseconds) {});
        dialog.show();
        dialog.ComboBox1->setCurrentIndex(c.RangeItem);
        Press(dialog, dialog.Button1);
        Module.SetReading(16, 10);
        Press(dialog, dialog.Button2);
        // The number of lines before the press, used to cut off the earlier log, so that only what
        // the span step added is compared.
        const QStringList beforeSpan = dialog.Memo1->toPlainText().split(QLatin1Char('\n'));
        dialog.Edit2->setText(QString::fromUtf8(c.Typed));
        Module.SetReading(16, 30010);
        // Counting from zero here proves the order inside the step: the typed value is checked
        // before the module is asked for anything.
        Module.Sends = 0;
        Press(dialog, dialog.Button2);
        const QStringList logged =
            dialog.Memo1->toPlainText().split(QLatin1Char('\n')).mid(beforeSpan.size());
        if (c.Refusal.isEmpty()) {
            EXPECT_EQ(logged, Calibrated);
        } else {
            EXPECT_EQ(logged, QStringList{c.Refusal} + Cancelled);
            EXPECT_EQ(Module.Sends, 0) << "a refused value is not measured";
        }
        EXPECT_EQ(dialog.Step(), TStep::Idle);
        std::int32_t handle = Data.LinkHandle;
        LinkClose(ikComPort, handle);
    }
}

TEST_F(TForm6Test, SpanReadingFailuresCancelTheCalibration)
{
    // The zero is 10 counts. A span must lie above it and not be 0, so 10, 0 and -30000 all count
    // as bad measurements, while a link error reports its own text instead.
    const struct {
        const char *What;
        bool LinkError;
        std::int32_t Raw;
        QStringList Logged;
        const char *Status;
    } cases[] = {
        {"link error", true, 30010, {QStringLiteral("modul neodpovídá")}, " modul neodpovídá"},
        {"span equal to the zero", false, 10, {BadMeasurement}, " "},
        {"span of exactly 0", false, 0, {BadMeasurement}, " "},
        {"reversed polarity", false, -30000, {BadMeasurement}, " "},
    };
    Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Each case ends in a cancelled calibration, so the next one has to start again from the
        // range and the zero.
        ASSERT_NO_FATAL_FAILURE(ToSpanStep());
        Dialog.Edit2->setText(QStringLiteral("10"));
        const QStringList before = Log();
        if (c.LinkError)
            FailNextSend(1);
        Module.Sends = 0;
        Confirm(c.Raw);
        // The single exchange is the raw span reading; a bad result must end the calibration
        // before the first byte of the record.
        EXPECT_EQ(Module.Sends, 1) << "nothing is written";
        FailNextSend(0);
        EXPECT_EQ(Log(), before + c.Logged + Cancelled);
        EXPECT_EQ(Status(), QString::fromUtf8(c.Status));
        EXPECT_EQ(Dialog.Step(), TStep::Idle);
    }
}

TEST_F(TForm6Test, LinkErrorWhileWritingTheRecordKeepsTheSpanStep)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(ToSpanStep());
    Dialog.Edit2->setText(QStringLiteral("10"));
    const QStringList before = Log();
    FailNextSend(6); // after the raw reading and two verified bytes, the write of Gain low fails
    Confirm(30010);
    EXPECT_EQ(Status(), QStringLiteral(" modul neodpovídá"));
    EXPECT_EQ(Log(), before) << "nothing is logged";
    // Unlike a bad measurement or a wrong read-back, a link error here does not cancel. The zero
    // reading is kept, so the user can press again without shorting the input once more.
    EXPECT_EQ(Dialog.Step(), TStep::VoltageSpan);
    EXPECT_FALSE(Dialog.ComboBox2->isEnabled());

    // The next press re-reads the typed value, measures again and writes all seven bytes.
    FailNextSend(0);
    std::vector<std::string> trace;
    Module.Trace = &trace;
    // A value different from the first attempt shows that the field is read anew. The new span,
    // 15010 - 10 = 15000 counts, fits 5 V as 30000 did 10 V.
    Dialog.Edit2->setText(QStringLiteral("5"));
    Confirm(15010);
    // The complete sequence again: the raw reading and seven bytes with two exchanges each. It
    // does not resume at the byte that failed.
    EXPECT_EQ(trace.size(), 15u);
    EXPECT_EQ(trace.front(), "value 16");
    EXPECT_EQ(trace.back(), "read 30:6");
    EXPECT_EQ(Dialog.Work().AppliedValue, 5.0);
    EXPECT_EQ(Dialog.Work().SpanReading, 15010);
    EXPECT_EQ(Log(), before + Calibrated);
    EXPECT_EQ(Status(), QStringLiteral(" "));
}

TEST_F(TForm6Test, RecordByteReadingBackDifferentCancels)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(ToSpanStep());
    Dialog.Edit2->setText(QStringLiteral("10"));
    const QStringList before = Log();
    // The fourth byte of this record is not zero, so reading back 0x00 is a mismatch and the
    // remaining three bytes are not written.
    Module.ReadsBackAs[3] = 0x00;
    Module.Sends = 0;
    Confirm(30010);
    EXPECT_EQ(Log(), before + QStringList{QStringLiteral("Chyba zápisu do konfigurační paměti modulu.")} +
                         Cancelled);
    // 1 + 4 * 2 = 9: the fourth byte is written and read back before the step gives up.
    EXPECT_EQ(Module.Sends, 9) << "the raw reading and four verified bytes";
    EXPECT_EQ(Dialog.Step(), TStep::Idle);
}

TEST_F(TForm6Test, PressesOutsideTheirStepsChangeNothing)
{
    Open();
    // Without a running calibration neither confirming nor cancelling has anything to act on, so
    // log, step and link stay as they were.
    Press(Dialog, Dialog.Button2);
    Press(Dialog, Dialog.Button4);
    EXPECT_EQ(Module.Sends, 0);
    EXPECT_EQ(Log(), QStringList{Choose});
    EXPECT_EQ(Dialog.Step(), TStep::Idle);

    Start(0, 0);
    const QStringList inZeroStep = Log();
    Module.Sends = 0;
    // A second press of Kalibrace must not restart a calibration that is already running, since
    // this would write the range again and lose the step.
    Press(Dialog, Dialog.Button1);
    EXPECT_EQ(Dialog.Step(), TStep::VoltageZero);
    EXPECT_EQ(Log(), inZeroStep);
    EXPECT_EQ(Module.Sends, 0);

    Press(Dialog, Dialog.Button4);
    EXPECT_EQ(Log(), inZeroStep + Cancelled);
    EXPECT_EQ(Dialog.Step(), TStep::Idle);
    EXPECT_EQ(Module.Sends, 0) << "cancelling sends nothing";

    ASSERT_NO_FATAL_FAILURE(ToSpanStep());
    const QStringList inSpanStep = Log();
    Module.Sends = 0;
    Press(Dialog, Dialog.Button1);
    EXPECT_EQ(Log(), inSpanStep);
    EXPECT_EQ(Dialog.Step(), TStep::VoltageSpan);
    Press(Dialog, Dialog.Button4);
    EXPECT_EQ(Log(), inSpanStep + Cancelled);
    EXPECT_EQ(Module.Sends, 0);
}

TEST_F(TForm6Test, WithoutALinkEveryPressOnlyReports)
{
    Data.ModuleName = "KV-232";
    Show();
    EXPECT_EQ(Status(), NoLink);
    // The model is not taken over without a link, so the name set above has no effect and the
    // range list keeps its four initial entries.
    EXPECT_EQ(Dialog.ModelName(), "");
    EXPECT_EQ(Dialog.ComboBox1->count(), 4) << "the lists keep their initial contents";

    const std::function<void(TForm6 &)> presses[] = {[](TForm6 &dialog) { Press(dialog, dialog.Button1); },
                                                     [](TForm6 &dialog) { Press(dialog, dialog.Button2); },
                                                     [](TForm6 &dialog) { Press(dialog, dialog.Button4); },
                                                     [](TForm6 &dialog) { dialog.Timer1Timer(); }};
    // Covers both ways of having no link: data that is not connected, and no data at all. The
    // timer's handler has to cope with them too, not just the buttons.
    for (TData *data : {&Data, static_cast<TData *>(nullptr)}) {
        for (const auto &press : presses) {
            TForm6 dialog;
            dialog.Data = data;
            press(dialog);
            EXPECT_EQ(dialog.StatusPanelText(), NoLink);
            EXPECT_EQ(dialog.Step(), TStep::Idle);
        }
    }
    EXPECT_TRUE(FakeDriver::CallsOf("Send").empty());
}

TEST_F(TForm6Test, LiveReadingFollowsTheInputAndSwitchesToMilliamperesAtKalibrace)
{
    Open("KV-232   v.1.05");
    // The number 12345 with 6 decimals is 0.012345 A. The same value reads 12,345 once the window
    // shows milliamperes.
    Module.SetReading(2, 12345, 6); // 0.012345 A
    Dialog.ComboBox2->setCurrentIndex(2);
    Tick(Dialog);
    EXPECT_EQ(SendRequest(0), (std::vector<std::int32_t>{1, 0, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Dialog.Edit3->text(), QStringLiteral("0,012345")) << "amperes until Kalibrace";
    Dialog.ComboBox1->setCurrentIndex(0);
    Tick(Dialog);
    EXPECT_EQ(Dialog.Edit3->text(), QStringLiteral("0,012345")) << "the range box alone changes no unit";

    Start(2, 0);
    Tick(Dialog);
    EXPECT_EQ(Dialog.Edit3->text(), QStringLiteral("12,345"));
    // Going to milliamperes multiplies by 1000 and takes three decimals off. 195 with 4 decimals
    // is 0.0195 A, so 19,5 with one decimal left. 1234567 with 7 decimals is first rounded to
    // 0.123457 A and then shown as 123,457. A value of 0.1 A has too few decimals to lose and gets
    // three.
    const struct {
        std::int32_t Scaled;
        std::uint8_t Places;
        const char *Shown;
    } cases[] = {
        {1, 1, "100,000"},       // 0.1 A: decimals 0..2 become 3
        {195, 4, "19,5"},        // decimals 3..6 lose three
        {1234567, 7, "123,457"}, // at most six decimals before the conversion
        {-4, 3, "-4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Shown);
        Module.SetReading(2, c.Scaled, c.Places);
        Tick(Dialog);
        EXPECT_EQ(Dialog.Edit3->text(), QString::fromUtf8(c.Shown));
    }

    FailNextSend(1);
    Tick(Dialog);
    // A failed reading empties the field, so an old value cannot be taken for the present one.
    EXPECT_TRUE(Dialog.Edit3->text().isEmpty());
    EXPECT_EQ(Status(), QStringLiteral(" modul neodpovídá"));
}

// The reading goes on every 500 ms on the link's thread; the window gets only what changes.
TEST_F(TForm6Test, OnlyAChangedLiveReadingReachesTheWindow)
{
    Open();
    Module.SetReading(0, 5004, 3);
    Tick(Dialog);
    EXPECT_EQ(Dialog.Edit3->text(), QStringLiteral("5,004"));
    EXPECT_TRUE(Dialog.LinkPollingRunning());
    EXPECT_FALSE(Dialog.Timer1->isActive()) << "the timer only waits for a link";
    // Several readings of the same value are needed here: the counter of readings rises, while
    // that of results handed to the window has to stay at one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog.LinkPollingCounts().Readings >= 3; }, JobWaitMs));
    EXPECT_EQ(Dialog.LinkPollingCounts().HandedOver, 1u) << "the same value twice more";

    Module.SetReading(0, 5010, 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Dialog.Edit3->text() == QStringLiteral("5,010"); }, JobWaitMs));
    EXPECT_EQ(Dialog.LinkPollingCounts().HandedOver, 2u);
}

TEST_F(TForm6Test, ClosingInTheSpanStepWritesNothingAndTheRangeStays)
{
    Open();
    // Range position 2 is also code 2 on this model, the value found in the module's memory at the
    // end.
    Start(0, 2);
    Confirm(10);
    ASSERT_EQ(Dialog.Step(), TStep::VoltageSpan);
    Module.Sends = 0;
    Press(Dialog, Dialog.Button3);
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(Module.Sends, 0);
    EXPECT_EQ(Module.Memory[0], 2) << "the range written by Kalibrace stays in the module";
}

// The module holds an exchange back, as a silent module holds a request until its timeout, while
// the window's thread goes on; what the link's thread sent is kept apart from the fake module.
class TForm6WaitTest : public TForm6Test {
protected:
    // Every exchange is traced; the one that held returns true is held.
    void TraceAndHold(std::function<bool(const std::array<std::uint8_t, 8> &)> held)
    {
        FakeDriver::SetResponder([this, held = std::move(held)](const std::array<std::uint8_t, 8> &request) {
            {
                // The lock covers just the entry in the trace. It is released before the exchange
                // is held, because Traced() takes the same lock on the window's thread and would
                // otherwise wait for as long as the hold lasts. The entry is made first, so a held
                // request is already in the trace.
                const std::lock_guard lock(TraceMutex);
                Trace.push_back(request[1] == 0
                                    ? "value " + std::to_string(request[2])
                                    : std::to_string(request[1]) + " " + std::to_string(request[2]) + ":" +
                                          std::to_string(request[4]));
            }
            // The condition is asked only while Holding is set. A test can thus install it early
            // and switch it on at the right moment.
            if (Holding && held(request))
                Held.Hold();
            return Module.Answer(request);
        });
    }

    // A calibration of AIN0 in 0 - 10V at its span step, whose span reading the module holds.
    void ToHeldSpanReading()
    {
        Open();
        TraceAndHold(
            [](const std::array<std::uint8_t, 8> &request) { return request[1] == 0 && request[2] == 16; });
        // The zero reading uses the same channel 16 as the span reading. It passes because Holding
        // is not set yet.
        ToSpanStep();
        Module.SetReading(16, 30010);
        Dialog.Edit2->setText(QStringLiteral("9,5"));
        // Throws away the requests of the steps so far, so the trace begins with the span step.
        Traced();
        Holding = true;
    }

    bool Logged(const QString &line) const { return Dialog.Memo1->toPlainText().contains(line); }

    // What was sent since the last call.
    std::vector<std::string> Traced()
    {
        const std::lock_guard lock(TraceMutex);
        // Hands the collected requests over and leaves an empty list, so two calls do not return
        // the same request twice.
        return std::exchange(Trace, {});
    }

    // The requests after the held span reading, leaving out the live readings of the timer.
    static std::vector<std::string> AfterTheSpanReading(const std::vector<std::string> &trace)
    {
        std::vector<std::string> after;
        bool spanSeen = false;
        for (const std::string &request : trace) {
            // Tested before spanSeen is updated, so the span reading itself is left out. Live
            // readings, "value 0", are left out too, because they may fall between the step's
            // requests at any time.
            if (spanSeen && request != "value 0")
                after.push_back(request);
            spanSeen = spanSeen || request == "value 16";
        }
        return after;
    }

    HeldExchange Held;
    std::atomic<bool> Holding = false;
    std::mutex TraceMutex;
    std::vector<std::string> Trace;
};

const QString CancelledLine = QStringLiteral("Kalibrace vstupu zrušena !");

// The settle pauses before the raw readings and between the samples of a point are waited on the
// link's thread: a live reading that comes due meanwhile runs only after the step's last request.
TEST_F(TForm6WaitTest, NoLiveReadingRunsInsideAStepsJob)
{
    Open();
    std::atomic<bool> slow = false;
    TraceAndHold([&slow](const std::array<std::uint8_t, 8> &request) {
        // The step's first request outlasts the live reading's period.
        if (!(request[1] == 0 && request[2] == 0) && slow.exchange(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return false;
    });
    // Nothing is held in this test, but the function above, and so the delay inside it, is called
    // only while Holding is set.
    Holding = true;
    // Puts a real wait back in place of the fixture's empty one, because the pauses are where a
    // live reading could slip in.
    Dialog.SetReadingWait(SleepFor);
    Tick(Dialog);
    const struct {
        const char *What;
        std::function<void()> Prepare;
        QPushButton *Button;
        std::function<bool()> Done;
        // The exchanges of one step: the range write and its read-back, then one raw reading, then
        // a raw reading with seven bytes written and read back, 1 + 14 = 15.
        std::size_t Requests;
    } steps[] = {
        {"Kalibrace", [] {}, Dialog.Button1, [this] { return Dialog.Step() == TStep::VoltageZero; }, 2},
        {"the zero reading", [this] { Module.SetReading(16, 10); }, Dialog.Button2,
         [this] { return Dialog.Step() == TStep::VoltageSpan; }, 1},
        {"the span reading and the record",
         [this] {
             Dialog.Edit2->setText(QStringLiteral("9,5"));
             Module.SetReading(16, 30010);
         },
         Dialog.Button2, [this] { return Logged(QStringLiteral("Vstup zkalibrován.")); }, 15},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.What);
        step.Prepare();
        Traced();
        // Armed again for each step, so its first request is the one that takes long.
        slow = true;
        step.Button->click();
        ASSERT_TRUE(QTest::qWaitFor(step.Done, JobWaitMs));
        const std::vector<std::string> trace = Traced();
        // A reading that ran when the step was pressed comes first.
        const auto first =
            std::find_if(trace.begin(), trace.end(), [](const std::string &r) { return r != "value 0"; });
        // Makes sure that enough requests follow the first one, since the count below runs over
        // exactly that many entries.
        ASSERT_GE(trace.end() - first, static_cast<std::ptrdiff_t>(step.Requests));
        EXPECT_EQ(std::count(first, first + static_cast<std::ptrdiff_t>(step.Requests), "value 0"), 0)
            << "no live reading between the step's requests";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::vector<std::string> later = Traced();
                return std::count(later.begin(), later.end(), "value 0") > 0;
            },
            JobWaitMs))
            << "the live readings go on after it";
        // The next press must not meet a job that is still ending.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog.JobRunning(); }, JobWaitMs));
    }
}

TEST_F(TForm6WaitTest, ZrusitPressedDuringALongWaitStopsTheStepAndCancelsOnceTheExchangeReturns)
{
    ToHeldSpanReading();
    const QStringList before = Log();
    Dialog.Edit2->setFocus();
    // Starts as true, so the check below also fails if the code in WhileHeld() never gets to look.
    bool cancelledInside = true;
    QString typedInside;
    Held.WhileHeld([&] {
        // Until the busy cursor appears the step does not yet count as a long wait. Returning
        // false asks for another look later.
        if (!BusyCursorShown())
            return false;
        // A key pressed now must reach the field: the cursor stands after "9,5", so the text
        // becomes "9,51".
        QTest::keyClick(Dialog.windowHandle(), Qt::Key_1);
        typedInside = Dialog.Edit2->text();
        PressAsTheUser(Dialog.Button2); // inactive: no second step
        PressAsTheUser(Dialog.Button4);
        cancelledInside = Logged(CancelledLine);
        return true;
    });
    Dialog.Button2->click();
    // The controls are switched off by the click itself, before the exchange has returned.
    EXPECT_FALSE(Dialog.Button2->isEnabled());
    EXPECT_FALSE(Dialog.ComboBox2->isEnabled());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog.JobRunning(); }, JobWaitMs));
    EXPECT_FALSE(cancelledInside) << "the cancellation waits until the step's exchange has returned";
    EXPECT_EQ(typedInside, QStringLiteral("9,51")) << "the window takes input during the step";
    EXPECT_EQ(Log(), before + Cancelled);
    EXPECT_EQ(Dialog.Step(), TStep::Idle);
    EXPECT_TRUE(Dialog.isVisible());
    EXPECT_TRUE(Dialog.Button2->isEnabled());
    // The span reading was already under way and could not be called back, but the
    // fifteen-exchange step must end with it.
    EXPECT_TRUE(AfterTheSpanReading(Traced()).empty()) << "no record written after the stop";
    EXPECT_FALSE(Dialog.Certificate().has_value());

    // The stop was spent on that step: the next calibration runs to its end.
    Holding = false;
    Dialog.Edit2->setText(QStringLiteral("9,5"));
    ToSpanStep();
    Confirm(30010);
    EXPECT_TRUE(Logged(QStringLiteral("Vstup zkalibrován.")));
}

TEST_F(TForm6WaitTest, CancelPressedDuringALongWaitStopsTheStepAndClosesOnceTheExchangeReturns)
{
    ToHeldSpanReading();
    bool closedInside = true;
    Held.WhileHeld([&] {
        if (!BusyCursorShown())
            return false;
        // The button is pressed while the exchange is held. The window has to remain visible until
        // the exchange is over, which closedInside records.
        PressAsTheUser(Dialog.Button3);
        closedInside = !Dialog.isVisible();
        return true;
    });
    Dialog.Button2->click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog.isVisible(); }, JobWaitMs));
    EXPECT_FALSE(closedInside);
    EXPECT_EQ(Dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(AfterTheSpanReading(Traced()).empty());
}

TEST_F(TForm6WaitTest, CancelPressedDuringALiveReadingClosesOnceItsExchangeReturns)
{
    Open();
    // Any value reading is held, and without a calibration the only one is the live reading of the
    // selected input.
    TraceAndHold([](const std::array<std::uint8_t, 8> &request) { return request[1] == 0; });
    Holding = true;
    bool closedInside = true;
    Held.WhileHeld([&] {
        PressAsTheUser(Dialog.Button3);
        closedInside = !Dialog.isVisible();
        return true;
    });
    // Shortens the wait for the first live reading to 1 ms, so the hold begins almost at once.
    Dialog.Timer1->start(1);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog.isVisible(); }, JobWaitMs));
    EXPECT_FALSE(closedInside);
    EXPECT_EQ(Traced(), std::vector<std::string>{"value 0"}) << "no reading after the close";
}

// The check measurement has the link to itself: the live reading asks nothing meanwhile.
TEST_F(TForm6WaitTest, TheLiveReadingRestsWhileTheCertificateWindowIsOpen)
{
    Open();
    ToSpanStep();
    Dialog.Edit2->setText(QStringLiteral("10,0"));
    Confirm(30010);
    ASSERT_TRUE(Dialog.ReportButton->isEnabled());
    // Holds nothing; it is used here for its trace only.
    TraceAndHold([](const auto &) { return false; });
    Tick(Dialog);
    // A marker that the runner replaces. If the runner were not called, the list would not be
    // empty and the test would fail.
    std::vector<std::string> during{"not run"};
    Dialog.SetCertificateWindowRunner([&](TCertificateWindow &) {
        Traced();
        const std::uint64_t readings = Dialog.LinkPollingCounts().Readings;
        // Two more polling periods have to pass while the certificate window is open. They are
        // counted as readings, yet the trace must show that nothing was sent in them.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return Dialog.LinkPollingCounts().Readings >= readings + 2; }, JobWaitMs));
        during = Traced();
    });
    Press(Dialog, Dialog.ReportButton);
    EXPECT_TRUE(during.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Traced().empty(); }, JobWaitMs)) << "and goes on after it";
}

// The window's end waits for the exchange that runs, without an event loop of its own; the step
// asks for nothing more, and what it would show goes nowhere.
TEST_F(TForm6WaitTest, AWindowDestroyedDuringALongWaitEndsOnceTheExchangeReturns)
{
    Data.ModuleName = "KV-430   v.1.05";
    Connect();
    // The dialog is on the heap, because the test has to choose the moment of its destruction.
    auto dialog = std::make_unique<TForm6>();
    dialog->SetRecordPlace({Records.Path(), "", {}});
    dialog->Data = &Data;
    dialog->SetReadingWait([](std::chrono::milliseconds) {});
    dialog->show();
    std::atomic<bool> inHold = false;
    std::atomic<bool> release = false;
    TraceAndHold([&](const std::array<std::uint8_t, 8> &request) {
        // This test holds the exchange itself, with a limit of about 10 s, because the window's
        // thread will be busy in the destructor and cannot run any look of its own. The function
        // returns false, so the fixture's hold stays unused.
        if (Holding && request[1] == 0 && request[2] == 16) {
            inHold = true;
            for (int k = 0; k < 10000 && !release; ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    });
    Press(*dialog, dialog->Button1);
    Module.SetReading(16, 10);
    Press(*dialog, dialog->Button2);
    ASSERT_EQ(dialog->Step(), TStep::VoltageSpan);
    dialog->Edit2->setText(QStringLiteral("9,5"));
    Module.SetReading(16, 30010);
    Traced();
    Holding = true;
    dialog->Button2->click();
    // The destruction must begin while the exchange is held and the window is showing its busy
    // cursor.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inHold && BusyCursorShown(); }, JobWaitMs));

    int events = 0;
    QTimer ticking;
    // Counts timer events on the window's thread. The number stays 0 only if the destructor waits
    // without running an event loop.
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++events; });
    ticking.start(1);
    // The exchange has to be released from another thread, since this one is blocked in the
    // destructor until the exchange returns.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        release = true;
    });
    dialog.reset();
    // Set only after 100 ms, so finding it set right after the destruction shows that the
    // destructor did not return early.
    EXPECT_TRUE(release) << "the end waited for the exchange";
    EXPECT_EQ(events, 0) << "no event loop while the window ends";
    releaser.join();
    EXPECT_TRUE(AfterTheSpanReading(Traced()).empty()) << "no record written once the window is gone";
    EXPECT_FALSE(BusyCursorShown());
    QTest::qWait(50); // what the step would have shown is gone with the window
}

TEST_F(TForm6WaitTest, ZrusitPressedDuringATestPointStopsItsSamplesAndCancels)
{
    Dialog.SetSettingsFiles({Records.Path() / "Ostracfg.ini", Records.Path() / "Ostracfg.ini"});
    Open();
    Start(0, 0);
    ASSERT_TRUE(Dialog.PointButton->isEnabled());
    const QStringList before = Log();
    // Holds every value reading, so the very first sample of the point stops here.
    TraceAndHold([](const std::array<std::uint8_t, 8> &request) { return request[1] == 0; });
    Holding = true;
    bool cancelledInside = true;
    Held.WhileHeld([&] {
        if (!BusyCursorShown())
            return false;
        PressAsTheUser(Dialog.Button4);
        cancelledInside = Logged(CancelledLine);
        return true;
    });
    // The click only starts the job; status and buttons change at once, as the next two checks
    // show, while the samples run on the link's thread.
    Dialog.PointButton->click();
    EXPECT_EQ(Status(), QStringLiteral(" Probíhá měření kontrolního bodu."));
    EXPECT_FALSE(Dialog.SkipPointButton->isEnabled());

    WaitForJobs(Dialog);
    EXPECT_FALSE(cancelledInside);
    // An undisturbed point takes five samples. Here the first one was already running, and the
    // other four must not be sent.
    EXPECT_EQ(Traced(), std::vector<std::string>{"value 0"}) << "no sample after the stop";
    EXPECT_EQ(Log(), before + Cancelled);
    EXPECT_EQ(Status(), QStringLiteral(" "));
    EXPECT_FALSE(Dialog.Points().AsFound[0].has_value());
    EXPECT_FALSE(Dialog.PointButton->isEnabled()) << "the points as found end with the calibration";
}

// The certificate window's check: the button rests while it runs, and a close meanwhile takes
// effect when the sample that runs returns.
TEST_F(TForm6WaitTest, TheCertificateWindowClosedDuringTheCheckClosesOnceTheSampleReturns)
{
    Data.ModuleName = "KV-430   v.1.05";
    Connect();
    TCertificateWindow window;
    window.Data = &Data;
    window.SetSettingsFiles({Records.Path() / "Ostracfg.ini", Records.Path() / "Ostracfg.ini"});
    window.SetRecordPlace({Records.Path(), "", {}});
    // Filled in by hand, because this test opens the certificate window without a calibration
    // before it. The applied value is the one the check measures against.
    TCalibrationCertificate certificate;
    certificate.Report.Work.AppliedValue = 10.0;
    window.SetCertificate(certificate, Records.Path());
    window.show();
    // No decimals are given, so the corrected value of AIN0 is 10, the same as the applied value.
    Module.SetReading(0, 10);

    // Undisturbed, the check takes its five samples.
    TraceAndHold([](const std::array<std::uint8_t, 8> &request) { return request[1] == 0; });
    // Holding is still false, so the samples run through. Reading the trace afterwards also
    // empties it for the second part.
    Press(window, window.CheckButton);
    EXPECT_EQ(Traced().size(), 5u);
    ASSERT_TRUE(window.Certificate().AsLeftSpan.has_value());
    EXPECT_DOUBLE_EQ(window.Certificate().AsLeftSpan->Reading, 10.0);

    // From here on the first sample of a new check is held, and the window is closed during it.
    Holding = true;
    bool closedInside = true;
    Held.WhileHeld([&] {
        if (!BusyCursorShown())
            return false;
        PressAsTheUser(window.CloseButton);
        closedInside = !window.isVisible();
        return true;
    });
    window.CheckButton->click();
    // A second check cannot be started while the first one is running.
    EXPECT_FALSE(window.CheckButton->isEnabled());
    EXPECT_EQ(window.StatusPanelText(), QStringLiteral(" Probíhá kontrolní měření."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, JobWaitMs));
    EXPECT_FALSE(closedInside);
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(Traced(), std::vector<std::string>{"value 0"}) << "no sample after the close";
}

} // namespace
