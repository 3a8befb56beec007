/*
 * Takes the connection dialog from typed parameters to the stored connection, with the fake driver
 * standing in for a module. A test fills the widgets, starts through Button1Click and waits until
 * StartRunning() is false, then compares the driver's call log, the panel text and the fields of
 * the shared Data. A successful start runs Init, SetConfig and three identification sends in that
 * order; one that fails after Init has opened the link closes it with Done. The last tests hold or
 * delay the replies to see what presses, a close, a quit or the destruction of the dialog do
 * during a start.
 */
#include "tests/fakes/FakeModule.h"

#include "ui/connection/TFormPripojeni.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

namespace {

using FakeDriver::CallsOf;

std::vector<std::int64_t> Args(const std::string &entry, std::size_t index = 0)
{
    // at() throws when the log has no such call, so a missing call fails the test instead of
    // reading past the end.
    return CallsOf(entry).at(index).Args;
}

// The array parameter of five admits a four-character literal with its terminator, which fills the
// first four data values of the reply.
FakeDriver::Reply Characters(std::int32_t status, const char (&text)[5])
{
    FakeDriver::Reply reply;
    reply.Status = status;
    for (std::size_t i = 0; i < 4; ++i) {
        // Through unsigned char a byte such as 0xE8 arrives as 232; where char is signed it would
        // otherwise turn negative.
        reply.Data[i] = static_cast<unsigned char>(text[i]);
    }
    return reply;
}

class TFormPripojeniTest : public FakeLinkTest {
protected:
    void Open()
    {
        Dialog.Data = &Data;
        Dialog.show();
    }

    void ChooseKind(int kind)
    {
        // Qt reports no index change when the kind is already selected. The explicit call to
        // ComboBox2Change() refills the rows in that case too.
        Dialog.ComboBox2->setCurrentIndex(kind);
        Dialog.ComboBox2Change();
    }

    void ChooseLan(const char *ip, const char *port, const char *timeout)
    {
        // The kind comes first because choosing it refills the edits from Data and would overwrite
        // texts set before.
        ChooseKind(ikLanConverter);
        Dialog.Edit2->setText(QString::fromUtf8(ip));
        Dialog.Edit3->setText(QString::fromUtf8(port));
        Dialog.Edit4->setText(QString::fromUtf8(timeout));
    }

    // Starts again from a fresh log, as the user pressing "Inicializace připojení".
    void Start()
    {
        // With the log emptied, index 0 in Args() and SendRequest() means the start made here.
        // Replies or results a test wants must be queued after a reset, which is why several tests
        // press Button1Click() themselves.
        FakeDriver::Reset();
        Dialog.Button1Click();
        ASSERT_TRUE(StartEnded());
    }

    QString Panel() const { return Dialog.Panel1->text(); }

    bool StartEnded()
    {
        // Processes events while it waits, so the result of the start can be delivered to the
        // dialog; gives false after ten seconds.
        return QTest::qWaitFor([this] { return !Dialog.StartRunning(); }, 10000);
    }

