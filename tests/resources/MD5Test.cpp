/*
 * Checks CMD5 against known digests and against the lower-level MD5Init, MD5Update and MD5Final
 * functions. setPlainText hashes a whole C string in one call; the result can then be fetched as
 * hex text or as 16 raw bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "resources/CMD5.h"

TEST(MD5, Rfc1321TestSuite)
{
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // One object hashes all the texts, so setPlainText must start from a fresh state on every
    // call.
    CMD5 md5;
    for (const Case& c : cases) {
        EXPECT_TRUE(md5.setPlainText(c.text));
        ASSERT_NE(md5.getMD5Digest(), nullptr);
        EXPECT_STREQ(md5.getMD5Digest(), c.digest) << '"' << c.text << '"';
    }
}

TEST(MD5, NoDigestBeforeTheFirstText)
{
    CMD5 md5;
    // Before the first text there is no digest, and callers get null instead of an empty string.
    EXPECT_EQ(md5.getMD5Digest(), nullptr);
}

TEST(MD5, BlockBoundaries)
{
    // 55, 56, 63, 64 and 65 bytes straddle the padding cases; compare against an
    // incremental update of the same bytes.
    for (size_t n : {55u, 56u, 63u, 64u, 65u, 119u, 120u}) {
        std::string text(n, 'k');
        CMD5 md5;
        md5.setPlainText(text.c_str());
        MD5_CTX ctx;
        MD5Init(&ctx);
        // Feeding single bytes makes the context gather its blocks piece by piece, a different
        // path from one call with the whole text.
        for (char c : text) MD5Update(&ctx, reinterpret_cast<const uint8_t*>(&c), 1);
        uint8_t digest[16];
        MD5Final(digest, &ctx);
        EXPECT_EQ(0, std::memcmp(digest, md5.getDigestBytes(), 16)) << n;
    }
}
