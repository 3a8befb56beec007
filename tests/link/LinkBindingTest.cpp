/*
 * Exercises the functions that load a driver library for an interface kind, bind its entry points,
 * forward calls to it and unload it again. Fake driver libraries stand in for the real ones: a
 * test first scripts their answers through FakeDriver, then drives LinkOpen, LinkSetConfig,
 * LinkSend, LinkErrorText or LinkClose, and last compares the returned code, the calls the fake
 * recorded and whether the library is still loaded in the process. The three fixtures split this
 * into opening, calls on a link, and error texts. Handle comes from the shared fixture and is
 * filled by a successful open.
 */
#include "tests/link/FakeLinkFixture.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using FakeDriver::CallsOf;

// The buffer starts zeroed, so when LinkErrorText writes nothing the returned string is empty,
// which is how the tests recognise a link that is not bound. Pass result only when the return code
// matters as well as the text.
std::string ErrorText(std::uint8_t kind, std::int32_t code, std::int32_t *result = nullptr)
{
    TTextBuffer text{};
    const std::int32_t linkResult = LinkErrorText(kind, code, text);
    if (result != nullptr)
        *result = linkResult;
    return TextFromBuffer(text);
}

class LinkOpenTest : public FakeLinkFixture {};

TEST_F(LinkOpenTest, KindOutsideTheTableLoadsNothing)
{
    // The fixed texts further down cover kinds 0 to 6, so 7 is the first number past the table.
    EXPECT_EQ(LinkOpen(7, Handle, {}), LinkNotBound);
    EXPECT_TRUE(FakeDriver::Calls().empty());
    // Looks at the library of each kind, because a bad index could have loaded some other entry of
    // the table.
    for (std::uint8_t kind = 0; kind < InterfaceKindCount; ++kind)
        EXPECT_FALSE(IsLoaded(FakeFile(FakeDriver::CompleteFolder(), kind))) << int(kind);
}

TEST_F(LinkOpenTest, MissingLibraryGivesHundredPlusKind)
{
    // A folder that does not exist makes the load itself fail, before entry points are looked up.
    SetDriverFolder(FakeDriver::FakesFolder() / "no-such-folder");
    for (std::uint8_t kind = 0; kind < InterfaceKindCount; ++kind) {
        // The code is the base plus the kind: kind 3 gives 103, whose fixed text names
        // KUSX3310.DLL.
        EXPECT_EQ(LinkOpen(kind, Handle, {}), LinkLibraryNotLoadable + kind);
        TReplyBuffer reply{};
        std::int32_t status = 0, error = 0;
        // Sized for the Modbus form, the longer of the two, so one array serves all kinds.
        const std::int32_t request[KV_MODBUS_REQUEST_ENTRIES]{};
        // A failed load must leave nothing bound, otherwise this send would go through entry
        // points that were not found.
        EXPECT_EQ(LinkSend(kind, 1, request, reply, status, error), LinkNotBound);
    }
}

