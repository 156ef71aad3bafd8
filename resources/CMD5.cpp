/*
 * Computes the MD5 digest of a NUL-terminated text and its lower-case hexadecimal form.
 * CMD5::setPlainText stores the text pointer and calls calcDigest, which runs MD5Init, MD5Update
 * and MD5Final in that order on a local context. The context carries the four state words, the
 * message length in bits and the bytes of an unfinished block between calls. MD5Transform folds
 * one 64-byte block into the state, and MD5Final pads through MD5Update itself.
 */
#include "resources/CMD5.h"

#include <cstring>

#include "core/Trace.h"

namespace {

// Per-round shift amounts.
constexpr uint32_t S11 = 7, S12 = 12, S13 = 17, S14 = 22;
constexpr uint32_t S21 = 5, S22 = 9, S23 = 14, S24 = 20;
constexpr uint32_t S31 = 4, S32 = 11, S33 = 16, S34 = 23;
constexpr uint32_t S41 = 6, S42 = 10, S43 = 15, S44 = 21;

// One 0x80 byte followed by 63 zeros; MD5Final uses at most these 64 bytes.
const uint8_t kPadding[64] = {0x80};

// Picks bits: where x has a 1 the result takes y, elsewhere z. G does the same with z choosing
// between x and y.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
// n must be 1 to 31, as a shift by 32 is undefined; the amounts used here run from 4 to 23.
inline uint32_t Rotl(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

// The argument a is evaluated and assigned more than once, so it must be a plain variable.
// Additions wrap modulo 2^32, as MD5 requires.
#define STEP(f, a, b, c, d, x, s, ac) \
    do { (a) += f((b), (c), (d)) + (x) + uint32_t(ac); (a) = Rotl((a), (s)); (a) += (b); } while (0)

// Writes words lowest byte first whatever the host's byte order: 0x67452301 becomes 01 23 45 67.
// len counts bytes and must be a multiple of 4; Decode is the inverse.
void Encode(uint8_t* out, const uint32_t* in, size_t len)
{
    for (size_t i = 0, j = 0; j < len; ++i, j += 4) {
        out[j] = uint8_t(in[i]);
        out[j + 1] = uint8_t(in[i] >> 8);
        out[j + 2] = uint8_t(in[i] >> 16);
        out[j + 3] = uint8_t(in[i] >> 24);
    }
}

void Decode(uint32_t* out, const uint8_t* in, size_t len)
{
    for (size_t i = 0, j = 0; j < len; ++i, j += 4)
        out[i] = uint32_t(in[j]) | (uint32_t(in[j + 1]) << 8) | (uint32_t(in[j + 2]) << 16) | (uint32_t(in[j + 3]) << 24);
}

}  // namespace

void MD5Init(MD5_CTX* context)
{
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void MD5Update(MD5_CTX* context, const uint8_t* input, size_t length)
{
    // count holds bits, so dividing by 8 and keeping the low 6 bits gives the number of bytes
    // waiting in buffer, 0 to 63.
    size_t index = (context->count[0] >> 3) & 0x3F;
    // The two halves are joined for the addition so that a carry out of count[0] reaches count[1].
    uint64_t bits = (uint64_t(context->count[1]) << 32 | context->count[0]) + (uint64_t(length) << 3);
    context->count[0] = uint32_t(bits);
    context->count[1] = uint32_t(bits >> 32);
    size_t partLen = 64 - index;
    size_t i = 0;
    // With 60 bytes waiting and 10 arriving, partLen is 4: four bytes complete the block, it is
    // transformed, and the other six go to the start of buffer. An input too short to fill the
    // block is only appended.
    if (length >= partLen) {
        std::memcpy(&context->buffer[index], input, partLen);
        MD5Transform(context->state, context->buffer);
        // The condition asks for a full block from i on. For 200 bytes and an empty buffer, blocks
        // at 64 and 128 are transformed here and the last 8 bytes are kept.
        for (i = partLen; i + 63 < length; i += 64) MD5Transform(context->state, &input[i]);
        index = 0;
    }
    if (length > i) std::memcpy(&context->buffer[index], &input[i], length - i);
}

void MD5Final(uint8_t digest[16], MD5_CTX* context)
{
    uint8_t bits[8];
    // The length must be saved before padding, because the MD5Update calls below add to count.
    Encode(bits, context->count, 8);
    size_t index = (context->count[0] >> 3) & 0x3f;
    // Pads to 56 bytes within a block, leaving 8 for the length. With 3 bytes waiting, padLen is
    // 53 and 3 + 53 + 8 = 64. With 56 waiting there is no room left, so padLen is 64 and a second
    // block is filled.
    size_t padLen = index < 56 ? 56 - index : 120 - index;
    MD5Update(context, kPadding, padLen);
    MD5Update(context, bits, 8);
    Encode(digest, context->state, 16);
    // The context is zeroed, so it needs MD5Init before it can be used again.
    std::memset(context, 0, sizeof *context);
}

void MD5Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], x[16];
    Decode(x, block, 64);

    // The four variables change roles from step to step instead of being moved, so the order of
    // the steps and their arguments matters. Each of the four groups uses all 16 words once, in a
    // different order.
    STEP(F, a, b, c, d, x[0], S11, 0xd76aa478);
    STEP(F, d, a, b, c, x[1], S12, 0xe8c7b756);
    STEP(F, c, d, a, b, x[2], S13, 0x242070db);
    STEP(F, b, c, d, a, x[3], S14, 0xc1bdceee);
    STEP(F, a, b, c, d, x[4], S11, 0xf57c0faf);
    STEP(F, d, a, b, c, x[5], S12, 0x4787c62a);
    STEP(F, c, d, a, b, x[6], S13, 0xa8304613);
    STEP(F, b, c, d, a, x[7], S14, 0xfd469501);
    STEP(F, a, b, c, d, x[8], S11, 0x698098d8);
    STEP(F, d, a, b, c, x[9], S12, 0x8b44f7af);
    STEP(F, c, d, a, b, x[10], S13, 0xffff5bb1);
    STEP(F, b, c, d, a, x[11], S14, 0x895cd7be);
    STEP(F, a, b, c, d, x[12], S11, 0x6b901122);
    STEP(F, d, a, b, c, x[13], S12, 0xfd987193);
    STEP(F, c, d, a, b, x[14], S13, 0xa679438e);
    STEP(F, b, c, d, a, x[15], S14, 0x49b40821);

