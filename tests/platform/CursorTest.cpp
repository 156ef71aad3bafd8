// Cursor files decoded by our own reader: exact pixels, animation steps, damage.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "platform/Cursor.h"
#include "platform/Window.h"
#include "platform/ByteStream.h"

namespace {

using platform::CursorData;

// The colour of pixel (x, y) of the fixtures and whether the mask hides it.
uint32_t FixtureRgb(int x, int y) { return ((x * 8) << 16) | ((y * 8) << 8) | uint32_t((x + y) & 0xFF); }
// Marks the diagonal and the pixels to its right. The shape differs from its mirror images, so a
// mask read upside down or with x and y swapped gives wrong pixels.
bool FixtureHidden(int x, int y) { return x >= y; }

// A bitmap picture of w x h at `bits` (palette grey ramp for <= 8 bits).
std::vector<uint8_t> MakeDib(int w, int h, int bits, bool alpha = false)
{
    std::vector<uint8_t> out;
    ByteWriter o(out);
    o.U32(40);
    o.I32(w);
    // The stored height counts colour rows and mask rows together, so a picture 20 high is written
    // as 40 and the decoder halves it.
    o.I32(h * 2);
    o.U16(1);
    o.U16(uint16_t(bits));
    o.U32(0);
    o.U32(0);
    o.U32(0);
    o.U32(0);
    o.U32(0);
    o.U32(0);
    const int colours = bits <= 8 ? 1 << bits : 0;
    for (int i = 0; i < colours; ++i) {
        // At 4 bits there are 16 entries, so index 1 becomes 17 and index 15 becomes 255; at 1 bit
        // the two entries are 0 and 255. Expected repeats this formula, so both must change
        // together.
        const uint8_t g = uint8_t(i * 255 / (colours - 1));
        o.U8(g);
        o.U8(g);
        o.U8(g);
        o.U8(0);
    }
    // Rows are rounded up to whole 32-bit words. For 20 pixels of 4 bits that is (80 + 31) / 32 =
    // 3 words, so 12 bytes hold 10 bytes of pixels.
    const size_t stride = ((size_t(w) * bits + 31) / 32) * 4;
    // Bitmap rows are stored bottom row first, so the loop starts at h - 1; FixtureRgb and
    // FixtureHidden still count y from the top.
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = FixtureRgb(x, y);
            const int index = (x + y) % (colours ? colours : 1);
            switch (bits) {
            case 1: row[size_t(x >> 3)] |= uint8_t(index << (7 - (x & 7))); break;
            case 4: row[size_t(x >> 1)] |= uint8_t(index << ((x & 1) ? 0 : 4)); break;
            case 8: row[size_t(x)] = uint8_t(index); break;
            case 24:
                row[size_t(x) * 3] = uint8_t(rgb);
                row[size_t(x) * 3 + 1] = uint8_t(rgb >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(rgb >> 16);
                break;
            case 32:
                row[size_t(x) * 4] = uint8_t(rgb);
                row[size_t(x) * 4 + 1] = uint8_t(rgb >> 8);
                row[size_t(x) * 4 + 2] = uint8_t(rgb >> 16);
                // With `alpha` the value grows by 4 per column, so column 0 is fully clear and
                // column 5 holds 20. Otherwise the alpha bytes are zero, and the tests expect the
                // mask to give the shape.
                row[size_t(x) * 4 + 3] = alpha ? uint8_t(x * 4) : 0;
                break;
            }
        }
        o.Bytes(row.data(), row.size());
    }
    const size_t maskStride = ((size_t(w) + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskStride, 0);
        for (int x = 0; x < w; ++x)
            if (FixtureHidden(x, y)) row[size_t(x >> 3)] |= uint8_t(1 << (7 - (x & 7)));
        o.Bytes(row.data(), row.size());
    }
    return out;
}