// The loader reads LD_LIBRARY_PATH only when a process starts, so the case runs in a child
// started with "." and an empty entry in it, inside a folder holding every fake driver.
TEST_F(LinkOpenTest, ALibraryInTheCurrentFolderIsNeverLoaded)
{
    constexpr const char *ChildMark = "KV_LINK_CURRENT_FOLDER_CHILD";
    constexpr int ChildPassed = 42;
    // The mark in the environment tells the program that it is the child. The driver folder is
    // pointed at nothing, so the only fakes within reach lie in the current folder; if the loader
    // picked one up by its bare name, LinkOpen would return something other than the not-loadable
    // code.
    if (std::getenv(ChildMark) != nullptr) {
        SetDriverFolder(FakeDriver::FakesFolder() / "no-such-folder");
        for (std::uint8_t kind = 0; kind < InterfaceKindCount; ++kind)
            EXPECT_EQ(LinkOpen(kind, Handle, {}), LinkLibraryNotLoadable + kind) << int(kind);
        // Leaves at once, without the rest of the test program's own ending. The code 42 differs
        // from 0 as well as 1, so a child that matched no test and ended normally does not count
        // as passed.
        std::_Exit(HasFailure() ? 1 : ChildPassed);
    }

    // The new settings come first and the inherited entries with the same names are left out
    // below, so the child sees a single LD_LIBRARY_PATH. The loader takes "." and an empty entry
    // alike as the current folder.
    std::vector<std::string> environment{std::string(ChildMark) + "=1", "LD_LIBRARY_PATH=.::"};
    for (char **entry = environ; *entry != nullptr; ++entry)
        if (!std::string_view(*entry).starts_with("LD_LIBRARY_PATH=") &&
            !std::string_view(*entry).starts_with(ChildMark))
            environment.emplace_back(*entry);
    // The pointers are collected only after the list of strings is complete, since a growing
    // vector moves its strings and would leave earlier pointers dangling.
    std::vector<char *> environmentPointers;
    for (auto &entry : environment)
        environmentPointers.push_back(entry.data());
    // execve finds the end of the environment by this null pointer.
    environmentPointers.push_back(nullptr);
    // Must match the name of this test exactly. With another name the child would run nothing and
    // the exit code would not be 42.
    std::string filter = "--gtest_filter=LinkOpenTest.ALibraryInTheCurrentFolderIsNeverLoaded";
    std::string program = "kv_link_tests";
    char *arguments[] = {program.data(), filter.data(), nullptr};
    // Built before the fork, so that the child has nothing to allocate: it goes straight to chdir,
    // execve or _exit, which stay usable even if another thread held the heap lock at the fork.
    const std::string folder = FakeDriver::CompleteFolder().string();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(folder.c_str()) == 0)
            execve("/proc/self/exe", arguments, environmentPointers.data());
        // Reached only if chdir or execve failed. _exit skips the exit handlers copied from the
        // parent, and 127 makes the check of the exit code fail.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this has to hold before WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ChildPassed);
}

TEST_F(LinkOpenTest, EveryMissingEntryPointGivesIncompleteAndUnloads)
{
    // Each folder holds libraries that lack one function. A library with six of the seven must be
    // refused and unloaded again, not kept with a null entry point.
    for (const char *entry : {"Version", "Init", "SetConfig", "GetConfig", "Send", "Done", "Error"}) {
        SetDriverFolder(FakeDriver::FolderWithout(entry));
        EXPECT_EQ(LinkOpen(ikComPort, Handle, {}), LinkLibraryIncomplete) << entry;
        EXPECT_FALSE(IsLoaded(FakeFile(FakeDriver::FolderWithout(entry), ikComPort))) << entry;
    }
    EXPECT_TRUE(FakeDriver::Calls().empty());
    // The text is available although the library has just been unloaded, because codes of this
    // range have fixed texts.
    EXPECT_EQ(ErrorText(ikComPort, LinkLibraryIncomplete), "chybná knihovna KCOM310.DLL");
    // Code 0 has no fixed text and would need the driver's Error function, so an empty answer
    // shows that no library is bound.
    EXPECT_EQ(ErrorText(ikComPort, 0), "") << "nothing stays bound";
}

TEST_F(LinkOpenTest, EveryKindChecksItsEntryPoints)
{
    // The test above removes each function for one kind; this one removes one function for each
    // kind. Kind 2, for example, must give 110 + 2 = 112.
    SetDriverFolder(FakeDriver::FolderWithout("GetConfig"));
    for (std::uint8_t kind = 0; kind < InterfaceKindCount; ++kind)
        EXPECT_EQ(LinkOpen(kind, Handle, {}), LinkLibraryIncomplete + kind);
}

TEST_F(LinkOpenTest, SuccessfulInitStoresTheHandle)
{
    // The driver hands out its handle during Init; 77 has to arrive in the caller's variable,
    // while the return value carries only success.
    FakeDriver::SetIssuedHandle(77);
    EXPECT_EQ(LinkOpen(ikComPort, Handle, {}), 0);
    EXPECT_EQ(Handle, 77);
    EXPECT_TRUE(IsLoaded(FakeFile(FakeDriver::CompleteFolder(), ikComPort)));
}