    TFormPripojeni Dialog;
};

TEST_F(TFormPripojeniTest, ShowsTheRowsOfTheStoredKind)
{
    // A caption without a FirstText marks a first row that holds ComboBox4 instead of Edit2. Kind
    // 7 lies past the seven list entries 0 to 6, so nothing is selected and no row is shown.
    const struct {
        int Kind;
        QStringList Shown;
        const char *FirstCaption;
        const char *FirstText;
    } cases[] = {
        {ikComPort, {"Label3", "Edit2"}, "Číslo portu COMx", "1"},
        {ikIsaCard, {"Label3", "Edit2"}, "Bázová adresa ISX-310", "300h"},
        {ikPciCard, {}, nullptr, nullptr},
        {ikUsbConverter, {}, nullptr, nullptr},
        {ikLanConverter,
         {"Label3", "Edit2", "Label6", "Edit3", "Label7", "Edit4"},
         "IP adresa",
         "192.168.0.99"},
        {ikModbusCom, {"Label3", "Edit2", "Label6", "ComboBox3"}, "Číslo portu COMx", "1"},
        {ikPciMultiCard, {"Label3", "ComboBox4"}, "Řadič EUART", nullptr},
        {7, {}, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        // A dialog of its own for each case, with the kind stored in Data before show(), keeps
        // rows of the previous kind out of the result.
        TFormPripojeni dialog;
        Data.InterfaceKind = static_cast<std::uint8_t>(c.Kind);
        dialog.Data = &Data;
        dialog.show();

        EXPECT_EQ(dialog.ComboBox2->currentIndex(), c.Kind < 7 ? c.Kind : -1);
        for (const QString name :
             {"Label3", "Edit2", "ComboBox4", "Label6", "Edit3", "ComboBox3", "Label7", "Edit4"}) {
            const QWidget *control = dialog.findChild<QWidget *>(name);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->isVisible(), c.Shown.contains(name)) << name.toStdString();
        }
        if (c.FirstCaption != nullptr) {
            EXPECT_EQ(dialog.Label3->text(), QString::fromUtf8(c.FirstCaption));
            // The label's buddy has to follow the control that is visible in the row, since that
            // is where its shortcut leads.
            EXPECT_EQ(dialog.Label3->buddy(), c.FirstText != nullptr
                                                  ? static_cast<QWidget *>(dialog.Edit2)
                                                  : static_cast<QWidget *>(dialog.ComboBox4));
        }
        if (c.FirstText != nullptr) {
            EXPECT_EQ(dialog.Edit2->text(), QString::fromUtf8(c.FirstText));
        }
        EXPECT_EQ(dialog.Panel1->text(), QStringLiteral("Připojení modulu dosud neinicializováno"));
        EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("1"));
        EXPECT_EQ(dialog.ComboBox1->currentText(), QStringLiteral("9600 Bd"));
        EXPECT_FALSE(dialog.RadioButton1->isVisible());
        EXPECT_FALSE(dialog.RadioButton2->isVisible());
        EXPECT_TRUE(dialog.RadioButton1->isChecked());
    }
}

TEST_F(TFormPripojeniTest, HasTheCaptionListsAndNamedControls)
{
    Open();
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral(" Připojení modulu"));
    // The list order matters: an index here is the kind number that the tests pass to
    // ChooseKind().
    ASSERT_EQ(Dialog.ComboBox2->count(), 7);
    EXPECT_EQ(Dialog.ComboBox2->itemText(0), QStringLiteral("Standardní COMx   (protokol Vexlink-2)"));
    EXPECT_EQ(Dialog.ComboBox2->itemText(5), QStringLiteral("Standardní COMx   (protokol Modbus RTU)"));
    EXPECT_EQ(Dialog.ComboBox2->itemText(6), QStringLiteral("PCI karta PCX-3314Q   (protokol Vexlink-2)"));
    EXPECT_EQ(Dialog.ComboBox1->count(), 9);
    EXPECT_EQ(Dialog.ComboBox1->itemText(8), QStringLiteral("115200 Bd"));
    EXPECT_EQ(Dialog.ComboBox3->itemText(2), QStringLiteral("žádná"));
    EXPECT_EQ(Dialog.ComboBox4->itemText(3), QStringLiteral("EUART4"));
    for (const char *name : {"ComboBox2", "Edit2", "ComboBox4", "Edit3", "ComboBox3", "Edit4", "Edit1",
                             "ComboBox1", "Button1", "Button2", "Panel1"}) {
        const QWidget *control = Dialog.findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        QAccessibleInterface *accessible =
            QAccessible::queryAccessibleInterface(const_cast<QWidget *>(control));
        ASSERT_NE(accessible, nullptr) << name;
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << name;
    }
}

