// fuzz_seeds: writes the fuzzers' seed inputs that no developer tool makes.
//
//   fuzz_seeds config OUTDIR          settings saves written by the game state itself
//   fuzz_seeds save OUTDIR            save files of the slots written by the game state itself
//   fuzz_seeds cursor OUTDIR PNG...   .cur, .ico and .ani files of the pictures
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/MGDFile.h"
#include "platform/ByteStream.h"
#include "platform/FileIo.h"
#include "scenario/CSaveData.h"
#include "tools/lib/Mgd.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reports a failure and leaves the decision to the caller. The seed makers below call it to the
// left of `&& ok`, so one file that cannot be written does not stop the later ones from being
// tried.
bool Write(const std::string& path, const Bytes& b)
{
    if (platform::WriteFileAtomic(path, b.data(), b.size())) return true;
    std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
    return false;
}

// ---- settings saves ----

bool ConfigSeeds(const std::string& dir)
{
    bool ok = true;
    {
        CSaveData empty;
        Bytes b;
        empty.WriteConfigSave(b);
        ok = Write(dir + "/EMPTY.SAV", b) && ok;
    }
    CSaveData save;
    // Starts at kSavePlayValues because the values below that index are the play data, which
    // GameSave fills instead. The numbers are negative while i is below 667.
    for (int i = kSavePlayValues; i < kSaveValueCount; i += 37) save.mnValue[i] = i * 3 - 2000;
    save.SetSnrFileName("START.MSD");
    // At one bit a flag, 8191 is the last that fits in 1024 bytes (8191 / 8 = 1023), while the
    // 9000 set further down falls in byte 1125.
    for (int n : {0, 1, 9, 100, 8191}) save.SetKidokuFlag(n);
    save.SetSnrFileName("SCENE02");
    save.SetKidokuFlag(9000);  // grows past the first 1024 bytes
    save.SetSnrFileName("\x82\xA0\x82\xA2");  // a Shift-JIS name
    save.SetKidokuFlag(3);
    save.mCGFlag[0][0][0] = 1;
    save.mCGFlag[19][99][19] = 1;
    save.mSceneFlag[3][4] = 1;
    save.mConfig.nScreenMode = 1;
    save.mConfig.nMesSpeed = 255;
    save.mConfig.bVoice = 0;
    save.mConfig.nBGMVolume = 17;
    Bytes b;
    save.WriteConfigSave(b);
    ok = Write(dir + "/CONFIG.SAV", b) && ok;
    return ok;
}

// ---- save files of the slots ----

// What SaveGame writes: a thumbnail of the given size (none for 0), play data
// with names that reach the sprite cache, and a state blob of `blob` bytes.
Bytes GameSave(int sumWidth, int sumHeight, size_t blob)
{
    CSaveData save;
    if (sumWidth > 0) {
        save.mpSaveSum = new CDIBImage();
        save.mpSaveSum->Create(sumWidth, sumHeight);
        // The added number stays clear of the alpha byte: at 160 x 120 it reaches 159 * 40 + 119 =
        // 6479, so just green and blue vary.
        for (int y = 0; y < sumHeight; ++y)
            for (int x = 0; x < sumWidth; ++x) save.mpSaveSum->GetRow(y)[x] = 0xFF000000u | uint32_t(x * 40 + y);
    }
    CopyFixed(save.mSubTitle, sizeof(save.mSubTitle), "\x91\xe6\x88\xea\x8f\xcd");  // "第一章"
    for (int i = 0; i < kSavePlayValues; i += 13) save.mnValue[i] = i - 500;
    save.SetSnrFileName("START");
    CopyFixed(save.mStrValue[1], kSaveNameSize, "\x82\xa0\x82\xa2");
    CopyFixed(save.mBGMList[0], kSaveNameSize, "SONG");
    CopyFixed(save.mVoiceList[3], kSaveNameSize, "V03");
    CDIBSprite slot;
    slot.SetKey("BG");
    save.mpImage[2] = &slot;
    Bytes state(blob);
    // 37 is odd, so the pattern repeats only after 256 bytes and a shifted or shortened blob shows
    // up as different.
    for (size_t i = 0; i < blob; ++i) state[i] = uint8_t(i * 37 + 5);
    save.SetStateBlob(state.data(), state.size());
    Bytes b;
    save.WriteGameSave(b);
    // `slot` is declared after `save` and so is destroyed first. Clearing the pointer keeps the
    // destructor of `save` from finding a dead sprite.
    save.mpImage[2] = nullptr;
    return b;
}