TEST_F(LinkOpenTest, FailedInitKeepsTheLibraryBoundForItsErrorText)
{
    // A failing Init is treated differently from a failing load: the driver's own code is returned
    // as it is, and the library stays loaded because only it can put code 42 into words.
    FakeDriver::SetInitResult(42);
    FakeDriver::SetErrorText(42, "port nelze otevřít");
    EXPECT_EQ(LinkOpen(ikModbusCom, Handle, {}), 42);
    EXPECT_TRUE(IsLoaded(FakeFile(FakeDriver::CompleteFolder(), ikModbusCom)));
    // Starts at -1 so that the 0 checked below must have come from LinkErrorText.
    std::int32_t result = -1;
    EXPECT_EQ(ErrorText(ikModbusCom, 42, &result), "port nelze otevřít");
    EXPECT_EQ(result, 0);
}

TEST_F(LinkOpenTest, ReopeningAfterFailedInitLeavesOneLoadToRelease)
{
    // The system counts how often a library is loaded. If the second open added a load without
    // giving up the one kept by the failed Init, the single LinkClose would bring the count from 2
    // to 1 and the library would still be there at the end.
    FakeDriver::SetInitResult(3);
    EXPECT_EQ(LinkOpen(ikComPort, Handle, {}), 3);
    FakeDriver::SetInitResult(0);
    EXPECT_EQ(LinkOpen(ikComPort, Handle, {}), 0);
    EXPECT_EQ(LinkClose(ikComPort, Handle), 0);
    EXPECT_FALSE(IsLoaded(FakeFile(FakeDriver::CompleteFolder(), ikComPort)));
}

// One kind, the function prefix its fake records, and the arguments its Init has to receive.
struct InitFormCase {
    std::uint8_t Kind;
    const char *Prefix;
    std::vector<std::int64_t> ExpectedArgs; // after the handle-pointer flag
};

TEST_F(LinkOpenTest, InitGetsTheFormOfItsKind)
{
    static const char IpText[] = "192.168.10.5";
    // Only entries 0 and 3 are set. The COM port, ISA and Modbus kinds pass on entry 0 alone, the
    // PCI and USB kinds pass nothing, and the multi-card takes the block entry by entry, zeros
    // included.
    TDriverInitBlock block{};
    block[0] = 3;
    block[3] = 2;
    TDriverInitBlock lanBlock{};
    // The LAN form carries a text by its address, stored as an integer. The fake reads it through
    // that address, so the text must outlive the call.
    lanBlock[0] = reinterpret_cast<std::intptr_t>(IpText);
    lanBlock[1] = 3001;
    lanBlock[2] = 500;
    lanBlock[3] = 4;

    const std::vector<std::int64_t> multiCardBlock(block.begin(), block.end());
    const std::vector<std::int64_t> lanArgs(lanBlock.begin(), lanBlock.end());
    const InitFormCase cases[] = {
        {ikComPort, "KCOM310", {3}},
        {ikIsaCard, "KISX310", {3}},
        {ikPciCard, "KPCX3310", {}},
        {ikUsbConverter, "KUSX3310", {}},
        {ikLanConverter, "KLX3310", lanArgs},
        {ikModbusCom, "KMCOM310", {3}},
        {ikPciMultiCard, "KPCX3314Q", multiCardBlock},
    };
    for (const auto &c : cases) {
        // Clears the calls of the previous round, so that exactly one Init can be expected in this
        // one.
        FakeDriver::Reset();
        ASSERT_EQ(LinkOpen(c.Kind, Handle, c.Kind == ikLanConverter ? lanBlock : block), 0) << int(c.Kind);
        const auto inits = CallsOf("Init");
        ASSERT_EQ(inits.size(), 1u) << int(c.Kind);
        EXPECT_EQ(inits[0].Prefix, c.Prefix);
        // The leading 1 says that Init was given a pointer for the handle; the arguments of the
        // kind follow.
        std::vector<std::int64_t> expected{1};
        expected.insert(expected.end(), c.ExpectedArgs.begin(), c.ExpectedArgs.end());
        EXPECT_EQ(inits[0].Args, expected) << int(c.Kind);
        if (c.Kind == ikLanConverter) {
            EXPECT_EQ(inits[0].InitText, IpText);
        }
        LinkClose(c.Kind, Handle);
    }
}

