#pragma once

// The windows that watch or write a 32-bit word, over the fake link: replies are queued word
// by word, and the driver's texts for success and for a lost module are known.

#include "tests/fakes/FakeModule.h"

#include "module/BitWord.h"

#include <QLabel>

#include <array>
#include <string>

inline const QString DriverSuccessText = QStringLiteral(" Bez chyby");
inline const QString ModuleLostText = QStringLiteral(" Modul neodpovídá");
inline const QString NoLinkText = QStringLiteral(" Připojení k modulu není inicializováno.");
inline constexpr std::int32_t ModuleLostCode = 7;

class LiveWordTest : public FakeLinkTest {
protected:
    void ConnectWithTexts()
    {
        Connect();
        FakeDriver::SetErrorText(0, "Bez chyby");
        FakeDriver::SetErrorText(ModuleLostCode, "Modul neodpovídá");
    }

    static void QueueWord(const TBitWord &word)
    {
        FakeDriver::Reply reply;
        reply.Data = {word[0], word[1], word[2], word[3]};
        FakeDriver::QueueReply(reply);
    }

    static void QueueFailure()
    {
        FakeDriver::Reply reply;
        reply.Error = ModuleLostCode;
        FakeDriver::QueueReply(reply);
    }

    static std::size_t Sends() { return FakeDriver::CallsOf("Send").size(); }
};

// The value labels Label33..Label64 of a window, one string per column, top to bottom.
template <typename Window> std::array<std::string, 4> ShownColumns(const Window &window)
{
    std::array<std::string, 4> columns;
    for (int k = 0; k < BitWordBits; ++k)
        columns[static_cast<std::size_t>(PlaceOfBit(k).Column)] += window.Label(33 + k)->text().toStdString();
    return columns;
}
