#pragma once

// The windows that watch or write a 32-bit word, over the fake link: replies are queued word
// by word, and the driver's texts for success and for a lost module are known.

#include "tests/fakes/FakeModule.h"

#include "module/BitWord.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTest>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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

// A module whose word the test changes while the window reads it on the link's thread: the
// responder and the test share only atomics.
struct LiveWordModule {
    using TClock = std::chrono::steady_clock;
    std::atomic<std::uint32_t> Word = 0; // data byte 1 least significant
    std::atomic<std::int32_t> Error = 0; // of the readings
    std::atomic<std::int32_t> ClearError = 0;
    std::atomic<int> Reads = 0;
    std::atomic<int> Clears = 0;
    std::atomic<bool> Reading = false;
    std::atomic<int> ReadingTookMs = 0;
    std::atomic<int> HoldReading = 0; // the reading with this number waits for Release
    std::atomic<bool> Release = false;
    std::atomic<bool> ClearDuringReading = false;
    std::atomic<bool> HoldAfterClear = false; // the reading after a clear waits for Release

    static constexpr std::size_t MaxTimes = 64;
    std::array<TClock::time_point, MaxTimes> Began{}, Ended{}; // of the first readings
    std::atomic<int> TimesKept = 0;

    void Attach(std::uint8_t readCommand, std::uint8_t clearCommand = 0)
    {
        FakeDriver::SetResponder(
            [this, readCommand, clearCommand](const std::array<std::uint8_t, 8> &request) {
                FakeDriver::Reply reply;
                if (clearCommand != 0 && request[1] == clearCommand) {
                    ClearDuringReading = ClearDuringReading || Reading;
                    ++Clears;
                    if (HoldAfterClear)
                        HoldReading = Reads + 1;
                    reply.Error = ClearError;
                    return reply;
                }
                if (request[1] != readCommand)
                    return reply;
                Reading = true;
                const int number = ++Reads;
                const TClock::time_point began = TClock::now();
                std::this_thread::sleep_for(std::chrono::milliseconds(ReadingTookMs.load()));
                for (int k = 0; k < 10000 && number == HoldReading && !Release; ++k)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                reply.Error = Error;
                const std::uint32_t word = Word;
                reply.Data = {std::int32_t(word & 0xFF), std::int32_t((word >> 8) & 0xFF),
                              std::int32_t((word >> 16) & 0xFF), std::int32_t(word >> 24)};
                if (number <= int(MaxTimes)) {
                    Began[std::size_t(number - 1)] = began;
                    Ended[std::size_t(number - 1)] = TClock::now();
                    TimesKept = number;
                }
                Reading = false;
                return reply;
            });
    }

    // Waits on the window's thread until count readings begun after this call have ended and
    // what they handed over has reached the window.
    bool ReadingsShown(int count = 1) const
    {
        const int last = Reads + count + 1; // its start comes after the hand-over before it
        const bool ended = QTest::qWaitFor([&] { return Reads > last || (Reads == last && !Reading); }, 5000);
        QCoreApplication::processEvents();
        return ended;
    }
};

// Counts what a window is handed from another thread: each hand-over is one queued call.
class HandOverCounter : public QObject {
public:
    explicit HandOverCounter(QObject *window) { window->installEventFilter(this); }
    int Count() const { return HandOvers; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++HandOvers;
        return false;
    }

private:
    int HandOvers = 0;
};

// The value labels Label33..Label64 of a window, one string per column, top to bottom.
template <typename Window> std::array<std::string, 4> ShownColumns(const Window &window)
{
    std::array<std::string, 4> columns;
    for (int k = 0; k < BitWordBits; ++k)
        columns[static_cast<std::size_t>(PlaceOfBit(k).Column)] += window.Label(33 + k)->text().toStdString();
    return columns;
}