// One picture of a cursor file: its directory values and its encoded bytes, either a bitmap from
// MakeDib or a PNG. `side` is written as both width and height.
struct Pic {
    int side;
    uint16_t hotX, hotY;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> MakeCur(const std::vector<Pic>& pics, uint16_t type = 2)
{
    std::vector<uint8_t> out;
    ByteWriter o(out);
    o.U16(0);
    o.U16(type);
    o.U16(uint16_t(pics.size()));
    // The first picture begins after the whole directory: 22 bytes in for one picture, 54 for
    // three. Later offsets add the sizes of the pictures before them.
    uint32_t offset = 6 + 16 * uint32_t(pics.size());
    for (const Pic& p : pics) {
        o.U8(uint8_t(p.side & 0xFF));
        o.U8(uint8_t(p.side & 0xFF));
        o.U8(0);
        o.U8(0);
        o.U16(p.hotX);
        o.U16(p.hotY);
        o.U32(uint32_t(p.bytes.size()));
        o.U32(offset);
        offset += uint32_t(p.bytes.size());
    }
    for (const Pic& p : pics) o.Bytes(p.bytes.data(), p.bytes.size());
    return out;
}

uint32_t Expected(int bits, int x, int y)
{
    // A set mask bit over black means transparent, over another colour it means invert the screen,
    // so the colour has to be worked out first. At 8 bits pixel (0, 0) has index 0 and is clear,
    // while (1, 0) has grey 1 and becomes 0xFF000000.
    if (FixtureHidden(x, y)) {
        uint32_t rgb;
        if (bits <= 8) {
            const int colours = 1 << bits;
            const uint8_t g = uint8_t(((x + y) % colours) * 255 / (colours - 1));
            rgb = (uint32_t(g) << 16) | (uint32_t(g) << 8) | g;
        } else {
            rgb = FixtureRgb(x, y);
        }
        return rgb ? 0xFF000000u : 0u;  // inverting pixels show black, others are clear
    }
    if (bits <= 8) {
        const int colours = 1 << bits;
        const uint8_t g = uint8_t(((x + y) % colours) * 255 / (colours - 1));
        return 0xFF000000u | (uint32_t(g) << 16) | (uint32_t(g) << 8) | g;
    }
    return 0xFF000000u | FixtureRgb(x, y);
}

TEST(CursorDecode, BitmapDepthsGiveExactPixels)
{
    // The 32-bit case has zero in its alpha bytes and must still come out opaque where the mask
    // bit is clear, so the decoder has to fall back to the mask there.
    for (int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        const int w = 20, h = 20;  // rows need padding at every depth
        std::vector<uint8_t> file = MakeCur({{w, 3, 5, MakeDib(w, h, bits)}});
        CursorData d;
        ASSERT_TRUE(platform::DecodeCursorFile(file.data(), file.size(), d));
        ASSERT_EQ(d.frames.size(), 1u);
        const auto& f = d.frames[0];
        EXPECT_EQ(f.width, w);
        EXPECT_EQ(f.height, h);
        EXPECT_EQ(f.hotX, 3);
        EXPECT_EQ(f.hotY, 5);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(f.pixels[size_t(y * w + x)], Expected(bits, x, y)) << x << "," << y;
    }
}

TEST(CursorDecode, ThirtyTwoBitAlphaIsTheShape)
{
    std::vector<uint8_t> file = MakeCur({{16, 0, 0, MakeDib(16, 16, 32, true)}});
    CursorData d;
    ASSERT_TRUE(platform::DecodeCursorFile(file.data(), file.size(), d));
    // Pixel (5, 0) has its mask bit set, yet it keeps its colour with alpha 20, giving 0x14280005.
    // Alpha that is not zero throughout overrides the mask, and the colour is not multiplied by
    // it.
    EXPECT_EQ(d.frames[0].pixels[5], (uint32_t(5 * 4) << 24) | FixtureRgb(5, 0));
}

TEST(CursorDecode, PngPictureInsideTheDirectory)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 8;
    image.height = 8;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> px(64);
    for (int i = 0; i < 64; ++i) px[size_t(i)] = 0x80000000u | uint32_t(i * 3);
    png_alloc_size_t size = 0;
    // Without a buffer the call only reports the size needed; the second call writes into a buffer
    // of that size.
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr));
    std::vector<uint8_t> png(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, px.data(), 0, nullptr));
    std::vector<uint8_t> file = MakeCur({{8, 7, 9, png}});
    CursorData d;
    ASSERT_TRUE(platform::DecodeCursorFile(file.data(), file.size(), d));
    EXPECT_EQ(d.frames[0].pixels, px);
    EXPECT_EQ(d.frames[0].hotX, 7);
    EXPECT_EQ(d.frames[0].hotY, 7);  // clamped into the picture
}