class LinkCallsTest : public FakeLinkFixture {};

TEST_F(LinkCallsTest, SetConfigPassesParityOnlyForModbus)
{
    // Counting one SetConfig per round relies on OpenKind starting with a fresh record of calls.
    for (std::uint8_t kind = 0; kind < InterfaceKindCount; ++kind) {
        FakeDriver::SetIssuedHandle(9);
        ASSERT_EQ(OpenKind(kind), 0);
        // A nonzero driver result must come back unchanged, so 5 is expected rather than success.
        FakeDriver::SetSetConfigResult(5);
        EXPECT_EQ(LinkSetConfig(kind, Handle, 115200, 300, 2, 1), 5) << int(kind);
        // The parity, the last argument of LinkSetConfig, is dropped for the other kinds: they get
        // four arguments, Modbus gets the same four and then 1.
        std::vector<std::int64_t> expected{9, 115200, 300, 2};
        if (kind == ikModbusCom)
            expected.push_back(1);
        const auto calls = CallsOf("SetConfig");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].Args, expected) << int(kind);
        LinkClose(kind, Handle);
    }
}

TEST_F(LinkCallsTest, FormOfAnotherKindIsNotBound)
{
    ASSERT_EQ(OpenKind(ikComPort), 0);
    TReplyBuffer reply{};
    std::int32_t status = 0, error = 0;
    const std::int32_t request[KV_MODBUS_REQUEST_ENTRIES]{};
    // Modbus is a valid kind but not the open one, and 7 is no kind at all. Both get the same
    // answer, because calling the bound COM port library with the arguments of another kind would
    // not fit its functions.
    EXPECT_EQ(LinkSetConfig(ikModbusCom, Handle, 9600, 100, 2, 0), LinkNotBound);
    EXPECT_EQ(LinkSend(ikModbusCom, Handle, request, reply, status, error), LinkNotBound);
    EXPECT_EQ(LinkSetConfig(7, Handle, 9600, 100, 2, 0), LinkNotBound);
    EXPECT_EQ(LinkSend(7, Handle, request, reply, status, error), LinkNotBound);
    EXPECT_EQ(LinkClose(7, Handle), LinkNotBound);
    // Not even the library that is open may have been called.
    EXPECT_TRUE(FakeDriver::Calls().empty());
}

TEST_F(LinkCallsTest, CloseCallsDoneUnloadsAndUnbindsEverything)
{
    FakeDriver::SetIssuedHandle(12);
    ASSERT_EQ(OpenKind(ikLanConverter), 0);
    // A nonzero result of Done is handed back, yet it must not stop the unloading.
    FakeDriver::SetDoneResult(4);
    EXPECT_EQ(LinkClose(ikLanConverter, Handle), 4);
    const auto dones = CallsOf("Done");
    ASSERT_EQ(dones.size(), 1u);
    EXPECT_EQ(dones[0].Args, std::vector<std::int64_t>{12});
    EXPECT_FALSE(IsLoaded(FakeFile(FakeDriver::CompleteFolder(), ikLanConverter)));

    // From here on only calls made after the close are recorded, so the empty list at the end is
    // meaningful.
    FakeDriver::Reset();
    TReplyBuffer reply{};
    std::int32_t status = 0, error = 0;
    const std::int32_t request[KV_REQUEST_ENTRIES]{};
    TTextBuffer text{};
    // Filled with a visible letter, so that a write by the refused LinkErrorText would show.
    text.fill('q');
    // The old handle is given as a number, so the refusal rests on the missing library and not on
    // what Handle holds after the close.
    EXPECT_EQ(LinkSend(ikLanConverter, 12, request, reply, status, error), LinkNotBound);
    EXPECT_EQ(LinkSetConfig(ikLanConverter, 12, 9600, 100, 2, 0), LinkNotBound);
    EXPECT_EQ(LinkErrorText(ikLanConverter, 0, text), LinkNotBound);
    EXPECT_EQ(text[0], 'q') << "buffer left unchanged";
    EXPECT_EQ(LinkClose(ikLanConverter, Handle), LinkNotBound);
    EXPECT_TRUE(FakeDriver::Calls().empty());
}

