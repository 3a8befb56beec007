#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A text file written a line at a time. Each line goes to the system as one write when it is
// written, with no buffer of our own, so a crash of the tool loses at most the line it was
// writing, and a reader at the other end of a pipe gets each line as it comes.
class TLineFile {
public:
    // Replace empties a file that is there; Append keeps every byte of it and writes after them.
    enum class TMode { Replace, Append };

    TLineFile() = default;
    ~TLineFile();
    TLineFile(const TLineFile &) = delete;
    TLineFile &operator=(const TLineFile &) = delete;

    // False, with ErrorText() saying why, when the file cannot be opened or created.
    bool Open(const std::filesystem::path &path, TMode mode);
    // Writes to a descriptor that stays open after Close, such as standard output.
    void Attach(int descriptor);
    bool IsOpen() const { return Descriptor >= 0; }
    // No byte in the file yet: a header is due.
    bool Empty() const { return Size == 0; }
    // Writes the line and a line break. A file appended to whose last line lacks its line break
    // (edited by hand) gets one first, so the new line never joins an old one.
    // A write the system refuses part of (disk full, file too large, I/O error) is taken back:
    // the file is cut to its length before, so that it ends in its last whole line, and every
    // later line is refused, so that the file keeps no row after a hole.
    bool WriteLine(std::string_view line);
    // A write has failed; ErrorText() says why.
    bool Failed() const { return WriteFailed; }
    // Waits until the system has the written lines on the disk.
    bool Sync();
    void Close();
    const std::string &ErrorText() const { return Error; }

private:
    bool Fail(int errorNumber);
    // Cuts off the written bytes of a failed line, where the file can be cut.
    void TakeBack(std::size_t written);

    int Descriptor = -1;
    bool Owned = false;
    long long Size = 0;
    bool LineOpen = false; // the last byte is not a line break
    bool WriteFailed = false;
    std::string Error;
};