TEST(CursorDecode, PicksThePictureClosestToThirtyTwo)
{
    // The 32-pixel picture is neither first nor last, neither smallest nor largest, so choosing by
    // position or by extreme size would fail.
    std::vector<uint8_t> file = MakeCur({{16, 0, 0, MakeDib(16, 16, 8)}, {32, 0, 0, MakeDib(32, 32, 8)},
                                         {48, 0, 0, MakeDib(48, 48, 8)}});
    CursorData d;
    ASSERT_TRUE(platform::DecodeCursorFile(file.data(), file.size(), d));
    EXPECT_EQ(d.frames[0].width, 32);
}

// ---- animated cursors ----

void Chunk(ByteWriter& o, const char* id, const std::vector<uint8_t>& body)
{
    o.Bytes(id, 4);
    o.U32(uint32_t(body.size()));
    o.Bytes(body.data(), body.size());
    // Chunks start on even offsets, so an odd body gets a zero byte that the length does not
    // count: a 3-byte body has length 3 and takes up 4 bytes.
    if (body.size() & 1) o.U8(0);
}

// The counts in the header are passed apart from the icons, so a test can make them disagree.
// Durations are in sixtieths of a second. Bit 0 of `flags` says the frames are icon files, and bit
// 1 says a sequence is present.
std::vector<uint8_t> MakeAni(uint32_t frames, uint32_t steps, uint32_t rate, uint32_t flags,
                             const std::vector<std::vector<uint8_t>>& icons, const std::vector<uint32_t>& seq,
                             const std::vector<uint32_t>& rates)
{
    std::vector<uint8_t> anih, seqB, rateB, list, out;
    ByteWriter a(anih);
    a.U32(36);
    a.U32(frames);
    a.U32(steps);
    a.U32(0);
    a.U32(0);
    a.U32(0);
    a.U32(0);
    a.U32(rate);
    a.U32(flags);
    ByteWriter s(seqB);
    for (uint32_t v : seq) s.U32(v);
    ByteWriter r(rateB);
    for (uint32_t v : rates) r.U32(v);
    ByteWriter l(list);
    l.Bytes("fram", 4);
    for (const auto& icon : icons) Chunk(l, "icon", icon);
    std::vector<uint8_t> body;
    ByteWriter b(body);
    b.Bytes("ACON", 4);
    Chunk(b, "anih", anih);
    if (!rates.empty()) Chunk(b, "rate", rateB);
    if (!seq.empty()) Chunk(b, "seq ", seqB);
    Chunk(b, "LIST", list);
    ByteWriter o(out);
    o.Bytes("RIFF", 4);
    o.U32(uint32_t(body.size()));
    o.Bytes(body.data(), body.size());
    return out;
}

TEST(CursorDecode, AnimatedCursorFramesSequenceAndRates)
{
    std::vector<uint8_t> a = MakeCur({{8, 1, 1, MakeDib(8, 8, 24)}});
    std::vector<uint8_t> b = MakeCur({{16, 2, 2, MakeDib(16, 16, 24)}});
    // Sixtieths become milliseconds as v * 1000 / 60, so 6, 12 and 3 give 100, 200 and 50. The
    // rate chunk takes precedence over the header's single rate.
    std::vector<uint8_t> file = MakeAni(2, 3, 6, 3, {a, b}, {1, 0, 1}, {6, 12, 3});
    CursorData d;
    ASSERT_TRUE(platform::DecodeCursorFile(file.data(), file.size(), d));
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.frames[1].width, 16);
    EXPECT_EQ(d.sequence, (std::vector<uint32_t>{1, 0, 1}));
    EXPECT_EQ(d.stepMs, (std::vector<uint32_t>{100, 200, 50}));

    auto cursor = platform::Cursor::FromFile(file.data(), file.size());
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->IsAnimated());
    // StepAt answers with the step index, not the frame, for a time in milliseconds. The steps
    // begin at 0, 100 and 300 and the cycle lasts 350, and a step's end time already belongs to
    // the next step.
    EXPECT_EQ(cursor->StepAt(0), 0u);
    EXPECT_EQ(cursor->StepAt(99), 0u);
    EXPECT_EQ(cursor->StepAt(100), 1u);
    EXPECT_EQ(cursor->StepAt(299), 1u);
    EXPECT_EQ(cursor->StepAt(300), 2u);
    EXPECT_EQ(cursor->StepAt(350), 0u);  // the cycle starts again

    // Without a sequence chunk the frames follow each other at the default rate.
    std::vector<uint8_t> plain = MakeAni(2, 2, 3, 1, {a, b}, {}, {});
    ASSERT_TRUE(platform::DecodeCursorFile(plain.data(), plain.size(), d));
    EXPECT_EQ(d.sequence, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(d.stepMs, (std::vector<uint32_t>{50, 50}));
}

