#include "graphics/FastMemCopy.h"

#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

#include "graphics/CCpuInfo.h"
#include "graphics/PixelKernels.h"

namespace {

inline bool Aligned(const void* p, uintptr_t bytes) { return (reinterpret_cast<uintptr_t>(p) & (bytes - 1)) == 0; }

void CopyBytes(unsigned char* d, const unsigned char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
}

// Streaming stores pay only for blocks beyond what the caches hold: below this,
// bypassing the cache makes the copy (and the blits that read the target next)
// several times slower on current processors.
constexpr size_t kStreamMin = kFastCopyStreamMin;

// One 128-byte block of aligned 16-byte moves, through the cache or around it.
template <bool Stream>
inline void Copy128(unsigned char* d, const unsigned char* s) {
    const __m128i* src = reinterpret_cast<const __m128i*>(s);
    __m128i* dst = reinterpret_cast<__m128i*>(d);
    __m128i r[8];
    for (int k = 0; k < 8; ++k) r[k] = _mm_load_si128(src + k);
    for (int k = 0; k < 8; ++k) {
        if constexpr (Stream)
            _mm_stream_si128(dst + k, r[k]);
        else
            _mm_store_si128(dst + k, r[k]);
    }
}

// 128-byte blocks of aligned 16-byte moves, cached below kStreamMin.
void CopyCached(void* destination, const void* source, size_t n) {
    auto* d = static_cast<unsigned char*>(destination);
    auto* s = static_cast<const unsigned char*>(source);
    const size_t blocks = n / 128;
    for (size_t i = 0; i < blocks; ++i, d += 128, s += 128) Copy128<false>(d, s);
    CopyBytes(d, s, n % 128);
}

// The same with 32-byte moves (processors with AVX2): half the loads and
// stores, and one load ahead on the source's next lines keeps the copy from
// waiting on the cache at each row's start.
KEVA_AVX2 void CopyCached32(void* destination, const void* source, size_t n) {
    auto* d = static_cast<unsigned char*>(destination);
    auto* s = static_cast<const unsigned char*>(source);
    const size_t blocks = n / 128;
    for (size_t i = 0; i < blocks; ++i, d += 128, s += 128) {
        _mm_prefetch(reinterpret_cast<const char*>(s) + 512, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(s) + 576, _MM_HINT_T0);
        const __m256i* src = reinterpret_cast<const __m256i*>(s);
        __m256i* dst = reinterpret_cast<__m256i*>(d);
        const __m256i r0 = _mm256_loadu_si256(src + 0), r1 = _mm256_loadu_si256(src + 1);
        const __m256i r2 = _mm256_loadu_si256(src + 2), r3 = _mm256_loadu_si256(src + 3);
        _mm256_storeu_si256(dst + 0, r0);
        _mm256_storeu_si256(dst + 1, r1);
        _mm256_storeu_si256(dst + 2, r2);
        _mm256_storeu_si256(dst + 3, r3);
    }
    CopyBytes(d, s, n % 128);
}

// 128-byte blocks through the cache-bypassing stores.
void CopyStream(uint32_t features, void* destination, const void* source, size_t n) {
    if (n < kStreamMin) {
        if (features & CCpuInfo::AVX2) {
            CopyCached32(destination, source, n);
        } else {
            CopyCached(destination, source, n);
        }
        return;
    }
    auto* d = static_cast<unsigned char*>(destination);
    auto* s = static_cast<const unsigned char*>(source);
    const size_t blocks = n / 128;
    for (size_t i = 0; i < blocks; ++i, d += 128, s += 128) {
        _mm_prefetch(reinterpret_cast<const char*>(s) + 256, _MM_HINT_NTA);
        Copy128<true>(d, s);
    }
    CopyBytes(d, s, n % 128);
    // The streaming stores must be visible before the caller reads the block.
    _mm_sfence();
}

// 64-byte blocks as eight 8-byte moves.
void CopyWide(void* destination, const void* source, size_t n) {
    auto* d = static_cast<unsigned char*>(destination);
    auto* s = static_cast<const unsigned char*>(source);
    const size_t blocks = n / 64;
    for (size_t i = 0; i < blocks; ++i, d += 64, s += 64) {
        uint64_t q[8];
        std::memcpy(q, s, 64);
        std::memcpy(d, q, 64);
    }
    CopyBytes(d, s, n % 64);
}

// Words, then the last bytes: the library copy does exactly that, only faster
// (unaligned rows of sprites drawn at odd places come here).
void CopyWords(void* destination, const void* source, size_t n) { std::memcpy(destination, source, n); }

}  // namespace

FastCopyPath FastMemCopyPath(uint32_t features, const void* destination, const void* source, size_t count) {
    if ((features & CCpuInfo::SSE) && count >= 128 && Aligned(source, 16) && Aligned(destination, 16)) {
        return FastCopyPath::Stream;
    }
    if ((features & CCpuInfo::MMX) && count >= 64 && Aligned(source, 8) && Aligned(destination, 8)) {
        return FastCopyPath::Wide;
    }
    return FastCopyPath::Word;
}

void FastMemCopyWith(uint32_t features, void* destination, const void* source, size_t count) {
    if (count == 0) return;
    switch (FastMemCopyPath(features, destination, source, count)) {
        case FastCopyPath::Stream: CopyStream(features, destination, source, count); break;
        case FastCopyPath::Wide: CopyWide(destination, source, count); break;
        case FastCopyPath::Word: CopyWords(destination, source, count); break;
    }
}

void FastMemCopy(void* destination, const void* source, size_t count) {
    static const uint32_t features = InitCpuInfo().GetFlags();
    FastMemCopyWith(features, destination, source, count);
}