TEST_F(TFormPripojeniTest, ChangingTheKindRefillsItsRowsFromData)
{
    Open();
    // Typed but never started, so it does not reach Data; coming back to the COM port shows the
    // stored 1 again.
    Dialog.Edit2->setText(QStringLiteral("5"));
    ChooseKind(ikIsaCard);
    EXPECT_EQ(Dialog.Edit2->text(), QStringLiteral("300h"));
    ChooseKind(ikComPort);
    EXPECT_EQ(Dialog.Edit2->text(), QStringLiteral("1"));

    Data.EuartIndex = 1;
    ChooseKind(ikPciMultiCard);
    Dialog.ComboBox4->setCurrentIndex(3);
    // The same kind once more: the unsaved choice 3 is dropped for the 1 stored in Data.
    ChooseKind(ikPciMultiCard);
    EXPECT_EQ(Dialog.ComboBox4->currentIndex(), 1);
    EXPECT_TRUE(Dialog.ComboBox4->isVisible());
    EXPECT_FALSE(Dialog.Edit2->isVisible());
}

TEST_F(TFormPripojeniTest, RejectedLanParametersStopBeforeLoadingButAfterClosingTheOldLink)
{
    // Each row has one bad value. 70000 and 65536 do not fit in 16 bits (65535 is the largest), -1
    // lies below the range, and the others are empty or not a number.
    const struct {
        const char *Ip;
        const char *Port;
        const char *Timeout;
        const char *Message;
    } cases[] = {
        {"", "6000", "2000", "Neplatná IP adresa"},
        {"10.0.0.1", "70000", "2000", "Neplatný UDP port"},
        {"10.0.0.1", "-1", "2000", "Neplatný UDP port"},
        {"10.0.0.1", "port", "2000", "Neplatný UDP port"},
        {"10.0.0.1", "6000", "65536", "Neplatný UDP timeout"},
        {"10.0.0.1", "6000", "", "Neplatný UDP timeout"},
    };
    Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Message);
        Data.InterfaceKind = ikComPort;
        // Every case needs an open link of its own, because the start closes the old one before it
        // looks at the parameters. That gives one Done without an Init, and Data ends up
        // disconnected with handle 0.
        Connect();
        ChooseLan(c.Ip, c.Port, c.Timeout);
        Dialog.Button1Click();
        ASSERT_TRUE(StartEnded());

        EXPECT_EQ(Panel(), QString::fromUtf8(c.Message));
        EXPECT_EQ(CallsOf("Done").size(), 1u);
        EXPECT_TRUE(CallsOf("Init").empty());
        EXPECT_FALSE(Data.Connected);
        EXPECT_EQ(Data.LinkHandle, 0);
        if (QString::fromUtf8(c.Message).contains(QStringLiteral("timeout"))) {
            // The port is stored before the timeout is checked, so a rejected start can still
            // leave new values in Data.
            EXPECT_EQ(Data.UdpPort, 6000) << "the port is already taken over";
        }
    }
}

TEST_F(TFormPripojeniTest, NoKindSelectedStopsBeforeLoading)
{
    // Stored before the dialog opens, this leaves the kind list without a selection for the start
    // to find.
    Data.InterfaceKind = 7;
    Open();
    Start();
    EXPECT_EQ(Panel(), QStringLiteral("Neznámý typ rozhraní"));
    EXPECT_TRUE(CallsOf("Init").empty());
    EXPECT_FALSE(Data.Connected);
}

