/*
 * Decodes icon, cursor and animated cursor bytes into 32-bit ARGB frames with a timed list of
 * steps, and shows the current cursor through SDL. DecodeCursorFile picks the RIFF or the
 * directory decoder, and a directory's chosen picture goes on to the PNG or bitmap decoder. Native
 * SDL cursors are made when a frame is first needed and then kept by their Cursor. Set chooses the
 * current cursor and shows its first step; later Animate calls move it on, sharing the file-wide
 * state for start time and shown step.
 */
#include "platform/Cursor.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/ByteStream.h"

namespace platform {

namespace {

// Both picture decoders refuse a longer side, which bounds a frame at 256 x 256 = 65536 pixels.
constexpr int32_t kMaxCursorSide = 256;
constexpr uint32_t kMaxAniFrames = 1024;
constexpr uint32_t kMaxAniSteps = 4096;

// A PNG picture inside an icon directory.
bool DecodePngFrame(const uint8_t* data, size_t size, CursorFrame& out)
{
    png_image image;
    // libpng's simplified reader needs a zeroed struct with its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    if (image.width == 0 || image.height == 0 || image.width > uint32_t(kMaxCursorSide) ||
        image.height > uint32_t(kMaxCursorSide)) {
        // The read has begun but will not be finished, so its state has to be released here.
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;  // memory B, G, R, A = 0xAARRGGBB little-endian
    out.width = int32_t(image.width);
    out.height = int32_t(image.height);
    out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
    // A row stride of 0 means tightly packed rows, which matches the width x height pixels
    // allotted above.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// A device-independent bitmap picture inside an icon directory:
//   offset  size  field
//   0       4     header size (at least 40)
//   4       4     width
//   8       4     height of colour and mask together (twice the picture's)
//   12      2     planes
//   14      2     bits per pixel: 1, 4, 8, 24 or 32
//   16      4     compression, 0 only
//   32      4     colours used (0: all of the depth)
//   size          palette (depth <= 8): colours x 4 bytes B, G, R, 0
//   then          colour rows, bottom row first, each padded to 4 bytes
//   then          mask rows (1 bit a pixel, 1 = transparent), same order
bool DecodeDibFrame(const uint8_t* data, size_t size, CursorFrame& out)
{
    ByteReader in(data, size);
    const uint32_t headerSize = in.U32();
    const int32_t width = in.I32();
    const int32_t fullHeight = in.I32();
    in.U16();
    const uint16_t bits = in.U16();
    const uint32_t compression = in.U32();
    // Bytes 20 to 31 are not needed; the skip lands on the colour count at offset 32.
    in.Skip(12);
    uint32_t colorsUsed = in.U32();
    if (in.Failed() || headerSize < 40 || headerSize > size) return false;
    if (width <= 0 || width > kMaxCursorSide || fullHeight <= 0 || fullHeight > 2 * kMaxCursorSide) return false;
    if (compression != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    // Colour and mask rows are counted together, so 64 stands for a picture of 32 rows. A count of
    // 1 halves to 0 and is refused.
    const int32_t height = fullHeight / 2;
    if (height <= 0) return false;

    std::vector<uint32_t> palette;
    if (bits <= 8) {
        const uint32_t maxColors = 1u << bits;
        if (colorsUsed == 0 || colorsUsed > maxColors) colorsUsed = maxColors;
        // The palette follows the header's stated size, which may be more than the 40 bytes
        // checked for above.
        if (!in.Seek(headerSize)) return false;
        // The table covers the whole depth even when fewer colours are stored, so no pixel value
        // can index past it; the entries not stored stay black.
        palette.resize(maxColors, 0);
        for (uint32_t i = 0; i < colorsUsed; ++i) palette[i] = in.U32() & 0x00FFFFFFu;
        if (in.Failed()) return false;
    } else if (!in.Seek(headerSize)) {
        return false;
    }

    // Rows are rounded up to whole 32-bit words: 3 pixels at 24 bits are 72 bits and take 12
    // bytes, and 33 mask pixels take 8.
    const size_t colorStride = ((size_t(width) * bits + 31) / 32) * 4;
    const size_t maskStride = ((size_t(width) + 31) / 32) * 4;
    const size_t colorAt = in.Pos();
    const size_t maskAt = colorAt + colorStride * size_t(height);
    if (maskAt > size) return false;
    // The colour rows must fit, but a cut-off mask is not yet an error: a 32-bit picture with
    // alpha does not need it.
    const bool haveMask = maskAt + maskStride * size_t(height) <= size;

    out.width = width;
    out.height = height;
    out.pixels.assign(size_t(width) * size_t(height), 0);
    // Stays false when the alpha bytes of a 32-bit picture are all zero; the mask then gives the
    // shape, as it does for the lower depths.
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y) {
        // The bottom row is stored first, so in a picture of 32 rows y = 0 reads stored row 31.
        const uint8_t* row = data + colorAt + colorStride * size_t(height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t argb = 0;
            // The leftmost pixel sits in the highest bits: at 1 bit, x = 9 is bit 6 of byte 1; at
            // 4 bits, an even x is the high half of its byte. The default case is 32 bits, the one
            // depth left after the check above.
            switch (bits) {
            case 1: argb = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: argb = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
            case 8: argb = palette[row[x]]; break;
            case 24: argb = uint32_t(row[x * 3]) | (uint32_t(row[x * 3 + 1]) << 8) | (uint32_t(row[x * 3 + 2]) << 16); break;
            default:
                argb = uint32_t(row[x * 4]) | (uint32_t(row[x * 4 + 1]) << 8) | (uint32_t(row[x * 4 + 2]) << 16) |
                       (uint32_t(row[x * 4 + 3]) << 24);
                if (argb >> 24) anyAlpha = true;
                break;
            }
            out.pixels[size_t(y) * size_t(width) + size_t(x)] = argb;
        }
    }
    if (bits == 32 && anyAlpha) return true;  // the alpha channel is the shape
    if (!haveMask) return false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = data + maskAt + maskStride * size_t(height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t& p = out.pixels[size_t(y) * size_t(width) + size_t(x)];
            const bool transparent = (row[x >> 3] >> (7 - (x & 7))) & 1;
            if (!transparent) {
                // Palette and 24-bit colours carry 0 in the alpha byte, so a visible pixel must be
                // made opaque here.
                p = (p & 0x00FFFFFFu) | 0xFF000000u;
            } else if (p & 0x00FFFFFFu) {
                // A pixel that inverts the screen: colour cursors cannot invert, show it black.
                p = 0xFF000000u;
            } else {
                p = 0;
            }
        }
    }
    return true;
}

// Icon or cursor directory:
//   offset  size  field
//   0       2     reserved, 0
//   2       2     type: 1 icon, 2 cursor
//   4       2     picture count (at least 1)
//   6 + 16i       entry: u8 width, u8 height (0 = 256), u8 colours, u8 0,
//                 u16 hot x (planes for icons), u16 hot y (depth for icons),
//                 u32 bytes, u32 offset of the picture in the file
// The picture is a bitmap (as above) or a PNG stream.
bool DecodeIconDirectory(const uint8_t* data, size_t size, CursorFrame& out)
{
    ByteReader in(data, size);
    const uint16_t reserved = in.U16();
    const uint16_t type = in.U16();
    const uint16_t count = in.U16();
    if (in.Failed() || reserved != 0 || (type != 1 && type != 2) || count == 0) return false;

    // Entries whose bytes lie inside the file; the one closest to 32 x 32
    // (larger first) with the most bytes wins, the file's sizes are checked again
    // by the picture decoder.
    struct Entry {
        int32_t side;
        uint16_t hotX, hotY;
        uint32_t bytes, offset;
    };
    bool found = false;
    Entry best{};
    // The lowest score wins. It is twice the distance from 32, plus 1 for a smaller side: 48
    // scores 32 and 16 scores 33, so 48 is preferred.
    auto score = [](const Entry& e) { return std::abs(e.side - 32) * 2 + (e.side < 32 ? 1 : 0); };
    for (uint16_t i = 0; i < count; ++i) {
        Entry e;
        const uint8_t w = in.U8();
        const uint8_t h = in.U8();
        in.Skip(2);
        e.hotX = in.U16();
        e.hotY = in.U16();
        e.bytes = in.U32();
        e.offset = in.U32();
        if (in.Failed()) return false;
        e.side = std::max(w ? w : 256, h ? h : 256);
        if (type == 1) e.hotX = e.hotY = 0;
        // An entry that reaches outside the file is passed over, so another one can still be
        // chosen. The offset is checked first, which keeps size - offset from wrapping.
        if (e.bytes == 0 || e.offset > size || e.bytes > size - e.offset) continue;
        if (!found || score(e) < score(best) || (score(e) == score(best) && e.bytes > best.bytes)) {
            best = e;
            found = true;
        }
    }
    if (!found) return false;
    const uint8_t* pic = data + best.offset;
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The first bytes of the picture decide its format, as the directory entry has no field for
    // it.
    const bool ok = (best.bytes >= 8 && std::memcmp(pic, kPng, 8) == 0) ? DecodePngFrame(pic, best.bytes, out)
                                                                        : DecodeDibFrame(pic, best.bytes, out);
    if (!ok) return false;
    // SDL refuses a hot spot outside the picture, so it is pulled to the edge: 40 in a picture 32
    // wide becomes 31.
    out.hotX = std::min<int32_t>(best.hotX, out.width - 1);
    out.hotY = std::min<int32_t>(best.hotY, out.height - 1);
    return true;
}

// Animated cursor (RIFF "ACON"): chunks of a four-letter id, u32 size, data
// padded to an even size.
//   "anih"  36 bytes: size, frames, steps, width, height, bits, planes,
//           default rate (1/60 s), flags (bit 0: frames are icon files,
//           bit 1: a "seq " chunk orders them)
//   "rate"  u32 per step, 1/60 s
//   "seq "  u32 frame index per step
//   "LIST"  type "fram": one "icon" chunk per frame, each an icon file
bool DecodeAni(const uint8_t* data, size_t size, CursorData& out)
{
    ByteReader in(data, size);
    in.Skip(4);
    const uint32_t riffSize = in.U32();
    in.Skip(4);
    if (in.Failed()) return false;
    // The RIFF size leaves out the first 8 bytes, hence the + 8. The smaller value wins, so a
    // stated size of 1000 in a file of 500 bytes still ends at 500.
    const size_t end = std::min<size_t>(size, size_t(riffSize) + 8);

    bool haveHeader = false;
    uint32_t frames = 0, steps = 0, defaultRate = 0, flags = 0;
    std::vector<uint32_t> rates, sequence;
    std::vector<CursorFrame> pictures;

    // Reads the chunk header at `at` and gives its id, body position and length; false when header
    // or body would pass `limit`. The length is compared with the room left rather than added to a
    // position, so a huge value cannot wrap.
    auto chunkBody = [&](size_t at, size_t limit, uint32_t& id, size_t& body, size_t& length) {
        if (at + 8 > limit) return false;
        ByteReader c(data + at, limit - at);
        id = c.U32();
        length = c.U32();
        body = at + 8;
        return length <= limit - body;
    };
    // Packs four letters with the first in the low byte, the order in which U32 reads them, so ids
    // compare as plain numbers.
    auto fourcc = [](const char* s) {
        return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
               (uint32_t(uint8_t(s[3])) << 24);
    };

    // The chunks start after "RIFF", the size and "ACON", 4 bytes each.
    size_t at = 12;
    while (at + 8 <= end) {
        uint32_t id;
        size_t body, length;
        if (!chunkBody(at, end, id, body, length)) return false;
        ByteReader c(data + body, length);
        if (id == fourcc("anih")) {
            c.U32();
            frames = c.U32();
            steps = c.U32();
            c.Skip(16);
            defaultRate = c.U32();
            flags = c.U32();
            if (c.Failed()) return false;
            haveHeader = true;
        } else if (id == fourcc("rate") || id == fourcc("seq ")) {
            std::vector<uint32_t>& list = id == fourcc("rate") ? rates : sequence;
            // A repeated chunk replaces the earlier list. Values past kMaxAniSteps and a tail
            // shorter than 4 bytes are ignored.
            list.clear();
            for (size_t i = 0; i + 4 <= length && list.size() < kMaxAniSteps; i += 4) list.push_back(c.U32());
        } else if (id == fourcc("LIST") && length >= 4 && c.U32() == fourcc("fram")) {
            size_t sub = body + 4;
            const size_t subEnd = body + length;
            while (sub + 8 <= subEnd) {
                uint32_t sid;
                size_t sbody, slength;
                if (!chunkBody(sub, subEnd, sid, sbody, slength)) return false;
                if (sid == fourcc("icon")) {
                    if (pictures.size() >= kMaxAniFrames) return false;
                    CursorFrame f;
                    if (!DecodeIconDirectory(data + sbody, slength, f)) return false;
                    pictures.push_back(std::move(f));
                }
                // The pad byte is not part of the length: a body of 5 bytes is followed by the
                // next header 6 bytes after its start.
                sub = sbody + slength + (slength & 1);
            }
        }
        at = body + length + (length & 1);
    }
    // Checked after the loop because the chunks may come in any order. Frames that are not icon
    // files (bit 0 clear) are not supported.
    if (!haveHeader || !(flags & 1) || pictures.empty()) return false;
    if (frames == 0 || frames > kMaxAniFrames || steps == 0 || steps > kMaxAniSteps) return false;
    // The header may count more frames than the file holds: only frames that exist are used.
    const uint32_t haveFrames = uint32_t(pictures.size());
    // Without a sequence long enough for all steps, the steps run through the frames in turn: 5
    // steps over 3 frames give 0, 1, 2, 0, 1.
    if (!(flags & 2) || sequence.size() < steps) {
        sequence.clear();
        for (uint32_t i = 0; i < steps; ++i) sequence.push_back(i % std::min(frames, haveFrames));
    }
    // A longer sequence is cut, so that it has as many entries as stepMs; Animate uses an index
    // found in stepMs to read the sequence.
    sequence.resize(steps);
    for (uint32_t s : sequence)
        if (s >= haveFrames) return false;
    out.frames = std::move(pictures);
    out.sequence = std::move(sequence);
    out.stepMs.clear();
    for (uint32_t i = 0; i < steps; ++i) {
        uint32_t jiffies = i < rates.size() ? rates[i] : defaultRate;
        // A rate of 0 counts as one tick, so no step of an animation lasts 0 ms.
        if (jiffies == 0) jiffies = 1;
        jiffies = std::min<uint32_t>(jiffies, 60u * 60u);  // at most a minute a step
        // Whole milliseconds, rounded down: 10 ticks give 166. The cap above keeps the product at
        // 3600000 or less, well within 32 bits.
        out.stepMs.push_back(jiffies * 1000u / 60u);
    }
    return true;
}

struct SystemEntry {
    uint32_t id;
    SDL_SystemCursor shape;
};
// The up arrow, icon and help ids share the plain arrow shape.
constexpr SystemEntry kSystemShapes[] = {
    {IDC_ARROW, SDL_SYSTEM_CURSOR_ARROW},        {IDC_IBEAM, SDL_SYSTEM_CURSOR_IBEAM},
    {IDC_WAIT, SDL_SYSTEM_CURSOR_WAIT},          {IDC_CROSS, SDL_SYSTEM_CURSOR_CROSSHAIR},
    {IDC_UPARROW, SDL_SYSTEM_CURSOR_ARROW},      {IDC_SIZE, SDL_SYSTEM_CURSOR_SIZEALL},
    {IDC_ICON, SDL_SYSTEM_CURSOR_ARROW},         {IDC_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
    {IDC_SIZENESW, SDL_SYSTEM_CURSOR_SIZENESW},  {IDC_SIZEWE, SDL_SYSTEM_CURSOR_SIZEWE},
    {IDC_SIZENS, SDL_SYSTEM_CURSOR_SIZENS},      {IDC_SIZEALL, SDL_SYSTEM_CURSOR_SIZEALL},
    {IDC_NO, SDL_SYSTEM_CURSOR_NO},              {IDC_HAND, SDL_SYSTEM_CURSOR_HAND},
    {IDC_APPSTARTING, SDL_SYSTEM_CURSOR_WAITARROW}, {IDC_HELP, SDL_SYSTEM_CURSOR_ARROW},
};

// Not owned; the destructor of the cursor it points to clears it.
Cursor* gCurrent = nullptr;
bool gHidden = false;
uint32_t gSetTime = 0;
// False from Set until the next Animate of an animated cursor. Set is given no time, so that
// Animate call supplies the start.
bool gSetTimeKnown = false;
size_t gShownStep = 0;

}  // namespace

bool DecodeCursorFile(const uint8_t* data, size_t size, CursorData& out)
{
    // On failure the result stays empty, since both routes below fill it after their last check.
    out = CursorData{};
    if (!data || size < 6) return false;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "ACON", 4) == 0)
        return DecodeAni(data, size, out);
    CursorFrame f;
    if (!DecodeIconDirectory(data, size, f)) return false;
    out.frames.push_back(std::move(f));
    out.sequence = {0};
    // A single step of 0 ms makes the cycle 0, which StepAt answers with step 0.
    out.stepMs = {0};
    return true;
}

