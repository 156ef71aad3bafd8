#pragma once
// Fonts for the engine's text drawing: what the engine expects of a GDI font
// created by face name with the Shift-JIS character set, its text metrics, and
// its 65-level grey glyph outlines.
//
// The real source is FreeType with fontconfig. The Windows Japanese face names
// ("ＭＳ ゴシック", "MS Gothic", ...) map to the metric-compatible IPA fonts
// through the alias file platform/fonts/keva10-fonts.conf; a face that cannot be
// found falls back to IPA Gothic. When no font can be found at all, Create
// returns null and the caller draws nothing.
//
// A fake source (selected at run time) serves exact-pixel tests with glyphs
// whose shapes and grey levels are fixed here:
//   cell height  C = |height| (0 means 16); ascent = C - C / 4, descent = C / 4
//   cell increment: C / 2 for single-byte codes (< 0x100), C for double-byte ones
//   0x20, 0x8140 and 0x7F have no bitmap (they only advance)
//   every other code: a box (increment - 2, at least 1) wide and `ascent` high,
//     origin (1, ascent), so the box's top is the line's top; its outer ring has
//     grey level 32 and its inside 64
//   0xF040 + k (k = 0 ... 64): the same box filled with grey level k throughout
//
// Fonts and their glyphs are cached for the process: two requests that resolve
// to the same face and size share one Font, and each character is rendered once.
// The engine draws text on the main thread only; the caches are still locked so
// a stray caller cannot corrupt them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

struct FontRequest {
    std::string face;  // Shift-JIS face name
    int height = 0;    // > 0: cell height; < 0: em height; 0: default (em 16)
    int weight = 400;  // 600 and above is bold (synthesised when the face has no bold)
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int escapement = 0;  // kept; glyphs are not rotated
};

struct TextMetrics {
    int ascent = 0;   // pixels above the baseline
    int descent = 0;  // pixels below it
    int height = 0;   // ascent + descent: the line height
};

// One character's grey bitmap in the shape of a GGO_GRAY8_BITMAP answer.
struct GlyphOutline {
    int blackBoxX = 0;  // bitmap width in pixels
    int blackBoxY = 0;  // bitmap rows
    int originX = 0;    // left edge of the bitmap, from the pen position
    int originY = 0;    // top edge of the bitmap, above the baseline
    int cellIncX = 0;   // how far the pen advances
    int pitch = 0;      // bytes per row: blackBoxX rounded up to a multiple of 4
    std::vector<uint8_t> bits;  // pitch * blackBoxY values 0..64; empty: no bitmap

    bool HasBitmap() const { return !bits.empty(); }
};

class Font {
public:
    // Resolves and opens the font. Null when no font can be found at all.
    // Fonts are shared, not made anew: while it is cached, an equal request
    // answers the same font (and its rendered glyphs).
    static std::shared_ptr<Font> Create(const FontRequest& request);

    virtual ~Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const TextMetrics& Metrics() const { return mMetrics; }
    // The family actually used (UTF-8), e.g. "IPAGothic".
    const std::string& FamilyName() const { return mFamily; }
    bool IsFake() const { return mFake; }

    // The glyph of a Shift-JIS character code: lead * 256 + trail, or a single
    // byte. Rendered on first use and cached; the reference stays valid for the
    // Font's life.
    const GlyphOutline& Glyph(uint32_t code);
    // How many glyphs this Font has rendered (not served from its cache).
    int RenderedGlyphCount() const { return mRendered; }

    // Text-box layout in the manner of the system's text drawing without flags:
    // lines break at CR, LF or CR LF (a break at the very end starts no line),
    // each line Metrics().height high; '&' is a mnemonic prefix (not drawn, the
    // next character underlined; "&&" draws one '&'); characters are read as
    // Shift-JIS with a lead byte before NUL or the end taken as the end. MeasureText gives the extent (0, 0 when the
    // text is empty). RenderText marks every pixel that a glyph touches with its
    // grey level (the highest where glyphs overlap) into an 8-bit picture of
    // width x height whose pixel (0, 0) is the text box's point (left, top), so a
    // caller can render just the visible window of a long text; nothing is
    // written outside the picture.
    void MeasureText(std::string_view sjis, int& width, int& height);
    void RenderText(std::string_view sjis, uint8_t* pixels, int width, int height, int pitch, long long left = 0,
                    long long top = 0);

protected:
    Font() = default;
    virtual GlyphOutline RenderGlyph(uint32_t code) = 0;

    TextMetrics mMetrics;
    std::string mFamily;
    bool mFake = false;
    bool mUnderline = false;
    bool mStrikeOut = false;
    int mUnderlineTop = 0;  // line-relative row of the underline / strike-out bars
    int mStrikeTop = 0;
    int mBarThickness = 1;

private:
    std::mutex mLock;
    // Bounded by the code space: at most one entry per two-byte code.
    std::unordered_map<uint32_t, std::unique_ptr<GlyphOutline>> mGlyphs;
    int mRendered = 0;
};

// The alias file in use (found beside the executable or in the source tree), "" when none.
std::string FontAliasFile();

}  // namespace platform
