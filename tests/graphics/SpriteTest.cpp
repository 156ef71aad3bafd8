// Sprites read from MGD files through a data source.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/CDIBSprite.h"
#include "platform/FileIo.h"
#include "resources/CFileJoin.h"
#include "tests/support/TestEnv.h"
#include "tools/lib/Mgd.h"

namespace {

// Checks that sprites come back from MGD files with the right pixels, elements and key, and that
// sprites made in memory set up their element table, names and quads correctly. Picture supplies
// known pixels, EncodeMgd turns them into file bytes, Put or a direct write stores them, and Read
// loads them through a file join. The failure cases patch single bytes of a good file, so they
// depend on its exact layout.
keva_tools::MgdSource Picture(int w, int h)
{
    keva_tools::MgdSource s;
    s.width = w;
    s.height = h;
    // The factor is odd, so the low 24 bits differ from pixel to pixel in pictures this small and
    // a misplaced pixel shows up. Each third pixel keeps the alpha of its product: pixel 1 is
    // 0xFF030507, pixel 3 is 0x03090F15.
    for (int i = 0; i < w * h; ++i) s.pixels.push_back(uint32_t(i) * 0x01030507u | (i % 3 ? 0xFF000000u : 0));
    return s;
}

class SpriteRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot = keva_test::MakeTempDir("sprite");
        platform::MakeDirectory(mRoot + "/MGD");
    }
    // Here the name must include its extension, as it is used for the file unchanged.
    void Put(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        keva_test::WriteFileBytes(mRoot + "/MGD/" + name, std::string(bytes.begin(), bytes.end()));
    }
    CFileJoin* Source()
    {
        // Initialises the source on the first call only, so a test can write its files beforehand;
        // later calls return the same one. EXPECT is used because a fatal assertion cannot stand
        // in a function that returns a value.
        if (mSource.GetKind() == CFileJoin::kUnusable) {
            EXPECT_TRUE(mSource.Initialize((mRoot + "/").c_str(), "MGD", ".MGD"));
        }
        return &mSource;
    }
    std::string mRoot;
    CFileJoin mSource;
};

TEST_F(SpriteRead, ReadsPixelsAndElements)
{
    keva_tools::MgdSource src = Picture(12, 7);
    std::vector<uint8_t> file;
    // Two elements of 6 x 7 lie side by side and fill the 12 x 7 picture. The six numbers are x,
    // y, width, height and the two extra values checked below.
    ASSERT_TRUE(keva_tools::EncodeMgd(src, mgd::kCodecSGD, {{0, 0, 6, 7, 0, 0}, {6, 0, 6, 7, 3, 4}}, 6, file));
    Put("BUTTON.MGD", file);
    CDIBSprite sprite;
    ASSERT_TRUE(sprite.Read(Source(), "button"));  // default extension, any case
    // The key is the name as passed to Read, not the file's spelling or its full name.
    EXPECT_STREQ(sprite.GetKey(), "button");
    ASSERT_EQ(sprite.GetWidth(), 12);
    ASSERT_EQ(sprite.GetHeight(), 7);
    EXPECT_EQ(0, std::memcmp(sprite.GetBits(), src.pixels.data(), src.pixels.size() * 4));
    ASSERT_EQ(sprite.GetSprtCount(), 2);
    EXPECT_EQ(sprite.GetSprtValues(), 6);
    EXPECT_EQ(sprite.GetSprtInfo(1)->x, 6);
    EXPECT_EQ(sprite.GetSprtInfo(1)->value4, 3);
    EXPECT_EQ(sprite.GetSprtInfo(1)->value5, 4);
    // An index equal to the count is already outside and gives null.
    EXPECT_EQ(sprite.GetSprtInfo(2), nullptr);
    EXPECT_STREQ(sprite.GetClassName(), "CDIBSprite");
    EXPECT_FALSE(mSource.IsOpen());  // the file was closed
}

