#pragma once
// Processor features, read once before main() runs, and the choice between the
// image code's exact and packed pixel paths.
#include <cstdint>

class CCpuInfo {
public:
    enum : uint32_t {
        MMX = 1,
        MMXEXT = 2,  // SSE implies them
        SSE = 4,
        SSE2 = 8,
        AMD3DNOW = 16,
        AVX2 = 0x100,  // ours: the wide packed path (also needs OS support for the registers)
    };

    CCpuInfo();  // reads the processor identification
    explicit CCpuInfo(uint32_t flags) : mFlags(flags) {}

    uint32_t GetFlags() const { return mFlags; }
    bool Has(uint32_t bits) const { return (mFlags & bits) == bits; }

private:
    uint32_t mFlags = 0;
};

// The process-wide feature word (constructed during static initialisation).
const CCpuInfo& InitCpuInfo();

// Whether the image code takes its packed path. Cached on first call: the
// processor's MMX bit (always set on x86-64), unless a test forced a path.
bool IsMMXSupported();

// Forcing the pixel path, process-wide (tests pin both paths with it).
enum class PixelPath { Auto, Exact, Packed };
void SetPixelPath(PixelPath path);
PixelPath GetPixelPath();

// Which vector width the packed path uses: chosen once from the feature word,
// or forced (tests run both widths; results are identical).
enum class SimdLevel { Auto, Sse2, Avx2 };
void SetSimdLevel(SimdLevel level);
// The level in effect: Sse2 or Avx2 (Avx2 only when the processor has it).
SimdLevel GetSimdLevel();