TEST_F(TFormPripojeniTest, LanBlockCarriesTheIpTextAndARaisedTimeout)
{
    Open();
    ChooseLan("10.1.2.3", "6000", "200");
    Start();

    const auto init = Args("Init");
    ASSERT_EQ(init.size(), 17u);
    // Index 0 comes before the block, so block entry 0 is at index 1. It holds the address of the
    // characters inside Data.IpAddress itself, not of a copy; changing that string while the
    // driver uses the block would leave the entry pointing at something else.
    EXPECT_EQ(init[1], reinterpret_cast<std::int64_t>(Data.IpAddress.c_str()));
    EXPECT_EQ(CallsOf("Init").at(0).InitText, "10.1.2.3");
    // Entries 1 to 3 are the port, the timeout and the IP version. The typed timeout 200 is raised
    // to 1000 both here and in Data.
    EXPECT_EQ(std::vector<std::int64_t>(init.begin() + 2, init.begin() + 5),
              (std::vector<std::int64_t>{6000, 1000, 4}));
    EXPECT_EQ(Data.UdpTimeout, 1000u);
    EXPECT_EQ(Data.IpVersion, 4);
    EXPECT_EQ(Data.IpAddress, "10.1.2.3");
    EXPECT_TRUE(Data.Connected);
}

TEST_F(TFormPripojeniTest, OpenOrConfigureFailureReportsWithPrefix)
{
    Data.ModuleName = "KV-430   v.1.00";
    Open();

    FakeDriver::Reset();
    FakeDriver::SetErrorText(5, "port nenalezen");
    // Init itself fails, so no link exists: SetConfig must not follow, and there is nothing for
    // Done to close.
    FakeDriver::SetInitResult(5);
    Dialog.Button1Click();
    ASSERT_TRUE(StartEnded());
    EXPECT_EQ(Panel(), QStringLiteral("Chyba inicializace připojení - port nenalezen"));
    EXPECT_TRUE(CallsOf("SetConfig").empty());
    EXPECT_TRUE(CallsOf("Done").empty());
    EXPECT_FALSE(Data.Connected);

    FakeDriver::Reset();
    FakeDriver::SetErrorText(6, "rychlost nepodporována");
    FakeDriver::SetIssuedHandle(42);
    // Init now issues handle 42 and the next step fails. Done must receive that 42, and only
    // afterwards does Data show 0.
    FakeDriver::SetSetConfigResult(6);
    Dialog.Button1Click();
    ASSERT_TRUE(StartEnded());
    EXPECT_EQ(Panel(), QStringLiteral("Chyba inicializace připojení - rychlost nepodporována"));
    EXPECT_EQ(Args("Done"), (std::vector<std::int64_t>{42}));
    EXPECT_TRUE(CallsOf("Send").empty());
    EXPECT_FALSE(Data.Connected);
    EXPECT_EQ(Data.LinkHandle, 0) << "the handle as Done left it";
    // A failed start leaves the name of the module identified earlier.
    EXPECT_EQ(Data.ModuleName, "KV-430   v.1.00");
    EXPECT_EQ(Data.StatusText, "Připojení modulu dosud neinicializováno");
}

TEST_F(TFormPripojeniTest, FailedIdentificationShowsTheBareTextAndClosesTheLink)
{
    Data.ModuleName = "KV-430   v.1.00";
    Open();
    FakeDriver::Reset();
    FakeDriver::SetErrorText(9, "modul neodpovídá");
    // The first part arrives and the second fails, so identification stops after two sends. The
    // lone "KV-2" must not replace the stored module name.
    FakeDriver::QueueReply(Characters(0, "KV-2"));
    FakeDriver::Reply failed;
    failed.Error = 9;
    FakeDriver::QueueReply(failed);
    Dialog.Button1Click();
    ASSERT_TRUE(StartEnded());

    // Unlike a failure of Init or SetConfig, the driver's text stands here without the prefix.
    EXPECT_EQ(Panel(), QStringLiteral("modul neodpovídá"));
    EXPECT_EQ(CallsOf("Send").size(), 2u);
    EXPECT_EQ(CallsOf("Done").size(), 1u);
    EXPECT_FALSE(Data.Connected);
    EXPECT_EQ(Data.ModuleName, "KV-430   v.1.00");
}

