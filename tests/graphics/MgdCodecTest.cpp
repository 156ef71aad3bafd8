// MGD files: every codec against the source pictures, the run-length rules, bad files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/MGDFile.h"
#include "platform/FileIo.h"
#include "platform/ByteStream.h"
#include "tools/lib/Mgd.h"

namespace {

// A picture with runs, gradients, noise and every kind of alpha.
keva_tools::MgdSource TestPicture(int w, int h)
{
    keva_tools::MgdSource s;
    s.width = w;
    s.height = h;
    // The fixed start makes the same picture on every run, so a failing pixel can be reproduced.
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The generator steps for the flat, gradient and clear pixels too, so the noise at a
            // place depends only on its index in the picture, not on which branches ran before it.
            seed = seed * 1103515245u + 12345u;
            uint32_t p;
            // With 37 x 23, rows 0 to 4 are flat, rows 5 to 10 gradient, and below them columns 0
            // to 11 are clear and the rest noise. The gradient packs x * 5 into eight bits, so a
            // width above 52 would spill red into the alpha bits.
            if (y < h / 4) p = 0xFF336699u;                                    // a flat run
            else if (y < h / 2) p = 0x80000000u | uint32_t(x * 5) << 16 | uint32_t(y * 3) << 8 | uint32_t(x + y);  // gradient
            else if (x < w / 3) p = 0;                                         // transparent
            else p = seed;                                                     // noise
            s.pixels.push_back(p);
        }
    }
    return s;
}

mgd::Result Decode(const std::vector<uint8_t>& file, mgd::Picture& pic)
{
    return mgd::DecodeFile(file.data(), file.size(), pic);
}

// An MGD file around given coded data (for hand-made streams).
std::vector<uint8_t> Wrap(mgd::Codec codec, uint16_t w, uint16_t h, const std::vector<uint8_t>& data,
                          uint16_t values = 4, std::vector<int16_t> table = {}, uint16_t format = 0)
{
    std::vector<uint8_t> out;
    ByteWriter wr(out);
    // The fields land at fixed offsets which the tests below patch by number: format at 6, width
    // at 12, height at 14, codec at 24, data size at 92, coded data from 96. Changing a Zeros
    // count here moves them all and breaks those patches.
    wr.Zeros(6);
    wr.U16(format);
    wr.Zeros(4);
    wr.U16(w);
    wr.U16(h);
    wr.Zeros(8);
    wr.U16(codec);
    wr.Zeros(66);
    wr.U32(uint32_t(data.size()));
    wr.Bytes(data.data(), data.size());
    // Eight bytes stand between the coded data and the element table, so the table's count is at
    // 96 + data size + 8.
    wr.Zeros(8);
    // Without a table the file gets one element that covers the whole picture. It has four
    // numbers, which matches the default of values.
    if (table.empty()) table = {0, 0, int16_t(w), int16_t(h)};
    // The count is in elements, not numbers: eight numbers at four each give 2. A values of 0 is
    // divided as 4, so the helper itself never divides by zero.
    wr.U16(uint16_t(table.size() / (values ? values : 4)));
    wr.U16(values);
    for (int16_t v : table) wr.I16(v);
    return out;
}

// Two SGD streams from their run bytes.
std::vector<uint8_t> Sgd(const std::vector<uint8_t>& alpha, const std::vector<uint8_t>& colour)
{
    // Alpha comes first, then colour, each behind its own 32-bit length. An empty stream is still
    // written as a length of 0.
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.U32(uint32_t(alpha.size()));
    w.Bytes(alpha.data(), alpha.size());
    w.U32(uint32_t(colour.size()));
    w.Bytes(colour.data(), colour.size());
    return out;
}

TEST(MgdCodec, EveryCodecGivesTheSourcePixels)
{
    keva_tools::MgdSource src = TestPicture(37, 23);
    // The PNG codec takes its data from src.png, so the picture needs its PNG form before the loop
    // reaches that codec.
    ASSERT_TRUE(mgd::EncodePng(src.pixels.data(), src.width, src.height, true, 8, src.png));
    // The second element differs from the first in its numbers, and -3 checks that the extra
    // values keep their sign.
    std::vector<SprtInfo> elements = {{0, 0, 10, 10, 7, -3}, {10, 5, 27, 18, 0, 1}};
    for (mgd::Codec codec : {mgd::kCodecRaw, mgd::kCodecSGD, mgd::kCodecPNG}) {
        SCOPED_TRACE(int(codec));
        std::vector<uint8_t> file;
        ASSERT_TRUE(keva_tools::EncodeMgd(src, codec, elements, 6, file));
        mgd::Picture pic;
        ASSERT_EQ(Decode(file, pic), mgd::Result::kOk);
        EXPECT_EQ(pic.header.codec, codec);
        EXPECT_EQ(pic.pixels, src.pixels);
        ASSERT_EQ(pic.elements.size(), 2u);
        EXPECT_EQ(pic.valuesPerElement, 6);
        EXPECT_EQ(pic.elements[0].value4, 7);
        EXPECT_EQ(pic.elements[0].value5, -3);
        EXPECT_EQ(pic.elements[1].x, 10);
        EXPECT_EQ(pic.elements[1].height, 18);
    }
}