Cursor::~Cursor()
{
    // Without this, Animate would go on using a destroyed cursor.
    if (gCurrent == this) gCurrent = nullptr;
    FreeNative();
}

void Cursor::FreeNative()
{
    // After the video system has shut down SDL has freed every cursor itself.
    const bool up = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    for (SDL_Cursor*& c : mNative) {
        if (c && up) SDL_FreeCursor(c);
        c = nullptr;
    }
}

Cursor* Cursor::System(uint32_t id)
{
    // Owns the shared cursors until the program's static clean-up, so callers must not delete the
    // pointer they get. An entry is made without calling SDL; its native shape waits for
    // NativeFrame.
    static std::map<uint32_t, std::unique_ptr<Cursor>> shared;
    auto it = shared.find(id);
    if (it != shared.end()) return it->second.get();
    for (const SystemEntry& e : kSystemShapes) {
        if (e.id == id) {
            std::unique_ptr<Cursor> c(new Cursor());
            c->mSystemId = id;
            c->mData.sequence = {0};
            c->mData.stepMs = {0};
            Cursor* p = c.get();
            shared[id] = std::move(c);
            return p;
        }
    }
    return nullptr;
}

// Returns null when the bytes cannot be decoded. The pixels are decoded into the cursor's own
// frames, so `data` is not needed after the call.
std::unique_ptr<Cursor> Cursor::FromFile(const uint8_t* data, size_t size)
{
    std::unique_ptr<Cursor> c(new Cursor());
    if (!DecodeCursorFile(data, size, c->mData)) return nullptr;
    // At most 4096 steps of 60000 ms add up to 245760000, which fits in 32 bits.
    for (uint32_t ms : c->mData.stepMs) c->mCycleMs += ms;
    return c;
}