TEST(CursorDecode, DamagedFilesDecodeToNothing)
{
    std::vector<uint8_t> good = MakeCur({{16, 0, 0, MakeDib(16, 16, 8)}});
    std::vector<uint8_t> icon = MakeCur({{8, 0, 0, MakeDib(8, 8, 24)}});
    std::vector<uint8_t> ani = MakeAni(1, 1, 6, 1, {icon}, {}, {});
    CursorData d;
    // Every truncation of a good file: no crash, and no success once the mask is cut.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(platform::DecodeCursorFile(good.data(), n, d)) << n;
    for (size_t n = 0; n < ani.size(); ++n) platform::DecodeCursorFile(ani.data(), n, d);

    // Returns a copy of the good cursor with `bytes` bytes at offset `at` replaced by `v`, lowest
    // byte first, so each case differs from a valid file in one field.
    auto patched = [&](size_t at, uint32_t v, int bytes) {
        std::vector<uint8_t> f = good;
        for (int i = 0; i < bytes; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
        return f;
    };
    // The sole picture starts at byte 22. Before it, bytes 14 and 18 hold the entry's size and
    // offset; inside it, dib + 4 is the width, + 8 the doubled height, + 14 the depth and + 16 the
    // compression.
    const size_t dib = 6 + 16;
    const std::vector<std::vector<uint8_t>> lies = {
        patched(14, 100000, 4),          // picture bytes beyond the file
        patched(18, 0xFFFFFF00u, 4),     // picture offset beyond the file
        patched(dib + 4, 200, 4),        // width that the bytes do not hold
        patched(dib + 4, 0x7FFFFFFF, 4), // absurd width
        patched(dib + 8, 2000, 4),       // height that the bytes do not hold
        patched(dib + 8, 1, 4),          // height 0 after halving
        patched(dib + 14, 16, 2),        // unsupported depth
        patched(dib + 16, 1, 4),         // compressed
        patched(dib, 0xFFFF, 4),         // header size beyond the picture
        patched(2, 3, 2),                // not an icon or cursor
        patched(4, 0, 2),                // no pictures
    };
    for (size_t i = 0; i < lies.size(); ++i)
        EXPECT_FALSE(platform::DecodeCursorFile(lies[i].data(), lies[i].size(), d)) << i;
    // A large colour count is limited to the depth's palette.
    std::vector<uint8_t> many = patched(dib + 32, 0xFFFFFFFFu, 4);
    EXPECT_TRUE(platform::DecodeCursorFile(many.data(), many.size(), d));

    const std::vector<std::vector<uint8_t>> badAni = {
        MakeAni(3, 3, 6, 3, {icon}, {0, 5, 0}, {}),  // sequence names a missing frame
        MakeAni(1, 1, 6, 0, {icon}, {}, {}),         // raw frames (not icon files)
        MakeAni(0, 1, 6, 1, {icon}, {}, {}),         // no frames
        MakeAni(1, 100000, 6, 1, {icon}, {}, {}),    // absurd step count
        MakeAni(1, 1, 6, 1, {}, {}, {}),             // no icon chunks
        MakeAni(1, 1, 6, 1, {{1, 2, 3}}, {}, {}),    // a damaged icon
    };
    for (size_t i = 0; i < badAni.size(); ++i)
        EXPECT_FALSE(platform::DecodeCursorFile(badAni[i].data(), badAni[i].size(), d)) << i;
    // The header counts more frames than the file holds: the ones there are used.
    std::vector<uint8_t> fewer = MakeAni(4, 2, 6, 1, {icon}, {}, {});
    // In plain order step 1 would name frame 1, but the file holds only frame 0, so both steps
    // have to show that one.
    ASSERT_TRUE(platform::DecodeCursorFile(fewer.data(), fewer.size(), d));
    EXPECT_EQ(d.sequence, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(platform::Cursor::FromFile(nullptr, 0), nullptr);
}

TEST(CursorDecode, EveryByteChangedNeverReadsOutOfBounds)
{
    // Each byte of a small cursor and a small animated cursor set to a few
    // values in turn; the decoder must answer (either way) without touching
    // memory outside the file (checked by the sanitizer builds).
    std::vector<uint8_t> icon = MakeCur({{8, 0, 0, MakeDib(8, 8, 4)}});
    std::vector<uint8_t> png;
    {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = 4;
        image.height = 4;
        image.format = PNG_FORMAT_BGRA;
        std::vector<uint32_t> px(16, 0xFF102030u);
        png_alloc_size_t size = 0;
        ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr));
        png.resize(size);
        ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, px.data(), 0, nullptr));
    }
    const std::vector<std::vector<uint8_t>> files = {
        icon,
        MakeCur({{4, 1, 1, png}}),
        MakeAni(2, 3, 6, 3, {icon, icon}, {1, 0, 1}, {6, 12, 3}),
    };
    CursorData d;
    for (const auto& good : files) {
        ASSERT_TRUE(platform::DecodeCursorFile(good.data(), good.size(), d));
        for (size_t i = 0; i < good.size(); ++i) {
            // In the top byte of a 32-bit field, 0x7F makes a huge positive number and 0xFF a
            // negative one when read as signed; 0x00 can clear a count or a size.
            for (uint8_t v : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)}) {
                std::vector<uint8_t> f = good;
                f[i] = v;
                // A changed file that still decodes must agree with itself: code that indexes
                // pixels by width and height, or frames by sequence entry, would otherwise run
                // past the end.
                if (platform::DecodeCursorFile(f.data(), f.size(), d)) {
                    for (const auto& frame : d.frames)
                        ASSERT_EQ(frame.pixels.size(), size_t(frame.width) * size_t(frame.height));
                    for (uint32_t s : d.sequence) ASSERT_LT(s, d.frames.size());
                }
            }
        }
    }
}

