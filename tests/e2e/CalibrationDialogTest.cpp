// The calibration dialog leading a calibration of the simulated module over a link the
// connection dialog started: the module's raw readings come from the channel set between steps.

#include "tests/e2e/DialogEndToEnd.h"

#include "platform/DecimalSeparator.h"
#include "tests/platform/TemporaryFolder.h"
#include "ui/calibration/TForm6.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using kvsim::AnalogChannel;
using kvsim::ModuleModel;
using Record = std::array<std::uint8_t, 8>;

constexpr std::uint8_t ModuleAddress = 3;
// The value expected in slot bytes that a calibration has not written. A record takes seven bytes,
// so the eighth keeps it even after a success.
constexpr std::uint8_t ErasedByte = 0xFF;

class CalibrationDialogEndToEnd : public DialogEndToEnd, public testing::WithParamInterface<Transport> {
protected:
    // The dialog both shows and accepts numbers with this separator, as in "10,0"; it is taken
    // back afterwards so that other tests are not affected.
    CalibrationDialogEndToEnd() { SetDecimalSeparator(','); }
    ~CalibrationDialogEndToEnd() override { SetDecimalSeparator(std::nullopt); }

    void ConnectTo(ModuleModel model)
    {
        AddModule(model, ModuleAddress);
        Serve(GetParam());
        const QString panel = Connect(GetParam(), QString::number(ModuleAddress));
        ASSERT_TRUE(panel.startsWith(QStringLiteral("Připojení úspěšně"))) << panel.toStdString();
        Dialog.Data = &Data;
        Dialog.show();
    }

    // Changes what is applied to the input while the link is up, standing in for the person who
    // turns the calibrator between two steps. The three values are the applied quantity, the gain
    // and the offset in raw counts.
    void SetChannel(int input, const AnalogChannel &channel)
    {
        Bus.WithModule(0, [&](kvsim::SimulatedModule &module) { module.SetChannel(input, channel); });
    }

