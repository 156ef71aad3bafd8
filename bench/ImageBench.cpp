// The memory image's blits against pixman, on 800 x 600 targets.
//
// Each engine benchmark "Engine/<op>/<content>" has a pixman counterpart
// "Pixman/<op>/<content>" doing the same pixel work: same destination area,
// same source content (premultiplied for pixman, outside the timed loop).
// The engine runs its default (packed) path.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"

namespace {

// Compares CDIBImage's copies, fills, blends and stretches with pixman's on identical pictures.
// Source builds each picture on first use and keeps it for the whole process, in straight alpha
// for the engine and premultiplied for pixman, while each benchmark run makes its own Target. The
// registration at the end passes table indices as benchmark arguments, which the functions read
// back through range(). Since sources and the pixel path setting are shared between benchmarks, a
// function that changes either must restore it before returning.
constexpr int W = 800, H = 600;

// The values index kContentName and the cache in Source, and offset the random seed, so their
// order must match the name table.
enum Content { kOpaque = 0, kSprite = 1, kRandom = 2 };

// Adding 127 before dividing by 255 rounds to nearest. For 0x80FF8040, alpha is 128 and the
// channels 255, 128 and 64 become 128, 64 and 32, giving 0x80804020.
uint32_t Premultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    auto ch = [&](int s) { return (((p >> s) & 255) * a + 127) / 255; };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

// Content of a source picture of w x h.
void MakeContent(CDIBImage& img, int w, int h, Content content) {
    img.Create(w, h);
    // A fixed seed per content makes the picture identical in every run, so timings are
    // comparable.
    std::mt19937 rng(42 + content);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = img.GetRow(y);
        for (int x = 0; x < w; ++x) {
            // Blue is noise from 96 to 159, which keeps neighbouring pixels from being equal.
            const uint32_t r = (x * 255 / w) & 255, g = (y * 255 / h) & 255, b = (rng() & 63) + 96;
            uint32_t a = 255;
            if (content == kSprite) {
                // A standing figure: an ellipse of about half the picture with a soft 8-pixel rim.
                const double dx = (x - w * 0.5) / (w * 0.36), dy = (y - h * 0.55) / (h * 0.62);
                const double d = std::sqrt(dx * dx + dy * dy);
                const double rim = 8.0 / (w * 0.36);
                // At width 800 the horizontal radius is 288 and the rim 8 / 288, about 0.028.
                // Alpha is 255 up to d = 0.972, then falls to 0 at d = 1; d = 0.99 gives 91.
                // Testing both ends first keeps the converted value within 0 to 255.
                a = d <= 1.0 - rim ? 255 : d >= 1.0 ? 0 : static_cast<uint32_t>(255 * (1.0 - d) / rim);
            } else if (content == kRandom) {
                a = rng() & 255;
            }
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

// Holds one picture in both forms. The pixman image merely points into premul, so that vector must
// not be resized or freed while pix is in use.
struct Pic {
    CDIBImage image;
    std::vector<uint32_t> premul;
    pixman_image_t* pix = nullptr;

    // Meant to be called once per object, as Source does: a second call would overwrite pix
    // without releasing it.
    void Make(int w, int h, Content c) {
        MakeContent(image, w, h, c);
        premul.resize(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < premul.size(); ++i) premul[i] = Premultiply(image.GetBits()[i]);
        // The stride here is in bytes, hence w * 4.
        pix = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, premul.data(), w * 4);
    }
    ~Pic() {
        if (pix) pixman_image_unref(pix);
    }
};

// The pixman image wraps the engine image's own bits, so both libraries write to the same memory.
// The content is opaque, where straight and premultiplied colour are equal, so no conversion is
// needed.
struct Target {
    CDIBImage image;
    pixman_image_t* pix = nullptr;
    Target() {
        MakeContent(image, W, H, kOpaque);
        pix = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, image.GetBits(), W * 4);
    }
    ~Target() { pixman_image_unref(pix); }
};

Pic& Source(Content c, int w = W, int h = H) {
    static std::unique_ptr<Pic> cache[3][4];
    // The slot depends on width alone, so each width must go with one height. The sizes in use are
    // 800 x 600, 400 x 300 and 534 x 400; any other width lands in slot 3.
    const int slot = w == W ? 0 : w == 400 ? 1 : w == 534 ? 2 : 3;
    auto& p = cache[c][slot];
    if (!p) {
        p = std::make_unique<Pic>();
        p->Make(w, h, c);
    }
    return *p;
}

pixman_image_t* Solid(uint16_t a, uint16_t r, uint16_t g, uint16_t b) {
    // pixman_color_t is ordered red, green, blue, alpha, unlike the parameters. Channels are 16
    // bits wide, so 0x80 is written 0x8080. The caller must unref the returned image.
    pixman_color_t color{r, g, b, a};
    return pixman_image_create_solid_fill(&color);
}

// ---- copy and fill ----

void Engine_Copy(benchmark::State& st) {
    Target t;
    Pic& s = Source(static_cast<Content>(st.range(0)));
    for (auto _ : st) {
        s.image.Copy(&t.image, 0, 0, 0, 0, W, H);
        // Tells the compiler that memory may be read here, so the pixel writes can't be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
}
void Pixman_Copy(benchmark::State& st) {
    Target t;
    Pic& s = Source(static_cast<Content>(st.range(0)));
    for (auto _ : st) {
        // Unlike the image constructor, pixman_blt and pixman_fill take strides in 32-bit words,
        // so W is passed without the factor of 4.
        pixman_blt(s.premul.data(), t.image.GetBits(), W, W, 32, 32, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
}
void Engine_Fill(benchmark::State& st) {
    Target t;
    for (auto _ : st) {
        t.image.FillBox(0xFF204060, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
}
void Engine_FillFull(benchmark::State& st) {
    Target t;
    for (auto _ : st) {
        t.image.FillFull(0xFF204060);
        benchmark::ClobberMemory();
    }
}
void Pixman_Fill(benchmark::State& st) {
    Target t;
    for (auto _ : st) {
        pixman_fill(t.image.GetBits(), W, 32, 0, 0, W, H, 0xFF204060);
        benchmark::ClobberMemory();
    }
}

// ---- rectangle blends: colour none, half alpha, tinted ----

const uint32_t kBlendColor[] = {0xFFFFFFFF, 0x80FFFFFF, 0xFFFF8040};

void Engine_BltBlend(benchmark::State& st) {
    Target t;
    Pic& s = Source(static_cast<Content>(st.range(0)));
    const uint32_t c = kBlendColor[st.range(1)];
    for (auto _ : st) {
        s.image.BltBlend(&t.image, 0, 0, 0, 0, W, H, c);
        benchmark::ClobberMemory();
    }
}
void Pixman_BltBlend(benchmark::State& st) {
    Target t;
    Pic& s = Source(static_cast<Content>(st.range(0)));
    // A white, fully opaque colour changes nothing, so that case runs without a mask.
    pixman_image_t* mask = nullptr;
    if (st.range(1) == 1) mask = Solid(0x8080, 0xFFFF, 0xFFFF, 0xFFFF);
    // Tinted: a solid mask of the same colour (pixman's unified path reads its
    // alpha; the component-alpha path does three times the work of a tint).
    if (st.range(1) == 2) mask = Solid(0xFFFF, 0xFFFF, 0x8080, 0x4040);
    for (auto _ : st) {
        // The target is not reset between iterations, so each blend lands on the result of the one
        // before; the engine loop does the same.
        pixman_image_composite32(PIXMAN_OP_OVER, s.pix, mask, t.pix, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
    if (mask) pixman_image_unref(mask);
}

// ---- stretched and rotated blends ----
// Kinds: 0 = 0.5x (800x600 -> 400x300), 1 = 1.5x (534x400 -> 800x600),
// 2 = 2x (400x300 -> 800x600), 3 = 30 degrees (800x600 turned about the centre).

struct Stretch {
    // Source size, scale factor and angle in degrees. An angle of 0 places the result at the
    // target's top left; any other turns it about the target's centre.
    int sw, sh;
    double scale;
    double angle;
};
// The order must match kStretchName, since one index selects from both.
const Stretch kStretch[] = {{800, 600, 0.5, 0}, {534, 400, 1.5, 0}, {400, 300, 2.0, 0}, {800, 600, 1.0, 30}};

DIBVERTEX StretchQuad(const Stretch& k) {
    DIBVERTEX q{};
    const double cx = W / 2.0, cy = H / 2.0, c = std::cos(k.angle * M_PI / 180), s = std::sin(k.angle * M_PI / 180);
    const double hw = k.sw * k.scale / 2, hh = k.sh * k.scale / 2;
    // Corners are inclusive, hence the - 1. At 0.5x, hw is 200, so x runs from -200 to 199 and,
    // shifted by hw, from 0 to 399, while the source runs from 0 to 799.
    const double px[4] = {-hw, hw - 1, hw - 1, -hw}, py[4] = {-hh, -hh, hh - 1, hh - 1};
    const int su[4] = {0, k.sw - 1, k.sw - 1, 0}, sv[4] = {0, 0, k.sh - 1, k.sh - 1};
    for (int i = 0; i < 4; ++i) {
        // For 30 degrees the first corner (-400, -300) turns to about (203.6, -159.8) and rounds
        // to (204, -160), so corners may lie outside the target and must stay signed.
        const double x = k.angle == 0 ? px[i] + hw : cx + px[i] * c - py[i] * s;
        const double y = k.angle == 0 ? py[i] + hh : cy + px[i] * s + py[i] * c;
        q.pos[i] = {static_cast<int16_t>(std::lround(x)), static_cast<int16_t>(std::lround(y)), 0};
        q.src[i] = {static_cast<int16_t>(su[i]), static_cast<int16_t>(sv[i])};
    }
    q.color = 0xFFFFFFFF;
    return q;
}

void Engine_Stretch(benchmark::State& st) {
    Target t;
    const Stretch& k = kStretch[st.range(1)];
    Pic& s = Source(static_cast<Content>(st.range(0)), k.sw, k.sh);
    const DIBVERTEX q = StretchQuad(k);
    const bool anti = st.range(2) != 0;
    for (auto _ : st) {
        s.image.StretchBltBlend(&t.image, &q, anti);
        benchmark::ClobberMemory();
    }
}
void Pixman_Stretch(benchmark::State& st) {
    Target t;
    const Stretch& k = kStretch[st.range(1)];
    Pic& s = Source(static_cast<Content>(st.range(0)), k.sw, k.sh);
    pixman_transform_t tr;
    int dw = W, dh = H;
    if (k.angle == 0) {
        // pixman transforms map destination to source, so the factor is inverted: at 0.5x each
        // target pixel steps 2 source pixels.
        pixman_transform_init_scale(&tr, pixman_double_to_fixed(1.0 / k.scale), pixman_double_to_fixed(1.0 / k.scale));
        // At 1.5x, 534 columns become 801, one more than the target has; pixman clips the
        // composite to the destination.
        dw = static_cast<int>(k.sw * k.scale);
        dh = static_cast<int>(k.sh * k.scale);
    } else {
        // Destination to source: move the centre to the origin, turn back, move to the source centre.
        pixman_transform_init_translate(&tr, pixman_double_to_fixed(-W / 2.0), pixman_double_to_fixed(-H / 2.0));
        pixman_transform_t rot;
        // The angle is negated because the transform undoes the turn that StretchQuad applies.
        const double a = -k.angle * M_PI / 180;
        pixman_transform_init_rotate(&rot, pixman_double_to_fixed(std::cos(a)), pixman_double_to_fixed(std::sin(a)));
        // The right-hand operand is applied first, so each new step goes on the left and acts
        // after those already in tr. The target centre (400, 300) goes to the origin, is turned,
        // then reaches the source centre.
        pixman_transform_multiply(&tr, &rot, &tr);
        pixman_transform_t back;
        pixman_transform_init_translate(&back, pixman_double_to_fixed(k.sw / 2.0), pixman_double_to_fixed(k.sh / 2.0));
        pixman_transform_multiply(&tr, &back, &tr);
    }
    pixman_image_set_transform(s.pix, &tr);
    pixman_image_set_filter(s.pix, st.range(2) ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : st) {
        pixman_image_composite32(PIXMAN_OP_OVER, s.pix, nullptr, t.pix, 0, 0, 0, 0, 0, 0, dw, dh);
        benchmark::ClobberMemory();
    }
    // The source is shared through the cache, so a transform or filter left on it would alter
    // later benchmarks, such as the 800 x 600 layers.
    pixman_image_set_transform(s.pix, nullptr);
    pixman_image_set_filter(s.pix, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

// ---- a composed page: 16 full-screen layers (character sprites, or opaque pictures) ----

void Engine_Layers16(benchmark::State& st) {
    Target t;
    Pic& s = Source(static_cast<Content>(st.range(0)));
    for (auto _ : st) {
        // Sixteen layers of 480,000 pixels make 7,680,000 blended pixels per iteration, which is
        // why these cases are reported in milliseconds.
        for (int i = 0; i < 16; ++i) s.image.BltBlend(&t.image, 0, 0, 0, 0, W, H, 0xFFFFFFFF);
        benchmark::ClobberMemory();
    }
}
void Pixman_Layers16(benchmark::State& st) {
    Target t;
    Pic& s = Source(static_cast<Content>(st.range(0)));
    for (auto _ : st) {
        for (int i = 0; i < 16; ++i) pixman_image_composite32(PIXMAN_OP_OVER, s.pix, nullptr, t.pix, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
}

// The exact path, for reference (no pixman counterpart: it rounds differently).
void EngineExact_BltBlend(benchmark::State& st) {
    Target t;
    Pic& s = Source(static_cast<Content>(st.range(0)));
    // The setting applies to no particular image, so it must return to Auto after the loop or
    // later benchmarks would run the exact path too.
    SetPixelPath(PixelPath::Exact);
    for (auto _ : st) {
        s.image.BltBlend(&t.image, 0, 0, 0, 0, W, H, 0xFFFFFFFF);
        benchmark::ClobberMemory();
    }
    SetPixelPath(PixelPath::Auto);
}

// Each engine case is registered right before its pixman counterpart, so the two
// run next to each other in time (a loaded machine shifts both alike), and each
// repeats five times; bench/ImageRatios.py takes the ratio of the medians (the
// minimum is reported too, "_min").
const char* kContentName[] = {"opaque", "sprite", "random"};
// Same order as kBlendColor, which the second BltBlend argument indexes.
const char* kColourName[] = {"none", "half", "tinted"};
const char* kStretchName[] = {"0.5x", "1.5x", "2x", "rot30"};

template <class F>
void Pair(const std::string& name, F engine, F pixman, std::vector<int64_t> args,
          benchmark::TimeUnit unit = benchmark::kMicrosecond) {
    // Both sides go through the same lambda, so arguments, unit and repetitions can't differ
    // within a pair. Capturing by reference is fine because the lambda is used before Pair
    // returns.
    auto setup = [&](benchmark::internal::Benchmark* b) {
        b->Args(args)->Unit(unit)->Repetitions(5)->ComputeStatistics(
            "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    };
    setup(benchmark::RegisterBenchmark((name + "/engine").c_str(), engine));
    setup(benchmark::RegisterBenchmark((name + "/pixman").c_str(), pixman));
}

using Fn = void (*)(benchmark::State&);

// The initialiser runs before main, so the benchmarks are registered by the time the runner
// starts. The value itself is always true and serves to trigger the lambda.
const bool kRegistered = [] {
    for (int c = 0; c < 3; ++c) Pair<Fn>(std::string("Copy/") + kContentName[c], Engine_Copy, Pixman_Copy, {c});
    Pair<Fn>("Fill/box", Engine_Fill, Pixman_Fill, {});
    // The box fill and the full fill share one pixman counterpart, since both cover the whole
    // target.
    Pair<Fn>("Fill/full", Engine_FillFull, Pixman_Fill, {});
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            Pair<Fn>(std::string("BltBlend/") + kContentName[c] + "/" + kColourName[k], Engine_BltBlend,
                     Pixman_BltBlend, {c, k});
    // Arguments are content, stretch kind and filter in that order, read back as range(0),
    // range(1) and range(2): 3 * 4 * 2 = 24 pairs.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 4; ++k)
            for (int f = 0; f < 2; ++f)
                Pair<Fn>(std::string("Stretch/") + kContentName[c] + "/" + kStretchName[k] + (f ? "/bilinear" : "/nearest"),
                         Engine_Stretch, Pixman_Stretch, {c, k, f});
    Pair<Fn>("Layers16/sprite", Engine_Layers16, Pixman_Layers16, {kSprite}, benchmark::kMillisecond);
    Pair<Fn>("Layers16/opaque", Engine_Layers16, Pixman_Layers16, {kOpaque}, benchmark::kMillisecond);
    // Registered directly and not through Pair, so these have no counterpart and don't get its
    // five repetitions.
    for (int c = 0; c < 3; ++c) {
        benchmark::RegisterBenchmark((std::string("BltBlendExactPath/") + kContentName[c] + "/engine").c_str(),
                                     EngineExact_BltBlend)
            ->Args({c})
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
