// The calibration dialog leading a calibration of the simulated module over a link the
// connection dialog started: the module's raw readings come from the channel set between steps.

#include "tests/e2e/DialogEndToEnd.h"

#include "core/CertificateSettings.h"
#include "link/LinkErrorString.h"
#include "platform/DecimalSeparator.h"
#include "records/JournalCheck.h"
#include "tests/platform/TemporaryFolder.h"
#include "tests/ui/CalibrationWindowJobs.h"
#include "ui/calibration/TCertificateWindow.h"
#include "ui/calibration/TForm6.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace {

using kvsim::AnalogChannel;
using kvsim::ModuleModel;
using Record = std::array<std::uint8_t, 8>;

// The address the module answers to on the link. The bus helpers take a position instead, so the
// same module is number 0 there.
constexpr std::uint8_t ModuleAddress = 3;
// What a cell reads as when nothing has been written to it. A calibration record fills seven of
// the eight bytes of its slot, so the expected records end with this value.
constexpr std::uint8_t ErasedByte = 0xFF;

// Runs each test over the transport given as its parameter. The members go before the base class
// does, so Dialog is gone before the base destructor closes the link, and the Data it points to
// outlives it.
class CalibrationDialogEndToEnd : public DialogEndToEnd, public testing::WithParamInterface<Transport> {
protected:
    CalibrationDialogEndToEnd()
    {
        // The expected texts, such as 5,004, and the typed values, such as 10,0, are written with
        // a comma, so the separator is fixed here rather than left to the machine's settings.
        SetDecimalSeparator(',');
        // Every calibration that writes its record is journalled: never into the tool's own journal.
        Dialog.SetRecordPlace({Records.Path(), "", {}});
    }
    // The separator is set through a free function and would outlast the fixture, so it is dropped
    // here for the tests that follow.
    ~CalibrationDialogEndToEnd() override { SetDecimalSeparator(std::nullopt); }

    // Takes the fixture from nothing to an open dialog on a live link. The assertion inside
    // returns from this method alone, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop
    // the test as well.
    void ConnectTo(ModuleModel model)
    {
        // The module is on the bus and the bus is served before connecting, because the connection
        // succeeds only if the module answers.
        AddModule(model, ModuleAddress);
        Serve(GetParam());
        const QString panel = Connect(GetParam(), QString::number(ModuleAddress));
        ASSERT_TRUE(panel.startsWith(QStringLiteral("Připojení úspěšně"))) << panel.toStdString();
        // The calibration dialog works on the link that Connect left in Data, so it gets the
        // pointer only after the connection has succeeded.
        Dialog.Data = &Data;
        Dialog.show();
    }

    // Stands in for turning the knob of a calibrator. The channel holds the applied value, a
    // factor and an offset in raw counts: {5.0, 1.0, 12.0} on a 10 V range of 30000 counts reads
    // 15000 + 12 = 15012.
    void SetChannel(int input, const AnalogChannel &channel)
    {
        Bus.WithModule(0, [&](kvsim::SimulatedModule &module) { module.SetChannel(input, channel); });
    }