bool SaveSeeds(const std::string& dir)
{
    bool ok = Write(dir + "/GAME00.SAV", GameSave(160, 120, 200));
    ok = Write(dir + "/SMALL.SAV", GameSave(4, 3, 33)) && ok;
    ok = Write(dir + "/NOSUM.SAV", GameSave(0, 0, 64)) && ok;
    ok = Write(dir + "/NOSTATE.SAV", GameSave(2, 2, 0)) && ok;
    return ok;
}

// ---- cursors ----

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // top row first
};

// Depth 1 uses black and white, 4 a grey ramp, 8 the 3-3-2 colour cube.
uint32_t PaletteColour(int bits, int i)
{
    if (bits == 1) return i ? 0xFFFFFF : 0;
    if (bits == 4) return uint32_t(i * 17) * 0x010101u;
    // Index 227 (binary 111 000 11) has red 7, green 0 and blue 3, which scale to 255, 0 and 255.
    const uint32_t r = uint32_t(i >> 5) * 255 / 7, g = uint32_t((i >> 2) & 7) * 255 / 7, b = uint32_t(i & 3) * 255 / 3;
    return (r << 16) | (g << 8) | b;
}

int PaletteIndex(int bits, uint32_t argb)
{
    // Alpha plays no part in the index; for palette depths, transparency is carried by the mask
    // rows alone.
    const int r = int((argb >> 16) & 0xFF), g = int((argb >> 8) & 0xFF), b = int(argb & 0xFF);
    if (bits == 1) return (r + g + b) >= 384 ? 1 : 0;
    if (bits == 4) return (r + g + b) / 3 / 17;
    // Each channel is rounded down to its level, so red gets level 7 at 255 only, and 254 gives 6.
    return ((r * 7 / 255) << 5) | ((g * 7 / 255) << 2) | (b * 3 / 255);
}

// A bitmap picture as icon files hold it: header, palette, colour rows and
// mask rows (bottom row first); alpha below 128 is transparent in the mask.
Bytes DibPicture(const Picture& p, int bits)
{
    Bytes out;
    ByteWriter w(out);
    const int colours = bits <= 8 ? 1 << bits : 0;
    w.U32(40);
    w.I32(p.width);
    // The header counts colour rows and mask rows together, so a picture 32 high is stated as 64.
    w.I32(p.height * 2);
    w.U16(1);
    w.U16(uint16_t(bits));
    for (int i = 0; i < 4; ++i) w.U32(0);
    w.U32(uint32_t(colours));
    w.U32(0);
    for (int i = 0; i < colours; ++i) w.U32(PaletteColour(bits, i));
    // Rows are padded to whole 32-bit units: 5 pixels at 4 bits are 20 bits and take 4 bytes, 9
    // such pixels are 36 bits and take 8.
    const size_t stride = ((size_t(p.width) * size_t(bits) + 31) / 32) * 4;
    const size_t maskStride = ((size_t(p.width) + 31) / 32) * 4;
    for (int y = p.height - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.argb[size_t(y) * size_t(p.width) + size_t(x)];
            const int bitPos = x * bits;
            if (bits >= 24) {
                // Lowest byte first gives blue, green, red, and at 32 bits also alpha.
                for (int k = 0; k < bits / 8; ++k) row[size_t(bitPos / 8 + k)] = uint8_t(c >> (8 * k));
            } else {
                const int index = PaletteIndex(bits, c);
                // The leftmost pixel takes the highest bits: at depth 4, x = 0 shifts by 4 and x =
                // 1 by 0. Depths 1, 4 and 8 divide a byte evenly, so no pixel straddles two.
                row[size_t(bitPos / 8)] |= uint8_t(index << (8 - bits - bitPos % 8));
            }
        }
        w.Bytes(row.data(), row.size());
    }
    for (int y = p.height - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < p.width; ++x)
            if ((p.argb[size_t(y) * size_t(p.width) + size_t(x)] >> 24) < 128) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        w.Bytes(row.data(), row.size());
    }
    return out;
}