    // The eight bytes of a record's slot in the simulated module.
    Record Stored(std::uint8_t block, std::uint8_t base)
    {
        return Bus.WithModule(0, [&](kvsim::SimulatedModule &module) {
            Record bytes{};
            // value() throws if a cell cannot be read, so a wrong block or address ends the test
            // instead of comparing made-up bytes.
            for (std::size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = module.Memory().Read(block, static_cast<std::uint8_t>(base + k)).value();
            return bytes;
        });
    }

    // Counts back from the end of the log: 0 is the last line and 4 the fifth from the end.
    // fromEnd must be smaller than the number of lines.
    QString LastLogLine(int fromEnd = 0) const
    {
        const QStringList lines = Dialog.Memo1->toPlainText().split(QLatin1Char('\n'));
        return lines[lines.size() - 1 - fromEnd];
    }

    TForm6 Dialog;
};

TEST_P(CalibrationDialogEndToEnd, CalibratesAVoltageInputAndTheModuleCorrectsItsReadings)
{
    ASSERT_NO_FATAL_FAILURE(ConnectTo(ModuleModel::KV430));
    // 10 V corresponds to 30000 counts, so 5 V with an offset of 12 reads 15012, and 15012 / 3000
    // gives the 5,004 expected below.
    SetChannel(0, {5.0, 1.0, 12.0});
    // Calls the timer's handler directly, so the reading is fresh without waiting for the timer.
    Dialog.Timer1Timer();
    EXPECT_EQ(Dialog.Edit3->text(), QStringLiteral("5,004")) << "uncalibrated, the offset shows";

    Dialog.Button1Click();
    ASSERT_EQ(Dialog.Step(), TForm6::TStep::VoltageZero);
    SetChannel(0, {0.0, 1.0, 12.0}); // raw 12
    Dialog.Button2Click();
    ASSERT_EQ(Dialog.Step(), TForm6::TStep::VoltageSpan);
    SetChannel(0, {10.0, 1.0, 12.0}); // raw 30012
    Dialog.Edit2->setText(QStringLiteral("10,0"));
    Dialog.Button2Click();

    EXPECT_EQ(LastLogLine(4), QStringLiteral("Vstup zkalibrován."))
        << Dialog.Memo1->toPlainText().toStdString();
    EXPECT_EQ(Dialog.StatusPanelText(), QStringLiteral(" "));
    // Low bytes come first. Offset -12 is F4 FF; the gain is 10000 mV / (30012 - 12) × 10000 =
    // 3333, or 05 0D; the divisor 10000 is 10 27.
    EXPECT_EQ(Stored(30, 0), (Record{0xF4, 0xFF, 0x05, 0x0D, 0x10, 0x27, 0x83, ErasedByte}));

    // The same input as at the start: (15012 - 12) × 3333 / 10000 = 4999.5 mV, which is displayed
    // as 5,000.
    SetChannel(0, {5.0, 1.0, 12.0});
    Dialog.Timer1Timer();
    EXPECT_EQ(Dialog.Edit3->text(), QStringLiteral("5,000"));
}

TEST_P(CalibrationDialogEndToEnd, ACalibrationLeavesAReportAndAJournalLine)
{
    TemporaryFolder folder;
    const auto pdf = folder.Path() / "protokol.pdf";
    const auto journal = folder.Path() / "kalibrace.csv";
    Dialog.SetJournalFile(journal);
    // Replaces the question for a file name, so that the report is saved without anybody answering
    // a dialog.
    Dialog.SetReportFileChooser([&](const QString &) { return QString::fromStdString(pdf.string()); });
    ASSERT_NO_FATAL_FAILURE(ConnectTo(ModuleModel::KV430));
    Dialog.ComboBox2->setCurrentIndex(5);
    Dialog.ComboBox1->setCurrentIndex(3); // 0 - 1V
    Dialog.Button1Click();
    SetChannel(5, {0.0, 1.0, -5.0}); // raw -5
    Dialog.Button2Click();
    Dialog.Edit2->setText(QStringLiteral("0,9"));
    SetChannel(5, {0.9, 1.0, 1995.0}); // raw 27000 + 1995
    Dialog.Button2Click();
    ASSERT_EQ(LastLogLine(4), QStringLiteral("Vstup zkalibrován."))
        << Dialog.Memo1->toPlainText().toStdString();
    // Offset 5 cancels the raw -5. The span is 28995 + 5 = 29000 counts for 0.9 V, or 9000 tenths
    // of a millivolt, so the gain is 9000 / 29000 × 1000 = 310, or 36 01, with divisor 1000, or E8
    // 03. Each input has 64 bytes and each range 8, four inputs to a block: input 5 with range 3
    // lies in block 31 at 64 + 24 = 88.
    ASSERT_EQ(Stored(31, 88), (Record{0x05, 0x00, 0x36, 0x01, 0xE8, 0x03, 0x84, ErasedByte}));

    Dialog.ReportButton->click();
    EXPECT_EQ(Dialog.StatusPanelText(), QStringLiteral(" Protokol uložen, kalibrace zapsána do deníku."));

    QProcess pdftotext;
    // The "-" sends the extracted text to standard output. The wait also returns false when the
    // program cannot be started, hence the hint in the message.
    pdftotext.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf.string()), QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char *expected :
         {"Protokol o kalibraci analogového vstupu", "KV-430", "1.05", "AIN5", "0 - 1V", "-5", "28995",
          "0,9 V", "05 00 36 01 E8 03 84", "blok 31, adresy 88-94", "ověřeno"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in\n" << text.toStdString();

    std::istringstream lines(ReadBytes(journal));
    std::string header, line, extra;
    std::getline(lines, header);
    std::getline(lines, line);
    // A failing third read proves that the journal holds just the header and one entry.
    EXPECT_FALSE(std::getline(lines, extra));
    // rfind from position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(header.rfind("Datum a čas,", 0), 0u);
    // Searched for inside the line because the date and time before it vary. The voltage is
    // written 0.9 with a point, although it was typed with a comma, and 132 is the record's byte
    // 84 in decimal.
    EXPECT_NE(
        line.find(
            ",KV-430,1.05,3,AIN5,0 - 1V,-5,28995,0.9,V,5,310,1000,132,31,88-94,05 00 36 01 E8 03 84,ověřeno"),
        std::string::npos)
        << line;
}

TEST_P(CalibrationDialogEndToEnd, CalibratesACurrentInputOfAKv232)
{
    ASSERT_NO_FATAL_FAILURE(ConnectTo(ModuleModel::KV232));
    Dialog.ComboBox2->setCurrentIndex(2);
    // 10 mA × 1.02 is 10.2 mA, or 15300 of the 30000 counts for 20 mA; the offset makes it 15303,
    // which reads as 10.202 mA.
    SetChannel(2, {10.0, 1.02, 3.0});
    Dialog.Timer1Timer();
    EXPECT_EQ(Dialog.Edit3->text(), QStringLiteral("0,010202")) << "amperes before Kalibrace";

    Dialog.Button1Click();
    ASSERT_EQ(Dialog.Step(), TForm6::TStep::CurrentZero);
    SetChannel(2, {0.0, 1.02, 3.0}); // raw 3
    Dialog.Button2Click();
    ASSERT_EQ(Dialog.Step(), TForm6::TStep::CurrentSpan);
    // 19.5 × 1.02 = 19.89 mA, or 29835 counts, plus the offset of 3. The person calibrating enters
    // the true 19,5, so the gain error ends up in the record.
    SetChannel(2, {19.5, 1.02, 3.0}); // raw 29838
    Dialog.Edit2->setText(QStringLiteral("19,5"));
    Dialog.Button2Click();

    EXPECT_EQ(LastLogLine(4), QStringLiteral("Vstup zkalibrován."))
        << Dialog.Memo1->toPlainText().toStdString();
    // Offset -3, Gain 6536 (19.5 × 1000 ÷ 29835 × 10000), Divisor 10000, microamperes.
    EXPECT_EQ(Stored(30, 2 * 64 + 4 * 8), (Record{0xFD, 0xFF, 0x88, 0x19, 0x10, 0x27, 0x86, ErasedByte}));

    // Now (15303 - 3) × 6536 / 10000 = 10000.08 microamperes, shown as 10,000: the display has
    // changed from amperes to milliamperes.
    SetChannel(2, {10.0, 1.02, 3.0});
    Dialog.Timer1Timer();
    EXPECT_EQ(Dialog.Edit3->text(), QStringLiteral("10,000"));
}

TEST_P(CalibrationDialogEndToEnd, AByteReadingBackDifferentCancelsTheCalibration)
{
    ASSERT_NO_FATAL_FAILURE(ConnectTo(ModuleModel::KV430));
    // Cell 2 of the slot receives the low byte of the gain. It should take 05 but holds 04, so the
    // comparison after writing fails there.
    Bus.WithModule(0, [](kvsim::SimulatedModule &module) { module.AddFaultyCell(30, 2); });
    Dialog.Button1Click();
    SetChannel(0, {0.0, 1.0, 12.0});
    Dialog.Button2Click();
    SetChannel(0, {10.0, 1.0, 12.0});
    Dialog.Edit2->setText(QStringLiteral("10,0"));
    Dialog.Button2Click();

    EXPECT_EQ(LastLogLine(6), QStringLiteral("Chyba zápisu do konfigurační paměti modulu."));
    EXPECT_EQ(LastLogLine(4), QStringLiteral("Kalibrace vstupu zrušena !"));
    EXPECT_EQ(Dialog.Step(), TForm6::TStep::Idle);
    // The two offset bytes written before the failure stay in the module, and the bytes after the
    // faulty one are never reached.
    EXPECT_EQ(Stored(30, 0),
              (Record{0xF4, 0xFF, 0x04, ErasedByte, ErasedByte, ErasedByte, ErasedByte, ErasedByte}))
        << "the write stops at the faulty byte";
}

INSTANTIATE_TEST_SUITE_P(SerialTransports, CalibrationDialogEndToEnd, testing::Values(Vexlink2, ModbusEven),
                         testing::PrintToStringParamName());

} // namespace