size_t Cursor::StepAt(uint32_t elapsedMs) const
{
    if (mData.sequence.size() <= 1 || mCycleMs == 0) return 0;
    // The steps repeat without end. With steps of 100 and 200 ms, 450 ms leaves 150 in the cycle;
    // taking off the first 100 leaves 50, which lies in step 1.
    uint32_t t = elapsedMs % mCycleMs;
    for (size_t i = 0; i < mData.stepMs.size(); ++i) {
        if (t < mData.stepMs[i]) return i;
        t -= mData.stepMs[i];
    }
    return mData.stepMs.size() - 1;
}

// Makes the SDL cursor on first use and keeps it in mNative, which has one slot per frame, or a
// single slot for a system shape, where `frame` is ignored. Returns null while video is down, for
// a frame out of range or when SDL fails; an empty slot is tried again on the next call.
SDL_Cursor* Cursor::NativeFrame(size_t frame)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    if (mSystemId) {
        if (mNative.empty()) mNative.push_back(nullptr);
        if (!mNative[0]) {
            for (const SystemEntry& e : kSystemShapes)
                if (e.id == mSystemId) mNative[0] = SDL_CreateSystemCursor(e.shape);
        }
        return mNative[0];
    }
    if (frame >= mData.frames.size()) return nullptr;
    mNative.resize(mData.frames.size(), nullptr);
    if (!mNative[frame]) {
        CursorFrame& f = mData.frames[frame];
        // The surface borrows the frame's pixels instead of copying them, and is needed just until
        // the cursor has been made from it.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(f.pixels.data(), f.width, f.height, 32, f.width * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        if (!s) return nullptr;
        mNative[frame] = SDL_CreateColorCursor(s, f.hotX, f.hotY);
        SDL_FreeSurface(s);
    }
    return mNative[frame];
}

