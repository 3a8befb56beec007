// The connection dialog starting the link through the real driver libraries to the simulated
// module.

#include "tests/e2e/DialogEndToEnd.h"

#include "ui/connection/TFormPripojeni.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using kvsim::ModuleModel;

const QString ConnectedPrefix = QStringLiteral("Připojení úspěšně inicializováno. Připojen modul   ");

class ConnectionOverTransport : public DialogEndToEnd, public testing::WithParamInterface<Transport> {};

TEST_P(ConnectionOverTransport, StartsTheLinkAndIdentifiesTheModule)
{
    // Position in the dialog's speed list, one above the fixture's SpeedCode9600 of 4. A speed
    // other than the default shows that the choice is really passed on.
    constexpr int SpeedCode19200 = 5;
    AddModule(ModuleModel::KV430, 7);
    Serve(GetParam());

    EXPECT_EQ(Connect(GetParam(), QStringLiteral("7"), SpeedCode19200),
              ConnectedPrefix + QStringLiteral("KV-430   v.1.05"));
    EXPECT_TRUE(Data.Connected);
    EXPECT_NE(Data.LinkHandle, 0);
    EXPECT_EQ(Data.ModuleName, "KV-430   v.1.05");
    EXPECT_EQ(Data.InterfaceKind, GetParam().Kind);
    EXPECT_EQ(Data.ModuleAddress, 7);
    EXPECT_EQ(Data.BaudRate, 19200u);
    EXPECT_EQ(Data.Parity, GetParam().ParityIndex);
    EXPECT_EQ(Data.StatusText, "V pořádku");
    // The LAN kind goes through a UDP port, so a serial line's speed is looked up just for the COM
    // port kinds.
    if (GetParam().Kind != ikLanConverter) {
        const auto line = Served->Line();
        // Stops the test here, since the next check dereferences the optional.
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->Baud, 19200u) << "the speed reached the line";
    }
}

// The suffix of each test name comes from operator<< for Transport, so the Name fields must differ
// and hold just letters and digits. The two Modbus entries share a kind and differ in parity.
INSTANTIATE_TEST_SUITE_P(EveryTransport, ConnectionOverTransport,
                         testing::Values(Vexlink2, ModbusEven, ModbusNone, LanUdp),
                         testing::PrintToStringParamName());

class ConnectionDialog : public DialogEndToEnd {};

TEST_F(ConnectionDialog, IdentifiesEveryModel)
{
    // Identity holds the version in a field of four characters: "2.1" is padded to "2.1 ", so the
    // trailing blank is part of the expected text.
    const struct {
        ModuleModel Model;
        std::uint8_t Address;
        const char *Version;
        const char *Identity;
    } cases[] = {
        {ModuleModel::KV230, 1, "1.05", "KV-230   v.1.05"},
        {ModuleModel::KV232, 2, "2.1", "KV-232   v.2.1 "},
        {ModuleModel::KV430, 3, "0.98", "KV-430   v.0.98"},
        {ModuleModel::KV432, 200, "3.00", "KV-432   v.3.00"},
    };
    for (const auto &c : cases)
        AddModule(c.Model, c.Address).SetVersion(c.Version);
    Serve(Vexlink2);

    // One after another on the same bus: each start closes the link of the one before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Identity);
        // Each call builds a new dialog on the same Data, so the handle left by the previous round
        // is what the next start finds.
        EXPECT_EQ(Connect(Vexlink2, QString::number(c.Address)),
                  ConnectedPrefix + QString::fromUtf8(c.Identity));
        EXPECT_TRUE(Data.Connected);
        EXPECT_EQ(Data.ModuleName, c.Identity);
        EXPECT_EQ(Data.ModuleAddress, c.Address);
    }
}

TEST_F(ConnectionDialog, AFailedIdentificationReleasesThePort)
{
    AddModule(ModuleModel::KV232, 9);
    Serve(Vexlink2);

    // The one module on the bus has address 9, so nobody answers at 8 and the start fails after
    // the port was opened.
    EXPECT_EQ(Connect(Vexlink2, QStringLiteral("8")), QStringLiteral("Modul neodpovídá"));
    EXPECT_FALSE(Data.Connected);
    EXPECT_EQ(Data.LinkHandle, 0);

    // A port still held would give "Zařízení rozhraní používá jiný program".
    EXPECT_EQ(Connect(Vexlink2, QStringLiteral("9")), ConnectedPrefix + QStringLiteral("KV-232   v.1.05"));
    EXPECT_TRUE(Data.Connected);
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    // Passes on the base class result, which is false, so the event still reaches the dialog.
    // Returning true would swallow the paint.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(ConnectionDialog, StaysMovableAndRepaintsWhileTheModuleIsSilent)
{
    AddModule(ModuleModel::KV232, 9);
    Serve(Vexlink2);

    // Every few milliseconds during the start: the dialog is moved and asked to repaint.
    PaintCounter counter;
    // Connect keeps its dialog to itself, so the timer looks it up among the visible top-level
    // windows. The pointer dangles once Connect returns; the timer is stopped before events are
    // processed again.
    TFormPripojeni *dialog = nullptr;
    int moves = 0;
    int paintsBeforeMoving = 0;
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&] {
        if (dialog == nullptr) {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<TFormPripojeni *>(window); found != nullptr && found->isVisible())
                    dialog = found;
            if (dialog == nullptr)
                return;
            dialog->installEventFilter(&counter);
            // Still 0 at this point, because the filter was installed just now. The final check
            // therefore asks for at least one paint during the wait.
            paintsBeforeMoving = counter.Paints;
        }
        dialog->move(dialog->pos() + QPoint(1, 0));
        // Merely requests a repaint. The paint event arrives when the event loop runs, which is
        // what the counter proves.
        dialog->update();
        ++moves;
    });
    // The timer can fire only while events are processed, so a start that blocked the thread would
    // leave moves at 0.
    mover.start(5);

    EXPECT_EQ(Connect(Vexlink2, QStringLiteral("8")), QStringLiteral("Modul neodpovídá"));
    mover.stop();
    EXPECT_GE(moves, 3) << "events were handled while the module was waited for";
    EXPECT_GT(counter.Paints, paintsBeforeMoving);
    EXPECT_FALSE(Data.Connected);
}

} // namespace