TEST_F(TFormPripojeniTest, SuccessfulStartIdentifiesTheModuleAndStoresTheConnection)
{
    Open();
    // 300 is 0x12C, whose low 8 bits are 0x2C, or 44. That value is sent to the module, stored in
    // Data and written back into the edit.
    Dialog.Edit1->setText(QStringLiteral("300"));
    Dialog.ComboBox1->setCurrentIndex(6);
    FakeDriver::Reset();
    FakeDriver::SetIssuedHandle(42);
    // The name is joined from the three parts with " v." before the last: "KV-2", "30 č" and
    // "1.05" give "KV-230 č v.1.05". Byte 0xE8 reads as č, as in the Central European code pages.
    // The differing status values 3 and 5 make it visible which reply each request picks up.
    FakeDriver::QueueReply(Characters(3, "KV-2"));
    FakeDriver::QueueReply(Characters(5, "30 \xE8"));
    FakeDriver::QueueReply(Characters(0, "1.05"));
    Dialog.Button1Click();
    ASSERT_TRUE(StartEnded());

    std::vector<std::string> entries;
    for (const auto &call : FakeDriver::Calls()) {
        entries.push_back(call.Entry);
    }
    // The start asks for the error after each driver call, so every step appears in the log as a
    // pair.
    EXPECT_EQ(entries, (std::vector<std::string>{"Init", "Error", "SetConfig", "Error", "Send", "Error",
                                                 "Send", "Error", "Send", "Error"}));
    EXPECT_EQ(Args("Init"), (std::vector<std::int64_t>{1, 1}));
    EXPECT_EQ(Args("SetConfig"), (std::vector<std::int64_t>{42, 38400, 500, 2}));
    // The address is cut to 8 bits, and the status byte of each reply goes out with the next request.
    EXPECT_EQ(SendRequest(0), (std::vector<std::int32_t>{44, 200, 0, 0, 0, 0, 0, 0}));
    // The third value numbers the requested part from 0 to 2; the fourth is the 3 from the first
    // reply, then the 5 from the second.
    EXPECT_EQ(SendRequest(1), (std::vector<std::int32_t>{44, 200, 1, 3, 0, 0, 0, 0}));
    EXPECT_EQ(SendRequest(2), (std::vector<std::int32_t>{44, 200, 2, 5, 0, 0, 0, 0}));

    EXPECT_EQ(Data.ModuleName, "KV-230 č v.1.05");
    EXPECT_EQ(Panel(), QStringLiteral("Připojení úspěšně inicializováno. Připojen modul   KV-230 č v.1.05"));
    EXPECT_EQ(Dialog.Edit1->text(), QStringLiteral("44"));
    EXPECT_TRUE(Data.Connected);
    EXPECT_EQ(Data.LinkHandle, 42);
    EXPECT_EQ(Data.ModuleAddress, 44);
    EXPECT_EQ(Data.BaudRate, 38400u);
    EXPECT_EQ(Data.Parity, 0);
    EXPECT_EQ(Data.StatusText, "V pořádku");
}

TEST_F(TFormPripojeniTest, AddressIsReadAsIntegerCutTo8BitsAndEachStartClosesTheLastLink)
{
    const struct {
        const char *Typed;
        std::int32_t Address;
    } cases[] = {{"300", 44}, {"abc", 0}, {"", 0}, {"-1", 255}, {"7", 7}};
    // Text that is no number counts as 0, and -1 keeps its low 8 bits, 255.
    Open();
    bool previousConnected = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        Dialog.Edit1->setText(QString::fromUtf8(c.Typed));
        Start();
        // Start() empties the log first, so a Done seen here closes the link of the case before.
        // The first case has no such link and expects none.
        EXPECT_EQ(CallsOf("Done").size(), previousConnected ? 1u : 0u);
        EXPECT_EQ(SendRequest(0).at(0), c.Address);
        EXPECT_EQ(Dialog.Edit1->text(), QString::number(c.Address));
        EXPECT_EQ(Data.ModuleAddress, c.Address);
        previousConnected = Data.Connected;
    }
}

