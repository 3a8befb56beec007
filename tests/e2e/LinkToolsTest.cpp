// The connection dialog's device hints and the link diagnostics, through the real drivers to
// the simulated module.

#include "tests/e2e/DialogEndToEnd.h"
#include "tests/support/HoldingProcess.h"
#include "tests/support/ScopedLockFolder.h"

#include "link/ModuleCatalogue.h"
#include "module/ModuleExchange.h"
#include "sim/MemoryMap.h"
#include "ui/connection/TBusSearch.h"
#include "ui/connection/TFormPripojeni.h"
#include "ui/connection/TLinkDiagnostics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace {

using kvsim::ModuleModel;

// Holds no dialogs of its own. Each test makes them as local variables, so they are gone before
// the fixture closes the link and stops the bus.
class LinkTools : public DialogEndToEnd {
protected:
    // The dialog set to COM port 1, where the simulated bus is served.
    void Prepare(TFormPripojeni &dialog)
    {
        dialog.Data = &Data;
        dialog.show();
        dialog.ComboBox2->setCurrentIndex(ikComPort);
        dialog.ComboBox2Change();
        dialog.Edit2->setText(QString::number(ServedBus::ComPort));
        dialog.Edit1->setText(QStringLiteral("1"));
        dialog.ComboBox1->setCurrentIndex(SpeedCode9600);
    }

    // A KV-430 at address 1 on the served bus, and the dialog's link to it.
    void ConnectToTheModuleAtOne(TFormPripojeni &dialog)
    {
        AddModule(ModuleModel::KV430, 1);
        Serve(Vexlink2);
        Prepare(dialog);
        dialog.Button1Click();
        // Returns from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(StartEnded(dialog));
        ASSERT_TRUE(Data.Connected);
    }

    // A module that answers only while the line runs at the speed its memory holds.
    void AddModuleListeningAt(kvsim::ModuleModel model, std::uint8_t address, unsigned baud)
    {
        kvsim::ConfigMemory memory(address, kvsim::InfoOf(model).CurrentOnly);
        // The memory holds the speed as its position in this table, so the rate has to be one of
        // the table's entries.
        const auto code = std::find(std::begin(kvsim::MemoryMap::SpeedOfCode),
                                    std::end(kvsim::MemoryMap::SpeedOfCode), baud);
        memory.Write(kvsim::MemoryMap::SettingsBlock, kvsim::MemoryMap::BaudCode,
                     static_cast<std::uint8_t>(code - std::begin(kvsim::MemoryMap::SpeedOfCode)));
        Bus.Add(std::make_unique<kvsim::SimulatedModule>(model, memory));
        // Applies to the whole bus: from now on its modules hear only a line running at their own
        // speed.
        Bus.SetSpeedBound(true);
    }