class LinkErrorTextTest : public FakeLinkFixture {};

TEST_F(LinkErrorTextTest, FixedTextsDependOnTheCodeAloneAndNeedNoLibrary)
{
    // Codes are a base plus the kind: 104 is 100 + 4, a library that could not be loaded, and 114
    // is 110 + 4, one that lacks functions. The rows for 107 to 109 and from 117 up check that the
    // gaps between and after the two ranges do not borrow a library name.
    const std::pair<std::int32_t, const char *> cases[] = {
        {100, "chyba inicializace knihovny KCOM310.DLL"},
        {101, "chyba inicializace knihovny KISX310.DLL"},
        {102, "chyba inicializace knihovny KPCX3310.DLL"},
        {103, "chyba inicializace knihovny KUSX3310.DLL"},
        {104, "chyba inicializace knihovny KLX3310.DLL"},
        {105, "chyba inicializace knihovny KMCOM310.DLL"},
        {106, "chyba inicializace knihovny KPCX3314Q.DLL"},
        {110, "chybná knihovna KCOM310.DLL"},
        {111, "chybná knihovna KISX310.DLL"},
        {112, "chybná knihovna KPCX3310.DLL"},
        {113, "chybná knihovna KUSX3310.DLL"},
        {114, "chybná knihovna KLX3310.DLL"},
        {115, "chybná knihovna KMCOM310.DLL"},
        {116, "chybná knihovna KPCX3314Q.DLL"},
        {107, "neznámý chybový kód"},
        {108, "neznámý chybový kód"},
        {109, "neznámý chybový kód"},
        {117, "neznámý chybový kód"},
        {200, "neznámý chybový kód"},
        {1000000, "neznámý chybový kód"},
    };
    // Runs once without and once with an open driver, since a bound library must not change these
    // texts. Kind 9 lies outside the table and shows that the kind plays no part.
    for (bool bound : {false, true}) {
        if (bound) {
            ASSERT_EQ(OpenKind(ikComPort), 0);
        }
        for (const auto &[code, expected] : cases) {
            std::int32_t result = -1;
            EXPECT_EQ(ErrorText(ikComPort, code, &result), expected) << code;
            EXPECT_EQ(result, 0);
            EXPECT_EQ(ErrorText(9, code), expected) << "any kind, code " << code;
        }
    }
    EXPECT_TRUE(CallsOf("Error").empty());
}

TEST_F(LinkErrorTextTest, DriverCodesAskTheBoundLibrary)
{
    ASSERT_EQ(OpenKind(ikPciCard), 0);
    // Only code 7 gets a text of its own; for the others the fake answers with the word and the
    // number, which proves that the code reached it.
    FakeDriver::SetErrorText(7, "žádná odpověď modulu");
    EXPECT_EQ(ErrorText(ikPciCard, 0), "chyba 0");
    EXPECT_EQ(ErrorText(ikPciCard, 10), "chyba 10");
    EXPECT_EQ(ErrorText(ikPciCard, 7), "žádná odpověď modulu");
    std::int32_t result = 0;
    // The first 7 is a kind outside the table, the second the code. The request is refused before
    // it reaches the open PCI library.
    EXPECT_EQ(ErrorText(7, 7, &result), "");
    EXPECT_EQ(result, LinkNotBound);
    const auto errors = CallsOf("Error");
    // The codes 0, 10 and 7 make three calls; the refused request adds none, so the last call is
    // the one for 7.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[2].Args, std::vector<std::int64_t>{7});
}

} // namespace