TEST_F(SpriteRead, FailuresKeepTheKey)
{
    keva_tools::MgdSource src = Picture(4, 4);
    std::vector<uint8_t> good;
    ASSERT_TRUE(keva_tools::EncodeMgd(src, mgd::kCodecRaw, {}, 4, good));
    auto format2 = good;
    format2[6] = 2;
    auto badValues = good;
    badValues[96 + 64 + 8 + 2] = 5;  // values per element
    auto shortFile = std::vector<uint8_t>(good.begin(), good.begin() + 120);
    Put("FORMAT.MGD", format2);
    Put("VALUES.MGD", badValues);
    Put("SHORT.MGD", shortFile);
    for (const char* name : {"MISSING", "FORMAT", "VALUES", "SHORT", "..\\MGD\\FORMAT"}) {
        CDIBSprite sprite;
        EXPECT_FALSE(sprite.Read(Source(), name)) << name;
        EXPECT_STREQ(sprite.GetKey(), name);
    }
    // The picture that was made stays with the failed sprite.
    CDIBSprite sprite;
    EXPECT_FALSE(sprite.Read(Source(), "VALUES"));
    EXPECT_EQ(sprite.GetWidth(), 4);
    EXPECT_FALSE(sprite.IsEmpty());
    EXPECT_FALSE(sprite.Read(nullptr, "X"));
}

TEST(Sprite, CreateMakesOneElement)
{
    CDIBSprite sprite;
    ASSERT_TRUE(sprite.Create(30, 20));
    ASSERT_EQ(sprite.GetSprtCount(), 1);
    EXPECT_EQ(sprite.GetSprtValues(), 4);
    const SprtInfo* e = sprite.GetSprtInfo(0);
    EXPECT_EQ(e->x, 0);
    EXPECT_EQ(e->y, 0);
    EXPECT_EQ(e->width, 30);
    EXPECT_EQ(e->height, 20);
    EXPECT_FALSE(sprite.Create(0, 20));
}

TEST(Sprite, InitSprtInfoRefusesThreeValues)
{
    CDIBSprite sprite;
    EXPECT_FALSE(sprite.InitSprtInfo(2, 3));
    // A refused call leaves the element count as it was, here 0.
    EXPECT_EQ(sprite.GetSprtCount(), 0);
    EXPECT_TRUE(sprite.InitSprtInfo(2, 6));
    EXPECT_EQ(sprite.GetSprtCount(), 2);
    // New elements start with zero width until something fills them.
    EXPECT_EQ(sprite.GetSprtInfo(1)->width, 0);
}

TEST(Sprite, UniqueNamesComeFromACounter)
{
    CDIBSprite a, b;
    a.SetUniqueName();
    b.SetUniqueName();
    // "ZR" and eight hexadecimal digits make 10 characters.
    EXPECT_EQ(std::strlen(a.GetKey()), 10u);
    EXPECT_EQ(std::strncmp(a.GetKey(), "ZR", 2), 0);
    EXPECT_STRNE(a.GetKey(), b.GetKey());
    // The rest of the key is zero.
    for (int i = 10; i < CDIBSprite::kKeyBytes; ++i) ASSERT_EQ(a.GetKey()[i], 0);
    unsigned na = 0, nb = 0;
    ASSERT_EQ(std::sscanf(a.GetKey(), "ZR%08x", &na), 1);
    ASSERT_EQ(std::sscanf(b.GetKey(), "ZR%08x", &nb), 1);
    // The counter is shared by all sprites; this holds only while nothing else takes a name
    // between the two calls.
    EXPECT_EQ(nb, na + 1);
}