TEST_F(TFormPripojeniTest, ComPortNumberKeeps16BitsForTheDriverAnd8ForTheRecord)
{
    const struct {
        const char *Typed;
        std::int64_t Entry0;
        const char *Shown;
        std::uint8_t Stored;
    } cases[] = {{"3", 3, "3", 3}, {"300", 300, "300", 44}, {"abc", 1, "1", 1}, {"70000", 4464, "4464", 112}};
    Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        Dialog.Edit2->setText(QString::fromUtf8(c.Typed));
        Start();
        EXPECT_EQ(Args("Init"), (std::vector<std::int64_t>{1, c.Entry0}));
        EXPECT_EQ(Dialog.Edit2->text(), QString::fromUtf8(c.Shown));
        EXPECT_EQ(Data.ComPortNumber, c.Stored);
        EXPECT_EQ(Data.DriverInitBlock[0], c.Entry0);
    }
}

TEST_F(TFormPripojeniTest, IsaBaseIsReadOnlyInItsFourCharacterForm)
{
    const struct {
        const char *Typed;
        std::int64_t Base;
        const char *Shown;
    } cases[] = {{"2A0h", 0x2A0, "2A0h"}, {"2a0h", 0x2A0, "2A0h"},  {"2A0", 0x300, "300h"},
                 {"zzzh", 0x300, "300h"}, {"1000h", 0x300, "300h"}, {"0F0h", 0xF0, "0F0h"}};
    Open();
    ChooseKind(ikIsaCard);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        Dialog.Edit2->setText(QString::fromUtf8(c.Typed));
        Start();
        EXPECT_EQ(Args("Init"), (std::vector<std::int64_t>{1, c.Base}));
        EXPECT_EQ(Dialog.Edit2->text(), QString::fromUtf8(c.Shown));
        EXPECT_EQ(Data.IsaBaseAddress, c.Base);
    }
}

TEST_F(TFormPripojeniTest, SpeedCodeSetsBaudAndTimeoutWithMode2)
{
    // Indexed by the position in the speed list; codes 0 and 1 get the longer timeout.
    const std::int32_t timeouts[] = {1000, 1000, 500, 500, 500, 500, 500, 500, 500};
    Open();
    for (int code = 0; code < 9; ++code) {
        SCOPED_TRACE(code);
        Dialog.ComboBox1->setCurrentIndex(code);
        Start();
        // Taken from the visible entry, "9600 Bd" giving 9600, so the list text and the rate
        // passed to the driver cannot drift apart unnoticed.
        const std::int32_t baud = Dialog.ComboBox1->currentText().section(QLatin1Char(' '), 0, 0).toInt();
        EXPECT_EQ(Args("SetConfig"), (std::vector<std::int64_t>{1, baud, timeouts[code], 2}));
        EXPECT_EQ(Data.BaudRate, static_cast<std::uint32_t>(baud));
    }
}

TEST_F(TFormPripojeniTest, ModbusPassesTheDriverParityCode)
{
    const std::int64_t driverCodes[] = {1, 2, 0}; // "sudá", "lichá", "žádná"
    Open();
    ChooseKind(ikModbusCom);
    for (int selection = 0; selection < 3; ++selection) {
        SCOPED_TRACE(selection);
        Dialog.ComboBox3->setCurrentIndex(selection);
        Start();
        // The parity code is a fifth argument that the Vexlink-2 kinds do not pass. Data keeps the
        // list position and the driver gets the mapped code: position 0 is stored as 0 but passed
        // as 1.
        EXPECT_EQ(Args("SetConfig"), (std::vector<std::int64_t>{1, 9600, 500, 2, driverCodes[selection]}));
        EXPECT_EQ(Data.Parity, selection);
        // A Modbus request has 12 values, against 8 for the other protocol.
        EXPECT_EQ(SendRequest(0).size(), 12u);
    }
}

