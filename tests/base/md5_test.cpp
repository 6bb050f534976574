/*
 * Checks the MD5 class against published digests, then feeds one message in pieces, then calls the
 * methods out of order. The piecewise test borrows its message and digest from the suite's table,
 * so the table's order matters to it.
 */
#include "base/md5.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Md5Case {
    const char* input;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Md5Case kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MD5, ReproducesTheRfc1321Suite)
{
    for (const auto& c : kRfc1321Suite)
        EXPECT_EQ(MD5(c.input).hex_digest(), c.digest) << '"' << c.input << '"';
}

TEST(MD5, PiecesGiveTheSameDigestAsOneBlock)
{
    // Row 6 is the 80-digit input. Cut into sevens it makes eleven full pieces and a last one of 3
    // bytes, and the piece at offset 63 straddles MD5's 64-byte block boundary.
    const Md5Case& c = kRfc1321Suite[6];
    MD5 md5;
    const std::size_t length = std::strlen(c.input);
    for (std::size_t i = 0; i < length; i += 7)
        md5.update(c.input + i, static_cast<uint32_t>(std::min<std::size_t>(7, length - i)));
    md5.finalize();
    EXPECT_EQ(md5.hex_digest(), c.digest);
}

TEST(MD5, MisuseIsReportedAndChangesNothing)
{
    MD5 md5;
    testing::internal::CaptureStderr();
    // Asked before finalize(), the digest is an empty string and a message goes to stderr, so the
    // capture has to be running already.
    EXPECT_EQ(md5.hex_digest(), "");
    md5.update("abc", 3);
    md5.finalize();
    md5.update("more", 4);
    md5.finalize();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(md5.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(errors,
              "MD5::hex_digest:  Can't get digest if you haven't finalized the digest!\n"
              "MD5::update:  Can't update a finalized digest!\n"
              "MD5::finalize:  Already finalized this digest!\n");
}

} // namespace