    // The eight bytes of a record's slot in the simulated module.
    Record Stored(std::uint8_t block, std::uint8_t base)
    {
        // Reads the simulated memory directly and not over the link, so the check doesn't depend
        // on the dialog's own reading back.
        return Bus.WithModule(0, [&](kvsim::SimulatedModule &module) {
            Record bytes{};
            // The address is narrowed to a byte after the addition, so base has to be at most 248
            // for the eight cells to stay within the block.
            for (std::size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = module.Memory().Read(block, static_cast<std::uint8_t>(base + k)).value();
            return bytes;
        });
    }

    // Counts lines back from the end of the log: 0 is the last line and 4 the fifth from the end,
    // where the result of a calibration stands.
    QString LastLogLine(int fromEnd = 0) const
    {
        const QStringList lines = Dialog.Memo1->toPlainText().split(QLatin1Char('\n'));
        // The log must hold more than fromEnd lines, or the index falls below zero. Splitting an
        // empty text still gives one line, so 0 works even then.
        return lines[lines.size() - 1 - fromEnd];
    }

    // Declared before Dialog, so the folder with the journal is still there while the dialog is
    // destroyed.
    TemporaryFolder Records;
    TForm6 Dialog;
};

// Goes through a whole two-point calibration of input 0 and then reads a third value in between,
// which shows that the module applies the stored record and doesn't merely hold it.
TEST_P(CalibrationDialogEndToEnd, CalibratesAVoltageInputAndTheModuleCorrectsItsReadings)
{
    ASSERT_NO_FATAL_FAILURE(ConnectTo(ModuleModel::KV430));
    // Raw 15012, which without a correction is 15012 ÷ 30000 × 10 V = 5.004 V.
    SetChannel(0, {5.0, 1.0, 12.0});
    Tick(Dialog);
    EXPECT_EQ(Dialog.Edit3->text(), QStringLiteral("5,004")) << "uncalibrated, the offset shows";

    // Starts the calibration. From here each press of Button2 takes one reading and moves on a
    // step, so the channel has to be set before the press.
    Press(Dialog, Dialog.Button1);
    ASSERT_EQ(Dialog.Step(), TForm6::TStep::VoltageZero);
    SetChannel(0, {0.0, 1.0, 12.0}); // raw 12
    Press(Dialog, Dialog.Button2);
    ASSERT_EQ(Dialog.Step(), TForm6::TStep::VoltageSpan);
    SetChannel(0, {10.0, 1.0, 12.0}); // raw 30012
    // The applied value is read by the same press that takes the span reading, so it is typed
    // before it.
    Dialog.Edit2->setText(QStringLiteral("10,0"));
    Press(Dialog, Dialog.Button2);

    // The final line of success is looked up by its place from the end, so a change in the number
    // of lines logged after it breaks this check.
    EXPECT_EQ(LastLogLine(4), QStringLiteral("Vstup zkalibrován."))
        << Dialog.Memo1->toPlainText().toStdString();
    EXPECT_EQ(Dialog.StatusPanelText(), QStringLiteral(" "));
    // Low byte first: F4 FF is the offset −12, 05 0D the gain 3333, and 10 27 the divisor 10000.
    // The gain comes from 10 V in millivolts over the 30000 counts between the readings: 10000 ÷
    // 30000 × 10000 = 3333.
    EXPECT_EQ(Stored(30, 0), (Record{0xF4, 0xFF, 0x05, 0x0D, 0x10, 0x27, 0x83, ErasedByte}));

    // The same input that read 5,004 before. Now (15012 − 12) × 3333 ÷ 10000 = 4999.5 mV, which
    // shows as 5,000.
    SetChannel(0, {5.0, 1.0, 12.0});
    Tick(Dialog);
    EXPECT_EQ(Dialog.Edit3->text(), QStringLiteral("5,000"));
}

// The certificate of a calibration of AIN5 in 0 - 1V: as found and as left at the test points
// of the settings, then the check the certificate window makes at the applied value.
class CertificateEndToEnd : public CalibrationDialogEndToEnd {
protected:
    // The converter of AIN5: raw = value × 30000 × 29000 / 27000 − 5, so that the zero reads −5
    // and 0.9 V reads 28995.
    static AnalogChannel Input5(double volts) { return {volts, 29000.0 / 27000.0, -5.0}; }

    // Measures one full round of test points and serves both rounds, as found and as left. The
    // voltages are the 0, 50 and 100 % of the settings on a 1 V range, in the order the dialog
    // asks for them. The channel is left at 1.0 V, so callers set it again.
    void MeasurePoints()
    {
        for (const double volts : {0.0, 0.5, 1.0}) {
            SetChannel(5, Input5(volts));
            Press(Dialog, Dialog.PointButton);
        }
    }

