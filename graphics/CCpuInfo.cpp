/*
 * Reads the processor's feature bits into one flag word and combines them with two process-wide
 * overrides to choose the pixel path and vector width. The word is built inside InitCpuInfo on its
 * first call, so static constructors elsewhere can use it in whatever order they run. The
 * overrides are read again at each query, so a setting takes effect even after the hardware answer
 * has been cached.
 */
#include "graphics/CCpuInfo.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define KEVA_HAVE_CPUID 1
#endif

namespace {

#ifdef KEVA_HAVE_CPUID
bool OsSavesAvxState() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool osxsave = (c >> 27) & 1;
    const bool avx = (c >> 28) & 1;
    // This test must precede xgetbv, which raises an invalid-opcode fault unless the system has
    // enabled OSXSAVE.
    if (!osxsave || !avx) return false;
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 6) == 6;  // XMM and YMM state enabled
}
#endif

uint32_t ReadFeatures() {
    uint32_t flags = 0;
#ifdef KEVA_HAVE_CPUID
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        if (d & (1u << 23)) flags |= CCpuInfo::MMX;
        if (d & (1u << 25)) flags |= CCpuInfo::SSE | CCpuInfo::MMXEXT;
        if (d & (1u << 26)) flags |= CCpuInfo::SSE2;
    }
    // The extended leaf only where the processor offers it.
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000001u &&
        __get_cpuid(0x80000001u, &a, &b, &c, &d)) {
        if (d & (1u << 22)) flags |= CCpuInfo::MMXEXT;
        if (d & (1u << 31)) flags |= CCpuInfo::AMD3DNOW;
    }
    if (__get_cpuid_max(0, nullptr) >= 7) {
        // __cpuid_count does not check the leaf number itself, hence the test for a maximum of at
        // least 7.
        __cpuid_count(7, 0, a, b, c, d);
        if ((b & (1u << 5)) && OsSavesAvxState()) flags |= CCpuInfo::AVX2;
    }
#endif
    return flags;
}

// Filled before main() runs; InitCpuInfo also serves callers from other static constructors.
const CCpuInfo& gCpuInfo = InitCpuInfo();

std::atomic<int> gPixelPath{static_cast<int>(PixelPath::Auto)};
std::atomic<int> gSimdLevel{static_cast<int>(SimdLevel::Auto)};

}  // namespace

CCpuInfo::CCpuInfo() : mFlags(ReadFeatures()) {}

const CCpuInfo& InitCpuInfo() {
    static const CCpuInfo info;
    return info;
}

bool IsMMXSupported() {
    const PixelPath forced = static_cast<PixelPath>(gPixelPath.load(std::memory_order_relaxed));
    if (forced != PixelPath::Auto) return forced == PixelPath::Packed;
    static const bool supported = (gCpuInfo.GetFlags() & CCpuInfo::MMX) != 0;
    return supported;
}

void SetPixelPath(PixelPath path) { gPixelPath.store(static_cast<int>(path), std::memory_order_relaxed); }

PixelPath GetPixelPath() { return static_cast<PixelPath>(gPixelPath.load(std::memory_order_relaxed)); }

void SetSimdLevel(SimdLevel level) { gSimdLevel.store(static_cast<int>(level), std::memory_order_relaxed); }

SimdLevel GetSimdLevel() {
    static const bool hasAvx2 = InitCpuInfo().Has(CCpuInfo::AVX2);
    const SimdLevel forced = static_cast<SimdLevel>(gSimdLevel.load(std::memory_order_relaxed));
    // The override can lower the level but not raise it past the hardware: Avx2 forced on a
    // processor without it still gives Sse2.
    if (forced == SimdLevel::Sse2 || !hasAvx2) return SimdLevel::Sse2;
    return SimdLevel::Avx2;
}
