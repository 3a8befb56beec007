/*
 * Issues certificate numbers from a counter file that holds one decimal count. A call takes an
 * exclusive lock, reads the last count, writes back the count plus one, and only then builds the
 * number from the local date and the new count. Because the write comes before the return, an
 * interruption in between can skip a number but not repeat one.
 */
#include "records/CertificateNumber.h"

#include "platform/AtomicFile.h"
#include "records/IsoTime.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int NumberDigits = 4;

// Held for as long as it lives. The lock is on a file of its own: the counter's inode changes
// with every atomic replacement, so a lock on it would not exclude the next taker.
class TFileLock {
public:
    explicit TFileLock(const std::filesystem::path &file)
        : Descriptor(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        // A signal can interrupt the wait, so EINTR tries again. Another error closes the
        // descriptor and sets it to -1, which ends the loop and makes Held() false.
        while (Descriptor >= 0 && ::flock(Descriptor, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(Descriptor);
                Descriptor = -1;
            }
        }
    }
    ~TFileLock()
    {
        if (Descriptor >= 0)
            ::close(Descriptor);
    }
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

    bool Held() const { return Descriptor >= 0; }

private:
    int Descriptor;
};

std::string Reason(const std::filesystem::path &file, int errorNumber)
{
    return file.string() + ": " + std::strerror(errorNumber);
}

} // namespace

std::filesystem::path CertificateCounterFile(const std::filesystem::path &journal)
{
    std::filesystem::path counter = journal;
    return counter.replace_extension(".cislo");
}

std::optional<std::string> TakeCertificateNumber(const std::filesystem::path &counterFile,
                                                 std::chrono::system_clock::time_point moment,
                                                 std::string &error)
{
    std::filesystem::path lockFile = counterFile;
    lockFile += ".lock";
    // Stays in scope until the function returns, so reading and replacing the count happen under
    // one lock.
    const TFileLock lock(lockFile);
    if (!lock.Held()) {
        error = Reason(lockFile, errno);
        return std::nullopt;
    }
    // Stays 0 when there is no counter file yet, so the first number issued ends in 0001.
    unsigned long long last = 0;
    std::ifstream file(counterFile);
    if (file) {
        std::ostringstream content;
        content << file.rdbuf();
        std::string text = content.str();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), last);
        // The whole text must be digits: an empty file or "12x" is refused.
        if (failure != std::errc() || end != text.data() + text.size()) {
            error = counterFile.string() + ": neobsahuje číslo posledního protokolu";
            return std::nullopt;
        }
    } else if (std::error_code ignored; std::filesystem::exists(counterFile, ignored)) {
        error = counterFile.string() + ": nelze číst";
        return std::nullopt;
    }
    const unsigned long long next = last + 1;
    if (!ReplaceFileAtomically(counterFile, std::to_string(next) + "\n")) {
        error = counterFile.string() + ": nelze zapsat";
        return std::nullopt;
    }
    // "2026-12-16T07:45:12.400+01:00" gives "2026-12-16", then "20261216". The count does not
    // restart with a new date.
    std::string date = IsoLocalTime(moment).substr(0, 10);
    std::erase(date, '-');
    std::string digits = std::to_string(next);
    // Pads 7 to "0007"; 12345 keeps its five digits.
    if (digits.size() < NumberDigits)
        digits.insert(0, NumberDigits - digits.size(), '0');
    return date + "-" + digits;
}
