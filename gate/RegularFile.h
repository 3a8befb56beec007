#pragma once

#include <filesystem>
#include <optional>
#include <string>

// A file the configuration names, opened without blocking, so that a FIFO or a device given by
// mistake is refused instead of hanging the check or the start. A secret (the password, the
// TLS key) is also refused when its group or others may read or write it: then it is no secret,
// and who may write it may choose it.
class TRegularFile {
public:
    enum class TKind { Plain, Secret };

    // Nothing, with the file's name and the reason in error, unless it opens and is fit.
    static std::optional<TRegularFile> Open(const std::filesystem::path &file, TKind kind,
                                            std::string &error);
    ~TRegularFile();
    TRegularFile(TRegularFile &&other) noexcept;
    TRegularFile(const TRegularFile &) = delete;
    TRegularFile &operator=(const TRegularFile &) = delete;
    TRegularFile &operator=(TRegularFile &&) = delete;

    int Descriptor() const { return Fd; }

private:
    explicit TRegularFile(int fd) : Fd(fd) {}
    int Fd = -1;
};