    // Serves the window's events while the condition holds, at most for the given time.
    template <typename Condition>
    static void ServeEventsWhile(Condition condition, std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // Returns without a word when the time runs out, so the tests check afterwards that the
        // condition has really ended.
        while (condition() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Shows the search and starts it over the addresses at 9600 Bd only.
    static void StartSearch(TBusSearch &search, int first, int last)
    {
        search.show();
        search.FirstAddress->setValue(first);
        search.LastAddress->setValue(last);
        // Boxes for other speeds are cleared too, whatever they were set to, since each further
        // speed would go through all the addresses again.
        for (QCheckBox *speed : search.SpeedBoxes)
            speed->setChecked(speed->text() == QStringLiteral("9600 Bd"));
        search.SearchButton->click();
    }
};

// Starts the link twice, first while another process holds the device and then after it has let
// go.
TEST_F(LinkTools, AHeldPortIsNamedWithTheProgramHoldingIt)
{
    AddModule(ModuleModel::KV430, 1);
    Serve(Vexlink2);
    TFormPripojeni dialog;
    Prepare(dialog);
    const std::string device = dialog.DeviceOfRow(ikComPort);
    ASSERT_FALSE(device.empty());

    {
        // The holder lives to the end of this block, and the second start depends on its being
        // gone by then.
        const HoldingProcess holder(device, HoldingProcess::Lock::Exclusive);
        dialog.Button1Click();
        ASSERT_TRUE(StartEnded(dialog));
        EXPECT_EQ(dialog.Panel1->text(),
                  QStringLiteral("Chyba inicializace připojení - Zařízení rozhraní používá jiný program"))
            << "the driver's text stays as it is";
        EXPECT_FALSE(dialog.DeviceHint->isHidden());
        EXPECT_TRUE(dialog.DeviceHint->text().contains(QString::fromStdString(device)));
        EXPECT_TRUE(dialog.DeviceHint->text().contains(QStringLiteral("(PID %1)").arg(holder.Pid())))
            << dialog.DeviceHint->text().toStdString();
    }

    dialog.Button1Click();
    ASSERT_TRUE(StartEnded(dialog));
    // The dialog recovers from the refused start without being opened again.
    EXPECT_TRUE(Data.Connected);
    EXPECT_TRUE(dialog.DeviceHint->isHidden()) << "a new start clears the hint";
}

TEST_F(LinkTools, AnUnreadablePortNamesItsGroup)
{
    // File permissions don't stop root, so the open below would succeed and the test would fail
    // for no fault of the dialog.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens any device; OpenFailureHint is tested for another user in kv_ui_tests";
    AddModule(ModuleModel::KV430, 1);
    Serve(Vexlink2);
    TFormPripojeni dialog;
    Prepare(dialog);
    const std::string device = dialog.DeviceOfRow(ikComPort);
    // Takes away all permissions, the owner's included, so the open fails although the device is
    // there.
    ASSERT_EQ(::chmod(device.c_str(), 0), 0);

    dialog.Button1Click();
    ASSERT_TRUE(StartEnded(dialog));
    EXPECT_EQ(dialog.Panel1->text(),
              QStringLiteral("Chyba inicializace připojení - Zařízení rozhraní nelze otevřít"));
    EXPECT_TRUE(dialog.DeviceHint->text().contains(QString::fromStdString(device)));
    EXPECT_TRUE(dialog.DeviceHint->text().contains(QStringLiteral("skupiny")));
}

TEST_F(LinkTools, APortHeldByALockFileIsRefusedAndBothWindowsNameItsHolder)
{
    // Kept for the whole test, because the lock file has to be looked up in the same folder by the
    // holder, by the link and by the check at the end.
    const ScopedLockFolder locks;
    AddModule(ModuleModel::KV430, 1);
    Serve(Vexlink2);
    TFormPripojeni dialog;
    Prepare(dialog);
    const std::string device = dialog.DeviceOfRow(ikComPort);
    ASSERT_FALSE(device.empty());
    const auto lockFile = locks.LockFileOf(device);

    {
        // As minicom holds a port: open, without flock, and by its lock file.
        const HoldingProcess minicom(device, HoldingProcess::Lock::LockFile, lockFile);
        // Names both the process and its lock file, so the user can tell which program to end or
        // which file is in the way.
        const QString named = QStringLiteral("(PID %1, zámek %2)")
                                  .arg(minicom.Pid())
                                  .arg(QString::fromStdString(lockFile.string()));
        dialog.Button1Click();
        ASSERT_TRUE(StartEnded(dialog));
        EXPECT_FALSE(Data.Connected);
        EXPECT_EQ(dialog.Panel1->text(),
                  QStringLiteral("Chyba inicializace připojení - Zařízení rozhraní používá jiný program"));
        EXPECT_TRUE(dialog.DeviceHint->text().contains(named)) << dialog.DeviceHint->text().toStdString();

        // Uses the interface set in the dialog's rows, so the search meets the same lock as the
        // connection did.
        TBusSearch search(&Data, *dialog.SearchInterfaceOfRows(), &dialog);
        search.show();
        search.SearchButton->click();
        ServeEventsWhile([&] { return search.Running(); }, std::chrono::seconds(10));
        ASSERT_FALSE(search.Running());
        EXPECT_EQ(search.StatusLabel->text(),
                  QStringLiteral("Rozhraní nelze otevřít: Zařízení rozhraní používá jiný program\n") +
                      dialog.DeviceHint->text())
            << "the same hint as the connection dialog's";
    }

    // Its process is gone: the lock is stale, and the link takes it over.
    dialog.Button1Click();
    ASSERT_TRUE(StartEnded(dialog));
    EXPECT_TRUE(Data.Connected);
    // The lock file holds the PID right-aligned in ten characters and a line end: for 4321, six
    // spaces, the digits and the line end. It now has to be this process's PID.
    EXPECT_EQ(ReadBytes(lockFile), QStringLiteral("%1\n").arg(::getpid(), 10).toStdString());
}

TEST_F(LinkTools, DiagnosticsCountATimeoutOfTheSimulatedModule)
{
    TFormPripojeni dialog;
    ASSERT_NO_FATAL_FAILURE(ConnectToTheModuleAtOne(dialog));

    // The driver tries twice: both attempts go unanswered.
    kvsim::FaultRule silence;
    silence.Kind = kvsim::FaultKind::NoReply;
    // Two silent attempts make one failed exchange. With a count of 1 the second attempt would be
    // answered and no error would show.
    silence.Count = 2;
    Bus.Faults().Add(silence);
    EXPECT_EQ(RequestModule(TargetOf(Data), Command::Identify, 0).ErrorCode, 4);
    // The rule is used up by now, so the link works again without being reopened.
    EXPECT_EQ(RequestModule(TargetOf(Data), Command::Identify, 0).ErrorCode, 0);

    TLinkDiagnostics window;
    window.Refresh();
    // The repeated attempt is not an exchange of its own: three from connecting, one unanswered
    // and one answered make five.
    EXPECT_EQ(window.ExchangesValue->text(), QStringLiteral("5")) << "three to identify, two more";
    EXPECT_EQ(window.TimeoutsValue->text(), QStringLiteral("1"));
    EXPECT_EQ(window.ChecksumErrorsValue->text(), QStringLiteral("0"));
    const QStringList lines = window.FrameLog->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 10);
    EXPECT_TRUE(lines[6].contains(QStringLiteral("→  01 C8 00 00 00 00 00 00"))) << lines[6].toStdString();
    EXPECT_TRUE(lines[7].contains(QStringLiteral("chyba 4: Modul neodpovídá"))) << lines[7].toStdString();
    EXPECT_TRUE(window.ReportText().contains(QStringLiteral("Timeouty: 1")));
}

// A search closes its link when it ends; the frames keep the texts their driver gave them, those
// shown before the search included, and its silent addresses do not make the window warn.
TEST_F(LinkTools, DiagnosticsAfterASearchKeepEachFramesTextAndDoNotWarnOfItsSilence)
{
    AddModuleListeningAt(ModuleModel::KV430, 14, 9600);
    Serve(Vexlink2);
    TFormPripojeni dialog;
    Prepare(dialog);
    // Address 1 is silent, which puts an error text into the log before the search starts.
    dialog.Button1Click();
    ASSERT_TRUE(StartEnded(dialog));
    ASSERT_FALSE(Data.Connected) << "nobody listens at address 1";
    TLinkDiagnostics window;
    window.show();
    window.Refresh();
    ASSERT_TRUE(window.FrameLog->toPlainText().contains(QStringLiteral("chyba 4: Modul neodpovídá)")))
        << window.FrameLog->toPlainText().toStdString();
    // Lets the layout settle first, so the size kept here is the final one and can be compared at
    // the end.
    QCoreApplication::processEvents();
    const QSize size = window.size();

    TBusSearch search(&Data, *dialog.SearchInterfaceOfRows(), &dialog);
    StartSearch(search, 0, 15);
    ServeEventsWhile([&] { return search.Running(); }, std::chrono::seconds(60));
    ASSERT_FALSE(search.Running());
    ASSERT_EQ(search.FoundList->topLevelItemCount(), 1);

    window.Refresh();
    const QString log = window.FrameLog->toPlainText();
    EXPECT_EQ(window.TimeoutsValue->text(), QStringLiteral("15")) << "every silent address";
    // As many error texts as counted timeouts, so each of them kept its text after the search
    // closed its link.
    EXPECT_EQ(log.count(QStringLiteral("chyba 4: Modul neodpovídá)")), 15) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral(": )"))) << "no frame lost its text";
    EXPECT_EQ(window.StatusPanel->text(), QStringLiteral(" ")) << "the search's silence is no warning";
    // Not refreshed by hand: the frames are kept outside the window, and a new one shows them as
    // soon as it is made.
    TLinkDiagnostics opened;
    EXPECT_EQ(opened.FrameLog->toPlainText(), log) << "a window opened afterwards shows the same";

    // The module's own silence still warns.
    dialog.Edit1->setText(QStringLiteral("14"));
    dialog.Button1Click();
    ASSERT_TRUE(StartEnded(dialog));
    ASSERT_TRUE(Data.Connected);
    kvsim::FaultRule silence;
    silence.Kind = kvsim::FaultKind::NoReply;
    // Three exchanges at two attempts each, so all three requests below time out.
    silence.Count = 6;
    Bus.Faults().Add(silence);
    for (int exchange = 0; exchange < 3; ++exchange)
        EXPECT_EQ(RequestModule(TargetOf(Data), Command::Identify, 0).ErrorCode, 4);
    window.Refresh();
    EXPECT_EQ(window.StatusPanel->text(),
              QStringLiteral(" Modul opakovaně neodpovídá (3 z posledních 10 výměn): zkontrolujte adresu, "
                             "rychlost a vedení."));
    // The longer text changes the layout only when events are served, so the size is compared
    // after that.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), size) << "the warning wraps in the room kept for it";
    EXPECT_LE(window.minimumSizeHint().width(), size.width());
}

