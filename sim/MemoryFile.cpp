/*
 * Loads and saves the modules' configuration memory as text, 16 bytes to a line, with module and
 * block in decimal and address and bytes in hex. Loading parses into a copy of the image and hands
 * it back when every line has passed. Saving builds the whole text in memory, writes it to a
 * temporary file and renames that over the target. Both report failure through the error string
 * and a false result.
 */
#include "sim/MemoryFile.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace kvsim {

namespace {

constexpr int BytesPerLine = 16;

bool ParseLine(const std::string &line, MemoryImage &image, std::string &error)
{
    std::istringstream in(line);
    std::size_t module = 0;
    unsigned block = 0;
    unsigned address = 0;
    char colon = 0;
    in >> std::dec >> module >> block >> std::hex >> address >> colon;
    // The block is checked against 255 before the cast, because 256 would otherwise narrow to 0
    // and be taken for block 0.
    if (!in || colon != ':' || block > 255 || !ConfigMemory::HasBlock(static_cast<std::uint8_t>(block)) ||
        address + BytesPerLine > ConfigMemory::Block().size()) {
        error = "bad line: " + line;
        return false;
    }
    // All 16 values are read before anything is written, so a short line or a value above FF
    // changes no memory.
    std::array<std::uint8_t, BytesPerLine> bytes{};
    for (auto &byte : bytes) {
        unsigned value = 0;
        if (!(in >> std::hex >> value) || value > 0xFF) {
            error = "bad line: " + line;
            return false;
        }
        byte = static_cast<std::uint8_t>(value);
    }
    // A line for a module that is not in the image must still be well formed, but its bytes are
    // dropped.
    const auto found = image.find(module);
    if (found == image.end())
        return true;
    for (int k = 0; k < BytesPerLine; ++k)
        found->second.Write(static_cast<std::uint8_t>(block), static_cast<std::uint8_t>(address + k),
                            bytes[k]);
    return true;
}

} // namespace

bool LoadMemoryFile(const std::filesystem::path &file, MemoryImage &image, std::string &error)
{
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored))
        return true;
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    // Parsing into a copy means that a bad line halfway through the file leaves the caller's image
    // as it was.
    MemoryImage loaded = image;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        if (!ParseLine(line, loaded, error)) {
            error = file.string() + ": " + error;
            return false;
        }
    }
    image = std::move(loaded);
    return true;
}

bool SaveMemoryFile(const std::filesystem::path &file, const MemoryImage &image, std::string &error)
{
    std::ostringstream text;
    text << "# kvsim configuration memory: <module> <block> <address>: <16 bytes>, all but module in hex\n";
    char field[8];
    for (const auto &[module, memory] : image) {
        for (std::uint8_t block : ConfigMemory::Blocks) {
            const auto data = memory.BlockData(block);
            for (std::size_t address = 0; address < data.size(); address += BytesPerLine) {
                std::snprintf(field, sizeof field, "%02x", static_cast<unsigned>(address));
                text << module << ' ' << static_cast<unsigned>(block) << ' ' << field << ':';
                for (int k = 0; k < BytesPerLine; ++k) {
                    std::snprintf(field, sizeof field, " %02x", data[address + k]);
                    text << field;
                }
                text << '\n';
            }
        }
    }
    // The temporary file sits beside the target, since a rename cannot cross file systems, and the
    // process id keeps two running processes from sharing one name.
    std::filesystem::path temporary = file;
    temporary += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text.str();
        // Flushing first brings a failed write, such as on a full disk, into the stream state
        // tested next.
        out.flush();
        if (!out) {
            error = "cannot write " + temporary.string();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code failure;
    std::filesystem::rename(temporary, file, failure);
    if (failure) {
        // The message is composed before the clean-up, which reuses failure and would overwrite
        // the reason.
        error = "cannot replace " + file.string() + ": " + failure.message();
        std::filesystem::remove(temporary, failure);
        return false;
    }
    return true;
}

} // namespace kvsim