    // After the connection, before "Kalibrace": what the module is to do meanwhile.
    void Calibrate()
    {
        // The stream is a temporary, so the file is closed and complete at the end of this
        // statement, before the dialog is pointed at it. The tolerance has a point here although
        // the interface and the certificate use a comma.
        std::ofstream(Folder.Path() / "Ostracfg.ini")
            << "[Kalibrační protokol]\nLaboratoř=Kalibrační laboratoř Ostrava\nAdresa laboratoře=Výstavní "
               "12, "
               "Ostrava\nMísto kalibrace=rozvodna R3\nSchválil=Ing. Petr Malý\nFunkce schvalujícího=vedoucí "
               "laboratoře\nKontrolní body=0;50;100\nPočet čtení=3\nTolerance=0.2\n";
        // Both places are the same file, so the settings written above are found through either,
        // and the tag kept by the window can be read back with the same pair.
        const SettingsFiles settings{Folder.Path() / "Ostracfg.ini", Folder.Path() / "Ostracfg.ini"};
        Dialog.SetSettingsFiles(settings);
        ASSERT_NO_FATAL_FAILURE(ConnectTo(ModuleModel::KV430));
        // The index is the input's number, here AIN5. Input and range are chosen before the
        // calibration starts, since the test points and the record's slot depend on them.
        Dialog.ComboBox2->setCurrentIndex(5);
        Dialog.ComboBox1->setCurrentIndex(3); // 0 - 1V
        Press(Dialog, Dialog.Button1);
        // With test points in the settings, the start of a calibration first opens the round of
        // points as found.
        ASSERT_TRUE(Dialog.PointButton->isEnabled());
        EXPECT_EQ(
            Dialog.PointInstruction->text(),
            QStringLiteral("Před kalibrací: přilož na vstup 0 V (0 % rozsahu) a stiskni tlačítko Změřit."));
        MeasurePoints();
        // The third point ends the round. A button still enabled here would mean that the dialog
        // expects a different number of points than MeasurePoints gives it.
        EXPECT_FALSE(Dialog.PointButton->isEnabled());
        SetChannel(5, Input5(0.0)); // raw -5
        Press(Dialog, Dialog.Button2);
        // The span is taken at 0.9 V and not at the end of the range, so the record has to be
        // scaled by the typed value and not by the range.
        Dialog.Edit2->setText(QStringLiteral("0,9"));
        SetChannel(5, Input5(0.9)); // raw 28995
        Press(Dialog, Dialog.Button2);
        ASSERT_EQ(LastLogLine(4), QStringLiteral("Vstup zkalibrován."))
            << Dialog.Memo1->toPlainText().toStdString();
        // 05 00 is the offset 5, which cancels the zero reading of −5. The gain is 9000 ÷ (28995 +
        // 5) × 1000 = 310.3, stored as 310 in 36 01, with the divisor 1000 in E8 03. The journal
        // gives 84 as 132 places.
        ASSERT_EQ(Stored(31, 88), (Record{0x05, 0x00, 0x36, 0x01, 0xE8, 0x03, 0x84, ErasedByte}));
        EXPECT_EQ(
            Dialog.PointInstruction->text(),
            QStringLiteral("Po kalibraci: přilož na vstup 0 V (0 % rozsahu) a stiskni tlačítko Změřit."));
        // The same voltages again, now through the new record: 0.5 V gives 16111 × 310 ÷ 1000 =
        // 4994, that is 0.4994 V.
        MeasurePoints();
        // MeasurePoints left 1.0 V on the input. The window's check compares with the value
        // applied for the span, so 0.9 V has to be back first.
        SetChannel(5, Input5(0.9));
        ASSERT_TRUE(Dialog.Certificate().has_value());
        Window.Data = &Data;
        Window.SetSettingsFiles(settings);
        // A wait that returns at once, so the check's readings cost the test no real time.
        Window.SetReadingWait([](std::chrono::milliseconds) {});
        // Has to be the place the dialog writes to, since the window adds its lines to the journal
        // the calibration began. A test that wants another place changes Place and the dialog's
        // together before Calibrate.
        Window.SetRecordPlace(Place);
        // The dialog hands out the certificate and the measured points separately. They are joined
        // here, before the window gets them.
        TCalibrationCertificate certificate = *Dialog.Certificate();
        certificate.Points = Dialog.Points();
        Window.SetCertificate(certificate, Folder.Path());
        Window.show();
    }

