/*
 * Puts a simulated bus behind a real transport and opens a link to it by filling in the connection
 * dialog. A test adds its modules, serves the bus and then connects; Connect asks the served bus
 * for its UDP port, so Serve has to come first. The link ends up in Data, which the test hands to
 * the dialogs it is about.
 */
#include "tests/e2e/DialogEndToEnd.h"

#include "link/LinkBinding.h"
#include "ui/connection/TFormPripojeni.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The least the connection dialog passes to the LAN driver.
const QString UdpTimeoutMs = QStringLiteral("1000");

} // namespace

std::ostream &operator<<(std::ostream &out, const Transport &transport)
{
    return out << transport.Name;
}

DialogEndToEnd::DialogEndToEnd()
{
    SetDataDefaults(&Data);
}

DialogEndToEnd::~DialogEndToEnd()
{
    // A handle of 0 means that no link is open. The link is closed before the served bus is taken
    // away, while its other end still exists.
    if (Data.LinkHandle != 0)
        LinkClose(Data.InterfaceKind, Data.LinkHandle);
    Served.reset();
    SetDriverFolder({});
}

kvsim::SimulatedModule &DialogEndToEnd::AddModule(kvsim::ModuleModel model, std::uint8_t address)
{
    return Bus.Add(std::make_unique<kvsim::SimulatedModule>(model, address));
}

void DialogEndToEnd::Serve(const Transport &transport)
{
    Served = std::make_unique<ServedBus>(transport.Kind, Bus);
}

QString DialogEndToEnd::Connect(const Transport &transport, const QString &moduleAddress, int speedCode)
{
    TFormPripojeni dialog;
    dialog.Data = &Data;
    dialog.show();
    dialog.ComboBox2->setCurrentIndex(transport.Kind);
    dialog.ComboBox2Change();
    if (transport.Kind == ikLanConverter) {
        dialog.Edit2->setText(QStringLiteral("127.0.0.1"));
        dialog.Edit3->setText(QString::number(Served->UdpPort()));
        dialog.Edit4->setText(UdpTimeoutMs);
    } else {
        dialog.Edit2->setText(QString::number(ServedBus::ComPort));
        dialog.ComboBox3->setCurrentIndex(transport.ParityIndex);
    }
    dialog.Edit1->setText(moduleAddress);
    dialog.ComboBox1->setCurrentIndex(speedCode);
    dialog.Button1Click();
    if (!StartEnded(dialog))
        ADD_FAILURE() << "the start did not end";
    return dialog.Panel1->text();
}

bool DialogEndToEnd::StartEnded(const TFormPripojeni &dialog)
{
    // Serves Qt events while it waits, so the start can finish and show its result. After 30
    // seconds it gives up and returns false.
    return QTest::qWaitFor([&dialog] { return !dialog.StartRunning(); }, 30000);
}

std::uint8_t DialogEndToEnd::MemoryByte(std::size_t module, std::uint8_t address)
{
    return Bus.WithModule(module, [address](kvsim::SimulatedModule &simulated) {
        // Reads block 0; value() throws for a cell that can't be read.
        return simulated.Memory().Read(0, address).value();
    });
}