    STEP(G, a, b, c, d, x[1], S21, 0xf61e2562);
    STEP(G, d, a, b, c, x[6], S22, 0xc040b340);
    STEP(G, c, d, a, b, x[11], S23, 0x265e5a51);
    STEP(G, b, c, d, a, x[0], S24, 0xe9b6c7aa);
    STEP(G, a, b, c, d, x[5], S21, 0xd62f105d);
    STEP(G, d, a, b, c, x[10], S22, 0x02441453);
    STEP(G, c, d, a, b, x[15], S23, 0xd8a1e681);
    STEP(G, b, c, d, a, x[4], S24, 0xe7d3fbc8);
    STEP(G, a, b, c, d, x[9], S21, 0x21e1cde6);
    STEP(G, d, a, b, c, x[14], S22, 0xc33707d6);
    STEP(G, c, d, a, b, x[3], S23, 0xf4d50d87);
    STEP(G, b, c, d, a, x[8], S24, 0x455a14ed);
    STEP(G, a, b, c, d, x[13], S21, 0xa9e3e905);
    STEP(G, d, a, b, c, x[2], S22, 0xfcefa3f8);
    STEP(G, c, d, a, b, x[7], S23, 0x676f02d9);
    STEP(G, b, c, d, a, x[12], S24, 0x8d2a4c8a);

    STEP(H, a, b, c, d, x[5], S31, 0xfffa3942);
    STEP(H, d, a, b, c, x[8], S32, 0x8771f681);
    STEP(H, c, d, a, b, x[11], S33, 0x6d9d6122);
    STEP(H, b, c, d, a, x[14], S34, 0xfde5380c);
    STEP(H, a, b, c, d, x[1], S31, 0xa4beea44);
    STEP(H, d, a, b, c, x[4], S32, 0x4bdecfa9);
    STEP(H, c, d, a, b, x[7], S33, 0xf6bb4b60);
    STEP(H, b, c, d, a, x[10], S34, 0xbebfbc70);
    STEP(H, a, b, c, d, x[13], S31, 0x289b7ec6);
    STEP(H, d, a, b, c, x[0], S32, 0xeaa127fa);
    STEP(H, c, d, a, b, x[3], S33, 0xd4ef3085);
    STEP(H, b, c, d, a, x[6], S34, 0x04881d05);
    STEP(H, a, b, c, d, x[9], S31, 0xd9d4d039);
    STEP(H, d, a, b, c, x[12], S32, 0xe6db99e5);
    STEP(H, c, d, a, b, x[15], S33, 0x1fa27cf8);
    STEP(H, b, c, d, a, x[2], S34, 0xc4ac5665);

    STEP(I, a, b, c, d, x[0], S41, 0xf4292244);
    STEP(I, d, a, b, c, x[7], S42, 0x432aff97);
    STEP(I, c, d, a, b, x[14], S43, 0xab9423a7);
    STEP(I, b, c, d, a, x[5], S44, 0xfc93a039);
    STEP(I, a, b, c, d, x[12], S41, 0x655b59c3);
    STEP(I, d, a, b, c, x[3], S42, 0x8f0ccc92);
    STEP(I, c, d, a, b, x[10], S43, 0xffeff47d);
    STEP(I, b, c, d, a, x[1], S44, 0x85845dd1);
    STEP(I, a, b, c, d, x[8], S41, 0x6fa87e4f);
    STEP(I, d, a, b, c, x[15], S42, 0xfe2ce6e0);
    STEP(I, c, d, a, b, x[6], S43, 0xa3014314);
    STEP(I, b, c, d, a, x[13], S44, 0x4e0811a1);
    STEP(I, a, b, c, d, x[4], S41, 0xf7537e82);
    STEP(I, d, a, b, c, x[11], S42, 0xbd3af235);
    STEP(I, c, d, a, b, x[2], S43, 0x2ad7d2bb);
    STEP(I, b, c, d, a, x[9], S44, 0xeb86d391);

    // The block's result is added to the old state, not stored over it, which chains each block to
    // those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    std::memset(x, 0, sizeof x);
}

CMD5::CMD5() = default;

bool CMD5::setPlainText(const char* text)
{
    TRACE("CMD5::setPlainText");
    // Only the pointer is kept, so the text must still exist if calcDigest runs again. Null is
    // hashed as an empty text.
    mpPlainText = text ? text : "";
    mbValid = calcDigest();
    return mbValid;
}

bool CMD5::calcDigest()
{
    TRACE("CMD5::calcDigest");
    static const char kHex[] = "0123456789abcdef";
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const uint8_t*>(mpPlainText), std::strlen(mpPlainText));
    MD5Final(mDigest, &context);
    for (int i = 0; i < 16; ++i) {
        // The high half of each byte comes first: 0xd4 gives 'd' then '4'. Sixteen bytes fill
        // indexes 0 to 31, and the NUL goes to 32.
        mDigestText[2 * i] = kHex[mDigest[i] >> 4];
        mDigestText[2 * i + 1] = kHex[mDigest[i] & 15];
    }
    mDigestText[32] = '\0';
    return true;
}