    // Gives the window what neither the calibration nor the settings supply; the laboratory and
    // the approver come from the settings. The due date lies far ahead so that no expiry warning
    // appears, and tests of a bad field call this first and then spoil that one field.
    void FillIn()
    {
        Window.TechnicianEdit->setText(QStringLiteral("Jan Novák"));
        Window.CustomerEdit->setText(QStringLiteral("Teplárna a.s."));
        Window.ReferenceNameEdit->setText(QStringLiteral("Kalibrátor MC-6"));
        Window.ReferenceSerialEdit->setText(QStringLiteral("SN 447120"));
        Window.ReferenceCertificateEdit->setText(QStringLiteral("K-2026/118"));
        Window.ReferenceIssuerEdit->setText(QStringLiteral("ČMI Praha"));
        Window.ReferenceDueEdit->setText(QStringLiteral("2099-06-30"));
        Window.UncertaintyPercentEdit->setText(QStringLiteral("0,02"));
        Window.UncertaintyAbsoluteEdit->setText(QStringLiteral("0,0001"));
        Window.TagEdit->setText(QStringLiteral("RIO-17/B"));
        Window.AmbientEdit->setText(QStringLiteral("23,5"));
        Window.HumidityEdit->setText(QStringLiteral("41"));
    }

    // Saves the certificate as protokol.pdf and returns its text as pdftotext extracts it, so the
    // tests see what a reader of the PDF could copy. The name offered by the window is ignored.
    std::string SavedText()
    {
        const auto pdf = Folder.Path() / "protokol.pdf";
        Window.SetFileChooser([&](const QString &) { return QString::fromStdString(pdf.string()); });
        Press(Window, Window.SaveButton);
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"),
                        {QString::fromStdString(pdf.string()), QStringLiteral("-")});
        // EXPECT and not ASSERT, because an ASSERT can't be used in a function that returns a
        // value. If the tool is not installed, this message comes before the failed searches in an
        // empty text.
        EXPECT_TRUE(pdftotext.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
        return pdftotext.readAllStandardOutput().toStdString();
    }

