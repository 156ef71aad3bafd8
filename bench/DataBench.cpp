// Game data: MGD decoding against libpng itself, the run-length codec, archive lookups.
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/CDIBSprite.h"
#include "graphics/MGDFile.h"
#include "platform/FileIo.h"
#include "resources/CFileJoin.h"
#include "tools/lib/Archive.h"
#include "tools/lib/Mgd.h"

namespace {

// Times the reading side of the game data. One synthetic 800 x 600 picture is built on first use
// and encoded once per codec; the decode benchmarks then unpack those bytes in memory, with libpng
// run directly for comparison, and one benchmark reads the picture as a sprite through a CFileJoin
// on a folder. The lookup benchmarks share a generated archive of 10,000 small entries. Pictures,
// files and archive are function-local statics prepared before the timed loops, and the files go
// under /tmp/keva-bench-data.
constexpr int kW = 800, kH = 600;

// A photo-like picture: smooth gradients with a little noise, a soft alpha edge.
const keva_tools::MgdSource& Photo()
{
    static const keva_tools::MgdSource src = [] {
        keva_tools::MgdSource s;
        s.width = kW;
        s.height = kH;
        uint32_t seed = 1;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                // A linear congruential step that wraps modulo 2^32, so the noise is the same in
                // each run. The top three bits give n from 0 to 7; the first pixel gets 1015568748
                // >> 29 = 1.
                seed = seed * 1664525u + 1013904223u;
                int n = int(seed >> 29);
                // The mask wraps rather than clamps: at x = 799 with n = 7, 254 + 7 = 261 becomes
                // 5.
                uint32_t r = uint32_t((x * 255 / kW + n) & 255), g = uint32_t((y * 255 / kH + n) & 255);
                uint32_t b = uint32_t(((x + y) * 255 / (kW + kH)) & 255);
                // Alpha climbs over the first 40 columns: 0 at x = 0, 127 at x = 20, 248 at x =
                // 39, then 255.
                uint32_t a = x < 40 ? uint32_t(x * 255 / 40) : 255;
                s.pixels.push_back(a << 24 | r << 16 | g << 8 | b);
            }
        }
        mgd::EncodePng(s.pixels.data(), kW, kH, true, 8, s.png);
        return s;
    }();
    return src;
}

const std::vector<uint8_t>& MgdFile(mgd::Codec codec)
{
    static std::vector<uint8_t> files[3];
    // An empty slot means not encoded yet. The codec value is the index, so it must stay below 3.
    if (files[codec].empty()) keva_tools::EncodeMgd(Photo(), codec, {}, 4, files[codec]);
    return files[codec];
}

void BM_MgdDecodePng(benchmark::State& state)
{
    const auto& file = MgdFile(mgd::kCodecPNG);
    mgd::Header h;
    mgd::ReadHeader(file.data(), file.size(), h);
    std::vector<uint32_t> pixels(size_t(kW) * kH);
    for (auto _ : state) {
        size_t end = 0;
        bool ok = mgd::DecodePNG(file.data(), file.size(), h, reinterpret_cast<uint8_t*>(pixels.data()), end);
        benchmark::DoNotOptimize(ok);
    }
    // The cast comes first so that the product is computed in 64 bits; one iteration counts
    // 1,920,000 decoded bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_MgdDecodePng)->Unit(benchmark::kMillisecond);

// The yardstick: libpng decoding the same stream straight into B, G, R, A rows.
struct Mem {
    // A read cursor over borrowed bytes; pos never passes n, which keeps n - pos from wrapping.
    const uint8_t* p;
    size_t n, pos;
};
void MemRead(png_structp png, png_bytep out, png_size_t n)
{
    Mem* m = static_cast<Mem*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in LibpngDecode, so a short stream never
    // reaches the copy.
    if (n > m->n - m->pos) png_error(png, "short");
    std::memcpy(out, m->p + m->pos, n);
    m->pos += n;
}
// The caller supplies one pointer per picture row, each to a buffer wide enough for the decoded
// row. No expansion is requested, so the stream itself must hold four 8-bit channels to fill
// 32-bit pixels.
bool LibpngDecode(const std::vector<uint8_t>& png, png_bytep* rows)
{
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    Mem m = {png.data(), png.size(), 0};
    // An error in any libpng call below comes back here with a non-zero value; the structs are
    // freed and the decode reports false.
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &info, nullptr);
        return false;
    }
    png_set_read_fn(p, &m, MemRead);
    png_read_info(p, info);
    // Has to precede png_read_update_info, which applies the requested transforms to the row
    // layout.
    png_set_bgr(p);
    png_read_update_info(p, info);
    png_read_image(p, rows);
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    return true;
}

