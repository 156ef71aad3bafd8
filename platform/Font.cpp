/*
 * Draws Shift-JIS text as grey pictures with coverage values 0..64. Font::Create resolves a face
 * name through fontconfig, opens the file with FreeType and shares the font through a cache; a
 * switch replaces this with a font of computed boxes. Glyph calls the font's RenderGlyph the first
 * time a code is needed and keeps the result. MeasureText and RenderText both go through
 * WalkTextBox, so the measured size and the drawn picture follow the same line and '&' rules.
 * Locks are taken in one order: gSystemLock or a font's own lock first, gFreeTypeLock after it.
 */
#include "platform/Font.h"

#include "platform/Backends.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits.h>
#include <map>
#include <unistd.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include "platform/Sjis.h"

namespace platform {

namespace {

// ---------------------------------------------------------------------------
// Shift-JIS character codes

bool IsLeadByte(unsigned c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The ASCII space and the full-width space of Shift-JIS: they advance the pen but have no picture.
bool IsBlank(uint32_t code) { return code == 0x20 || code == 0x8140; }

// One Unicode code point for a character code, 0 when it has none.
char32_t CodeToUnicode(uint32_t code)
{
    // The table is shared by the fonts and has its own lock. Codes without a character are
    // remembered too, as 0.
    static std::mutex lock;
    static std::unordered_map<uint32_t, char32_t> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(code);
    if (it != cache.end()) return it->second;
    std::string bytes;
    // A two-byte code is split back into lead and trail byte: 0x82A0 becomes 0x82 0xA0, which
    // decodes to U+3042.
    if (code > 0xFF) bytes.push_back(char(code >> 8));
    bytes.push_back(char(code & 0xFF));
    std::u32string u = SjisToUnicode(bytes);
    // Anything but exactly one real code point, the replacement character included, counts as no
    // character.
    char32_t cp = (u.size() == 1 && u[0] != 0xFFFD) ? u[0] : 0;
    cache.emplace(code, cp);
    return cp;
}

// ---------------------------------------------------------------------------
// The fake source

class FakeFont final : public Font {
public:
    // The metrics follow from the requested height alone, with its sign ignored and 0 read as 16.
    // Height 16 gives descent 4 and ascent 12; taking the ascent as the remainder makes the two
    // add up to the cell exactly.
    explicit FakeFont(const FontRequest& request)
    {
        mFake = true;
        mFamily = "KevaFake";
        int cell = request.height == 0 ? 16 : std::abs(request.height);
        cell = std::clamp(cell, 1, 4096);
        mCell = cell;
        mMetrics.descent = cell / 4;
        mMetrics.ascent = cell - mMetrics.descent;
        mMetrics.height = cell;
        mUnderline = request.underline;
        mStrikeOut = request.strikeOut;
        mUnderlineTop = mMetrics.ascent;
        mStrikeTop = mMetrics.ascent / 2;
        mBarThickness = 1;
    }

protected:
    // In a 16-pixel cell the code of 'A' advances 8 and gets a box 6 wide and 12 high, with a
    // border of 32 around an interior of 64. The results are thus predictable pixel by pixel.
    GlyphOutline RenderGlyph(uint32_t code) override
    {
        GlyphOutline g;
        g.cellIncX = code < 0x100 ? mCell / 2 : mCell;
        if (IsBlank(code) || code == 0x7F) return g;
        int level = -1;
        // The 65 codes from 0xF040 to 0xF080 fill their box evenly with the level 0 to 64 that
        // their offset gives: 0xF050 fills it with 16.
        if (code >= 0xF040 && code <= 0xF040 + 64) level = int(code - 0xF040);
        g.blackBoxX = std::max(1, g.cellIncX - 2);
        g.blackBoxY = std::max(1, mMetrics.ascent);
        g.originX = 1;
        g.originY = mMetrics.ascent;
        // Rows are padded to a multiple of 4 bytes: a width of 6 gives a pitch of 8. Readers must
        // step by pitch, not by width.
        g.pitch = (g.blackBoxX + 3) & ~3;
        g.bits.assign(size_t(g.pitch) * size_t(g.blackBoxY), 0);
        for (int r = 0; r < g.blackBoxY; ++r) {
            for (int c = 0; c < g.blackBoxX; ++c) {
                bool ring = r == 0 || c == 0 || r == g.blackBoxY - 1 || c == g.blackBoxX - 1;
                g.bits[size_t(r) * size_t(g.pitch) + size_t(c)] = uint8_t(level >= 0 ? level : (ring ? 32 : 64));
            }
        }
        return g;
    }

private:
    int mCell = 16;
};

// ---------------------------------------------------------------------------
// FreeType + fontconfig

std::mutex gSystemLock;  // guards the configuration and the caches below
// Guards the FreeType library and faces. Taken after gSystemLock or a Font's own
// lock, never before them, so a cached font may be destroyed under gSystemLock.
std::mutex gFreeTypeLock;
// Created by the first FreeTypeFont::Open and then shared by the faces; a failed start leaves it
// null, so the next Open tries again.
FT_Library gLibrary = nullptr;
FcConfig* gConfig = nullptr;
std::string gConfigFileForTests;
bool gFakeGlyphs = false;
std::map<std::string, std::shared_ptr<Font>> gFontCache;
constexpr size_t kFontCacheLimit = 64;

// The font file that stands for a requested face name; `index` selects the face inside a file that
// holds several.
struct ResolvedFace {
    bool found = false;
    std::string file;
    int index = 0;
    std::string family;
};
// Keyed by the requested name in UTF-8. The answers depend on the configuration, so they must be
// dropped whenever it is replaced.
std::map<std::string, ResolvedFace> gFaceCache;

// fontconfig keeps parts of a configuration behind encoded pointers: destroy it at
// exit so leak checkers do not report what is really still owned.
struct ConfigAtExit {
    // gSystemLock is defined earlier in this file and so is destroyed later, which lets this
    // destructor still take it.
    ~ConfigAtExit()
    {
        std::lock_guard<std::mutex> guard(gSystemLock);
        if (gConfig) FcConfigDestroy(gConfig);
        gConfig = nullptr;
    }
} gConfigAtExit;

std::string ExecutableDir()
{
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    // readlink does not end the text with a NUL, so the length must come from its result.
    std::string path(buf, size_t(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool Readable(const std::string& path) { return !path.empty() && ::access(path.c_str(), R_OK) == 0; }

std::string FindAliasFile()
{
    const char* kName = "keva10-fonts.conf";
    std::string exe = ExecutableDir();
    std::vector<std::string> candidates;
    if (!exe.empty()) {
        candidates.push_back(exe + "/fonts/" + kName);
        candidates.push_back(exe + "/" + kName);
    }
#ifdef KEVA_SOURCE_DIR
    candidates.push_back(std::string(KEVA_SOURCE_DIR) + "/platform/fonts/" + kName);
#endif
    // The order is the preference: the fonts folder beside the program, the program's own folder,
    // then the source tree if the build names one.
    for (const auto& c : candidates)
        if (Readable(c)) return c;
    return "";
}

// Caller holds gSystemLock.
FcConfig* Config()
{
    if (gConfig) return gConfig;
    FcConfig* cfg = nullptr;
    if (gConfigFileForTests.empty()) {
        // This loads the rules without building the font list, so the alias file can still be
        // added before FcConfigBuildFonts. Fonts it names would otherwise be missed.
        cfg = FcInitLoadConfig();
        if (!cfg) return nullptr;
        std::string alias = FindAliasFile();
        if (!alias.empty()) FcConfigParseAndLoad(cfg, reinterpret_cast<const FcChar8*>(alias.c_str()), FcFalse);
    } else {
        // A configuration set for tests starts empty, so the machine's own rules and fonts do not
        // affect the result.
        cfg = FcConfigCreate();
        if (!cfg) return nullptr;
        FcConfigParseAndLoad(cfg, reinterpret_cast<const FcChar8*>(gConfigFileForTests.c_str()), FcFalse);
    }
    FcConfigBuildFonts(cfg);
    gConfig = cfg;
    return gConfig;
}

// Caller holds gSystemLock.
ResolvedFace Resolve(const std::string& faceUtf8)
{
    // The requested family is added first and so ranks highest; the language and scalable entries
    // steer the choice among the fallbacks.
    auto it = gFaceCache.find(faceUtf8);
    if (it != gFaceCache.end()) return it->second;
    ResolvedFace out;
    FcConfig* cfg = Config();
    FcPattern* pat = cfg ? FcPatternCreate() : nullptr;
    if (pat) {
        if (!faceUtf8.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceUtf8.c_str()));
        // A face we do not have falls back to IPA Gothic before the system's defaults.
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("IPAGothic"));
        FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        // fontconfig expects the configuration's substitutions and then the defaults to be applied
        // before matching.
        FcConfigSubstitute(cfg, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(cfg, pat, &result);
        if (match) {
            FcChar8* file = nullptr;
            FcChar8* family = nullptr;
            int index = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                out.found = true;
                // The strings belong to the match, so they are copied before it is destroyed
                // below.
                out.file = reinterpret_cast<const char*>(file);
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
                if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
                    out.family = reinterpret_cast<const char*>(family);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    // A failed search is stored as well, so an unresolved name is not searched again until the
    // cache is cleared.
    gFaceCache[faceUtf8] = out;
    return out;
}

// Rounds to the nearest whole number with halves going up, for a num that is not negative and a
// den above 0: 5 / 2 gives (10 + 2) / 4 = 3, and 7 / 3 gives (14 + 3) / 6 = 2.
int RoundDiv(long long num, long long den) { return int((2 * num + den) / (2 * den)); }

class FreeTypeFont final : public Font {
public:
    ~FreeTypeFont() override
    {
        // Releasing a face changes the shared library object, so it needs the same lock as opening
        // one.
        std::lock_guard<std::mutex> guard(gFreeTypeLock);
        if (mFace) FT_Done_Face(mFace);
    }

    // Caller holds gSystemLock.
    static std::shared_ptr<Font> Open(const ResolvedFace& rf, const FontRequest& request)
    {
        std::unique_lock<std::mutex> guard(gFreeTypeLock);
        if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0) {
            gLibrary = nullptr;
            return nullptr;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(gLibrary, rf.file.c_str(), rf.index, &face) != 0) return nullptr;
        // Setup divides by units_per_EM and sets any pixel size, so bitmap-only faces are turned
        // away here.
        if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        std::shared_ptr<FreeTypeFont> font(new (std::nothrow) FreeTypeFont());
        // Until mFace is set below, no font owns the face, so it has to be released by hand.
        if (!font) {
            FT_Done_Face(face);
            return nullptr;
        }
        font->mFace = face;
        font->mFamily = rf.family.empty() ? std::string(face->family_name ? face->family_name : "") : rf.family;
        font->Setup(request);
        guard.unlock();  // the destructor of a failed font takes the lock itself
        return font;
    }

protected:
    GlyphOutline RenderGlyph(uint32_t code) override
    {
        GlyphOutline g;
        g.cellIncX = code < 0x100 ? mEm / 2 : mEm;  // what a missing character advances
        char32_t cp = CodeToUnicode(code);
        std::lock_guard<std::mutex> guard(gFreeTypeLock);
        FT_UInt index = cp ? FT_Get_Char_Index(mFace, FT_ULong(cp)) : 0;
        // Index 0 is the font's picture for missing characters; it is not drawn, and the caller
        // gets an empty glyph with the default advance.
        if (index == 0) return g;
        // Embedded bitmaps are refused because bold and slant are made by changing the outline.
        if (FT_Load_Glyph(mFace, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return g;
        FT_GlyphSlot slot = mFace->glyph;
        FT_Pos advance = slot->advance.x;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (mSynthBold) {
                // One pixel wider and one pixel more advance, as the system does.
                FT_Outline_EmboldenXY(&slot->outline, 64, 0);
                advance += 64;
            }
            // Bold and slant must both come before FT_Render_Glyph, which replaces the outline in
            // the slot with a bitmap.
            if (mSynthItalic) FT_GlyphSlot_Oblique(slot);
        }
        // Advances are in 1/64 pixel and are rounded to whole pixels: 500 gives (500 + 32) >> 6 =
        // 8. This stands before the blank test because a space still needs its advance.
        g.cellIncX = int((advance + 32) >> 6);
        if (IsBlank(code)) return g;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY || !bm.buffer) return g;
        g.blackBoxX = int(bm.width);
        g.blackBoxY = int(bm.rows);
        g.originX = slot->bitmap_left;
        g.originY = slot->bitmap_top;
        g.pitch = (g.blackBoxX + 3) & ~3;
        g.bits.assign(size_t(g.pitch) * size_t(g.blackBoxY), 0);
        bool any = false;
        for (int r = 0; r < g.blackBoxY; ++r) {
            // The sign of the pitch tells which way the rows lie in memory; a negative one is read
            // from the last row backwards, so the copy has its top row first.
            const unsigned char* src = bm.pitch >= 0 ? bm.buffer + ptrdiff_t(r) * bm.pitch
                                                     : bm.buffer + ptrdiff_t(g.blackBoxY - 1 - r) * -bm.pitch;
            uint8_t* dst = g.bits.data() + size_t(r) * size_t(g.pitch);
            for (int c = 0; c < g.blackBoxX; ++c) {
                // 256 coverage levels down to the 65 of the grey outlines.
                int v = (int(src[c]) * 64 + 127) / 255;
                dst[c] = uint8_t(v);
                any = any || v != 0;
            }
        }
        // A picture whose pixels all came out as 0 is dropped, while its advance stays.
        if (!any) {
            g.bits.clear();
            g.blackBoxX = g.blackBoxY = g.pitch = 0;
        }
        return g;
    }

private:
    FreeTypeFont() = default;

    // Fixes size, line metrics and bar positions once, before the font is shared. Font units are
    // scaled by em / units_per_EM and measured from the baseline, which lies mMetrics.ascent rows
    // below the line's top.
    void Setup(const FontRequest& request)
    {
        long long upem = mFace->units_per_EM;
        long long winAscent = 0, winDescent = 0;
        // The OS/2 table's Windows ascent and descent are preferred; version 0xFFFF marks a
        // missing table. The fallback negates FreeType's descender, which is negative below the
        // baseline, and if that gives no height either, the em is split 7/8 to 1/8.
        if (const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(mFace, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        } else {
            winAscent = mFace->ascender;
            winDescent = -mFace->descender;
            if (winAscent + winDescent <= 0) {
                winAscent = upem * 7 / 8;
                winDescent = upem / 8;
            }
        }
        long long cell = winAscent + winDescent;
        int height = std::clamp(request.height, -4096, 4096);
        if (height > 0) {
            // The cell height is the request; the em is what fits it.
            mEm = std::max(1, RoundDiv(height * upem, cell));
            mMetrics.ascent = RoundDiv(winAscent * height, cell);
            mMetrics.descent = height - mMetrics.ascent;
        } else {
            // A negative height names the em itself: with the same face, -24 gives em 24, ascent
            // 21 and descent 8, so the line is 29 high. Zero means an em of 16.
            mEm = height < 0 ? -height : 16;
            mMetrics.ascent = RoundDiv(winAscent * mEm, upem);
            mMetrics.descent = RoundDiv(winDescent * mEm, upem);
        }
        mMetrics.height = mMetrics.ascent + mMetrics.descent;
        // The size is state of the face, set once here; each font therefore opens a face of its
        // own, even for the same file.
        FT_Set_Pixel_Sizes(mFace, 0, FT_UInt(mEm));

        // Weights from 600 up count as bold, and CacheKey has to use the same limit. Nothing is
        // synthesized when the face already has the style.
        mSynthBold = request.weight >= 600 && !(mFace->style_flags & FT_STYLE_FLAG_BOLD);
        mSynthItalic = request.italic && !(mFace->style_flags & FT_STYLE_FLAG_ITALIC);
        mUnderline = request.underline;
        mStrikeOut = request.strikeOut;
        long long thick = mFace->underline_thickness > 0 ? mFace->underline_thickness : upem / 20;
        mBarThickness = std::max(1, RoundDiv(thick * mEm, upem));
        // underline_position is the middle of the bar and negative below the baseline, so it is
        // negated and half the thickness taken off. The middle is kept at least one pixel below
        // the baseline.
        mUnderlineTop = mMetrics.ascent + std::max(1, RoundDiv(-mFace->underline_position * mEm, upem)) - mBarThickness / 2;
        long long strike = upem * 3 / 10;
        if (const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(mFace, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF && os2->yStrikeoutPosition > 0)
            strike = os2->yStrikeoutPosition;
        // Without a position in the OS/2 table the bar lies 3/10 em above the baseline: em 20 and
        // ascent 18 put it at row 18 - 6 = 12.
        mStrikeTop = mMetrics.ascent - RoundDiv(strike * mEm, upem);
    }

    FT_Face mFace = nullptr;
    int mEm = 16;
    bool mSynthBold = false;
    bool mSynthItalic = false;
};

// The key uses the resolved file, not the requested name, so two names that lead to the same file
// share a font. Weights 400 and 500 share one too, while heights 16 and -16 do not. A new request
// field that changes the drawing must be added here.
std::string CacheKey(const ResolvedFace& rf, const FontRequest& r)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "|%d|%d|%d|%d|%d|%d", rf.index, r.height, r.weight >= 600 ? 1 : 0, r.italic ? 1 : 0,
                  r.underline ? 1 : 0, r.strikeOut ? 1 : 0);
    return rf.file + buf;
}

// Reads one character of Shift-JIS text; a lead byte before NUL or the end ends the text.
bool NextChar(std::string_view s, size_t& i, uint32_t& code)
{
    // On false, `i` stays where it was, and the text counts as ended. The trail byte is checked
    // only for NUL, not for its range.
    if (i >= s.size()) return false;
    unsigned c = static_cast<unsigned char>(s[i]);
    if (c == 0) return false;
    if (IsLeadByte(c)) {
        if (i + 1 >= s.size() || s[i + 1] == '\0') return false;
        code = c * 256u + static_cast<unsigned char>(s[i + 1]);
        i += 2;
        return true;
    }
    code = c;
    i += 1;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------

std::shared_ptr<Font> Font::Create(const FontRequest& request)
{
    std::lock_guard<std::mutex> guard(gSystemLock);
    if (gFakeGlyphs) {
        // The prefix keeps the fake fonts' keys apart from real ones, which begin with a file
        // path.
        std::string key = "fake" + CacheKey(ResolvedFace{}, request);
        auto it = gFontCache.find(key);
        if (it != gFontCache.end()) return it->second;
        std::shared_ptr<Font> font(new (std::nothrow) FakeFont(request));
        if (font) {
            if (gFontCache.size() >= kFontCacheLimit) gFontCache.clear();
            gFontCache[key] = font;
        }
        return font;
    }
    ResolvedFace rf = Resolve(SjisToUtf8(request.face));
    if (!rf.found) return nullptr;
    std::string key = CacheKey(rf, request);
    auto it = gFontCache.find(key);
    if (it != gFontCache.end()) return it->second;
    // Open has released gFreeTypeLock by the time it returns. That matters because clearing the
    // cache below can destroy fonts, whose destructors take that lock.
    std::shared_ptr<Font> font = FreeTypeFont::Open(rf, request);
    if (font) {
        // Fonts that are still selected somewhere stay alive through their owners.
        if (gFontCache.size() >= kFontCacheLimit) gFontCache.clear();
        gFontCache[key] = font;
    }
    return font;
}

// Outlines are held by pointer, so a returned reference stays valid while the table grows. The
// lock covers the rendering too, so two threads asking for the same code render it once. Glyphs
// that came out empty are kept as well.
const GlyphOutline& Font::Glyph(uint32_t code)
{
    std::lock_guard<std::mutex> guard(mLock);
    auto it = mGlyphs.find(code);
    if (it != mGlyphs.end()) return *it->second;
    auto glyph = std::make_unique<GlyphOutline>(RenderGlyph(code));
    ++mRendered;
    const GlyphOutline& ref = *glyph;
    mGlyphs.emplace(code, std::move(glyph));
    return ref;
}

namespace {

// Lays a text out as the system's text box does without flags: lines break at
// CR, LF or CR LF, and '&' is a mnemonic prefix: it is not drawn, the character
// after it is underlined, and "&&" draws one '&'. Calls onChar(glyph, code, pen x,
// line top, underlined) per drawn character and onLineEnd(pen x, line top) at the
// end of each line; either returns false to stop.
template <class OnChar, class OnLineEnd>
void WalkTextBox(Font& font, std::string_view sjis, OnChar onChar, OnLineEnd onLineEnd)
{
    long long penX = 0, lineTop = 0;
    bool lineOpen = false;
    size_t i = 0;
    uint32_t code = 0;
    while (NextChar(sjis, i, code)) {
        if (code == '\r' || code == '\n') {
            // The '\n' of a CR LF pair is swallowed here; it would otherwise count as a second,
            // empty line.
            if (code == '\r' && i < sjis.size() && sjis[i] == '\n') ++i;
            if (!onLineEnd(penX, lineTop)) return;
            penX = 0;
            lineTop += font.Metrics().height;
            lineOpen = false;
            continue;
        }
        lineOpen = true;
        bool mnemonic = false;
        if (code == '&') {
            if (!NextChar(sjis, i, code)) break;  // a lone '&' at the end draws nothing
            mnemonic = code != '&';
            if (code == '\r' || code == '\n') {
                // A break is one byte long, so stepping back by one makes the next round read it
                // again and end the line normally.
                --i;  // the break is handled next round
                continue;
            }
        }
        const GlyphOutline& g = font.Glyph(code);
        if (!onChar(g, code, penX, lineTop, mnemonic)) return;
        penX += g.cellIncX;
    }
    // Reports the last line only if something followed the last break: "A\n" has one line, "A\n\n"
    // has two, and empty text has none.
    if (lineOpen) onLineEnd(penX, lineTop);
}

}  // namespace

// The width is the farthest pen position at a line's end, not the extent of the ink. With the fake
// font at height 16, "AB\nC" measures 16 x 32. Empty text gives 0 x 0.
void Font::MeasureText(std::string_view sjis, int& width, int& height)
{
    long long maxWidth = 0, bottom = 0;
    WalkTextBox(
        *this, sjis, [](const GlyphOutline&, uint32_t, long long, long long, bool) { return true; },
        [&](long long penX, long long lineTop) {
            maxWidth = std::max(maxWidth, penX);
            bottom = lineTop + mMetrics.height;
            return true;
        });
    // Positions are added up in 64 bits; this limit makes the narrowing fit, and even the sum of
    // both results still fits an int.
    const long long kLimit = INT_MAX / 2;
    width = int(std::min(maxWidth, kLimit));
    height = int(std::min(bottom, kLimit));
}

// `left` and `top` are the text position that lands on the picture's first pixel, so a `left` of
// -2 moves the text two columns right. The buffer must hold `height` rows of `pitch` bytes. It is
// not cleared: the text is laid over what is there.
void Font::RenderText(std::string_view sjis, uint8_t* pixels, int width, int height, int pitch, long long left,
                      long long top)
{
    if (!pixels || width <= 0 || height <= 0) return;
    auto mark = [&](long long x, long long y, uint8_t v) {
        x -= left;
        y -= top;
        if (x < 0 || y < 0 || x >= width || y >= height || v == 0) return;
        uint8_t& p = pixels[size_t(y) * size_t(pitch) + size_t(x)];
        // Keeping the larger value, instead of adding, holds overlapping glyphs and bars within
        // 0..64.
        if (v > p) p = v;
    };
    auto bar = [&](long long x0, long long x1, long long row) {
        for (int t = 0; t < mBarThickness; ++t)
            for (long long x = std::max(left, x0); x < std::min<long long>(x1, left + width); ++x) mark(x, row + t, 64);
    };
    WalkTextBox(
        *this, sjis,
        [&](const GlyphOutline& g, uint32_t code, long long penX, long long lineTop, bool mnemonic) {
            const long long gx = penX + g.originX;
            // Glyphs wholly left or right of the picture are skipped; WalkTextBox still advances
            // the pen past them.
            if (g.HasBitmap() && !IsBlank(code) && gx < left + width && gx + g.blackBoxX > left) {
                const long long gy = lineTop + mMetrics.ascent - g.originY;
                for (int r = 0; r < g.blackBoxY; ++r) {
                    const long long y = gy + r;
                    if (y < top || y >= top + height) continue;
                    const uint8_t* row = g.bits.data() + size_t(r) * size_t(g.pitch);
                    for (int c = 0; c < g.blackBoxX; ++c) mark(gx + c, y, row[c]);
                }
            }
            if (mnemonic) bar(penX, penX + g.cellIncX, lineTop + mUnderlineTop);
            return true;
        },
        [&](long long penX, long long lineTop) {
            // The bars wait for the end of the line because its width is not known earlier.
            if (mUnderline) bar(0, penX, lineTop + mUnderlineTop);
            if (mStrikeOut) bar(0, penX, lineTop + mStrikeTop);
            return lineTop + mMetrics.height - top < height;  // lines below the picture need no work
        });
}

void install::SetFakeGlyphs(bool fake)
{
    std::lock_guard<std::mutex> guard(gSystemLock);
    // Only the cache is emptied; fonts already handed out keep working and keep their kind.
    if (gFakeGlyphs != fake) gFontCache.clear();
    gFakeGlyphs = fake;
}

void install::SetFontConfigFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(gSystemLock);
    // Both caches hold answers from the old configuration, so they go with it. The new one is
    // built by the next call that needs it.
    gFontCache.clear();
    gFaceCache.clear();
    if (gConfig) FcConfigDestroy(gConfig);
    gConfig = nullptr;
    gConfigFileForTests = path;
}

std::string FontAliasFile()
{
    std::lock_guard<std::mutex> guard(gSystemLock);
    return gConfigFileForTests.empty() ? FindAliasFile() : std::string();
}

}  // namespace platform
