#pragma once

#include "tests/e2e/ServedBus.h"

#include "core/TData.h"
#include "sim/SimulatedBus.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <ostream>

class TFormPripojeni;

// An interface kind as the user picks it in the connection dialog.
struct Transport {
    const char *Name;
    std::uint8_t Kind;
    int ParityIndex = 0; // position in the parity list; only the Modbus kind shows it
};

std::ostream &operator<<(std::ostream &out, const Transport &transport);

inline constexpr Transport Vexlink2{"Vexlink2", ikComPort};
inline constexpr Transport ModbusEven{"ModbusEven", ikModbusCom, 0};
inline constexpr Transport ModbusNone{"ModbusNone", ikModbusCom, 2};
inline constexpr Transport LanUdp{"LanUdp", ikLanConverter};

// The simulated bus served over a transport and the program data the dialogs share; the link a
// test opened is closed again at its end.
class DialogEndToEnd : public testing::Test {
protected:
    static constexpr int SpeedCode9600 = 4;

    DialogEndToEnd();
    ~DialogEndToEnd() override;

    kvsim::SimulatedModule &AddModule(kvsim::ModuleModel model, std::uint8_t address);
    void Serve(const Transport &transport);
    // Fills in the connection dialog as the user would and presses "Inicializace připojení";
    // the text of the status field.
    QString Connect(const Transport &transport, const QString &moduleAddress, int speedCode = SpeedCode9600);
    // True once the dialog's start of the link has ended and shown its result.
    static bool StartEnded(const TFormPripojeni &dialog);
    std::uint8_t MemoryByte(std::size_t module, std::uint8_t address);

    kvsim::SimulatedBus Bus;
    std::unique_ptr<ServedBus> Served;
    TData Data{};
};