    TemporaryFolder Folder;
    TRecordPlace Place{Records.Path(), "", {}};
    TCertificateWindow Window;
};

// Follows one certificate from a refused save to the finished PDF and then checks the same values
// in the journal.
TEST_P(CertificateEndToEnd, TheCertificateHoldsEveryFieldAndTheCheckPasses)
{
    // Set before Calibrate, which writes the first journal lines and passes Place on to the
    // window.
    Place = {Folder.Path(), "", {}};
    Dialog.SetRecordPlace(Place);
    ASSERT_NO_FATAL_FAILURE(Calibrate());
    const std::string number = Dialog.Certificate()->Number;
    const QSize size = Window.size();
    // A save with the fields still empty has to be refused. It must leave no trace either, as the
    // count of journal lines at the end shows.
    Press(Window, Window.SaveButton);
    EXPECT_EQ(Window.StatusPanelText(),
              QStringLiteral(" Protokol nelze vydat: chybí nebo je neplatné pole."));
    EXPECT_TRUE(Window.MissingValue->text().contains(QStringLiteral("Kalibraci provedl")))
        << Window.MissingValue->text().toStdString();
    EXPECT_FALSE(Window.MissingValue->text().contains(QStringLiteral("Laboratoř"))) << "from the settings";
    FillIn();
    EXPECT_TRUE(Window.DueWarning->text().isEmpty());
    // At 0.9 V the corrected reading is 29000 × 310 ÷ 1000 = 8990, that is 0.8990 V. The error of
    // 0.001 V is within the tolerance of 0.2 % of 1 V, which is 0.002 V.
    Press(Window, Window.CheckButton);
    EXPECT_EQ(Window.StatusPanelText(), QStringLiteral(" Kontrolní měření v toleranci."));
    EXPECT_TRUE(Window.VerdictValue->text().startsWith(QStringLiteral("VYHOVUJE")))
        << Window.VerdictValue->text().toStdString();
    EXPECT_EQ(Window.size(), size) << "the window keeps its size";

    const std::string text = SavedText();
    EXPECT_EQ(Window.StatusPanelText(), QString::fromStdString(" Protokol " + number + " uložen."));
    for (const std::string &expected :
         std::vector<std::string>{std::string("Protokol o kalibraci analogového vstupu"),
                                  std::string(CertificateEnglishTitle),
                                  number,
                                  ", strana 1 z ",
                                  ", page 1 of ",
                                  "Kalibrační laboratoř Ostrava",
                                  "Výstavní 12, Ostrava",
                                  "rozvodna R3",
                                  "Teplárna a.s.",
                                  "Ing. Petr Malý",
                                  "vedoucí laboratoře",
                                  "KV-430",
                                  "1.05",
                                  "RIO-17/B",
                                  "AIN5",
                                  "0 - 1V",
                                  "dvoubodové nastavení nula/rozpětí",
                                  "Kalibrátor MC-6",
                                  "SN 447120",
                                  "K-2026/118",
                                  "ČMI Praha",
                                  "2099-06-30",
                                  "0,02 % + 0,0001 V (k = 2)",
                                  "23,5 °C",
                                  "41 %",
                                  "Stav před kalibrací",
                                  "As found",
                                  "Stav po kalibraci",
                                  "As left",
                                  "(průměr",
                                  "± 0,2 % rozpětí (1 V)",
                                  "± 0,2 % of span (1 V)",
                                  "jednoduché přijetí",
                                  "simple acceptance",
                                  "VYHOVUJE",
                                  "PASS",
                                  "Rozpočet nejistoty",
                                  "kvantování záznamu",
                                  "Offset",
                                  "Gain",
                                  "Divisor",
                                  "05 00 36 01 E8 03 84",
                                  "blok 31, adresy 88-94",
                                  "ověřeno",
                                  "The results relate only to the item calibrated.",
                                  SoftwareIdentity(),
                                  "Jan Novák",
                                  "Date of issue",
                                  "Reference calibration due"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    // With a ligature in place of two letters, words such as "Offset" could no longer be searched
    // for or copied from the PDF.
    EXPECT_EQ(text.find("ﬀ"), std::string::npos) << "no ligature";
    EXPECT_EQ(text.find("neměřeno"), std::string::npos) << "every point measured\n" << text;
    // One decimal separator, the interface's comma; the versions are names, not numbers.
    std::string numbers = text;
    // Versions contain points that are not decimal separators, so they are cut out before the
    // search for a digit, a point and a digit. Each pass shortens the text, which ends the loop.
    for (const std::string &name : {std::string("1.05"), SoftwareIdentity()})
        for (auto at = numbers.find(name); at != std::string::npos; at = numbers.find(name))
            numbers.erase(at, name.size());
    EXPECT_FALSE(std::regex_search(numbers, std::regex("[0-9]\\.[0-9]"))) << text;

    // The calibration's line before any PDF, then the PDF's with its hash.
    std::istringstream lines(ReadBytes(Place.Journal()));
    // The journal must hold exactly four lines in this order: calibration, points as left, results
    // with the verdict, PDF. The read into extra has to fail.
    std::string calibration, points, results, pdf, extra;
    std::getline(lines, calibration);
    std::getline(lines, points); // when the last point as left was measured
    std::getline(lines, results);
    std::getline(lines, pdf);
    EXPECT_FALSE(std::getline(lines, extra));
    EXPECT_NE(calibration.find(R"("as_found":[{"percent":0,)"), std::string::npos) << calibration;
    EXPECT_NE(points.find(R"("kind":"results","number":")" + number + "\""), std::string::npos) << points;
    EXPECT_NE(points.find(R"("as_left":[{"percent":0,)"), std::string::npos) << points;
    EXPECT_NE(results.find(R"("kind":"results","number":")" + number + "\""), std::string::npos) << results;
    EXPECT_NE(results.find(R"("verdict":"pass","decision_rule":"simple","tolerance_percent":0.2,)"),
              std::string::npos)
        << results;
    EXPECT_NE(calibration.find(R"("kind":"calibration","number":")" + number + "\""), std::string::npos)
        << calibration;
    // Compared as raw text, so the order of the fields and the form of the numbers count too. The
    // seven bytes at 88-94 are those checked in the module's memory by Calibrate.
    EXPECT_NE(calibration.find(
                  R"("record":{"module":"KV-430","version":"1.05","address":3,"input":"AIN5",)"
                  R"("range":"0 - 1V","zero_reading":-5,"span_reading":28995,"applied":0.9,"unit":"V",)"
                  R"("offset":5,"gain":310,"divisor":1000,"places":132,"block":31,"addresses":"88-94",)"
                  R"("bytes":"05 00 36 01 E8 03 84","write_check":"ověřeno"})"),
              std::string::npos)
        << calibration;
    EXPECT_NE(pdf.find(R"("kind":"pdf","number":")" + number + "\""), std::string::npos) << pdf;
    // The hash is worked out anew from the file on disk, so the journal's hash must be that of the
    // finished file.
    EXPECT_NE(pdf.find(*FileSha256(Folder.Path() / "protokol.pdf")), std::string::npos) << pdf;
    EXPECT_TRUE(CheckCalibrationJournal(Place).Intact());
    EXPECT_EQ(ModuleTagOf({Folder.Path() / "Ostracfg.ini", Folder.Path() / "Ostracfg.ini"}, ModuleAddress),
              "RIO-17/B")
        << "the tag is kept for the module's address";
}