// The modules differ in both address and speed, so the search has to try each address at each
// chosen speed, 21 × 2 in all.
TEST_F(LinkTools, TheSearchFindsModulesAtTheirAddressesAndSpeedsAndConnectsToTheChosenOne)
{
    AddModuleListeningAt(ModuleModel::KV430, 3, 19200);
    AddModuleListeningAt(ModuleModel::KV232, 17, 2400);
    Serve(Vexlink2);
    TFormPripojeni dialog;
    Prepare(dialog);
    dialog.Button1Click();
    ASSERT_TRUE(StartEnded(dialog));
    ASSERT_FALSE(Data.Connected) << "nobody listens at address 1 and 9600 Bd";

    const auto link = dialog.SearchInterfaceOfRows();
    ASSERT_TRUE(link);
    TBusSearch search(&Data, *link, &dialog);
    search.show();
    search.FirstAddress->setValue(0);
    search.LastAddress->setValue(20);
    for (QCheckBox *speed : search.SpeedBoxes)
        speed->setChecked(speed->text() == QStringLiteral("19200 Bd") ||
                          speed->text() == QStringLiteral("2400 Bd"));
    search.SearchButton->click();
    // The click returns while the search is still going on, so the buttons can be checked in their
    // running state.
    EXPECT_TRUE(search.Running());
    EXPECT_FALSE(search.SearchButton->isEnabled());
    EXPECT_TRUE(search.StopButton->isEnabled());

    // The window keeps serving events while the search runs.
    int progressSeen = 0;
    // A loop of its own instead of ServeEventsWhile, because the progress is sampled on each pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (search.Running() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Adds one for each pass that sees the bar strictly between empty and full. None at all
        // would mean that the window got no events until the search was over.
        progressSeen += search.Progress->value() > 0 && search.Progress->value() < search.Progress->maximum();
    }
    ASSERT_FALSE(search.Running());
    EXPECT_GT(progressSeen, 0);
    EXPECT_EQ(search.Progress->value(), search.Progress->maximum());

    ASSERT_EQ(search.FoundList->topLevelItemCount(), 2);
    const QStringList first{QStringLiteral("3"), QStringLiteral("19200 Bd"), QStringLiteral("KV-430"),
                            QStringLiteral("1.05")};
    const QStringList second{QStringLiteral("17"), QStringLiteral("2400 Bd"), QStringLiteral("KV-232"),
                             QStringLiteral("1.05")};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(search.FoundList->topLevelItem(0)->text(column), first[column]);
        EXPECT_EQ(search.FoundList->topLevelItem(1)->text(column), second[column]);
    }

    search.FoundList->setCurrentItem(search.FoundList->topLevelItem(1));
    search.ConnectButton->click();
    ASSERT_TRUE(search.Chosen());
    // The module chosen is at another address and speed than the dialog's rows were set to. The
    // checks below show that both came over into Data.
    dialog.ConnectToFound(*search.Chosen());
    ASSERT_TRUE(StartEnded(dialog));
    EXPECT_EQ(dialog.Panel1->text(),
              QStringLiteral("Připojení úspěšně inicializováno. Připojen modul   KV-232   v.1.05"));
    EXPECT_TRUE(Data.Connected);
    EXPECT_EQ(Data.ModuleAddress, 17);
    EXPECT_EQ(Data.BaudRate, 2400u);
}