TEST_F(TFormPripojeniTest, MultiCardChannelGoesIntoEntry3AndPciKindsPassOnlyTheHandle)
{
    Open();
    ChooseKind(ikPciMultiCard);
    Dialog.ComboBox4->setCurrentIndex(2);
    Start();
    const auto init = Args("Init");
    ASSERT_EQ(init.size(), 17u);
    // Block entry 3 sits at index 4, after the leading argument and entries 0 to 2, which stay 0
    // for this kind.
    EXPECT_EQ(std::vector<std::int64_t>(init.begin() + 1, init.begin() + 5),
              (std::vector<std::int64_t>{0, 0, 0, 2}));
    EXPECT_EQ(Data.EuartIndex, 2);

    ChooseKind(ikUsbConverter);
    Start();
    // A single argument shows that nothing of the block filled for the card before is passed on to
    // this kind.
    EXPECT_EQ(Args("Init"), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(CallsOf("Init").at(0).Prefix, "KUSX3310");
    EXPECT_TRUE(Data.Connected);
}

// Answers the identification as a KV-430 once the test lets it.
struct HeldModule {
    // The responder sets InExchange and Sends while the test thread reads them, and Answer goes
    // the other way, so all three are atomic.
    std::atomic<bool> InExchange = false;
    std::atomic<bool> Answer = false;
    std::atomic<int> Sends = 0;

    void Attach()
    {
        // The responder keeps a pointer to this object, which therefore has to outlive the last
        // exchange of the start.
        FakeDriver::SetResponder([this](const std::array<std::uint8_t, 8> &request) {
            ++Sends;
            InExchange = true;
            // No time limit here: a start stays in its first exchange until the test sets Answer.
            // After that the remaining parts are answered without a stop.
            while (!Answer)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // request[2] is the part number, so the three replies make up "KV-430   v.1.05"; the
            // modulo keeps the index inside the table.
            const char(*const parts[])[5] = {&"KV-4", &"30  ", &"1.05"};
            return Characters(0, *parts[request[2] % 3]);
        });
    }
};

std::chrono::nanoseconds ThreadCpuTime()
{
    timespec now{};
    // Counts only the calling thread's CPU time, and sleeping adds nothing. Two readings can be
    // subtracted only if the same thread took both.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

TEST_F(TFormPripojeniTest, PressesAndACloseDuringTheStartWaitForItsResult)
{
    HeldModule module;
    module.Attach();
    Open();
    Dialog.Button1Click();
    // From here on the start is surely under way, held in its first exchange.
    ASSERT_TRUE(QTest::qWaitFor([&] { return module.InExchange.load(); }, 5000));

    EXPECT_FALSE(Dialog.Button1->isEnabled());
    EXPECT_FALSE(Dialog.SearchButton->isEnabled());
    // A direct call gets past the disabled button, so the method itself has to refuse a second
    // start.
    Dialog.Button1Click();
    // The close is remembered, not dropped: the dialog disappears by itself once the start has
    // ended.
    Dialog.Button2->click();
    QTest::qWait(50);
    EXPECT_TRUE(Dialog.isVisible()) << "the close waits for the start";
    EXPECT_EQ(Panel(), QStringLiteral("Probíhá inicializace připojení"));

    module.Answer = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog.isVisible(); }, 5000));
    EXPECT_EQ(CallsOf("Init").size(), 1u) << "no second start";
    EXPECT_EQ(module.Sends, 3);
    EXPECT_EQ(Panel(), QStringLiteral("Připojení úspěšně inicializováno. Připojen modul   KV-430   v.1.05"));
    EXPECT_TRUE(Data.Connected) << "the link the start opened is kept";
    EXPECT_NE(Data.LinkHandle, 0);
    EXPECT_TRUE(Dialog.Button1->isEnabled());
    EXPECT_TRUE(Dialog.SearchButton->isEnabled());
}