// Borrows its picture, which must stay in place until IconFile returns. The hot spot is written
// for cursors only.
struct Entry {
    const Picture* picture;
    int bits;  // 0: a PNG stream
    uint16_t hotX, hotY;
};

// An icon (type 1) or cursor (type 2) directory with one entry per picture.
Bytes IconFile(const std::vector<Entry>& entries, uint16_t type)
{
    // All pictures are encoded first, because the directory ahead of them states their sizes and
    // offsets.
    std::vector<Bytes> pictures;
    for (const Entry& e : entries) {
        Bytes b;
        if (e.bits == 0) mgd::EncodePng(e.picture->argb.data(), e.picture->width, e.picture->height, true, 8, b);
        else b = DibPicture(*e.picture, e.bits);
        pictures.push_back(std::move(b));
    }
    Bytes out;
    ByteWriter w(out);
    w.U16(0);
    w.U16(type);
    w.U16(uint16_t(entries.size()));
    // Picture data starts after the 6-byte header and 16 bytes an entry, so at 38 for two entries.
    uint32_t offset = uint32_t(6 + 16 * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // Width and height have one byte each, which is why CursorSeeds turns away pictures above
        // 255.
        w.U8(uint8_t(e.picture->width));
        w.U8(uint8_t(e.picture->height));
        // Depth 4 gives 16, but 256 colours do not fit the byte and become 0, the same as for
        // depths without a palette.
        w.U8(e.bits > 0 && e.bits <= 8 ? uint8_t(1 << e.bits) : 0);
        w.U8(0);
        // These two fields depend on the type: the hot spot in a cursor, colour planes and bit
        // depth in an icon. A PNG entry states 32 bits.
        w.U16(type == 2 ? e.hotX : 1);
        w.U16(type == 2 ? e.hotY : uint16_t(e.bits ? e.bits : 32));
        w.U32(uint32_t(pictures[i].size()));
        w.U32(offset);
        offset += uint32_t(pictures[i].size());
    }
    for (const Bytes& b : pictures) w.Bytes(b.data(), b.size());
    return out;
}

// The id must have four characters, hence the space in "seq ". The stated size leaves out the
// padding: a body of 5 bytes says 5 and occupies 6.
void Chunk(ByteWriter& w, const char* id, const Bytes& body)
{
    w.Bytes(id, 4);
    w.U32(uint32_t(body.size()));
    w.Bytes(body.data(), body.size());
    if (body.size() & 1) w.U8(0);
}

