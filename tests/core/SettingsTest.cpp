/*
 * Exercises loading and saving of the connection settings, mostly by writing an INI file, loading
 * it into a record, changing fields, saving and comparing either the record or the exact bytes.
 * Loading reads the keys of all interface kinds, whereas saving writes the common keys and those
 * of the selected kind, leaving other lines alone. That asymmetry explains many expectations
 * below: a field changed in memory may not reach the file. Each test has its own temporary folder
 * and a record that starts from the defaults.
 */
#include "core/Settings.h"

#include "abi/Windows1250.h"
#include "platform/IniFile.h"
#include "platform/TextEncoding.h"
#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

class SettingsTest : public testing::Test {
protected:
    SettingsTest() { SetDataDefaults(&data); }

    std::filesystem::path File() const { return folder.Path() / "Ostracfg.ini"; }

    // Replaces the file but not the record, so fields from an earlier call stay unless the new
    // content sets them. Loops reset the record themselves where this matters.
    bool Load(std::string_view content)
    {
        WriteBytes(File(), content);
        return LoadSettings(&data, File());
    }

    void CopyFixture(const char *name) const
    {
        // Tests work on a copy, so a save leaves the fixture as it was. Without an overwrite
        // option copy_file throws if the target exists, so this has to come before any Load or
        // save in a test.
        std::filesystem::copy_file(std::filesystem::path(KV_CORE_FIXTURES) / name, File());
    }

    TemporaryFolder folder;
    TData data{};
};

TData Defaults()
{
    TData defaults{};
    SetDataDefaults(&defaults);
    return defaults;
}

// Uses EXPECT throughout, so one run reports every differing field and not just the first.
void ExpectConnectionFieldsEqual(const TData &actual, const TData &expected)
{
    EXPECT_EQ(actual.InterfaceKind, expected.InterfaceKind);
    EXPECT_EQ(actual.ModuleAddress, expected.ModuleAddress);
    EXPECT_EQ(actual.BaudRate, expected.BaudRate);
    EXPECT_EQ(actual.Parity, expected.Parity);
    EXPECT_EQ(actual.IsaBaseAddress, expected.IsaBaseAddress);
    EXPECT_EQ(actual.ComPortNumber, expected.ComPortNumber);
    EXPECT_EQ(actual.IpAddress, expected.IpAddress);
    EXPECT_EQ(actual.UdpPort, expected.UdpPort);
    EXPECT_EQ(actual.UdpTimeout, expected.UdpTimeout);
    EXPECT_EQ(actual.IpVersion, expected.IpVersion);
    EXPECT_EQ(actual.EuartIndex, expected.EuartIndex);
}

// Has no interface kind on purpose: the test puts its own section with the Rozhraní line in front.
// The resulting file contains [Připojení] twice, and the checks on other keys look only at
// sections that occur once.
constexpr std::string_view AllKeys = "[Připojení]\n"
                                     "Adresa=300\n"
                                     "Rychlost=19200\n"
                                     "Parita=2\n"
                                     "[COMx]\n"
                                     "Číslo portu=3\n"
                                     "[ISX-310]\n"
                                     "Bázová adresa=640\n"
                                     "[LX-3310]\n"
                                     "IP adresa=10.1.2.3\n"
                                     "UDP port=6000\n"
                                     "UDP timeout=750\n"
                                     "[PCX-3314Q]\n"
                                     "Řadič EUART=3\n";

} // namespace