TEST(Sprite, VertexOfAnElement)
{
    CDIBSprite sprite;
    ASSERT_TRUE(sprite.Create(64, 32));
    ASSERT_TRUE(sprite.InitSprtInfo(2, 6));
    // Through Read the table is filled from the file; here a second element by hand.
    keva_tools::MgdSource src = Picture(64, 32);
    std::vector<uint8_t> file;
    ASSERT_TRUE(keva_tools::EncodeMgd(src, mgd::kCodecRaw, {{0, 0, 64, 32, 0, 0}, {16, 8, 10, 4, 0, 0}}, 4, file));
    std::string root = keva_test::MakeTempDir("sprite-vertex");
    platform::MakeDirectory(root + "/MGD");
    keva_test::WriteFileBytes(root + "/MGD/CELLS.MGD", std::string(file.begin(), file.end()));
    CFileJoin source;
    ASSERT_TRUE(source.Initialize((root + "/").c_str(), "MGD", ".MGD"));
    // Read replaces the two blank elements made above with the table from the file.
    ASSERT_TRUE(sprite.Read(&source, "CELLS"));

    DIBVERTEX q;
    sprite.SetVertex(&q, 1, 100, 50, 0x80FFFFFFu);
    // Corners run clockwise from the top left and are inclusive: a 10 x 4 element at (100, 50)
    // ends at 100 + 10 - 1 = 109 and 50 + 4 - 1 = 53. The source corners follow the same rule from
    // (16, 8).
    const int16_t pos[4][2] = {{100, 50}, {109, 50}, {109, 53}, {100, 53}};
    const int16_t src1[4][2] = {{16, 8}, {25, 8}, {25, 11}, {16, 11}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.pos[i].x, pos[i][0]);
        EXPECT_EQ(q.pos[i].y, pos[i][1]);
        EXPECT_EQ(q.pos[i].z, 0);
        EXPECT_EQ(q.src[i].u, src1[i][0]);
        EXPECT_EQ(q.src[i].v, src1[i][1]);
    }
    EXPECT_EQ(q.color, 0x80FFFFFFu);

    sprite.SetStretchVertex(&q, 1, 10, 20, 40, 8, 0xFFFFFFFFu);
    // Only the target corners follow the new size, 10 + 40 - 1 = 49 and 20 + 8 - 1 = 27; the
    // source corners stay those of the element.
    const int16_t spos[4][2] = {{10, 20}, {49, 20}, {49, 27}, {10, 27}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.pos[i].x, spos[i][0]);
        EXPECT_EQ(q.pos[i].y, spos[i][1]);
        EXPECT_EQ(q.src[i].u, src1[i][0]);
        EXPECT_EQ(q.src[i].v, src1[i][1]);
    }
    // An element outside the table gives a quad above every picture.
    sprite.SetVertex(&q, 7, 0, 0, 0);
    // The lowest 16-bit value in all four corners leaves the quad no row inside a picture.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q.pos[i].y, -32768);
}

// Source pixel (u, v) of the 4 x 4 picture below, opaque and distinct.
uint32_t Px(int u, int v) { return 0xFF000000u | uint32_t(0x10 * (v + 1)) << 8 | uint32_t(0x10 * (u + 1)); }

// A target picture drawn as rows of tokens: "." the black background, "uv" source pixel (u, v).
std::vector<uint32_t> Expect(const std::vector<std::string>& rows)
{
    std::vector<uint32_t> out;
    for (const std::string& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (row[i] == ' ') continue;
            if (row[i] == '.') {
                out.push_back(0xFF000000u);
            } else {
                out.push_back(Px(row[i] - '0', row[i + 1] - '0'));
                ++i;
            }
        }
    }
    return out;
}

std::vector<uint32_t> Pixels(const CDIBImage& image)
{
    return std::vector<uint32_t>(image.GetBits(), image.GetBits() + size_t(image.GetWidth()) * image.GetHeight());
}