// An animated cursor: every picture a frame, `sequence` (if any) orders the
// steps, `rates` gives each step's time in 1/60 s.
Bytes AniFile(const std::vector<Picture>& frames, int bits, const std::vector<uint32_t>& sequence,
              const std::vector<uint32_t>& rates)
{
    const uint32_t steps = uint32_t(sequence.empty() ? frames.size() : sequence.size());
    Bytes header;
    ByteWriter h(header);
    // Nine values make the 36 bytes stated first. The 6 is the default step time (6/60 s = 100
    // ms), used when there is no "rate" chunk; the flags are 1 for icon frames, plus 2 when a
    // sequence follows.
    for (uint32_t v : {36u, uint32_t(frames.size()), steps, 0u, 0u, 0u, 0u, 6u, sequence.empty() ? 1u : 3u}) h.U32(v);
    Bytes list;
    ByteWriter l(list);
    l.Bytes("fram", 4);
    for (const Picture& p : frames) Chunk(l, "icon", IconFile({{&p, bits, 2, 3}}, 2));
    Bytes body;
    ByteWriter b(body);
    b.Bytes("ACON", 4);
    Chunk(b, "anih", header);
    auto u32s = [](const std::vector<uint32_t>& v) {
        Bytes out;
        ByteWriter w(out);
        for (uint32_t x : v) w.U32(x);
        return out;
    };
    // Needs one rate per step; CursorSeeds fills both lists in the same loop.
    if (!rates.empty()) Chunk(b, "rate", u32s(rates));
    if (!sequence.empty()) Chunk(b, "seq ", u32s(sequence));
    Chunk(b, "LIST", list);
    Bytes out;
    ByteWriter w(out);
    Chunk(w, "RIFF", body);
    return out;
}

bool CursorSeeds(const std::string& dir, const std::vector<std::string>& pngs)
{
    std::vector<Picture> pics;
    for (const std::string& path : pngs) {
        keva_tools::MgdSource src;
        std::string error;
        if (!keva_tools::LoadPngFile(path, false, src, &error) || src.width > 255 || src.height > 255) {
            std::fprintf(stderr, "fuzz_seeds: %s: %s\n", path.c_str(), error.empty() ? "too large" : error.c_str());
            return false;
        }
        pics.push_back({src.width, src.height, src.pixels});
    }
    if (pics.empty()) return false;
    bool ok = true;
    // References and entry pointers into `pics` hold from here on because it no longer grows.
    const Picture& a = pics[0];
    const Picture& b = pics.size() > 1 ? pics[1] : pics[0];
    for (int bits : {1, 4, 8, 24, 32}) ok = Write(dir + "/A" + std::to_string(bits) + ".CUR", IconFile({{&a, bits, 3, 4}}, 2)) && ok;
    ok = Write(dir + "/B.ICO", IconFile({{&b, 8, 0, 0}}, 1)) && ok;
    std::vector<Entry> all;
    for (const Picture& p : pics) all.push_back({&p, 32, 1, 1});
    // The first picture again, as a PNG stream, so one directory mixes both encodings.
    all.push_back({&a, 0, 5, 5});
    ok = Write(dir + "/SIZES.CUR", IconFile(all, 2)) && ok;
    ok = Write(dir + "/PNG.ICO", IconFile({{&b, 0, 0, 0}}, 1)) && ok;
    std::vector<uint32_t> seq, rates;
    for (size_t i = 0; i < 2 * pics.size(); ++i) {
        // Steps out of order and with repeats: three pictures give 1, 0, 2, 1, 0, 2, while two
        // give 1 each time.
        seq.push_back(uint32_t((i * 2 + 1) % pics.size()));
        rates.push_back(uint32_t(3 + i));
    }
    ok = Write(dir + "/ANIM.ANI", AniFile(pics, 32, seq, rates)) && ok;
    ok = Write(dir + "/PLAIN.ANI", AniFile(pics, 4, {}, {})) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit status is 0 when all files were written, 1 when a seed maker failed and 2 for wrong
    // arguments.
    const std::string what = argc > 2 ? argv[1] : "";
    if (what == "config" && argc == 3) return ConfigSeeds(argv[2]) ? 0 : 1;
    if (what == "save" && argc == 3) return SaveSeeds(argv[2]) ? 0 : 1;
    if (what == "cursor" && argc >= 4) return CursorSeeds(argv[2], std::vector<std::string>(argv + 3, argv + argc)) ? 0 : 1;
    std::fprintf(stderr, "usage: fuzz_seeds config OUTDIR | fuzz_seeds save OUTDIR | fuzz_seeds cursor OUTDIR PNG...\n");
    return 2;
}