// The module is far up the address range, so the stop comes long before the search could reach it.
TEST_F(LinkTools, StopEndsTheSearchAndTheWindowCanConnectAgain)
{
    AddModuleListeningAt(ModuleModel::KV430, 200, 9600);
    Serve(Vexlink2);
    TFormPripojeni dialog;
    Prepare(dialog);
    TBusSearch search(&Data, *dialog.SearchInterfaceOfRows(), &dialog);
    search.show();
    search.SearchButton->click();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    search.StopButton->click();
    // The click only asks for the stop. The search ends a little later, while events are served.
    ServeEventsWhile([&] { return search.Running(); }, std::chrono::seconds(10));
    ASSERT_FALSE(search.Running());
    EXPECT_TRUE(search.StatusLabel->text().startsWith(QStringLiteral("Hledání zastaveno.")));
    EXPECT_TRUE(search.FoundList->topLevelItemCount() == 0);

    // The search let go of the port.
    dialog.Edit1->setText(QStringLiteral("200"));
    // Connecting to the same port works only if the stopped search has closed its own link.
    dialog.Button1Click();
    ASSERT_TRUE(StartEnded(dialog));
    EXPECT_TRUE(Data.Connected);
}

// The search closes the user's connection only for the device it searches, and starts it again
// afterwards; on another interface both links are open at once.
TEST_F(LinkTools, TheConnectionGivesWayOnlyToASearchOfItsOwnDevice)
{
    TFormPripojeni dialog;
    ASSERT_NO_FATAL_FAILURE(ConnectToTheModuleAtOne(dialog));
    {
        // Goes out of scope with the block, so the connection is looked at when this search and
        // its window are gone.
        TBusSearch search(&Data, *dialog.SearchInterfaceOfRows(), &dialog);
        StartSearch(search, 1, 1);
        // Checked before any further events are served: the connection gives way within the click
        // itself.
        EXPECT_FALSE(Data.Connected) << "closed for the search of its port";
        ServeEventsWhile([&] { return search.Running(); }, std::chrono::seconds(10));
        ASSERT_FALSE(search.Running());
        EXPECT_EQ(search.FoundList->topLevelItemCount(), 1);
    }
    ASSERT_TRUE(Data.Connected) << "started again";
    EXPECT_EQ(RequestModule(TargetOf(Data), Command::Identify, 0).ErrorCode, 0);

    kvsim::SimulatedBus lanBus;
    lanBus.Add(std::make_unique<kvsim::SimulatedModule>(ModuleModel::KV232, 5));
    // Declared after lanBus, so it stops serving before the bus it refers to is destroyed.
    ServedBus lan(ikLanConverter, lanBus);
    TSearchInterface link;
    link.Kind = ikLanConverter;
    link.IpAddress = "127.0.0.1";
    link.Parameters.UdpPort = lan.UdpPort();
    link.Parameters.IpVersion = 4;
    // A link closed and started again could look the same in Data.Connected, so the handle is kept
    // for comparison.
    const std::int32_t handle = Data.LinkHandle;
    TBusSearch search(&Data, link, &dialog);
    StartSearch(search, 5, 5);
    int answeredDuringTheSearch = 0;
    ServeEventsWhile(
        [&] {
            // Sends a request over the user's link on each pass, but only while the search is
            // running. Even one answer shows that both links were open at once.
            answeredDuringTheSearch +=
                search.Running() && RequestModule(TargetOf(Data), Command::Identify, 0).ErrorCode == 0;
            return search.Running();
        },
        std::chrono::seconds(10));
    ASSERT_FALSE(search.Running());
    ASSERT_EQ(search.FoundList->topLevelItemCount(), 1);
    EXPECT_EQ(search.FoundList->topLevelItem(0)->text(2), QStringLiteral("KV-232"));
    EXPECT_GT(answeredDuringTheSearch, 0);
    EXPECT_TRUE(Data.Connected);
    EXPECT_EQ(Data.LinkHandle, handle) << "never closed";
    EXPECT_EQ(RequestModule(TargetOf(Data), Command::Identify, 0).ErrorCode, 0);
}