TEST(MgdCodec, RgbPngGivesAlphaZeroInEveryCodec)
{
    keva_tools::MgdSource rgba = TestPicture(16, 9);
    std::vector<uint8_t> png;
    ASSERT_TRUE(mgd::EncodePng(rgba.pixels.data(), 16, 9, false, 8, png));
    keva_tools::MgdSource src;
    // With false the loader leaves the missing alpha at 0; true, further down, sets it to 0xFF.
    ASSERT_TRUE(keva_tools::LoadPngSource(png, false, src));
    for (mgd::Codec codec : {mgd::kCodecRaw, mgd::kCodecSGD, mgd::kCodecPNG}) {
        std::vector<uint8_t> file;
        ASSERT_TRUE(keva_tools::EncodeMgd(src, codec, {}, 4, file));
        mgd::Picture pic;
        ASSERT_EQ(Decode(file, pic), mgd::Result::kOk);
        ASSERT_EQ(pic.pixels.size(), rgba.pixels.size());
        // The source noise has alpha of its own, which the RGB PNG dropped, so only the lower 24
        // bits can be expected back.
        for (size_t i = 0; i < pic.pixels.size(); ++i)
            ASSERT_EQ(pic.pixels[i], rgba.pixels[i] & 0x00FFFFFFu) << "codec " << int(codec) << " pixel " << i;
    }
    // The PNG codec stored the RGB stream as it was.
    std::vector<uint8_t> file;
    ASSERT_TRUE(keva_tools::EncodeMgd(src, mgd::kCodecPNG, {}, 4, file));
    EXPECT_TRUE(std::equal(png.begin(), png.end(), file.begin() + 96));
    // Asked for, the encoder makes RGB pictures opaque.
    keva_tools::MgdSource opaque;
    ASSERT_TRUE(keva_tools::LoadPngSource(png, true, opaque));
    EXPECT_EQ(opaque.pixels[0] >> 24, 0xFFu);
}

TEST(MgdCodec, InstalledPngWrappedByTheEncoderDecodesExactly)
{
    // Installed by debconf, which every Debian system has.
    const std::string path = "/usr/share/pixmaps/debian-logo.png";
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(path, bytes)) GTEST_SKIP() << path << " is not installed";
    keva_tools::MgdSource src;
    std::string error;
    ASSERT_TRUE(keva_tools::LoadPngSource(bytes, false, src, &error)) << error;
    // This is the condition for storing the PNG bytes as they are; the byte comparison below
    // relies on it.
    ASSERT_TRUE(mgd::IsMgdReadyPng(bytes.data(), bytes.size()));
    std::vector<uint8_t> file;
    ASSERT_TRUE(keva_tools::EncodeMgd(src, mgd::kCodecPNG, {}, 4, file));
    ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin() + 96));  // wrapped, not re-encoded
    mgd::Picture pic;
    ASSERT_EQ(Decode(file, pic), mgd::Result::kOk);
    EXPECT_EQ(pic.header.width, src.width);
    EXPECT_EQ(pic.pixels, src.pixels);
    // The same pixels through the other two codecs.
    for (mgd::Codec codec : {mgd::kCodecRaw, mgd::kCodecSGD}) {
        ASSERT_TRUE(keva_tools::EncodeMgd(src, codec, {}, 4, file));
        mgd::Picture other;
        ASSERT_EQ(Decode(file, other), mgd::Result::kOk);
        EXPECT_EQ(other.pixels, pic.pixels);
    }
    // Some pixels are see-through, some opaque: a real alpha channel came through.
    bool clear = false, solid = false;
    // Equal pixels alone would also pass if loader and decoder both lost the alpha, so both
    // extremes must turn up.
    for (uint32_t p : pic.pixels) {
        clear |= (p >> 24) == 0;
        solid |= (p >> 24) == 0xFF;
    }
    EXPECT_TRUE(clear && solid);
}

