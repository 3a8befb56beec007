#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

// The counter of certificate numbers beside the calibration journal: "Ostracfg-kalibrace.csv"
// keeps its count in "Ostracfg-kalibrace.cislo".
std::filesystem::path CertificateCounterFile(const std::filesystem::path &journal);

// The next number of this machine's counter with the local date of the moment,
// "20270102-0007". A number once given is never given again, also when two programs take one at
// the same moment: the counter is locked while it is read and replaced, and replaced atomically,
// so a crash leaves the old count or the new one. Nothing, with the reason in `error`, when the
// counter cannot be read or written; a counter file that does not hold a count is not started
// afresh, since that would give old numbers again.
std::optional<std::string> TakeCertificateNumber(const std::filesystem::path &counterFile,
                                                 std::chrono::system_clock::time_point moment,
                                                 std::string &error);