void BM_LibpngDecodeSamePng(benchmark::State& state)
{
    const auto& png = Photo().png;
    std::vector<uint32_t> pixels(size_t(kW) * kH);
    std::vector<png_bytep> rows(kH);
    // The rows point into one contiguous buffer; the offset is in pixels, not bytes.
    for (int y = 0; y < kH; ++y) rows[size_t(y)] = reinterpret_cast<png_bytep>(pixels.data() + size_t(y) * kW);
    for (auto _ : state) benchmark::DoNotOptimize(LibpngDecode(png, rows.data()));
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_LibpngDecodeSamePng)->Unit(benchmark::kMillisecond);

// A whole sprite read from a folder source (file read, picture, decode, elements).
void BM_SpriteReadPng(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count; the
    // static writes the file only once.
    static const std::string root = [] {
        std::string dir = "/tmp/keva-bench-data";
        platform::MakeDirectory(dir);
        platform::MakeDirectory(dir + "/MGD");
        const auto& file = MgdFile(mgd::kCodecPNG);
        platform::WriteFileAtomic(dir + "/MGD/PHOTO.MGD", file.data(), file.size());
        return dir + "/";
    }();
    CFileJoin source;
    source.Initialize(root.c_str(), "MGD", ".MGD");
    for (auto _ : state) {
        // A fresh sprite per iteration, so its construction and destruction are timed too, while
        // the source stays open.
        CDIBSprite sprite;
        benchmark::DoNotOptimize(sprite.Read(&source, "PHOTO"));
    }
}
BENCHMARK(BM_SpriteReadPng)->Unit(benchmark::kMillisecond);

void BM_MgdDecodeSgd(benchmark::State& state)
{
    const auto& file = MgdFile(mgd::kCodecSGD);
    mgd::Header h;
    mgd::ReadHeader(file.data(), file.size(), h);
    std::vector<uint32_t> pixels(size_t(kW) * kH);
    for (auto _ : state) {
        // Gives each decode the same zeroed start. This clear is inside the timing, unlike in the
        // PNG benchmarks.
        std::memset(pixels.data(), 0, pixels.size() * 4);
        size_t end = 0;
        benchmark::DoNotOptimize(mgd::DecodeSGD(file.data(), file.size(), h, reinterpret_cast<uint8_t*>(pixels.data()), end));
    }
    // Bytes of decoded picture per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
    state.counters["coded_bytes"] = double(file.size());
}
BENCHMARK(BM_MgdDecodeSgd)->Unit(benchmark::kMillisecond);

// 10,000 entries in an "FJSYS" archive.
struct Lookup {
    CFileJoin join;
    std::vector<std::string> names;
    Lookup()
    {
        std::vector<keva_tools::ArchiveFile> files;
        for (int i = 0; i < 10000; ++i) {
            char name[32];
            // 7919 shares no factor with 10000, so the numbers are all different but out of order:
            // i = 1 gives BG07919_B.MGD, i = 2 gives BG05838_C.MGD.
            std::snprintf(name, sizeof name, "BG%05d_%c.MGD", (i * 7919) % 10000, 'A' + i % 26);
            files.push_back({name, {uint8_t(i)}});
            names.push_back(name);
        }
        std::string dir = "/tmp/keva-bench-data/lookup";
        platform::MakeDirectory("/tmp/keva-bench-data");
        platform::MakeDirectory(dir);
        keva_tools::WriteArchive(dir + "/MGD", keva_tools::ArchiveLayout::kFJSYS, files);
        if (!join.Initialize((dir + "/").c_str(), "MGD", ".MGD") || join.GetKind() != CFileJoin::kArchive)
            std::fprintf(stderr, "lookup archive missing\n");
        for (std::string& n : names)
            for (char& c : n) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);  // found case-insensitively
    }
};
// Built on the first call and shared by the hit and miss benchmarks, which call it before their
// loops.
Lookup& TheLookup()
{
    static Lookup l;
    return l;
}

void BM_ArchiveLookupHit(benchmark::State& state)
{
    Lookup& l = TheLookup();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l.join.Open(l.names[i]));
        // A step of 7 is coprime to 10,000, so all names are looked up before one repeats.
        i = (i + 7) % l.names.size();
    }
}
BENCHMARK(BM_ArchiveLookupHit);

// A miss: bisection, then the linear scan that confirms it.
void BM_ArchiveLookupMiss(benchmark::State& state)
{
    Lookup& l = TheLookup();
    for (auto _ : state) benchmark::DoNotOptimize(l.join.Open("NOT_THERE.MGD"));
}
BENCHMARK(BM_ArchiveLookupMiss);

}  // namespace