TEST(MgdCodec, SgdAlphaRuns)
{
    // Fill: bit 15 with 3 gives 4 pixels of 0x80; literal: 2 bytes 0x10, 0x20.
    auto file = Wrap(mgd::kCodecSGD, 6, 1, Sgd({0x03, 0x80, 0x80, 0x02, 0x00, 0x10, 0x20}, {}));
    mgd::Picture pic;
    ASSERT_EQ(Decode(file, pic), mgd::Result::kOk);
    // The run word is low byte first: 03 80 is 0x8003. A fill stores its length less one, so 3
    // means 4 pixels, while the literal's 2 means 2; together they fill the row of 6. The empty
    // colour stream leaves the colour bits at 0.
    std::vector<uint32_t> want = {0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u, 0x10000000u, 0x20000000u};
    EXPECT_EQ(pic.pixels, want);
}

TEST(MgdCodec, SgdColourRuns)
{
    // The top two bits of a control byte choose the run: 00 literal pixels, 01 a fill, 10 changes
    // to the previous pixel. Literals and changes store their count as it is, a fill one less, so
    // 0x42 gives 3 pixels. Colour bytes come blue, green, red: 10, 20, 30 is 0x1E140A.
    struct Case {
        const char* what;
        // A change is a 16-bit word, low byte first, with red, green and blue in five bits each
        // from bit 10 down. With bit 15 set they are added: 21 84 is 0x8421, one more in each
        // channel. With it clear, each has a sign bit over a four-bit magnitude: 11 40 is 0x4011,
        // which takes 1 from blue. Sums wrap within their channel: blue 250 + 31 = 281 becomes 25
        // and carries nothing into green.
        std::vector<uint8_t> colour;
        std::vector<uint32_t> want;  // 0x00RRGGBB
    } cases[] = {
        {"literal then added changes", {0x01, 10, 20, 30, 0x82, 0x21, 0x84, 0x00, 0x00},
         {0x1E140Au, 0x1F150Bu, 0x1F150Bu}},
        // Bit 15 clear: R sign set with magnitude 0, B sign set with magnitude 1.
        {"signed change", {0x01, 10, 20, 30, 0x81, 0x11, 0x40}, {0x1E140Au, 0x1E1409u, 0}},
        {"fill", {0x42, 1, 2, 3}, {0x030201u, 0x030201u, 0x030201u}},
        {"top bits both set are skipped", {0xC5, 0x01, 1, 2, 3, 0xFF, 0x41, 4, 5, 6},
         {0x030201u, 0x060504u, 0x060504u}},
        {"changes start from black", {0x81, 0x22, 0x84}, {0x010102u, 0, 0}},
        {"changes wrap", {0x01, 250, 5, 255, 0x81, 0x1F, 0xFC}, {0xFF05FAu, 0x1E0519u, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The alpha stream is empty, so the expected pixels have alpha 0, and pixels the colour
        // runs don't reach stay 0.
        auto file = Wrap(mgd::kCodecSGD, 3, 1, Sgd({}, c.colour));
        mgd::Picture pic;
        ASSERT_EQ(Decode(file, pic), mgd::Result::kOk);
        EXPECT_EQ(pic.pixels, c.want);
    }
}

TEST(MgdCodec, ColourIsOredIntoTheAlphaPixels)
{
    // 0x8001 fills two pixels with alpha 0x7F, and 0x41 fills the same two with colour.
    auto file = Wrap(mgd::kCodecSGD, 2, 1, Sgd({0x01, 0x80, 0x7F}, {0x41, 0x11, 0x22, 0x33}));
    mgd::Picture pic;
    ASSERT_EQ(Decode(file, pic), mgd::Result::kOk);
    EXPECT_EQ(pic.pixels, (std::vector<uint32_t>{0x7F332211u, 0x7F332211u}));
}

TEST(MgdCodec, FormatValueAtOffset6)
{
    keva_tools::MgdSource src = TestPicture(4, 4);
    std::vector<uint8_t> good;
    ASSERT_TRUE(keva_tools::EncodeMgd(src, mgd::kCodecRaw, {}, 4, good));
    // Only 2 to 5 are refused. 0xFFFF sets both bytes, so it also checks that the field is read as
    // 16 bits.
    for (uint16_t format : {0, 1, 2, 3, 4, 5, 6, 7, 0xFFFF}) {
        auto file = good;
        file[6] = uint8_t(format);
        file[7] = uint8_t(format >> 8);
        mgd::Picture pic;
        EXPECT_EQ(Decode(file, pic), format >= 2 && format <= 5 ? mgd::Result::kFormat : mgd::Result::kOk) << format;
    }
}

TEST(MgdCodec, ElementTables)
{
    // Sixteen clear pixels of four bytes: the picture is plain, as only the table matters here.
    std::vector<uint8_t> raw(4 * 4 * 4, 0);
    struct Case {
        const char* what;
        uint16_t values;
        std::vector<int16_t> table;
        mgd::Result want;
    } cases[] = {
        {"four values", 4, {0, 0, 2, 2, 2, 2, 2, 2}, mgd::Result::kOk},
        {"six values", 6, {0, 0, 4, 4, 9, 8}, mgd::Result::kOk},
        {"five values", 5, {0, 0, 4, 4, 0}, mgd::Result::kElementCount},
        {"three values", 3, {0, 0, 4}, mgd::Result::kElementCount},
        // Elements outside the picture are the file's own business: kept as stored.
        {"right of the picture", 4, {1, 0, 4, 4}, mgd::Result::kOk},
        {"below the picture", 4, {0, 3, 1, 2}, mgd::Result::kOk},
        {"negative place", 6, {-1, -7, 1, 1, 5, -5}, mgd::Result::kOk},
        {"negative size", 4, {0, 0, -1, 1}, mgd::Result::kOk},
        {"wholly outside", 4, {300, -32768, 32767, 9}, mgd::Result::kOk},
        {"empty element", 4, {4, 4, 0, 0}, mgd::Result::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = Wrap(mgd::kCodecRaw, 4, 4, raw, c.values, c.table);
        mgd::Picture pic;
        EXPECT_EQ(Decode(file, pic), c.want);
        // A refused file promises nothing about the picture, so its elements are not looked at.
        if (c.want != mgd::Result::kOk) continue;
        EXPECT_EQ(pic.valuesPerElement, c.values);
        ASSERT_EQ(pic.elements.size(), c.table.size() / c.values);
        for (size_t i = 0; i < pic.elements.size(); ++i) {
            const SprtInfo& e = pic.elements[i];
            // The numbers lie in one flat list, so element i begins at i * values. With four
            // values per element, value4 and value5 must read 0.
            const int16_t* v = &c.table[i * c.values];
            EXPECT_EQ(std::vector<int16_t>({e.x, e.y, e.width, e.height, e.value4, e.value5}),
                      std::vector<int16_t>({v[0], v[1], v[2], v[3], c.values == 6 ? v[4] : int16_t(0),
                                            c.values == 6 ? v[5] : int16_t(0)}));
        }
    }
    // A count beyond the file.
    auto file = Wrap(mgd::kCodecRaw, 4, 4, raw);
    // This is the low byte of the count: the file now claims 255 elements but holds one. That is a
    // decode error, unlike a bad number of values per element, which gives kElementCount.
    file[96 + raw.size() + 8] = 0xFF;
    mgd::Picture pic;
    EXPECT_EQ(Decode(file, pic), mgd::Result::kDecode);
}

TEST(MgdCodec, RawDataSizeDecidesWhereTheTableBegins)
{
    // More raw bytes than the picture holds: the extra bytes are skipped, the table follows them.
    std::vector<uint8_t> raw(2 * 2 * 4 + 6, 0xAB);
    // The data ends at 96 + 22 = 118 and the table starts at 126. Placed by the picture's 16 bytes
    // it would be sought at 120, among the zeros, and the element with x = 1 would not be found.
    auto file = Wrap(mgd::kCodecRaw, 2, 2, raw, 4, {1, 1, 1, 1});
    mgd::Picture pic;
    ASSERT_EQ(Decode(file, pic), mgd::Result::kOk);
    EXPECT_EQ(pic.pixels, std::vector<uint32_t>(4, 0xABABABABu));
    EXPECT_EQ(pic.elements[0].x, 1);
    // Fewer: the rest of the picture stays clear.
    raw.assign(5, 0x11);
    file = Wrap(mgd::kCodecRaw, 2, 2, raw);
    // pic still holds the 0xAB pixels of the first decode, so the zeros also show that decoding
    // clears old contents. Five bytes fill one pixel and the lowest byte of the next.
    ASSERT_EQ(Decode(file, pic), mgd::Result::kOk);
    EXPECT_EQ(pic.pixels, (std::vector<uint32_t>{0x11111111u, 0x11u, 0, 0}));
}

TEST(MgdCodec, BadFilesFailWithoutReadingOutside)
{
    keva_tools::MgdSource src = TestPicture(20, 12);
    // Every truncation of every codec fails cleanly.
    for (mgd::Codec codec : {mgd::kCodecRaw, mgd::kCodecSGD, mgd::kCodecPNG}) {
        std::vector<uint8_t> good;
        ASSERT_TRUE(keva_tools::EncodeMgd(src, codec, {}, 4, good));
        // Each length up to 200 is tried, which covers the 96-byte header and the start of the
        // data, then every 37th to keep the test short. The full length is never reached, so kOk
        // is always wrong.
        for (size_t n = 0; n < good.size(); n += (n < 200 ? 1 : 37)) {
            std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));  // exact size: ASan sees any overread
            mgd::Picture pic;
            EXPECT_NE(Decode(cut, pic), mgd::Result::kOk) << "codec " << int(codec) << " cut at " << n;
        }
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<uint8_t> png16, pngSmall;
    ASSERT_TRUE(mgd::EncodePng(src.pixels.data(), 20, 12, true, 16, png16));
    // The first 120 source pixels are enough; what counts is that the PNG says 10 x 12 while the
    // file around it says 20 x 12.
    ASSERT_TRUE(mgd::EncodePng(src.pixels.data(), 10, 12, true, 8, pngSmall));
    // Each SGD case misses by a little. In a picture of 4 pixels, alpha word 0x8004 and colour
    // byte 0x44 both ask for 5. The alpha literal wants 3 bytes and has 2, the colour literal
    // wants 6 and has 4, and two changes want 4 and have 3.
    Case cases[] = {
        {"16-bit PNG", Wrap(mgd::kCodecPNG, 20, 12, png16)},
        {"PNG of another size", Wrap(mgd::kCodecPNG, 20, 12, pngSmall)},
        {"not a PNG", Wrap(mgd::kCodecPNG, 20, 12, std::vector<uint8_t>(64, 7))},
        {"unknown codec", Wrap(mgd::Codec(3), 2, 2, std::vector<uint8_t>(16, 0))},
        {"alpha run beyond the picture", Wrap(mgd::kCodecSGD, 2, 2, Sgd({0x04, 0x80, 1}, {}))},
        {"alpha literal beyond its stream", Wrap(mgd::kCodecSGD, 2, 2, Sgd({0x03, 0x00, 1, 2}, {}))},
        {"colour fill beyond the picture", Wrap(mgd::kCodecSGD, 2, 2, Sgd({}, {0x44, 1, 2, 3}))},
        {"colour literal beyond its stream", Wrap(mgd::kCodecSGD, 4, 4, Sgd({}, {0x02, 1, 2, 3, 4}))},
        {"change beyond its stream", Wrap(mgd::kCodecSGD, 4, 4, Sgd({}, {0x82, 1, 2, 3}))},
    };
    for (Case& c : cases) {
        mgd::Picture pic;
        EXPECT_EQ(Decode(c.file, pic), mgd::Result::kDecode) << c.what;
    }
    // Stream lengths beyond the file.
    auto file = Wrap(mgd::kCodecSGD, 2, 2, Sgd({}, {}));
    // The top byte of the alpha stream's length, making it 0x7F000000.
    file[96 + 3] = 0x7F;
    mgd::Picture pic;
    EXPECT_EQ(Decode(file, pic), mgd::Result::kDecode);
    // Raw data size beyond the file.
    file = Wrap(mgd::kCodecRaw, 2, 2, std::vector<uint8_t>(16, 0));
    // The top byte of the data size, which turns 16 into 0x10000010.
    file[92 + 3] = 0x10;
    EXPECT_EQ(Decode(file, pic), mgd::Result::kDecode);
}

TEST(MgdCodec, ElementTextRoundTrip)
{
    std::vector<SprtInfo> e;
    uint16_t values = 0;
    std::string error;
    // Comments, whole-line or trailing, and blank lines are skipped, and the number of values per
    // element is taken from the text.
    ASSERT_TRUE(keva_tools::ParseElementText("# cells\n0 0 10 10\n10 0 10 10  # second\n\n", e, values, &error));
    EXPECT_EQ(values, 4);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(keva_tools::FormatElementText(e, 4), "0 0 10 10\n10 0 10 10\n");
    // All rows must have the same number of values, four or six; 40000 fails below because it
    // doesn't fit in the 16-bit fields.
    EXPECT_FALSE(keva_tools::ParseElementText("0 0 1 1\n0 0 1 1 5 5\n", e, values));
    EXPECT_FALSE(keva_tools::ParseElementText("0 0 1\n", e, values));
    EXPECT_FALSE(keva_tools::ParseElementText("0 0 1 x\n", e, values));
    EXPECT_FALSE(keva_tools::ParseElementText("0 0 1 40000\n", e, values));
}

}  // namespace