// The first save keeps the number the calibration was given. Saving again must not issue two
// different papers under one number, so the second gets its own and names the first.
TEST_P(CertificateEndToEnd, ACertificateSavedAgainGetsANewNumberThatSaysWhichItReplaces)
{
    ASSERT_NO_FATAL_FAILURE(Calibrate());
    FillIn();
    const std::string first = Dialog.Certificate()->Number;
    Press(Window, Window.CheckButton);
    SavedText();
    ASSERT_EQ(Window.Certificate().Number, first);

    QString offered;
    const auto again = Folder.Path() / "znovu.pdf";
    // Keeps the offered name for the checks below but saves elsewhere, so the first PDF stays as
    // it was.
    Window.SetFileChooser([&](const QString &suggested) {
        offered = suggested;
        return QString::fromStdString(again.string());
    });
    Press(Window, Window.SaveButton);
    const std::string second = Window.Certificate().Number;
    EXPECT_NE(second, first);
    EXPECT_EQ(Window.StatusPanelText(), QString::fromStdString(" Protokol " + second + " uložen."));
    EXPECT_NE(offered.toStdString().find(second), std::string::npos) << offered.toStdString();
    EXPECT_FALSE(std::filesystem::exists(offered.toStdString())) << "never a file that is there";
    std::string error;
    const auto calibrations = ReadJournalCalibrations(Place, error);
    // One calibration was made, but each certificate number has its own entry. The second is tied
    // to the first through Replaces and carries the same time.
    ASSERT_EQ(calibrations.size(), 2u) << error;
    EXPECT_EQ(calibrations[1].Number, second);
    EXPECT_EQ(calibrations[1].Replaces, first);
    EXPECT_EQ(calibrations[1].Time, calibrations[0].Time) << "the same calibration";
    EXPECT_TRUE(JournalHasPdf(Place, second));
    // SavedText would save once more and use up another number, so the second PDF is read here
    // directly.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QString::fromStdString(again.string()), QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const std::string text = pdftotext.readAllStandardOutput().toStdString();
    EXPECT_NE(text.find("Replaces certificate No."), std::string::npos) << text;
    EXPECT_NE(text.find(first), std::string::npos) << "the number it replaces";
    EXPECT_TRUE(CheckCalibrationJournal(Place).Intact());
}