// The close waits for the search to stop, which the window serves events for meanwhile.
TEST_F(LinkTools, ACloseDuringTheSearchTakesEffectOnceItStoppedAndTheConnectionIsBack)
{
    TFormPripojeni dialog;
    ASSERT_NO_FATAL_FAILURE(ConnectToTheModuleAtOne(dialog));

    TBusSearch search(&Data, *dialog.SearchInterfaceOfRows(), &dialog);
    // The full range of addresses, so the search is certain to be going on when the window is
    // closed.
    StartSearch(search, 0, 255);
    ASSERT_TRUE(search.Running());
    search.close();
    // The window may not go yet: the connection it took away still has to be given back.
    EXPECT_TRUE(search.isVisible()) << "the search is still stopping";
    EXPECT_EQ(search.StatusLabel->text(), QStringLiteral("Zastavuji…"));
    // Waits for the window to disappear and not just for the search to end, since the close takes
    // effect last.
    ServeEventsWhile([&] { return search.isVisible(); }, std::chrono::seconds(10));
    EXPECT_FALSE(search.isVisible());
    EXPECT_FALSE(search.Running());
    EXPECT_TRUE(search.StatusLabel->text().startsWith(QStringLiteral("Hledání zastaveno.")));
    ASSERT_TRUE(Data.Connected) << "started again";
    EXPECT_EQ(RequestModule(TargetOf(Data), Command::Identify, 0).ErrorCode, 0);
}

