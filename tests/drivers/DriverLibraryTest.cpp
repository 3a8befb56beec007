// The driver libraries as the tool uses them: loaded with dlopen, called through the C ABI.
#include "abi/DriverAbi.h"
#include "abi/DriverCode.h"
#include "abi/Windows1250.h"
#include "drivers/protocol/ModbusRtuFrame.h"
#include "drivers/protocol/Vexlink2Frame.h"
#include "drivers/transport/DeviceMapLoading.h"

#include "PtyPeer.h"
#include "UdpPeer.h"
#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <dlfcn.h>
#include <fstream>
#include <sys/stat.h>

namespace {

// A driver library's file and the prefix of its exported names.
struct Kind {
    const char *FileName;
    const char *Prefix;
};

// The tests pick a kind by its position: 0 is the COM port driver, 3 USB, 4 LAN, 5 Modbus and 6
// the multi-channel card. Changing the order would make them call Init or SetConfig with the wrong
// signature.
constexpr Kind Kinds[] = {
    {"libkcom310.so", "KCOM310"},     {"libkisx310.so", "KISX310"}, {"libkpcx3310.so", "KPCX3310"},
    {"libkusx3310.so", "KUSX3310"},   {"libklx3310.so", "KLX3310"}, {"libkmcom310.so", "KMCOM310"},
    {"libkpcx3314q.so", "KPCX3314Q"},
};

// The last four entries are the data values. The peers send them back with some of them replaced,
// so a reply shows which values came from the module.
const std::array<std::int32_t, 8> ReadRangeRequest{1, 102, 0, 0, 5, 5, 0, 0};

// One driver library, loaded from a folder of its own (a copy, so that its mapping file is the
// test's and the copy is not the same loaded object as any other).
class DriverLibrary {
public:
    DriverLibrary(const Kind &kind, const std::string &deviceMap) : prefix_(kind.Prefix)
    {
        const auto file = folder_.Path() / kind.FileName;
        std::filesystem::copy_file(std::filesystem::path(KV_BIN_DIR) / kind.FileName, file);
        std::ofstream(folder_.Path() / DeviceMapFileName) << deviceMap;
        // RTLD_NOW makes an unresolved symbol fail here and not at the first call; RTLD_LOCAL
        // keeps the symbols of several loaded drivers apart. On failure the handle stays null, so
        // a test has to check Loaded() before it uses Entry().
        library_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    // Runs before the folder member is destroyed, so the library is unloaded before its file is
    // removed. Function pointers taken from Entry() are dead from then on.
    ~DriverLibrary()
    {
        if (library_ != nullptr)
            dlclose(library_);
    }
    // A copy would close the same handle a second time.
    DriverLibrary(const DriverLibrary &) = delete;
    DriverLibrary &operator=(const DriverLibrary &) = delete;

    bool Loaded() const { return library_ != nullptr; }
    const std::filesystem::path &Folder() const { return folder_.Path(); }

    // Joins prefix and name, so "Init" on the first kind looks up KCOM310_Init. A missing symbol
    // gives null. The function type is taken on trust from the caller: a type that does not match
    // the exported function compiles, but calling through it is undefined.
    template <typename Function> Function Entry(const std::string &name) const
    {
        return reinterpret_cast<Function>(dlsym(library_, (prefix_ + "_" + name).c_str()));
    }

private:
    TemporaryFolder folder_;
    std::string prefix_;
    void *library_ = nullptr;
};

// Fetches the text of a code. The driver writes one character per 32-bit entry, beginning at entry
// 1 while entry 0 stays 0. The loop stops at the first zero or after 99 characters, and the result
// is in Windows-1250, not UTF-8.
std::string TextOf(const DriverLibrary &library, std::int32_t code)
{
    std::array<std::int32_t, KV_TEXT_BUFFER_ENTRIES> text{};
    EXPECT_EQ(library.Entry<KvErrorFn>("Error")(code, text.data()), 0);
    EXPECT_EQ(text[0], 0);
    std::string codes;
    for (std::size_t i = 1; i < 100 && text[i] != 0; ++i)
        codes += static_cast<char>(text[i]);
    return codes;
}

// Makes a peer that echoes each request with a chosen status and third data value.
// ReadRangeRequest with d3 = 3 thus comes back as 5, 5, 3, 0. The reply reuses the request's
// sequence number, which ties it to that request.
PtyPeer::Responder AnswerRangeReads(std::uint8_t status, std::uint8_t d3)
{
    return Vexlink2Responder([status, d3](const Vexlink2::DecodedFrame &request) {
        KvMessage reply = request.Message;
        reply.Status = status;
        reply.Data[2] = d3;
        return BytesOf(Vexlink2::EncodeReply(reply, request.Sequence));
    });
}

TEST(DriverLibrary, EveryKindExportsItsSevenEntryPoints)
{
    for (const auto &kind : Kinds) {
        DriverLibrary library(kind, "");
        ASSERT_TRUE(library.Loaded()) << kind.FileName << ": " << dlerror();
        for (const char *entry : {"Version", "Init", "SetConfig", "GetConfig", "Send", "Done", "Error"})
            EXPECT_NE(library.Entry<void *>(entry), nullptr) << kind.Prefix << "_" << entry;
        EXPECT_EQ(library.Entry<KvVersionFn>("Version")(), 100);
        // The expected text is converted first, since a letter such as "ř" takes two bytes in
        // UTF-8 and one in Windows-1250.
        EXPECT_EQ(TextOf(library, 0), Utf8ToWindows1250("V pořádku"));
        EXPECT_EQ(TextOf(library, DriverCode::Timeout), Utf8ToWindows1250("Modul neodpovídá"));
    }
}

TEST(DriverLibrary, BadHandlesAndNullPointersGiveCodes)
{
    DriverLibrary library(Kinds[0], "");
    ASSERT_TRUE(library.Loaded());
    const auto init = library.Entry<KvInitValueFn>("Init");
    const auto setConfig = library.Entry<KvSetConfigFn>("SetConfig");
    const auto getConfig = library.Entry<KvGetConfigFn>("GetConfig");
    const auto send = library.Entry<KvSendFn>("Send");
    const auto done = library.Entry<KvDoneFn>("Done");
    const auto error = library.Entry<KvErrorFn>("Error");

    std::array<std::int32_t, KV_REPLY_BUFFER_ENTRIES> reply{};
    std::int32_t status = 0;
    std::int32_t errorOut = 0;
    // No Init has succeeded in this library, so even the small positive numbers are not open
    // handles.
    for (std::int32_t handle : {0, 1, 16, 17, -1}) {
        EXPECT_EQ(send(handle, ReadRangeRequest.data(), reply.data(), &status, &errorOut),
                  DriverCode::InvalidHandle);
        // The code comes back twice, as the return value and through the error pointer.
        EXPECT_EQ(errorOut, DriverCode::InvalidHandle);
        EXPECT_EQ(setConfig(handle, 9600, 500, 2), DriverCode::InvalidHandle);
    }
    // Handle 1 is not open, yet the answer is InvalidParameter: the pointers are checked before
    // the handle.
    EXPECT_EQ(send(1, nullptr, reply.data(), &status, &errorOut), DriverCode::InvalidParameter);
    EXPECT_EQ(send(1, ReadRangeRequest.data(), nullptr, &status, &errorOut), DriverCode::InvalidParameter);
    EXPECT_EQ(send(1, ReadRangeRequest.data(), reply.data(), &status, nullptr), DriverCode::InvalidParameter);

    std::int32_t baud = 0;
    // One valid pointer is not enough, all three outputs are needed.
    EXPECT_EQ(getConfig(1, &baud, nullptr, nullptr), DriverCode::InvalidParameter);
    std::int32_t handle = 7;
    EXPECT_EQ(done(&handle), DriverCode::InvalidHandle);
    EXPECT_EQ(done(nullptr), DriverCode::InvalidParameter);
    EXPECT_EQ(error(0, nullptr), DriverCode::InvalidParameter);
    EXPECT_EQ(init(nullptr, 1), DriverCode::InvalidParameter);
    for (std::int32_t port : {0, -3, 257}) {
        // Given a value other than 0 so that the check below can tell that a failed Init clears
        // the handle.
        handle = 5;
        EXPECT_EQ(init(&handle, port), DriverCode::InvalidParameter) << port;
        EXPECT_EQ(handle, 0);
    }
}

TEST(DriverLibrary, InvalidInitBlocksAreRejected)
{
    DriverLibrary lan(Kinds[4], "");
    DriverLibrary multiCard(Kinds[6], "");
    ASSERT_TRUE(lan.Loaded() && multiCard.Loaded());
    const auto lanInit = lan.Entry<KvInitBlockFn>("Init");
    const auto multiCardInit = multiCard.Entry<KvInitBlockFn>("Init");

    static const char address[] = "127.0.0.1";
    // Builds the block of the LAN driver: the address of the text as an integer, then port,
    // timeout and IP version. The block does not own the text, which must live until Init has
    // returned; the literals used here do.
    const auto lanBlock = [](const char *text, KvInitEntry port, KvInitEntry timeout, KvInitEntry version) {
        std::array<KvInitEntry, KV_INIT_BLOCK_ENTRIES> block{};
        block = {reinterpret_cast<KvInitEntry>(text), port, timeout, version};
        return block;
    };
    struct Case {
        std::array<KvInitEntry, KV_INIT_BLOCK_ENTRIES> Block;
        std::int32_t Expected;
    };
    const Case cases[] = {
        {lanBlock(nullptr, 5000, 1000, 4), DriverCode::InvalidIpAddress},
        {lanBlock("10.0.0.300", 5000, 1000, 4), DriverCode::InvalidIpAddress},
        // Short and hexadecimal forms would reach another host than the one typed.
        {lanBlock("192.168.1", 5000, 1000, 4), DriverCode::InvalidIpAddress},
        {lanBlock("0x7f.1", 5000, 1000, 4), DriverCode::InvalidIpAddress},
        {lanBlock("127.1", 5000, 1000, 4), DriverCode::InvalidIpAddress},
        {lanBlock("2130706433", 5000, 1000, 4), DriverCode::InvalidIpAddress},
        {lanBlock("127.0.0.1", 5000, 1000, 6), DriverCode::InvalidIpAddress},
        {lanBlock("fe80::1", 5000, 1000, 4), DriverCode::InvalidIpAddress},
        {lanBlock(address, 0, 1000, 4), DriverCode::InvalidParameter},
        {lanBlock(address, 70000, 1000, 4), DriverCode::InvalidParameter},
        {lanBlock(address, 5000, 0, 4), DriverCode::InvalidParameter},
        {lanBlock(address, 5000, 1000, 5), DriverCode::InvalidParameter},
    };
    for (const auto &c : cases) {
        // Starts as 3 in every round, so a 0 afterwards was written by the failing Init.
        std::int32_t handle = 3;
        EXPECT_EQ(lanInit(&handle, c.Block.data()), c.Expected);
        EXPECT_EQ(handle, 0);
    }
    std::int32_t handle = 0;
    EXPECT_EQ(lanInit(&handle, nullptr), DriverCode::InvalidParameter);
    EXPECT_EQ(multiCardInit(&handle, nullptr), DriverCode::InvalidParameter);
    // The channel stands in the last of the four entries and counts from 0, so 4 is the first
    // number past the card's four channels.
    std::array<KvInitEntry, KV_INIT_BLOCK_ENTRIES> channel4{0, 0, 0, 4};
    EXPECT_EQ(multiCardInit(&handle, channel4.data()), DriverCode::InvalidParameter);
}

TEST(DriverLibrary, AnAbsentDeviceFailsInInit)
{
    DriverLibrary library(Kinds[0], "");
    ASSERT_TRUE(library.Loaded());
    // The path lies in the library's own folder, which is known only after construction, so the
    // map is rewritten once the library is loaded. That works because Init reads the file, not the
    // loading of the library.
    std::ofstream(library.Folder() / DeviceMapFileName)
        << "COM3 = " << (library.Folder() / "absent").string() << "\n";
    std::int32_t handle = 9;
    EXPECT_EQ(library.Entry<KvInitValueFn>("Init")(&handle, 3), DriverCode::DeviceNotFound);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(TextOf(library, DriverCode::DeviceNotFound), Utf8ToWindows1250("Zařízení rozhraní nenalezeno"));
}

TEST(DriverLibrary, AMappingFileThatIsNoRegularFileFailsInit)
{
    DriverLibrary library(Kinds[3], "");
    ASSERT_TRUE(library.Loaded());
    const auto mapFile = library.Folder() / DeviceMapFileName;
    // The constructor has already written a regular file here, and mkfifo fails on a name that
    // exists.
    std::filesystem::remove(mapFile);
    ASSERT_EQ(mkfifo(mapFile.c_str(), 0600), 0);
    std::int32_t handle = 9;
    // With no writer on the FIFO, a driver that simply opened it for reading would hang in this
    // call.
    EXPECT_EQ(library.Entry<KvInitPlainFn>("Init")(&handle), DriverCode::DeviceMapUnusable);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(TextOf(library, DriverCode::DeviceMapUnusable),
              Utf8ToWindows1250("Neplatný soubor kvdevices.conf"));
}

TEST(DriverLibrary, ComPortLinkFromInitToDone)
{
    PtyPeer peer;
    peer.Start(AnswerRangeReads(0x42, 3));
    DriverLibrary library(Kinds[0], "COM2 = " + peer.DevicePath() + "\n");
    ASSERT_TRUE(library.Loaded());

    std::int32_t handle = 0;
    ASSERT_EQ(library.Entry<KvInitValueFn>("Init")(&handle, 2), DriverCode::Ok);
    EXPECT_GT(handle, 0);
    // The same device cannot be opened twice.
    std::int32_t second = 0;
    // The first link is still open and holds the device, so the second Init gets a code of its own
    // instead of a general failure.
    EXPECT_EQ(library.Entry<KvInitValueFn>("Init")(&second, 2), DriverCode::DeviceBusy);

    EXPECT_EQ(library.Entry<KvSetConfigFn>("SetConfig")(handle, 19200, 500, 2), DriverCode::Ok);
    // A refused call must leave the settings as they were: after this one and the next, which asks
    // for zero attempts, GetConfig still reports 19200, 500 and 2.
    EXPECT_EQ(library.Entry<KvSetConfigFn>("SetConfig")(handle, 12345, 500, 2), DriverCode::UnsupportedSpeed);
    EXPECT_EQ(library.Entry<KvSetConfigFn>("SetConfig")(handle, 9600, 500, 0), DriverCode::InvalidParameter);
    std::int32_t baud = 0, timeout = 0, mode = 0;
    EXPECT_EQ(library.Entry<KvGetConfigFn>("GetConfig")(handle, &baud, &timeout, &mode), DriverCode::Ok);
    EXPECT_EQ(std::tie(baud, timeout, mode), std::make_tuple(19200, 500, 2));

    std::array<std::int32_t, KV_REPLY_BUFFER_ENTRIES> reply{};
    std::int32_t status = 0;
    // Starts as -1 to show that a successful Send writes 0 here.
    std::int32_t error = -1;
    const auto send = library.Entry<KvSendFn>("Send");
    ASSERT_EQ(send(handle, ReadRangeRequest.data(), reply.data(), &status, &error), DriverCode::Ok);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(status, 0x42);
    // The 3 comes from the peer, the other values are those of the request.
    EXPECT_EQ((std::array{reply[0], reply[1], reply[2], reply[3]}), (std::array{5, 5, 3, 0}));

    // 256 does not fit into the byte that a data value has in the frame. It has to be refused,
    // since cutting it down would send 0.
    const std::array<std::int32_t, 8> outOfRange{1, 102, 0, 0, 256, 5, 0, 0};
    EXPECT_EQ(send(handle, outOfRange.data(), reply.data(), &status, &error), DriverCode::InvalidParameter);

    // Done sets the handle to 0, so the old number is kept to try it once more.
    const std::int32_t closed = handle;
    EXPECT_EQ(library.Entry<KvDoneFn>("Done")(&handle), DriverCode::Ok);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(send(closed, ReadRangeRequest.data(), reply.data(), &status, &error),
              DriverCode::InvalidHandle);
    // Status and reply are cleared when Send fails as well. Nothing of the earlier exchange, with
    // its 0x42 and 3, can be mistaken for a fresh answer.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reply[2], 0);
}

TEST(DriverLibrary, TheFourthSetConfigValueIsTheNumberOfAttempts)
{
    // Atomic because the responder may run on another thread than the test. It is declared before
    // the peer, whose responder refers to it, and so outlives the peer.
    std::atomic<int> requests = 0;
    PtyPeer peer;
    // Every odd request goes unanswered.
    peer.Start(Vexlink2Responder([&requests](const Vexlink2::DecodedFrame &request) {
        return ++requests % 2 == 1 ? PtyPeer::Bytes{}
                                   : BytesOf(Vexlink2::EncodeReply(request.Message, request.Sequence));
    }));
    DriverLibrary library(Kinds[0], "COM1 = " + peer.DevicePath());
    ASSERT_TRUE(library.Loaded());
    std::int32_t handle = 0;
    ASSERT_EQ(library.Entry<KvInitValueFn>("Init")(&handle, 1), DriverCode::Ok);
    const auto setConfig = library.Entry<KvSetConfigFn>("SetConfig");
    const auto send = library.Entry<KvSendFn>("Send");
    std::array<std::int32_t, KV_REPLY_BUFFER_ENTRIES> reply{};
    std::int32_t status = 0, error = 0;

    // With one attempt, request 1 is lost and the call times out; request 2 of the next call is
    // answered.
    ASSERT_EQ(setConfig(handle, 9600, 100, 1), DriverCode::Ok);
    EXPECT_EQ(send(handle, ReadRangeRequest.data(), reply.data(), &status, &error), DriverCode::Timeout);
    EXPECT_EQ(send(handle, ReadRangeRequest.data(), reply.data(), &status, &error), DriverCode::Ok);
    // With two attempts a single call is enough: request 3 is lost and its repetition, request 4,
    // is answered. The count of 4 also shows that no call sent more than it was allowed to.
    ASSERT_EQ(setConfig(handle, 9600, 100, 2), DriverCode::Ok);
    EXPECT_EQ(send(handle, ReadRangeRequest.data(), reply.data(), &status, &error), DriverCode::Ok);
    EXPECT_EQ(requests, 4);
    library.Entry<KvDoneFn>("Done")(&handle);
}

TEST(DriverLibrary, EverySerialVexlink2KindFindsItsMappedDevice)
{
    struct Case {
        int KindIndex;
        std::string Key;
        // Hides the three forms of Init, which take a number, nothing or a block, so that one loop
        // can run all kinds.
        std::function<std::int32_t(const DriverLibrary &, std::int32_t &)> Init;
    };
    // Channel 1 counted from 0, whose key is EUART2.
    const std::array<KvInitEntry, KV_INIT_BLOCK_ENTRIES> channel2{0, 0, 0, 1};
    // The ISA base 0x2A0 leads to the key ISA2A0. The key "usb" is in small letters on purpose:
    // the driver has to find it all the same.
    const Case cases[] = {
        {1, "ISA2A0",
         [](const DriverLibrary &l, std::int32_t &h) { return l.Entry<KvInitValueFn>("Init")(&h, 0x2A0); }},
        {2, "PCI",
         [](const DriverLibrary &l, std::int32_t &h) { return l.Entry<KvInitPlainFn>("Init")(&h); }},
        {3, "usb",
         [](const DriverLibrary &l, std::int32_t &h) { return l.Entry<KvInitPlainFn>("Init")(&h); }},
        {6, "EUART2",
         [&channel2](const DriverLibrary &l, std::int32_t &h) {
             return l.Entry<KvInitBlockFn>("Init")(&h, channel2.data());
         }},
    };
    for (const auto &c : cases) {
        PtyPeer peer;
        peer.Start(AnswerRangeReads(0, 1));
        // Every round has its own peer and its own library folder, so a device found can only come
        // from this round's single mapping line.
        DriverLibrary library(Kinds[c.KindIndex], c.Key + " = " + peer.DevicePath());
        ASSERT_TRUE(library.Loaded());
        std::int32_t handle = 0;
        // Stops on failure, since the handle would be 0 and the Send below would only repeat the
        // error.
        ASSERT_EQ(c.Init(library, handle), DriverCode::Ok) << c.Key;
        std::array<std::int32_t, KV_REPLY_BUFFER_ENTRIES> reply{};
        std::int32_t status = 0, error = 0;
        EXPECT_EQ(
            library.Entry<KvSendFn>("Send")(handle, ReadRangeRequest.data(), reply.data(), &status, &error),
            DriverCode::Ok)
            << c.Key;
        EXPECT_EQ(reply[2], 1);
        EXPECT_EQ(library.Entry<KvDoneFn>("Done")(&handle), DriverCode::Ok);
    }
}

// The twelve speeds of the address dialog, 691200 Bd among them, which has no B* constant.
TEST(DriverLibrary, BothSerialKindsSetEverySpeedOfTheSpeedList)
{
    constexpr std::int32_t Speeds[] = {600,   1200,  2400,   4800,   9600,   19200,
                                       38400, 57600, 115200, 230400, 460800, 691200};
    // Position 0 is the COM port driver and 5 the Modbus one; both open COM1 by number.
    for (const int kindIndex : {0, 5}) {
        const char *prefix = Kinds[kindIndex].Prefix;
        PtyPeer peer;
        DriverLibrary library(Kinds[kindIndex], "COM1 = " + peer.DevicePath());
        ASSERT_TRUE(library.Loaded());
        std::int32_t handle = 0;
        ASSERT_EQ(library.Entry<KvInitValueFn>("Init")(&handle, 1), DriverCode::Ok) << prefix;
        // The Modbus driver's SetConfig takes one argument more, so the call must go through the
        // matching function type.
        const auto setConfig = [&](std::int32_t baud) {
            return kindIndex == 5 ? library.Entry<KvSetConfigModbusFn>("SetConfig")(handle, baud, 500, 2, 1)
                                  : library.Entry<KvSetConfigFn>("SetConfig")(handle, baud, 500, 2);
        };
        for (const std::int32_t baud : Speeds) {
            EXPECT_EQ(setConfig(baud), DriverCode::Ok) << prefix << " at " << baud;
            // Reads the speed from the other end of the line. A driver that only stored the number
            // and returned Ok would fail here.
            EXPECT_EQ(peer.LineSpeed(), static_cast<unsigned>(baud)) << prefix << " at " << baud;
        }
        std::int32_t baud = 0, timeout = 0, attempts = 0;
        EXPECT_EQ(library.Entry<KvGetConfigFn>("GetConfig")(handle, &baud, &timeout, &attempts),
                  DriverCode::Ok);
        // The last speed of the list is the one in force.
        EXPECT_EQ(baud, 691200);
        // 345600 is half of the highest speed but not in the list. The refusal must come before
        // the line is touched, so the peer still sees 691200.
        EXPECT_EQ(setConfig(345600), DriverCode::UnsupportedSpeed) << prefix;
        EXPECT_EQ(peer.LineSpeed(), 691200u) << prefix;
        library.Entry<KvDoneFn>("Done")(&handle);
    }
}

TEST(DriverLibrary, ModbusKindFillsTheWorkArrayLikeTheRequest)
{
    PtyPeer peer;
    // The reply is the request with a status and the last two data values replaced, which lets the
    // test below tell echoed entries from answered ones.
    peer.Start(ModbusResponder([](const KvMessage &request) {
        KvMessage reply = request;
        reply.Status = 3;
        reply.Data[2] = 30;
        reply.Data[3] = 40;
        return ModbusRtu::EncodeMessage(reply);
    }));
    DriverLibrary library(Kinds[5], "COM4 = " + peer.DevicePath());
    ASSERT_TRUE(library.Loaded());
    std::int32_t handle = 0;
    ASSERT_EQ(library.Entry<KvInitValueFn>("Init")(&handle, 4), DriverCode::Ok);
    const auto setConfig = library.Entry<KvSetConfigModbusFn>("SetConfig");
    EXPECT_EQ(setConfig(handle, 19200, 500, 2, 1), DriverCode::Ok);
    // The last argument may be 0 or 1, as the calls in these tests show, but not 3.
    EXPECT_EQ(setConfig(handle, 19200, 500, 2, 3), DriverCode::InvalidParameter);

    const auto send = library.Entry<KvSendModbusFn>("Send");
    // The last eight entries are the same as ReadRangeRequest; the four before them belong to the
    // Modbus wrapping, the second being the function.
    const std::array<std::int32_t, 12> request{1, 69, 0, 8, 1, 102, 0, 0, 5, 5, 0, 0};
    std::array<std::int32_t, KV_REPLY_BUFFER_ENTRIES> work;
    // Filled with -1 so that any entry the driver leaves untouched shows.
    work.fill(-1);
    std::int32_t unused = -1, error = -1;
    ASSERT_EQ(send(handle, request.data(), 12, work.data(), &unused, &error), DriverCode::Ok);
    EXPECT_EQ(error, 0);
    // The reply keeps the layout of the request: the status 3 lands in entry 7 and the values 30
    // and 40 in entries 10 and 11. The zero after them and the one at the very end show that the
    // rest of the array is cleared.
    EXPECT_EQ((std::vector(work.begin(), work.begin() + 13)),
              (std::vector<std::int32_t>{1, 69, 0, 8, 1, 102, 0, 3, 5, 5, 30, 40, 0}));
    EXPECT_EQ(work.back(), 0);

    // The length passed is 8 while this request needs 12 entries, so it is refused.
    EXPECT_EQ(send(handle, request.data(), 8, work.data(), &unused, &error), DriverCode::InvalidParameter);
    const std::array<std::int32_t, 12> otherFunction{1, 70, 0, 8, 1, 102, 0, 0, 5, 5, 0, 0};
    EXPECT_EQ(send(handle, otherFunction.data(), 12, work.data(), nullptr, &error),
              DriverCode::InvalidParameter);
    EXPECT_EQ(error, DriverCode::InvalidParameter);
    library.Entry<KvDoneFn>("Done")(&handle);
}

// A line that carries a byte every 0.3 ms and no module: the request is held back one reply
// timeout at most while the driver waits for silence, so an exchange ends within attempts x
// (hold + reply timeout + both frames' time on the line).
TEST(DriverLibrary, AModbusExchangeEndsInTimeOnALineThatNeverFallsSilent)
{
    using namespace std::chrono;
    PtyPeer peer;
    peer.Babble(0x55, microseconds(300));
    DriverLibrary library(Kinds[5], "COM4 = " + peer.DevicePath());
    ASSERT_TRUE(library.Loaded());
    std::int32_t handle = 0;
    ASSERT_EQ(library.Entry<KvInitValueFn>("Init")(&handle, 4), DriverCode::Ok);
    const auto setConfig = library.Entry<KvSetConfigModbusFn>("SetConfig");
    const auto send = library.Entry<KvSendModbusFn>("Send");
    const std::array<std::int32_t, 12> request{1, 69, 0, 8, 1, 102, 0, 0, 5, 5, 0, 0};
    std::array<std::int32_t, KV_REPLY_BUFFER_ENTRIES> work{};
    constexpr std::int32_t Baud = 19200;
    // Two frames of 14 bytes at 11 bits each are 308 bits, about 16 ms at 19200 Bd.
    const auto framesOnLine = microseconds(2 * 14 * 11 * 1'000'000 / Baud);
    // Scheduling on a loaded machine; far below the one timeout more that a second wait for silence costs.
    const auto slack = milliseconds(60);
    for (const std::int32_t timeoutMs : {50, 150, 300}) {
        for (const std::int32_t attempts : {1, 2}) {
            ASSERT_EQ(setConfig(handle, Baud, timeoutMs, attempts, 0), DriverCode::Ok);
            std::int32_t unused = 0, error = 0;
            const auto start = steady_clock::now();
            const std::int32_t code = send(handle, request.data(), 12, work.data(), &unused, &error);
            const auto elapsed = steady_clock::now() - start;
            // The exact code is left open, because the noise may be taken for a broken reply or
            // for none at all. Only success would be wrong, as no module is there.
            EXPECT_NE(code, DriverCode::Ok);
            // The doubled timeout covers the hold before sending and the wait for the reply. For
            // 150 ms and two attempts the limit is 2 x (300 + 16 + 60), about 752 ms.
            const auto bound = attempts * (2 * milliseconds(timeoutMs) + framesOnLine + slack);
            EXPECT_LE(elapsed, bound)
                << timeoutMs << " ms, " << attempts
                << " attempts: " << duration_cast<milliseconds>(elapsed).count() << " ms";
        }
    }
    library.Entry<KvDoneFn>("Done")(&handle);
}

TEST(DriverLibrary, LanKindTakesItsAddressFromTheInitBlock)
{
    UdpPeer converter("127.0.0.1");
    ASSERT_TRUE(converter.Valid());
    // Answers with four characters as data and the sequence number of the request. The list holds
    // one datagram, but the peer could be given several.
    converter.Start([](const LanDatagram::Decoded &request) {
        KvMessage reply = request.Message;
        reply.Data = {'K', 'V', '-', '4'};
        return std::vector<UdpPeer::Answer>{{LanDatagram::EncodeReply(request.Sequence, reply)}};
    });
    DriverLibrary library(Kinds[4], "");
    ASSERT_TRUE(library.Loaded());

    // A string and not a literal, so that the text can be overwritten after Init.
    std::string address = "127.0.0.1";
    std::array<KvInitEntry, KV_INIT_BLOCK_ENTRIES> block{reinterpret_cast<KvInitEntry>(address.c_str()),
                                                         converter.Port(), 2000, 4};
    std::int32_t handle = 0;
    ASSERT_EQ(library.Entry<KvInitBlockFn>("Init")(&handle, block.data()), DriverCode::Ok);
    // The new text is longer and may move the buffer, so the pointer in the block no longer leads
    // to the address. The Send below succeeds only if the driver took what it needed during Init.
    address = "the block is only valid during Init";
    EXPECT_EQ(library.Entry<KvSetConfigFn>("SetConfig")(handle, 115200, 500, 2), DriverCode::Ok);

    const std::array<std::int32_t, 8> identify{1, 200, 0, 0, 0, 0, 0, 0};
    std::array<std::int32_t, KV_REPLY_BUFFER_ENTRIES> reply{};
    std::int32_t status = 0, error = 0;
    ASSERT_EQ(library.Entry<KvSendFn>("Send")(handle, identify.data(), reply.data(), &status, &error),
              DriverCode::Ok);
    // Each character arrives as the number of its code in an entry of its own.
    EXPECT_EQ((std::array{reply[0], reply[1], reply[2], reply[3]}),
              (std::array<std::int32_t, 4>{'K', 'V', '-', '4'}));
    EXPECT_EQ(library.Entry<KvDoneFn>("Done")(&handle), DriverCode::Ok);
}

} // namespace