// Elements lying partly or wholly outside the picture: the file loads with the
// table as stored, and drawing an element draws only its part inside the picture.
class SpriteOutside : public SpriteRead {
protected:
    void SetUp() override
    {
        SpriteRead::SetUp();
        keva_tools::MgdSource src;
        src.width = 4;
        src.height = 4;
        for (int v = 0; v < 4; ++v)
            for (int u = 0; u < 4; ++u) src.pixels.push_back(Px(u, v));
        std::vector<uint8_t> file;
        ASSERT_TRUE(keva_tools::EncodeMgd(src, mgd::kCodecSGD, kElements, 6, file));
        Put("CELLS.MGD", file);
        ASSERT_TRUE(sprite.Read(Source(), "CELLS"));
        ASSERT_TRUE(target.Create(8, 8));
    }
    // Draws one quad of `from` on a black target, as a copy (the rectangle path
    // for one-to-one quads) or an additive blend (always rasterised).
    std::vector<uint32_t> Draw(CDIBSprite& from, const DIBVERTEX& q, bool additive)
    {
        target.FillFull(0xFF000000u);
        if (additive) {
            from.StretchBltAddBlend(&target, &q);
        } else {
            from.StretchBltCopy(&target, &q, false);
        }
        return Pixels(target);
    }
    // A picture of its own holding the w x h pixels from (u, v): what a clipped
    // element must draw like.
    static void MakePart(CDIBSprite& part, int u, int v, int w, int h)
    {
        ASSERT_TRUE(part.Create(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) part.GetRow(y)[x] = Px(u + x, v + y);
    }
    enum { kWhole, kRight, kLeftTop, kBeyondRight, kBeyondLeft, kNegative, kWider };
    const std::vector<SprtInfo> kElements = {
        {0, 0, 4, 4, 0, 0},   {2, 1, 4, 2, 7, 8},   {-1, -2, 3, 4, 0, 0}, {4, 0, 2, 2, 0, 0},
        {-3, -3, 2, 9, 0, 0}, {0, 0, -2, 3, 0, 0}, {-2, 1, 8, 2, 0, 0},
    };
    const std::vector<uint32_t> kBlank = std::vector<uint32_t>(64, 0xFF000000u);
    CDIBSprite sprite;
    CDIBImage target;
};

TEST_F(SpriteOutside, TableIsKeptAsStored)
{
    ASSERT_EQ(sprite.GetSprtCount(), kElements.size());
    for (size_t i = 0; i < kElements.size(); ++i) {
        const SprtInfo* e = sprite.GetSprtInfo(int32_t(i));
        const SprtInfo& w = kElements[i];
        EXPECT_TRUE(e->x == w.x && e->y == w.y && e->width == w.width && e->height == w.height &&
                    e->value4 == w.value4 && e->value5 == w.value5)
            << i;
    }
}

TEST_F(SpriteOutside, VertexDrawsThePartInsideThePicture)
{
    // Element (2, 1) 4 x 2 at (1, 1): columns 2 and 3 lie inside, drawn where they sit in the element.
    const std::vector<uint32_t> right = Expect({
        ". . . . . . . .",
        ". 21 31 . . . . .",
        ". 22 32 . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
    });
    // Element (-1, -2) 3 x 4 at (1, 1): its inside part begins one column and two rows into it.
    const std::vector<uint32_t> leftTop = Expect({
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . 00 10 . . . .",
        ". . 01 11 . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
    });
    struct Case {
        int element;
        const std::vector<uint32_t>& want;
        int u, v, x, y;  // the inside 2 x 2 part from (u, v), drawn at (x, y)
    } cases[] = {{kRight, right, 2, 1, 1, 1}, {kLeftTop, leftTop, 0, 0, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        DIBVERTEX q;
        sprite.SetVertex(&q, c.element, 1, 1, 0xFFFFFFFFu);
        EXPECT_EQ(Draw(sprite, q, false), c.want);
        // Rasterised, it draws as the inside part would as a picture of its own.
        CDIBSprite part;
        MakePart(part, c.u, c.v, 2, 2);
        DIBVERTEX pq;
        part.SetVertex(&pq, 0, c.x, c.y, 0xFFFFFFFFu);
        EXPECT_EQ(Draw(sprite, q, true), Draw(part, pq, true));
    }
    for (int element : {int(kBeyondRight), int(kBeyondLeft), int(kNegative)}) {
        DIBVERTEX q;
        sprite.SetVertex(&q, element, 1, 1, 0xFFFFFFFFu);
        EXPECT_EQ(Draw(sprite, q, false), kBlank) << element;
        EXPECT_EQ(Draw(sprite, q, true), kBlank) << element;
    }
}

TEST_F(SpriteOutside, StretchedVertexDrawsThePartInsideOnItsShareOfTheRectangle)
{
    // Element (2, 1) 4 x 2 stretched onto 8 x 4 at (0, 2): its inside half fills the left half.
    const std::vector<uint32_t> right = Expect({
        ". . . . . . . .",
        ". . . . . . . .",
        "21 21 31 31 . . . .",
        "21 21 31 31 . . . .",
        "21 21 31 31 . . . .",
        "22 22 32 32 . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
    });
    // Element (-1, -2) 3 x 4 stretched onto 6 x 8 at (1, 0): its inside part fills columns 3-6, rows 4-7.
    const std::vector<uint32_t> leftTop = Expect({
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . 00 00 10 10 .",
        ". . . 00 00 10 10 .",
        ". . . 00 00 10 10 .",
        ". . . 01 01 11 11 .",
    });
    struct Case {
        int element, x, y, w, h;
        const std::vector<uint32_t>& want;
        int u, v, px, py;  // the inside 2 x 2 part from (u, v), stretched onto 4 x 4 at (px, py)
    } cases[] = {{kRight, 0, 2, 8, 4, right, 2, 1, 0, 2}, {kLeftTop, 1, 0, 6, 8, leftTop, 0, 0, 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        DIBVERTEX q;
        sprite.SetStretchVertex(&q, c.element, c.x, c.y, c.w, c.h, 0xFFFFFFFFu);
        EXPECT_EQ(Draw(sprite, q, false), c.want);
        CDIBSprite part;
        MakePart(part, c.u, c.v, 2, 2);
        DIBVERTEX pq;
        part.SetStretchVertex(&pq, 0, c.px, c.py, 4, 4, 0xFFFFFFFFu);
        EXPECT_EQ(Draw(sprite, q, true), Draw(part, pq, true));
    }
    for (int element : {int(kBeyondRight), int(kBeyondLeft), int(kNegative)}) {
        DIBVERTEX q;
        sprite.SetStretchVertex(&q, element, 0, 0, 8, 8, 0xFFFFFFFFu);
        EXPECT_EQ(Draw(sprite, q, false), kBlank) << element;
        EXPECT_EQ(Draw(sprite, q, true), kBlank) << element;
    }
    // An inside part that shrinks below one target pixel draws nothing: element
    // (-2, 1) 8 x 2 has columns 2-5 of 8 inside: none of a 1-pixel-wide rectangle,
    // one column of a 2-pixel-wide one.
    DIBVERTEX q;
    sprite.SetStretchVertex(&q, kWider, 3, 3, 1, 2, 0xFFFFFFFFu);
    EXPECT_EQ(q.pos[0].y, -32768);
    EXPECT_EQ(Draw(sprite, q, false), kBlank);
    sprite.SetStretchVertex(&q, kWider, 3, 3, 2, 2, 0xFFFFFFFFu);
    EXPECT_TRUE(q.pos[0].x == 3 && q.pos[1].x == 3 && q.pos[0].y == 3 && q.pos[3].y == 4);
    EXPECT_TRUE(q.src[0].u == 0 && q.src[1].u == 3 && q.src[0].v == 1 && q.src[3].v == 2);
    // One to one, the stretched form draws what the plain one does.
    for (int element : {int(kRight), int(kLeftTop)}) {
        const SprtInfo* e = sprite.GetSprtInfo(element);
        DIBVERTEX plain, stretched;
        sprite.SetVertex(&plain, element, 2, 3, 0xFFFFFFFFu);
        sprite.SetStretchVertex(&stretched, element, 2, 3, e->width, e->height, 0xFFFFFFFFu);
        EXPECT_EQ(Draw(sprite, plain, true), Draw(sprite, stretched, true)) << element;
    }
}

TEST_F(SpriteOutside, QuadOfNothingHoldsNoPoint)
{
    // Every corner above any picture, and not all in one point (a point would
    // lie on all four edges of such a quad).
    for (int element : {int(kBeyondRight), int(kBeyondLeft), int(kNegative), 99}) {
        DIBVERTEX q;
        sprite.SetVertex(&q, element, 10, 10, 0);
        for (const auto& p : q.pos) EXPECT_EQ(p.y, -32768) << element;
        EXPECT_NE(q.pos[DIBVERTEX::TL].x, q.pos[DIBVERTEX::TR].x) << element;
    }
}

TEST_F(SpriteRead, RgbPngPictureHasAlphaZero)
{
    keva_tools::MgdSource rgba = Picture(5, 3);
    std::vector<uint8_t> png;
    ASSERT_TRUE(mgd::EncodePng(rgba.pixels.data(), 5, 3, false, 8, png));
    keva_tools::MgdSource src;
    ASSERT_TRUE(keva_tools::LoadPngSource(png, false, src));
    std::vector<uint8_t> file;
    ASSERT_TRUE(keva_tools::EncodeMgd(src, mgd::kCodecPNG, {}, 4, file));
    Put("RGB.MGD", file);
    CDIBSprite sprite;
    ASSERT_TRUE(sprite.Read(Source(), "RGB.MGD"));
    // The colours survive, but even pixels that Picture made opaque come back with alpha 0.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(sprite.GetBits()[i], rgba.pixels[size_t(i)] & 0x00FFFFFFu);
    // A blend draws nothing of it.
    CDIBImage target;
    ASSERT_TRUE(target.Create(5, 3));
    target.FillFull(0xFF102030u);
    // The blend colour is opaque white, so only the sprite's own zero alpha can keep the target
    // unchanged.
    sprite.BltBlend(&target, 0, 0, 0, 0, 5, 3, 0xFFFFFFFFu);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(target.GetBits()[i], 0xFF102030u);
}

}  // namespace
