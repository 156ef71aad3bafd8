/*
 * Checks which copy path is chosen for given processor features, alignment and size, and that the
 * bytes arrive whichever path runs. FastMemCopyPath only names the path, FastMemCopyWith copies
 * with a given feature word, and FastMemCopy is the plain call used on the large blocks. One test
 * also switches the process-wide pixel path and SIMD level and sets them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/CCpuInfo.h"
#include "graphics/FastMemCopy.h"

namespace {

constexpr uint32_t kAll = CCpuInfo::MMX | CCpuInfo::MMXEXT | CCpuInfo::SSE | CCpuInfo::SSE2;

// The 64-byte alignment makes the offsets in the tests the only source of misalignment. The
// largest use, offset 8 plus 300 bytes, leaves room behind the block for the overrun check.
struct alignas(64) Buffer {
    unsigned char bytes[512];
};

}  // namespace

TEST(FastMemCopy, ChoosesPathByFeaturesAlignmentAndCount) {
    Buffer a{}, b{};
    // Features, both alignments and the count decide together: 128 bytes stream only when both
    // addresses are multiples of 16, and drop to Wide when one of them is 8 off.
    struct Case {
        uint32_t features;
        size_t dOff, sOff, count;
        FastCopyPath path;
    } cases[] = {
        {kAll, 0, 0, 128, FastCopyPath::Stream},
        {kAll, 0, 0, 127, FastCopyPath::Wide},  // 127 bytes between 16-byte aligned buffers
        {CCpuInfo::MMX, 0, 0, 127, FastCopyPath::Wide},
        {0, 0, 0, 127, FastCopyPath::Word},
        {kAll, 0, 8, 128, FastCopyPath::Wide},  // source at an address ending in 8
        {kAll, 8, 0, 128, FastCopyPath::Wide},
        {kAll, 4, 0, 200, FastCopyPath::Word},  // aligned in one and not the other
        {kAll, 0, 0, 63, FastCopyPath::Word},
        {kAll, 0, 0, 3, FastCopyPath::Word},
        {CCpuInfo::SSE, 0, 0, 64, FastCopyPath::Word},  // SSE without MMX below 128 bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FastMemCopyPath(c.features, a.bytes + c.dOff, b.bytes + c.sOff, c.count), c.path)
            << c.features << " " << c.dOff << " " << c.sOff << " " << c.count;
    }
}

TEST(FastMemCopy, EveryPathCopiesTheSameBytes) {
    Buffer src;
    for (int i = 0; i < 512; ++i) src.bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    for (size_t count : {0u, 1u, 3u, 127u, 128u, 200u, 300u}) {
        for (size_t off : {0u, 8u, 4u, 1u}) {
            for (uint32_t features : {kAll, static_cast<uint32_t>(CCpuInfo::MMX), 0u}) {
                Buffer dst;
                // The filler makes stray writes visible. With count 0 the memcmp below compares
                // nothing, so the filler loops are the real check.
                std::memset(dst.bytes, 0xAB, sizeof dst.bytes);
                FastMemCopyWith(features, dst.bytes + off, src.bytes + off, count);
                EXPECT_EQ(std::memcmp(dst.bytes + off, src.bytes + off, count), 0) << count << " " << off;
                // Nothing written past the block or before it.
                for (size_t i = 0; i < off; ++i) ASSERT_EQ(dst.bytes[i], 0xAB);
                for (size_t i = off + count; i < sizeof dst.bytes; ++i) ASSERT_EQ(dst.bytes[i], 0xAB);
            }
        }
    }
    std::vector<unsigned char> big(1920000), out(1920000);
    // Mixing in the higher bits makes neighbouring 256-byte blocks differ, so a block copied from
    // the wrong place is noticed.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i ^ (i >> 8));
    FastMemCopy(out.data(), big.data(), big.size());
    EXPECT_EQ(out, big);
}

TEST(CpuInfo, FeatureWordAndPathOverride) {
    const CCpuInfo& info = InitCpuInfo();
#if defined(__x86_64__)
    // Every x86-64 processor has MMX, SSE and SSE2.
    EXPECT_TRUE(info.Has(CCpuInfo::MMX | CCpuInfo::SSE | CCpuInfo::SSE2 | CCpuInfo::MMXEXT));
    EXPECT_TRUE(IsMMXSupported());
#endif
    SetPixelPath(PixelPath::Exact);
    EXPECT_FALSE(IsMMXSupported());
    SetPixelPath(PixelPath::Packed);
    EXPECT_TRUE(IsMMXSupported());
    // The overrides outlive this test, so both go back to Auto for whatever runs later in the same
    // process.
    SetPixelPath(PixelPath::Auto);
    SetSimdLevel(SimdLevel::Sse2);
    EXPECT_EQ(GetSimdLevel(), SimdLevel::Sse2);
    SetSimdLevel(SimdLevel::Avx2);
    EXPECT_EQ(GetSimdLevel(), info.Has(CCpuInfo::AVX2) ? SimdLevel::Avx2 : SimdLevel::Sse2);
    SetSimdLevel(SimdLevel::Auto);
}

TEST(FastMemCopy, BlocksBeyondTheCachesStream) {
    // Nine MiB between 16-byte aligned buffers: the streaming stores, then the fence.
    std::vector<uint32_t> src(9u << 18), dst(9u << 18, 0);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint32_t>(i * 2654435761u);
    ASSERT_EQ(FastMemCopyPath(InitCpuInfo().GetFlags(), dst.data(), src.data(), src.size() * 4),
              (reinterpret_cast<uintptr_t>(dst.data()) | reinterpret_cast<uintptr_t>(src.data())) % 16 == 0
                  ? FastCopyPath::Stream
                  : FastCopyPath::Wide);
    // The length is no multiple of 16 and leaves a tail of 13 bytes. Only one byte of the last
    // word is copied, so the comparison stops one word early.
    FastMemCopy(dst.data(), src.data(), src.size() * 4 - 3);
    EXPECT_TRUE(std::equal(src.begin(), src.end() - 1, dst.begin()));
}