// Makes `cursor` current without taking ownership; null hides the pointer. Setting the same cursor
// again restarts its animation. While video is down the choice is recorded but nothing is shown.
void Cursor::Set(Cursor* cursor)
{
    gCurrent = cursor;
    gSetTimeKnown = false;
    gShownStep = 0;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (!cursor) {
        SDL_ShowCursor(SDL_DISABLE);
        gHidden = true;
        return;
    }
    if (SDL_Cursor* c = cursor->NativeFrame(cursor->mData.sequence.empty() ? 0 : cursor->mData.sequence[0]))
        SDL_SetCursor(c);
    // SDL is asked to show the pointer again just when an earlier Set(nullptr) hid it.
    if (gHidden) {
        SDL_ShowCursor(SDL_ENABLE);
        gHidden = false;
    }
}

Cursor* Cursor::Current() { return gCurrent; }

void Cursor::Animate(uint32_t nowMs)
{
    Cursor* c = gCurrent;
    if (!c || !c->IsAnimated()) return;
    if (!gSetTimeKnown) {
        gSetTime = nowMs;
        gSetTimeKnown = true;
    }
    // The unsigned difference stays right when the 32-bit clock wraps: from 4294967290 to 5 is 11
    // ms.
    const size_t step = c->StepAt(nowMs - gSetTime);
    // Most calls fall within the step already shown, and SDL is left alone for them.
    if (step == gShownStep) return;
    gShownStep = step;
    // A step is not a frame number: the sequence maps it to one, and several steps may show the
    // same frame.
    if (SDL_Cursor* n = c->NativeFrame(c->mData.sequence[step])) SDL_SetCursor(n);
}

}  // namespace platform