TEST_F(SettingsTest, NullRecordIsRefused)
{
    EXPECT_FALSE(LoadSettings(nullptr, File()));
    EXPECT_FALSE(SaveSettings(nullptr, File()));
    // The refused save must also leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SettingsTest, FileWithoutAnInterfaceKindLeavesEveryField)
{
    // A successful load would turn 5 into 4, so a surviving 5 shows that a failed load does not
    // touch even this field.
    data.IpVersion = 5;
    EXPECT_FALSE(LoadSettings(&data, File()));
    EXPECT_FALSE(Load("[Připojení]\nAdresa=5\n"));
    // The exact text jkl counts as no kind at all and the load fails. In the next test JKL is
    // merely an unknown text: the load succeeds and the kind stays.
    EXPECT_FALSE(Load("[Připojení]\nRozhraní=jkl\nAdresa=5\n"));
    auto expected = Defaults();
    expected.IpVersion = 5;
    ExpectConnectionFieldsEqual(data, expected);
}

TEST_F(SettingsTest, InterfaceTextSelectsTheKindOnlyWhenSpelledExactly)
{
    struct Case {
        const char *text;
        int kind;
    };
    const Case cases[] = {
        {"COMx", ikComPort},           {"ISX-310", ikIsaCard},
        {"PCX-3310", ikPciCard},       {"USX-3310", ikUsbConverter},
        {"LX-3310", ikLanConverter},   {"Modbus COMx", ikModbusCom},
        {"PCX-3314Q", ikPciMultiCard}, {"JKL", ikUsbConverter},
        {"lx-3310", ikUsbConverter},   {"MODBUS COMX", ikUsbConverter},
        {"Ethernet", ikUsbConverter},  {"", ikUsbConverter},
    };
    for (const auto &c : cases) {
        SetDataDefaults(&data);
        // Differs from the default ikComPort, so a text that is not recognised shows up as the
        // kind left alone and not as a fall back to COMx.
        data.InterfaceKind = ikUsbConverter;
        EXPECT_TRUE(Load("[Připojení]\nRozhraní=" + std::string(c.text) + "\n" + std::string(AllKeys)))
            << c.text;
        EXPECT_EQ(data.InterfaceKind, c.kind) << c.text;
        // Every other key is read whatever the kind.
        EXPECT_EQ(data.ComPortNumber, 3) << c.text;
        EXPECT_EQ(data.IpAddress, "10.1.2.3") << c.text;
        EXPECT_EQ(data.EuartIndex, 3) << c.text;
    }
}

// Values are cut to the field's width instead of being rejected. Address 300 keeps its low byte,
// 300 - 256 = 44; parity 258 becomes 2; port $101 is hexadecimal 257 and becomes 1. The baud rate
// is unsigned with 32 bits, so -1 reads as 4294967295, while the UDP port is signed and keeps -2.
TEST_F(SettingsTest, IntegersKeepTheWidthOfTheirField)
{
    ASSERT_TRUE(Load("[Připojení]\n"
                     "Rozhraní=COMx\n"
                     "Adresa=300\n"
                     "Rychlost=-1\n"
                     "Parita=258\n"
                     "[COMx]\n"
                     "Číslo portu=$101\n"
                     "[ISX-310]\n"
                     "Bázová adresa=70000\n"
                     "[LX-3310]\n"
                     "UDP port=-2\n"
                     "UDP timeout=4294967295\n"));
    EXPECT_EQ(data.ModuleAddress, 44);
    EXPECT_EQ(data.BaudRate, 4294967295u);
    EXPECT_EQ(data.Parity, 2);
    EXPECT_EQ(data.ComPortNumber, 1);
    // The field holds 16 bits, so 70000 comes out as 4464.
    EXPECT_EQ(data.IsaBaseAddress, 70000 - 65536);
    EXPECT_EQ(data.UdpPort, -2);
    // Beyond 32 signed bits in decimal: not an integer, the default stays.
    EXPECT_EQ(data.UdpTimeout, 2000u);
}

TEST_F(SettingsTest, UnreadableIntegersKeepTheDefaults)
{
    // Text that is no number leaves the default, address 1 and 9600 Bd. The 0x prefix is
    // understood, so the base address becomes 752 and not the default 768.
    ASSERT_TRUE(
        Load("[Připojení]\nRozhraní=ISX-310\nAdresa=abc\nRychlost=\n[ISX-310]\nBázová adresa=0x2F0\n"));
    EXPECT_EQ(data.InterfaceKind, ikIsaCard);
    EXPECT_EQ(data.ModuleAddress, 1);
    EXPECT_EQ(data.BaudRate, 9600u);
    EXPECT_EQ(data.IsaBaseAddress, 0x2F0);
}

TEST_F(SettingsTest, IpVersionIsFourUnlessSix)
{
    // The version comes from the record, not from the file, and a successful load normalises it.
    // Only an exact 6 survives; -6 and 46 become 4.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{6, 6}, {4, 4}, {0, 4}, {5, 4}, {-6, 4}, {46, 4}};
    for (const auto &[before, after] : cases) {
        data.IpVersion = before;
        ASSERT_TRUE(Load("[Připojení]\nRozhraní=LX-3310\n"));
        EXPECT_EQ(data.IpVersion, after) << before;
    }
}

// Runs every kind through a save into a fresh file, checks which keys appear, then loads the file
// into a default record. A key that was not written must come back as its default.
TEST_F(SettingsTest, SaveWritesTheKeysOfTheKindAndLoadReadsThemBack)
{
    // The enumerators index both the keys table and the written columns, so a new key needs the
    // same position in all three. KeyCount has to stay last, as it sizes the arrays.
    enum Key { Port, Base, Ip, UdpPort, UdpTimeout, Parity, Euart, KeyCount };
    struct KeyName {
        const char *section;
        const char *key;
    };
    const KeyName keys[KeyCount] = {
        {"COMx", "Číslo portu"},      {"ISX-310", "Bázová adresa"}, {"LX-3310", "IP adresa"},
        {"LX-3310", "UDP port"},      {"LX-3310", "UDP timeout"},   {"Připojení", "Parita"},
        {"PCX-3314Q", "Řadič EUART"},
    };
    struct Case {
        int kind;
        const char *text;
        std::array<bool, KeyCount> written;
    };
    // Parity is written for Modbus only, although it lies in the common section. Kinds 7 and 255
    // are outside the known range and are saved as COMx together with the COM port.
    const Case cases[] = {
        {ikComPort, "COMx", {true, false, false, false, false, false, false}},
        {ikIsaCard, "ISX-310", {false, true, false, false, false, false, false}},
        {ikPciCard, "PCX-3310", {false, false, false, false, false, false, false}},
        {ikUsbConverter, "USX-3310", {false, false, false, false, false, false, false}},
        {ikLanConverter, "LX-3310", {false, false, true, true, true, false, false}},
        {ikModbusCom, "Modbus COMx", {true, false, false, false, false, true, false}},
        {ikPciMultiCard, "PCX-3314Q", {false, false, false, false, false, false, true}},
        {7, "COMx", {true, false, false, false, false, false, false}},
        {255, "COMx", {true, false, false, false, false, false, false}},
    };
    for (const auto &c : cases) {
        // A save keeps keys that are already there, so a file left by the previous kind would make
        // its keys look written by this one.
        std::filesystem::remove(File());
        TData saved = Defaults();
        saved.InterfaceKind = static_cast<std::uint8_t>(c.kind);
        // From here on each value differs from its default, for example port 12 against 1;
        // otherwise a key missing from the file could not be told from one read back.
        saved.ModuleAddress = 200;
        saved.BaudRate = 115200;
        saved.Parity = 1;
        saved.IsaBaseAddress = 0x2A0;
        saved.ComPortNumber = 12;
        saved.IpAddress = "fe80::1";
        saved.UdpPort = 5001;
        saved.UdpTimeout = 3000;
        saved.EuartIndex = 2;
        ASSERT_TRUE(SaveSettings(&saved, File()));

        const IniFile ini(File());
        EXPECT_EQ(ini.ReadString("Připojení", "Rozhraní", ""), c.text) << c.kind;
        EXPECT_EQ(ini.ReadString("Připojení", "Adresa", ""), "200") << c.kind;
        EXPECT_EQ(ini.ReadString("Připojení", "Rychlost", ""), "115200") << c.kind;
        for (int key = 0; key < KeyCount; ++key) {
            // The fallback "-" stands for a missing key, as none of the saved values equals it.
            EXPECT_EQ(ini.ReadString(keys[key].section, keys[key].key, "-") != "-", c.written[key])
                << c.kind << " " << keys[key].section << "/" << keys[key].key;
        }

        TData loaded = Defaults();
        ASSERT_TRUE(LoadSettings(&loaded, File()));
        // An out-of-range kind does not survive the round trip; it was stored as COMx and returns
        // as ikComPort.
        EXPECT_EQ(loaded.InterfaceKind, c.kind < InterfaceKindCount ? c.kind : ikComPort);
        EXPECT_EQ(loaded.ModuleAddress, 200);
        EXPECT_EQ(loaded.BaudRate, 115200u);
        EXPECT_EQ(loaded.ComPortNumber, c.written[Port] ? 12 : 1);
        EXPECT_EQ(loaded.IsaBaseAddress, c.written[Base] ? 0x2A0 : 0x300);
        EXPECT_EQ(loaded.IpAddress, c.written[Ip] ? "fe80::1" : "192.168.0.99");
        EXPECT_EQ(loaded.UdpPort, c.written[UdpPort] ? 5001 : 5000);
        EXPECT_EQ(loaded.UdpTimeout, c.written[UdpTimeout] ? 3000u : 2000u);
        EXPECT_EQ(loaded.Parity, c.written[Parity] ? 1 : 0);
        EXPECT_EQ(loaded.EuartIndex, c.written[Euart] ? 2 : 0);
    }
}

TEST_F(SettingsTest, NewFileHasThePlainLayout)
{
    ASSERT_TRUE(SaveSettings(&data, File()));
    // Fixes the byte layout: one blank line between sections, none at the end, and no spaces
    // around the equals sign.
    EXPECT_EQ(ReadBytes(File()), "[Připojení]\n"
                                 "Rozhraní=COMx\n"
                                 "Adresa=1\n"
                                 "Rychlost=9600\n"
                                 "\n"
                                 "[COMx]\n"
                                 "Číslo portu=1\n");
}

TEST_F(SettingsTest, SavingTheLanKindKeepsTheKeysOfOtherKinds)
{
    ASSERT_TRUE(Load("[Připojení]\nRozhraní=Modbus COMx\nAdresa=5\nRychlost=19200\nParita=1\n"
                     "[COMx]\nČíslo portu=3\n"));
    data.InterfaceKind = ikLanConverter;
    // Port and parity do not belong to the LAN kind. These changes must stay out of the file,
    // which keeps 3 and 1.
    data.ComPortNumber = 7;
    data.Parity = 2;
    data.IpAddress = "10.0.0.7";
    ASSERT_TRUE(SaveSettings(&data, File()));
    // Existing lines are edited in place and the missing section is appended after a blank line.
    // All three LAN keys are written, the port and timeout with their defaults because the loaded
    // file had none.
    EXPECT_EQ(ReadBytes(File()), "[Připojení]\nRozhraní=LX-3310\nAdresa=5\nRychlost=19200\nParita=1\n"
                                 "[COMx]\nČíslo portu=3\n"
                                 "\n"
                                 "[LX-3310]\nIP adresa=10.0.0.7\nUDP port=5000\nUDP timeout=2000\n");

    TData next = Defaults();
    ASSERT_TRUE(LoadSettings(&next, File()));
    EXPECT_EQ(next.InterfaceKind, ikLanConverter);
    // The old COM settings are still there for a later switch back, not the 7 and 2 held in memory
    // at the save.
    EXPECT_EQ(next.ComPortNumber, 3);
    EXPECT_EQ(next.Parity, 1);
    EXPECT_EQ(next.IpAddress, "10.0.0.7");
}

TEST_F(SettingsTest, CommentsAndUnknownSectionsSurviveASave)
{
    const std::string original = "; Nastavení dílny\n"
                                 "[Poznámky]\n"
                                 "Kdo=technik\n"
                                 "\n"
                                 "[Připojení]\n"
                                 "; naposledy COM2\n"
                                 "Rozhraní=COMx\n"
                                 "Adresa=1\n"
                                 "Rychlost=9600\n"
                                 "Neznámý=ponechat\n"
                                 "[COMx]\n"
                                 "Číslo portu=2\n";
    ASSERT_TRUE(Load(original));
    data.ModuleAddress = 33;
    ASSERT_TRUE(SaveSettings(&data, File()));
    auto expected = original;
    // The new text is one character longer than the 8 it replaces, so the save has to shift the
    // rest of the file and cannot overwrite bytes in place.
    expected.replace(expected.find("Adresa=1"), 8, "Adresa=33");
    EXPECT_EQ(ReadBytes(File()), expected);
}

TEST_F(SettingsTest, ReadsAFileWrittenByPythonConfigparser)
{
    // configparser writes "key = value" and folds key names to lower case.
    CopyFixture("configparser.ini");
    ASSERT_TRUE(LoadSettings(&data, File()));
    EXPECT_EQ(data.InterfaceKind, ikLanConverter);
    EXPECT_EQ(data.ModuleAddress, 7);
    EXPECT_EQ(data.BaudRate, 19200u);
    EXPECT_EQ(data.Parity, 1);
    // The default is 1, so 3 shows that the key was found even though its first letter, Č, is
    // folded as well.
    EXPECT_EQ(data.ComPortNumber, 3);
    EXPECT_EQ(data.IpAddress, "10.0.0.5");
    EXPECT_EQ(data.UdpPort, 5100);
    EXPECT_EQ(data.UdpTimeout, 1500u);
    EXPECT_EQ(data.EuartIndex, 2);

    data.UdpPort = 5200;
    ASSERT_TRUE(SaveSettings(&data, File()));
    const auto saved = ReadBytes(File());
    // The save reuses the key as the file spells it, with the spaces around the equals sign. The
    // next check makes sure that no second key in our own spelling was added.
    EXPECT_NE(saved.find("udp port = 5200\n"), std::string::npos);
    EXPECT_EQ(saved.find("UDP port"), std::string::npos);
}

TEST_F(SettingsTest, Windows1250FileIsReadAndStaysWindows1250)
{
    CopyFixture("cp1250.ini");
    ASSERT_TRUE(LoadSettings(&data, File()));
    EXPECT_EQ(data.InterfaceKind, ikModbusCom);
    EXPECT_EQ(data.ModuleAddress, 12);
    EXPECT_EQ(data.BaudRate, 38400u);
    EXPECT_EQ(data.Parity, 2);
    EXPECT_EQ(data.ComPortNumber, 4);
    EXPECT_EQ(data.IpAddress, "192.168.1.20");

    data.ModuleAddress = 13;
    ASSERT_TRUE(SaveSettings(&data, File()));
    const auto saved = ReadBytes(File());
    // A save converted to UTF-8 would pass this test of validity; the comparison below then pins
    // every byte except the changed address.
    EXPECT_FALSE(IsValidUtf8(saved));
    // Read from the fixture itself, because the copy in the folder has already been overwritten by
    // the save.
    const auto fixture = ReadBytes(std::filesystem::path(KV_CORE_FIXTURES) / "cp1250.ini");
    auto expected = fixture;
    expected.replace(expected.find("Adresa=12"), 9, "Adresa=13");
    EXPECT_EQ(saved, expected);

    TData next = Defaults();
    ASSERT_TRUE(LoadSettings(&next, File()));
    EXPECT_EQ(next.ModuleAddress, 13);
    EXPECT_EQ(next.InterfaceKind, ikModbusCom);
}

// A byte of the other encoding, typed in another editor, must neither hide the settings nor make
// the save add a second section; every line the save does not write stays byte for byte.
TEST_F(SettingsTest, AStrayByteOfTheOtherEncodingLosesNothing)
{
    // Builds the same settings each time with three places for odd bytes: a comment, the port key
    // and a value in a foreign section. Everything else stays plain, so a failing case points to
    // the place.
    const auto file = [](std::string_view comment, std::string_view portKey, std::string_view who) {
        return std::string(comment) + "\n[Připojení]\nRozhraní=COMx\nAdresa=7\nRychlost=19200\n[COMx]\n" +
               std::string(portKey) +
               "=4\n[LX-3310]\nIP adresa=10.0.0.9\n[Poznámky]\nKdo=" + std::string(who) + "\n";
    };
    struct Case {
        const char *name;
        std::string original;
    };
    // Three files are UTF-8 with bytes that are not valid there; the last is the reverse,
    // Windows-1250 with a UTF-8 comment in front. In the literals each hex escape ends at the
    // first character that is no hex digit, so a letter from a to f directly after one would be
    // swallowed.
    const Case cases[] = {
        {"comment", file("; upraveno v jin\xE9m editoru", "Číslo portu", "technik")},
        {"value of another section", file("; dílna", "Číslo portu", "Ji\xF8\xED")},
        {"key of ours", file("; dílna", "\xC8\xEDslo portu", "technik")},
        {"UTF-8 comment in a Windows-1250 file",
         "; UTF-8: \xC5\xBElut\xC3\xA9\n" + Utf8ToWindows1250(file("; dílna", "Číslo portu", "Jiří"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The record is shared by all cases, so without the reset values from the previous file
        // could hide a key that was not found.
        data = Defaults();
        ASSERT_TRUE(Load(c.original));
        EXPECT_EQ(data.InterfaceKind, ikComPort);
        EXPECT_EQ(data.ModuleAddress, 7);
        EXPECT_EQ(data.BaudRate, 19200u);
        EXPECT_EQ(data.ComPortNumber, 4);
        EXPECT_EQ(data.IpAddress, "10.0.0.9");

        data.ModuleAddress = 8;
        ASSERT_TRUE(SaveSettings(&data, File()));
        // Only the address may change. For the case with the odd key this means that the save also
        // finds the port line and keeps the key's bytes, instead of adding a second one.
        auto expected = c.original;
        expected.replace(expected.find("Adresa=7"), 8, "Adresa=8");
        EXPECT_EQ(ReadBytes(File()), expected);
    }
}

TEST_F(SettingsTest, SaveCreatesTheUserFolderAndReportsFailure)
{
    const auto nested = folder.Path() / "config" / "Ostracfg" / "Ostracfg.ini";
    ASSERT_TRUE(SaveSettings(&data, nested));
    TData loaded = Defaults();
    // Set to something other than the saved kind, so the check below proves that the load really
    // filled it in.
    loaded.InterfaceKind = ikPciCard;
    EXPECT_TRUE(LoadSettings(&loaded, nested));
    EXPECT_EQ(loaded.InterfaceKind, ikComPort);

    // A regular file stands where the folder should be, so no folder can be created there. The
    // save has to answer false and not throw.
    WriteBytes(folder.Path() / "plain", "");
    EXPECT_FALSE(SaveSettings(&data, folder.Path() / "plain" / "Ostracfg.ini"));
}

TEST_F(SettingsTest, FirstSaveToTheUserFileKeepsTheSystemWideDefault)
{
    const std::string systemDefault = "[Připojení]\nRozhraní=LX-3310\n[LX-3310]\nIP adresa=10.9.8.7\n";
    WriteBytes(File(), systemDefault);
    const SettingsFiles files{File(), folder.Path() / "user" / "Ostracfg.ini"};
    ASSERT_TRUE(LoadSettings(&data, files.Load));
    data.InterfaceKind = ikComPort;
    data.ComPortNumber = 2;
    // This overload takes both paths. The user file does not exist yet, so its content starts from
    // the file that was loaded, and the changes go on top.
    ASSERT_TRUE(SaveSettings(&data, files));
    EXPECT_EQ(ReadBytes(files.Load), systemDefault);

    TData next = Defaults();
    ASSERT_TRUE(LoadSettings(&next, files.Save));
    EXPECT_EQ(next.InterfaceKind, ikComPort);
    EXPECT_EQ(next.ComPortNumber, 2);
    // Saving the COM kind writes no LAN keys, so this address can only have been carried over from
    // the system-wide file.
    EXPECT_EQ(next.IpAddress, "10.9.8.7");

    // Later saves build on the user's own file only.
    WriteBytes(files.Load, "[Připojení]\nRozhraní=COMx\n[LX-3310]\nIP adresa=10.0.0.1\n");
    next.InterfaceKind = ikUsbConverter;
    ASSERT_TRUE(SaveSettings(&next, files));
    TData last = Defaults();
    ASSERT_TRUE(LoadSettings(&last, files.Save));
    EXPECT_EQ(last.InterfaceKind, ikUsbConverter);
    EXPECT_EQ(last.IpAddress, "10.9.8.7");
}
