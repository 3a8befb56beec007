// The calibration as the README and the user guides tell a newcomer to try it: kvsim started as
// scripts/run.sh starts it, the tool connected with the connection dialog's defaults, and the
// input shorted and the span applied between the steps, with kvsim-ctl or in the window
// "Simulovaný modul", to "Vstup zkalibrován." and a certificate PDF.

#include "core/TData.h"
#include "link/LinkBinding.h"
#include "platform/DecimalSeparator.h"
#include "simpanel/TSimulatorPanel.h"
#include "tests/platform/TemporaryFolder.h"
#include "tests/sim/ChildProcess.h"
#include "tests/support/TestDriverFolder.h"
#include "tests/ui/CalibrationWindowJobs.h"
#include "ui/calibration/TCertificateWindow.h"
#include "ui/calibration/TForm6.h"
#include "ui/connection/TFormPripojeni.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

namespace {

using namespace std::chrono_literals;
using kvsim::test::ChildProcess;

// How the newcomer sets the simulated input: kvsim-ctl in another terminal, or the panel.
enum class TSetter { KvsimCtl, Panel };

std::ostream &operator<<(std::ostream &out, TSetter setter)
{
    return out << (setter == TSetter::KvsimCtl ? "KvsimCtl" : "Panel");
}

class SimulatorCalibration : public testing::TestWithParam<TSetter> {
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

    // "Zkratovat" (an empty value) or "Přiložit" with the value on AIN0, or kvsim-ctl's words.
    void SetAin0(const char *value)
    {
        if (GetParam() == TSetter::KvsimCtl) {
            EXPECT_EQ(KvsimCtl({"ain", "0", value}), "AIN0 " + std::string(value) + " V\n");
            return;
        }
        if (!Panel) {
            Panel = std::make_unique<TSimulatorPanel>(
                QString::fromStdString((Runtime.Path() / "kvsim-control").string()));
            Panel->show();
            SettlePanel();
        }
        if (std::string(value) == "0") {
            Panel->Inputs[0].Short->click();
        } else {
            Panel->Inputs[0].Value->setText(
                QString::fromLatin1(value).replace(QLatin1Char('.'), QLatin1Char(',')));
            Panel->Inputs[0].Apply->click();
        }
        SettlePanel();
        EXPECT_TRUE(Panel->Status->text().startsWith(QStringLiteral("Na vstupu AIN0 je nyní")))
            << Panel->Status->text().toStdString();
    }

    void SettlePanel()
    {
        QElapsedTimer waited;
        waited.start();
        while (Panel->Busy() && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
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
    std::unique_ptr<TSimulatorPanel> Panel;
};

TEST_P(SimulatorCalibration, TheDocumentedStepsCalibrateAIN0AndCertifyIt)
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return !connection.StartRunning(); }, 30000));
        ASSERT_TRUE(connection.Panel1->text().startsWith(QStringLiteral("Připojení úspěšně")))
            << connection.Panel1->text().toStdString();
    }

    // "Nastavení" → "Kalibrace vstupů", AIN0 and "0 - 10V" as offered.
    // The station's part of the certificate, written once into Ostracfg.ini as the README shows.
    std::ofstream(Records.Path() / "Ostracfg.ini")
        << "[Kalibrační protokol]\nLaboratoř=Zkušební laboratoř\nAdresa laboratoře=Dlouhá 1, Ostrava\n"
           "Místo kalibrace=dílna\nSchválil=Jana Nováková\nFunkce schvalujícího=vedoucí laboratoře\n";
    const SettingsFiles settings{Records.Path() / "Ostracfg.ini", Records.Path() / "Ostracfg.ini"};
    Calibration.SetSettingsFiles(settings);
    Calibration.SetRecordPlace({Records.Path(), "", {}});
    Calibration.Data = &Data;
    Calibration.show();
    ASSERT_EQ(Calibration.ComboBox2->currentText(), QStringLiteral("AIN0"));
    ASSERT_EQ(Calibration.ComboBox1->currentText(), QStringLiteral("0 - 10V"));
    ASSERT_EQ(Calibration.Edit2->text(), QStringLiteral("0,0"));

    Press(Calibration, Calibration.Button1);
    ASSERT_EQ(LastLogLine(), QStringLiteral("Zkratuj vstup a stiskni tlačítko Potvrzení."));
    SetAin0("0");
    Press(Calibration, Calibration.Button2);
    ASSERT_EQ(LastLogLine(), QStringLiteral("Připoj na vstup napětí 80-100% rozsahu, zadej hodnotu napětí a "
                                            "stiskni tlačítko Potvrzení."))
        << Calibration.Memo1->toPlainText().toStdString();

    SetAin0("9.5");
    Calibration.Edit2->setText(QStringLiteral("9,5"));
    Press(Calibration, Calibration.Button2);
    ASSERT_EQ(LastLogLine(4), QStringLiteral("Vstup zkalibrován."))
        << Calibration.Memo1->toPlainText().toStdString();

    // "Protokol…": who calibrated and the reference instrument typed in, "Kontrolní měření" with
    // the value still applied, then "Uložit PDF…".
    const auto pdf = Records.Path() / "protokol.pdf";
    QString verdict;
    Calibration.SetCertificateWindowRunner([&](TCertificateWindow &window) {
        window.SetSettingsFiles(settings);
        window.SetFileChooser([&](const QString &) { return QString::fromStdString(pdf.string()); });
        window.show();
        window.TechnicianEdit->setText(QStringLiteral("Jan Novák"));
        window.CustomerEdit->setText(QStringLiteral("zkouška"));
        window.ReferenceNameEdit->setText(QStringLiteral("kalibrátor"));
        window.ReferenceSerialEdit->setText(QStringLiteral("123"));
        window.ReferenceCertificateEdit->setText(QStringLiteral("K-1"));
        window.ReferenceIssuerEdit->setText(QStringLiteral("laboratoř"));
        window.ReferenceDueEdit->setText(QStringLiteral("2099-12-31"));
        window.UncertaintyPercentEdit->setText(QStringLiteral("0,01"));
        window.UncertaintyAbsoluteEdit->setText(QStringLiteral("0"));
        window.TagEdit->setText(QStringLiteral("AIN-DEMO"));
        window.AmbientEdit->setText(QStringLiteral("23"));
        window.HumidityEdit->setText(QStringLiteral("45"));
        Press(window, window.CheckButton);
        verdict = window.VerdictValue->text();
        Press(window, window.SaveButton);
    });
    ASSERT_TRUE(Calibration.ReportButton->isEnabled());
    Press(Calibration, Calibration.ReportButton);
    EXPECT_TRUE(verdict.contains(QStringLiteral("VYHOVUJE")) &&
                !verdict.contains(QStringLiteral("NEVYHOVUJE")))
        << verdict.toStdString();
    std::ifstream saved(pdf, std::ios::binary);
    std::string head(5, '\0');
    saved.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");

    Panel.reset();
    kvsim.Signal(SIGTERM);
    EXPECT_EQ(kvsim.Wait(10s), 0);
    EXPECT_FALSE(std::filesystem::exists(Runtime.Path() / "kvsim-control")) << "removed with kvsim";
}

INSTANTIATE_TEST_SUITE_P(Newcomer, SimulatorCalibration, testing::Values(TSetter::KvsimCtl, TSetter::Panel),
                         testing::PrintToStringParamName());

} // namespace