// The old wait spun in a loop that returned at once once the application was quitting.
TEST_F(TFormPripojeniTest, AQuitDuringALongIdentificationEndsWhenTheExchangeReturnsWithoutSpinning)
{
    constexpr auto Silence = std::chrono::milliseconds(800);
    std::atomic<bool> inExchange = false;
    FakeDriver::SetErrorText(9, "modul neodpovídá");
    FakeDriver::SetResponder([&](const std::array<std::uint8_t, 8> &) {
        inExchange = true;
        // The exchange cannot be interrupted, so a quit during it has to wait out the rest of the
        // silence.
        std::this_thread::sleep_for(Silence);
        FakeDriver::Reply silent;
        silent.Result = silent.Error = 9;
        return silent;
    });
    Dialog.Data = &Data;
    QElapsedTimer sinceQuit;
    std::chrono::nanoseconds cpuAtQuit{};
    QTimer quitter;
    QObject::connect(&quitter, &QTimer::timeout, [&] {
        // Polls until the driver is inside the exchange, so the quit falls into the silence and
        // not before the start has got that far.
        if (!inExchange)
            return;
        quitter.stop();
        sinceQuit.start();
        // Read in a timer callback on the window's thread, the same thread that takes the second
        // reading after exec() returns.
        cpuAtQuit = ThreadCpuTime();
        QCoreApplication::quit();
    });
    // Deferred until the application's loop runs, since quit() needs a running loop to end. The
    // dialog's own exec() is then nested inside it.
    QTimer::singleShot(0, [&] {
        quitter.start(5);
        Dialog.Button1Click();
        Dialog.exec();
    });
    QCoreApplication::exec();

    // Not valid means the quit never fired, and the times below would say nothing.
    ASSERT_TRUE(sinceQuit.isValid());
    const auto waited = std::chrono::milliseconds(sinceQuit.elapsed());
    const auto cpu = ThreadCpuTime() - cpuAtQuit;
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_FALSE(Dialog.StartRunning());
    EXPECT_LT(waited, Silence + std::chrono::seconds(5));
    // A spinning thread would use about as much CPU time as passes on the clock. For a wait of 800
    // ms the limit is 400 ms, far above what an idle wait needs.
    EXPECT_LT(cpu, waited / 2) << "the window's thread waited idle, " << cpu.count() << " ns in "
                               << waited.count() << " ms";
    EXPECT_EQ(Panel(), QStringLiteral("modul neodpovídá"));
    EXPECT_EQ(CallsOf("Done").size(), 1u) << "the failed start closed its link";
    EXPECT_FALSE(Data.Connected);
}

TEST_F(TFormPripojeniTest, ADialogGoneDuringTheStartLeavesNoLinkOpen)
{
    HeldModule module;
    module.Attach();
    // On the heap, so that the test can destroy it while the start is still running.
    auto dialog = std::make_unique<TFormPripojeni>();
    dialog->Data = &Data;
    dialog->show();
    dialog->Button1Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return module.InExchange.load(); }, 5000));

    // reset() blocks this thread until the start has ended, so the answer has to come from another
    // one. The 50 ms give the destructor time to begin its wait first.
    std::thread answer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        module.Answer = true;
    });
    dialog.reset(); // waits for the start
    answer.join();
    // Gives events still queued a chance to run; none of them may mark Data as connected after the
    // dialog is gone.
    QTest::qWait(10);

    // The start is not cut short: all three parts are exchanged, and only then is the link closed,
    // because no dialog is left to take it over.
    EXPECT_EQ(module.Sends, 3);
    EXPECT_EQ(CallsOf("Done").size(), 1u) << "the link nobody took is closed";
    EXPECT_FALSE(Data.Connected);
}

} // namespace
