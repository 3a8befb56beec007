/*
 * Runs a private copy of kvctl against a kvsim child process. The constructor fills a temporary
 * folder with the program and its libraries, and Serve starts kvsim and writes the settings into
 * that same folder. The Run variants differ only in the command they put in front of the copied
 * program; all of them end in RunCommand, which gathers the exit code and both outputs. A run that
 * is to reach kvsim needs Serve first, because the port or device path is known only once kvsim
 * has printed it.
 */
#include "tests/cli/KvctlFixture.h"

#include <fstream>

using namespace std::chrono_literals;

namespace {

constexpr auto ReadyBound = 10s;

// The copy keeps the file's own name, so KVCTL_PATH must end in "kvctl" for program_ to name the
// copy.
void CopyInto(const std::filesystem::path &file, const std::filesystem::path &folder)
{
    std::filesystem::copy_file(file, folder / file.filename(),
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace

// Both initialisers use folder_, which works because the class declares folder_ ahead of them.
KvctlTest::KvctlTest()
    : dataHome_("XDG_DATA_HOME", (folder_.Path() / "data").c_str()), program_(folder_.Path() / "kvctl")
{
    const std::filesystem::path bin = KV_BIN_DIR;
    CopyInto(KVCTL_PATH, folder_.Path());
    for (const char *library : {"libkcom310.so", "libkmcom310.so", "libklx3310.so"})
        CopyInto(bin / library, folder_.Path());
    // Another user may run the copy, but reaches no device of root's.
    std::filesystem::permissions(folder_.Path(),
                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
}

// A failed ASSERT_TRUE leaves only Serve, before any settings are written; the calling test goes
// on unless it checks for the failure.
void KvctlTest::Serve(TServed served, const std::vector<std::string> &arguments)
{
    std::vector<std::string> command{KVSIM_PATH};
    if (served == TServed::Modbus)
        command.insert(command.end(), {"--transport", "modbus"});
    if (served == TServed::Udp)
        command.insert(command.end(), {"--transport", "udp"});
    command.insert(command.end(), arguments.begin(), arguments.end());
    kvsim_ = std::make_unique<kvsim::test::ChildProcess>(command);
    // The first line kvsim prints is the UDP port for Udp and the pseudo-terminal's path
    // otherwise, so the settings cannot be written before it arrives.
    const auto ready = kvsim_->ReadLine(ReadyBound);
    ASSERT_TRUE(ready) << kvsim_->ErrorOutput();

    std::ofstream settings(File("Ostracfg.ini"));
    // The tool's Czech texts whatever the locale the tests run in.
    settings << "[Jazyk]\nJazyk=cs\n[Připojení]\n";
    if (served == TServed::Udp) {
        settings << "Rozhraní=LX-3310\nAdresa=1\nRychlost=9600\n[LX-3310]\nIP adresa=127.0.0.1\nUDP port="
                 << *ready << "\nUDP timeout=1000\n";
        // Over UDP there is no device to map: pty_ keeps its value and no kvdevices.conf is
        // written.
        return;
    }
    pty_ = *ready;
    // No parity: a pseudo-terminal cannot carry a parity bit, and glibc refuses to set one.
    settings << "Rozhraní=" << (served == TServed::Modbus ? "Modbus COMx" : "COMx")
             << "\nAdresa=1\nRychlost=9600\nParita=2\n[COMx]\nČíslo portu=1\n";
    // The settings choose port 1, hence COM1; COM2 is a second name for the same pseudo-terminal.
    // The temporary stream closes at the end of the statement, so the map is on disk when Serve
    // returns.
    std::ofstream(File("kvdevices.conf"))
        << "COM1 = " << pty_.string() << "\nCOM2 = " << pty_.string() << '\n';
}

TKvctlRun KvctlTest::Run(const std::vector<std::string> &arguments, std::chrono::seconds bound)
{
    std::vector<std::string> command{program_.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command, bound);
}

TKvctlRun KvctlTest::RunAsNobody(const std::vector<std::string> &arguments)
{
    // Changing the user needs root. Clearing the supplementary groups matters as much as the ids,
    // since a group left over could still open the device.
    std::vector<std::string> command{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                     program_.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command, 60s);
}

TKvctlRun KvctlTest::RunInLocale(const std::string &locale, const std::vector<std::string> &arguments)
{
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are emptied for LANG to decide.
    std::vector<std::string> command{"/usr/bin/env", "LC_ALL=", "LC_MESSAGES=", "LANG=" + locale,
                                     program_.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command, 60s);
}

TKvctlRun KvctlTest::RunWithInput(const std::filesystem::path &input,
                                  const std::vector<std::string> &arguments)
{
    // The shell gets the program as $0 and the input file as $1; after the shift, "$@" holds just
    // the kvctl arguments. Passing the paths as parameters spares quoting them, and exec makes the
    // exit status kvctl's own.
    std::vector<std::string> command{"/bin/sh", "-c", "input=$1; shift; exec \"$0\" \"$@\" < \"$input\"",
                                     program_.string(), input.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command, 60s);
}

TKvctlRun KvctlTest::RunWithFileLimit(std::size_t bytes, const std::vector<std::string> &arguments)
{
    // The limit holds for each file the process writes, not for their total.
    std::vector<std::string> command{"/usr/bin/prlimit", "--fsize=" + std::to_string(bytes),
                                     program_.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command, 60s);
}

std::unique_ptr<kvsim::test::ChildProcess> KvctlTest::Start(const std::vector<std::string> &arguments)
{
    std::vector<std::string> command{program_.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return std::make_unique<kvsim::test::ChildProcess>(command);
}

TKvctlRun KvctlTest::RunCommand(const std::vector<std::string> &command, std::chrono::seconds bound)
{
    kvsim::test::ChildProcess child(command);
    TKvctlRun run;
    // When the bound passes without an exit, Exit keeps its default of -1. The outputs are
    // gathered in either case, so a test can show what was printed until then.
    if (const auto exit = child.Wait(bound))
        run.Exit = *exit;
    run.Out = child.RemainingOutput();
    run.Err = child.ErrorOutput();
    return run;
}