TEST_P(CertificateEndToEnd, AnInputThatDriftsAfterTheWriteFailsTheCheck)
{
    ASSERT_NO_FATAL_FAILURE(Calibrate());
    // The record stays as written while the input now gives 29285 at 0.9 V. Corrected, that is
    // 29290 × 310 ÷ 1000 = 9080, or 0.908 V, which is 0.008 V off with 0.002 V allowed.
    SetChannel(5, {0.9, 1.01 * 29000.0 / 27000.0, -5.0}); // 1 % more since the write
    FillIn();
    Press(Window, Window.CheckButton);
    EXPECT_EQ(Window.StatusPanelText(),
              QStringLiteral(" Kontrolní měření mimo toleranci: vstup nevyhovuje."));
    EXPECT_TRUE(Window.VerdictValue->text().startsWith(QStringLiteral("NEVYHOVUJE")));
    EXPECT_EQ(LastLogLine(4), QStringLiteral("Vstup zkalibrován."))
        << "the dialog's own log says nothing of it";

    // A PDF that cannot be written loses nothing: the points are in the journal before it.
    Window.SetFileChooser([&](const QString &) {
        // The folder "missing" is never created, so the file can't be opened for writing.
        return QString::fromStdString((Folder.Path() / "missing" / "p.pdf").string());
    });
    Press(Window, Window.SaveButton);
    EXPECT_TRUE(Window.StatusPanelText().startsWith(QStringLiteral(" Protokol nelze uložit: ")))
        << Window.StatusPanelText().toStdString();
    std::string error;
    const auto calibrations = ReadJournalCalibrations(Place, error);
    ASSERT_EQ(calibrations.size(), 1u) << error;
    EXPECT_EQ(calibrations[0].AsFound.size(), 3u);
    EXPECT_EQ(calibrations[0].AsLeft.size(), 4u) << "three points and the check";
    EXPECT_EQ(calibrations[0].Verdict, "fail");

    // SavedText picks a path that can be written, so the same window can save after the failure. A
    // failed check doesn't prevent the certificate; it is issued with its verdict.
    const std::string text = SavedText();
    EXPECT_NE(text.find("NEVYHOVUJE"), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL"), std::string::npos) << text;
}

TEST_P(CertificateEndToEnd, ACheckOnASilentModuleSaysWhyAndMeasuresNothing)
{
    ASSERT_NO_FATAL_FAILURE(Calibrate());
    Window.ReferenceNameEdit->clear(); // the run remembers the last one
    kvsim::FaultRule silence;
    silence.Kind = kvsim::FaultKind::NoReply;
    silence.Command = 0;
    // Added only after Calibrate, so the calibration itself runs undisturbed and just the window's
    // check meets the silence.
    Bus.Faults().Add(silence);
    Press(Window, Window.CheckButton);
    EXPECT_EQ(Window.StatusPanelText(),
              QStringLiteral(" ") + QString::fromStdString(LinkErrorString(Data.InterfaceKind, 4)));
    // No reading may be left behind by a check that got no answer, or the certificate would show a
    // measurement that was never made.
    EXPECT_FALSE(Window.Certificate().AsLeftSpan.has_value());
    EXPECT_TRUE(Window.VerdictValue->text().startsWith(QStringLiteral("NEOVĚŘENO")))
        << "no reference: " << Window.VerdictValue->text().toStdString();
}

// Separates two kinds of bad due date: one in the past still allows a certificate, marked as not
// verified, while one in the wrong form stops it.
TEST_P(CertificateEndToEnd, AReferencePastItsDueDateIsWarnedOf)
{
    ASSERT_NO_FATAL_FAILURE(Calibrate());
    FillIn();
    const QSize size = Window.size();
    Window.ReferenceDueEdit->setText(QStringLiteral("2020-01-31"));
    EXPECT_TRUE(Window.DueWarning->text().contains(QStringLiteral("vypršela 2020-01-31")));
    EXPECT_EQ(Window.size(), size) << "the warning has its space";
    EXPECT_EQ(Window.StatusPanelText(), QStringLiteral(" Platnost kalibrace etalonu vypršela."));
    // The input is within tolerance as in the passing test, yet the verdict is withheld, because
    // an expired reference can't support it.
    Press(Window, Window.CheckButton);
    EXPECT_TRUE(Window.VerdictValue->text().startsWith(QStringLiteral("NEOVĚŘENO")));
    const std::string text = SavedText();
    EXPECT_NE(text.find("2020-01-31\n(v den kalibrace prošlá)"), std::string::npos)
        << "on the certificate too\n"
        << text;
    EXPECT_NE(text.find("NOT VERIFIED"), std::string::npos) << text;
    Window.AmbientEdit->setText(QStringLiteral("hot"));
    EXPECT_EQ(Window.MissingValue->text(), QStringLiteral("Neplatná hodnota: Teplota okolí [°C]."));
    EXPECT_EQ(Window.size(), size) << "the text has its space";
    // Made valid again so that the due date is the one wrong field when the save below is refused.
    Window.AmbientEdit->setText(QStringLiteral("22"));
    Window.ReferenceDueEdit->setText(QStringLiteral("31.1.2020"));
    EXPECT_EQ(Window.StatusPanelText(),
              QStringLiteral(" Datum platnosti kalibrace etalonu zadej ve tvaru RRRR-MM-DD."));
    Press(Window, Window.SaveButton);
    EXPECT_EQ(Window.StatusPanelText(),
              QStringLiteral(" Protokol nelze vydat: chybí nebo je neplatné pole."));
}

// The current counterpart of the voltage test, with an error in both the factor and the offset of
// the input.
TEST_P(CalibrationDialogEndToEnd, CalibratesACurrentInputOfAKv232)
{
    ASSERT_NO_FATAL_FAILURE(ConnectTo(ModuleModel::KV232));
    Dialog.ComboBox2->setCurrentIndex(2);
    // On a 20 mA range of 30000 counts, 10 mA reads 10 × 1500 × 1.02 + 3 = 15303, which
    // uncorrected is 10.202 mA.
    SetChannel(2, {10.0, 1.02, 3.0});
    Tick(Dialog);
    EXPECT_EQ(Dialog.Edit3->text(), QStringLiteral("0,010202")) << "amperes before Kalibrace";

    Press(Dialog, Dialog.Button1);
    ASSERT_EQ(Dialog.Step(), TForm6::TStep::CurrentZero);
    SetChannel(2, {0.0, 1.02, 3.0}); // raw 3
    Press(Dialog, Dialog.Button2);
    ASSERT_EQ(Dialog.Step(), TForm6::TStep::CurrentSpan);
    SetChannel(2, {19.5, 1.02, 3.0}); // raw 29838
    Dialog.Edit2->setText(QStringLiteral("19,5"));
    Press(Dialog, Dialog.Button2);

    EXPECT_EQ(LastLogLine(4), QStringLiteral("Vstup zkalibrován."))
        << Dialog.Memo1->toPlainText().toStdString();
    // Offset -3, Gain 6536 (19.5 × 1000 ÷ 29835 × 10000), Divisor 10000, microamperes.
    EXPECT_EQ(Stored(30, 2 * 64 + 4 * 8), (Record{0xFD, 0xFF, 0x88, 0x19, 0x10, 0x27, 0x86, ErasedByte}));

    // (15303 − 3) × 6536 ÷ 10000 = 10000 microamperes. The field now shows milliamperes, where it
    // showed amperes before the calibration.
    SetChannel(2, {10.0, 1.02, 3.0});
    Tick(Dialog);
    EXPECT_EQ(Dialog.Edit3->text(), QStringLiteral("10,000"));
}

// Each byte is checked as it is written. The calibration must end at the first one that reads back
// wrong and must not report success.
TEST_P(CalibrationDialogEndToEnd, AByteReadingBackDifferentCancelsTheCalibration)
{
    ASSERT_NO_FATAL_FAILURE(ConnectTo(ModuleModel::KV430));
    // The cell at address 2 holds the gain's low byte, so the two offset bytes before it are still
    // written correctly.
    Bus.WithModule(0, [](kvsim::SimulatedModule &module) { module.AddFaultyCell(30, 2); });
    Press(Dialog, Dialog.Button1);
    SetChannel(0, {0.0, 1.0, 12.0});
    Press(Dialog, Dialog.Button2);
    SetChannel(0, {10.0, 1.0, 12.0});
    Dialog.Edit2->setText(QStringLiteral("10,0"));
    Press(Dialog, Dialog.Button2);

    EXPECT_EQ(LastLogLine(6), QStringLiteral("Chyba zápisu do konfigurační paměti modulu."));
    EXPECT_EQ(LastLogLine(4), QStringLiteral("Kalibrace vstupu zrušena !"));
    EXPECT_EQ(Dialog.Step(), TForm6::TStep::Idle);
    // The faulty cell holds 04 where 05 was written. The five bytes after it are still erased, so
    // nothing was written past the failure.
    EXPECT_EQ(Stored(30, 0),
              (Record{0xF4, 0xFF, 0x04, ErasedByte, ErasedByte, ErasedByte, ErasedByte, ErasedByte}))
        << "the write stops at the faulty byte";
}

// The parameter's name becomes part of the test's name through the transport's output operator, so
// it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(SerialTransports, CalibrationDialogEndToEnd, testing::Values(Vexlink2, ModbusEven),
                         testing::PrintToStringParamName());
// A derived fixture is a suite of its own to GoogleTest and needs its own instantiation. The
// certificate tests run over one transport.
INSTANTIATE_TEST_SUITE_P(SerialTransport, CertificateEndToEnd, testing::Values(Vexlink2),
                         testing::PrintToStringParamName());

} // namespace
