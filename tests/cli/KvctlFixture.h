#pragma once

// kvctl as a technician installs it: the program, its driver libraries, the device map and the
// tool's settings file in one folder of their own, talking to a kvsim process.

#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/TemporaryFolder.h"
#include "tests/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct TKvctlRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

enum class TServed { Vexlink2, Modbus, Udp };

class KvctlTest : public ::testing::Test {
protected:
    KvctlTest();

    // Starts kvsim serving the bus over the transport, with its further arguments, and writes
    // the settings file that points the tool at it: kind, COM1 or the UDP port, address 1,
    // 9600 Bd, and the Czech language.
    void Serve(TServed served, const std::vector<std::string> &arguments);
    // kvctl with the arguments, stopped after the bound.
    TKvctlRun Run(const std::vector<std::string> &arguments,
                  std::chrono::seconds bound = std::chrono::seconds(60));
    // The same as another user, so that a device of root's cannot be opened.
    TKvctlRun RunAsNobody(const std::vector<std::string> &arguments);
    // The same under the locale (LANG, with LC_ALL and LC_MESSAGES unset).
    TKvctlRun RunInLocale(const std::string &locale, const std::vector<std::string> &arguments);
    // The same with the file as standard input.
    TKvctlRun RunWithInput(const std::filesystem::path &input, const std::vector<std::string> &arguments);
    // The same with files limited to the size, as on a nearly full disk.
    TKvctlRun RunWithFileLimit(std::size_t bytes, const std::vector<std::string> &arguments);
    // kvctl left running, for a test that reads its output as it comes.
    std::unique_ptr<kvsim::test::ChildProcess> Start(const std::vector<std::string> &arguments);

    std::filesystem::path File(const std::string &name) const { return folder_.Path() / name; }
    // The calibration journal kvctl writes: in the test's own data folder, never the user's.
    std::filesystem::path Journal() const
    {
        return folder_.Path() / "data" / "Ostracfg" / "Ostracfg-kalibrace.jsonl";
    }
    std::filesystem::path Pty() const { return pty_; }

private:
    static TKvctlRun RunCommand(const std::vector<std::string> &command, std::chrono::seconds bound);

    TemporaryFolder folder_;
    ScopedEnvironment dataHome_;
    std::filesystem::path program_;
    std::unique_ptr<kvsim::test::ChildProcess> kvsim_;
    std::filesystem::path pty_;
};
