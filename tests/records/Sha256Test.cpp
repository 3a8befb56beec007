/*
 * Checks the hashing code against known digests of whole messages, and checks that a message fed
 * in two parts ends in the same digest as when hashed in one call. Sha256Hex is compared with
 * fixed texts first, which is why the second test can take its result as the reference for
 * TSha256.
 */
#include "records/Sha256.h"

#include <gtest/gtest.h>

namespace {

// The test vectors of FIPS 180-4 (NIST's examples) and the empty message.
TEST(Sha256Test, StandardVectors)
{
    const struct {
        std::string Message;
        const char *Digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55 and 56 bytes: the length still fits the last block, and just no longer does.
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sha256Hex(c.Message), c.Digest) << c.Message.size() << " bytes";
}

TEST(Sha256Test, FedInPiecesGivesTheSameDigest)
{
    const std::string message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    // The message has 56 bytes, so the cuts are 0, 7, 14 and so on up to 56. The first and last
    // leave one piece empty, which must not change the digest.
    for (std::size_t cut = 0; cut <= message.size(); cut += 7) {
        TSha256 hash;
        hash.Add(std::string_view(message).substr(0, cut));
        hash.Add(std::string_view(message).substr(cut));
        EXPECT_EQ(hash.HexDigest(), Sha256Hex(message)) << cut;
    }
}

} // namespace
