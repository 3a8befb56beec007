#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// SHA-256 (FIPS 180-4), fed in pieces: the journal's chain and the hash of a certificate PDF.
class TSha256 {
public:
    TSha256();
    void Add(std::string_view bytes);
    // The digest as 64 lower-case hex digits; the hash is not fed further after this.
    std::string HexDigest();

private:
    void Block(const std::uint8_t *block);

    std::array<std::uint32_t, 8> State;
    std::array<std::uint8_t, 64> Pending{};
    std::size_t PendingSize = 0;
    std::uint64_t Length = 0;
};

std::string Sha256Hex(std::string_view bytes);