// A module that answers the search but not its identification did not refuse anything.
TEST_F(LinkTools, AModuleThatLeavesItsIdentificationUnansweredIsListedSo)
{
    AddModuleListeningAt(ModuleModel::KV430, 3, 9600);
    Serve(Vexlink2);
    kvsim::FaultRule silence;
    silence.Kind = kvsim::FaultKind::NoReply;
    silence.Address = 3;
    // Lets the first answer of address 3 through and silences the ones after it, so the search
    // finds the module but its identification fails.
    silence.Skip = 1;
    Bus.Faults().Add(silence);
    TFormPripojeni dialog;
    Prepare(dialog);
    TBusSearch search(&Data, *dialog.SearchInterfaceOfRows(), &dialog);
    // The neighbours 2 and 4 are silent from the start and must not be listed.
    StartSearch(search, 2, 4);
    ServeEventsWhile([&] { return search.Running(); }, std::chrono::seconds(30));
    ASSERT_FALSE(search.Running());
    ASSERT_EQ(search.FoundList->topLevelItemCount(), 1);
    EXPECT_EQ(search.FoundList->topLevelItem(0)->text(2),
              QStringLiteral("(odpovídá, neodpověděl na identifikaci: chyba 4)"));
}

TEST_F(LinkTools, AVanishedBusEndsTheSearchWithItsReason)
{
    // Placed beyond the addresses that are reached before the bus vanishes.
    AddModule(ModuleModel::KV430, 200);
    Serve(Vexlink2);
    TFormPripojeni dialog;
    Prepare(dialog);
    TBusSearch search(&Data, *dialog.SearchInterfaceOfRows(), &dialog);
    search.show();
    search.SearchButton->click();
    // Waits for some progress, so the bus is lost in the middle of a search that had started well.
    ServeEventsWhile([&] { return search.Progress->value() < 3; }, std::chrono::seconds(10));
    Served->Vanish();
    ServeEventsWhile([&] { return search.Running(); }, std::chrono::seconds(10));
    ASSERT_FALSE(search.Running());
    // The loss of the device ends the search at once, where silent addresses would let it go on to
    // the next one.
    EXPECT_EQ(search.StatusLabel->text(),
              QStringLiteral("Hledání přerušila chyba rozhraní: Spojení se zařízením bylo přerušeno"));
    EXPECT_TRUE(search.SearchButton->isEnabled());
}

} // namespace