TEST(CursorShow, SystemCursorsAreSharedAndFileCursorsCanBeShownHeadless)
{
    ASSERT_TRUE(platform::Window::VideoAvailable());
    platform::Cursor* arrow = platform::Cursor::System(platform::IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(platform::Cursor::System(platform::IDC_ARROW), arrow);
    EXPECT_EQ(platform::Cursor::System(12345), nullptr);
    for (uint32_t id : {platform::IDC_WAIT, platform::IDC_HAND, platform::IDC_HELP, platform::IDC_UPARROW})
        EXPECT_NE(platform::Cursor::System(id), nullptr);

    std::vector<uint8_t> file = MakeCur({{16, 0, 0, MakeDib(16, 16, 8)}});
    auto cursor = platform::Cursor::FromFile(file.data(), file.size());
    ASSERT_NE(cursor, nullptr);
    platform::Cursor::Set(cursor.get());
    EXPECT_EQ(platform::Cursor::Current(), cursor.get());
    platform::Cursor::Animate(1000);
    platform::Cursor::Set(nullptr);  // hides
    EXPECT_EQ(platform::Cursor::Current(), nullptr);
    // The arrow takes over before reset destroys the file cursor, so the current pointer does not
    // dangle, and destroying a cursor that is no longer current must leave the arrow in place.
    platform::Cursor::Set(arrow);
    cursor.reset();
    EXPECT_EQ(platform::Cursor::Current(), arrow);
}

}  // namespace
