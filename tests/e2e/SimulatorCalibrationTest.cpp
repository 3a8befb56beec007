// The calibration as the README and the user guides tell a newcomer to try it: kvsim started as
// scripts/run.sh starts it, the tool connected with the connection dialog's defaults, and the
// input shorted and the span applied with kvsim-ctl between the steps, to "Vstup zkalibrován."
// and a certificate PDF.

#include "core/TData.h"
#include "link/LinkBinding.h"
#include "platform/DecimalSeparator.h"
#include "tests/platform/TemporaryFolder.h"
#include "tests/sim/ChildProcess.h"
#include "tests/support/TestDriverFolder.h"
#include "ui/calibration/TCertificateWindow.h"
#include "ui/calibration/TForm6.h"
#include "ui/connection/TFormPripojeni.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace std::chrono_literals;
using kvsim::test::ChildProcess;

class SimulatorCalibration : public testing::Test {
protected:
    SimulatorCalibration() : Drivers("libkcom310.so")
    {
        SetDataDefaults(&Data);
        SetDecimalSeparator(',');
    }
    ~SimulatorCalibration() override
    {
        if (Data.LinkHandle != 0)
            LinkClose(Data.InterfaceKind, Data.LinkHandle);
        SetDriverFolder({});
        SetDecimalSeparator(std::nullopt);
    }

    // kvsim-ctl as typed in another terminal of the same user; what it printed.
    std::string KvsimCtl(const std::vector<std::string> &request)
    {
        std::vector<std::string> command{"/usr/bin/env", "XDG_RUNTIME_DIR=" + Runtime.Path().string(),
                                         KVSIM_CTL_PATH};
        command.insert(command.end(), request.begin(), request.end());
        ChildProcess ctl(command);
        EXPECT_EQ(ctl.Wait(10s), 0) << ctl.ErrorOutput();
        return ctl.RemainingOutput();
    }

    QString LastLogLine(int fromEnd = 0) const
    {
        const QStringList lines = Calibration.Memo1->toPlainText().split(QLatin1Char('\n'));
        return lines[lines.size() - 1 - fromEnd];
    }

    TemporaryFolder Runtime; // the user's runtime folder, where kvsim --control listens
    TemporaryFolder Records;
    kvsim::test::TestDriverFolder Drivers;
    TData Data{};
    TForm6 Calibration;
};

TEST_F(SimulatorCalibration, TheDocumentedStepsCalibrateAIN0AndCertifyIt)
{
    const auto link = Runtime.Path() / "com1";
    // The simulator of scripts/run.sh.
    ChildProcess kvsim({"/usr/bin/env", "XDG_RUNTIME_DIR=" + Runtime.Path().string(), KVSIM_PATH,
                        "--transport", "vexlink2", "--module", "KV-430:1", "--link", link.string(),
                        "--control"});
    ASSERT_TRUE(kvsim.ReadLine(10s).has_value()) << kvsim.ErrorOutput();
    Drivers.MapComPort(1, link);

    // "Připojení": the defaults, "Inicializace připojení".
    {
        TFormPripojeni connection;
        connection.Data = &Data;
        connection.show();
        connection.Button1Click();
        ASSERT_TRUE(connection.Panel1->text().startsWith(QStringLiteral("Připojení úspěšně")))
            << connection.Panel1->text().toStdString();
    }

    // "Nastavení" → "Kalibrace vstupů", AIN0 and "0 - 10V" as offered.
    Calibration.SetJournalFile(Records.Path() / "Ostracfg-kalibrace.csv");
    Calibration.Data = &Data;
    Calibration.show();
    ASSERT_EQ(Calibration.ComboBox2->currentText(), QStringLiteral("AIN0"));
    ASSERT_EQ(Calibration.ComboBox1->currentText(), QStringLiteral("0 - 10V"));
    ASSERT_EQ(Calibration.Edit2->text(), QStringLiteral("0,0"));

    Calibration.Button1->click();
    ASSERT_EQ(LastLogLine(), QStringLiteral("Zkratuj vstup a stiskni tlačítko Potvrzení."));
    EXPECT_EQ(KvsimCtl({"ain", "0", "0"}), "AIN0 0 V\n");
    Calibration.Button2->click();
    ASSERT_EQ(LastLogLine(), QStringLiteral("Připoj na vstup napětí 80-100% rozsahu, zadej hodnotu napětí a "
                                            "stiskni tlačítko Potvrzení."))
        << Calibration.Memo1->toPlainText().toStdString();

    EXPECT_EQ(KvsimCtl({"ain", "0", "9.5"}), "AIN0 9.5 V\n");
    Calibration.Edit2->setText(QStringLiteral("9,5"));
    Calibration.Button2->click();
    ASSERT_EQ(LastLogLine(4), QStringLiteral("Vstup zkalibrován."))
        << Calibration.Memo1->toPlainText().toStdString();

    // "Protokol…": "Kontrolní měření" with the value still applied, then "Uložit PDF…".
    const auto pdf = Records.Path() / "protokol.pdf";
    QString verdict;
    Calibration.SetCertificateWindowRunner([&](TCertificateWindow &window) {
        window.SetSettingsFiles({Records.Path() / "Ostracfg.ini", Records.Path() / "Ostracfg.ini"});
        window.SetFileChooser([&](const QString &) { return QString::fromStdString(pdf.string()); });
        window.show();
        window.CheckButton->click();
        verdict = window.VerdictValue->text();
        window.SaveButton->click();
    });
    ASSERT_TRUE(Calibration.ReportButton->isEnabled());
    Calibration.ReportButton->click();
    EXPECT_TRUE(verdict.contains(QStringLiteral("VYHOVUJE")) &&
                !verdict.contains(QStringLiteral("NEVYHOVUJE")))
        << verdict.toStdString();
    std::ifstream saved(pdf, std::ios::binary);
    std::string head(5, '\0');
    saved.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");

    kvsim.Signal(SIGTERM);
    EXPECT_EQ(kvsim.Wait(10s), 0);
    EXPECT_FALSE(std::filesystem::exists(Runtime.Path() / "kvsim-control")) << "removed with kvsim";
}

} // namespace
