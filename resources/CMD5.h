#pragma once
// MD5 message digest of NUL-terminated texts, as 32 lower-case hex characters.
#include <cstddef>
#include <cstdint>

// The block state of one digest computation.
struct MD5_CTX {
    uint32_t state[4];
    uint32_t count[2];  // bit count, low word first
    uint8_t buffer[64];
};

void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const uint8_t* input, size_t length);
void MD5Final(uint8_t digest[16], MD5_CTX* context);
void MD5Transform(uint32_t state[4], const uint8_t block[64]);

class CMD5 {
public:
    CMD5();

    // Digests the text's bytes up to its NUL. The text is not copied.
    bool setPlainText(const char* text);
    // The digest text, or null before the first setPlainText.
    const char* getMD5Digest() const { return mbValid ? mDigestText : nullptr; }
    const uint8_t* getDigestBytes() const { return mDigest; }

private:
    bool calcDigest();

    bool mbValid = false;
    uint8_t mDigest[16] = {};
    char mDigestText[33] = {};
    const char* mpPlainText = nullptr;
};
