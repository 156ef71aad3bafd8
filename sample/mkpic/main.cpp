// mkpic: draws a picture from a readable recipe and writes it as a PNG (RGBA).
//
//   mkpic RECIPE OUTPUT.png [ELEMENTS.txt]
//
// A recipe holds one operation a line; '#' starts a comment. Colours are
// #RRGGBB or #RRGGBBAA. Operations paint over what is there ("over" blending).
//   size W H                          the canvas (transparent black); must come first
//   linear X0 Y0 X1 Y1 C0 C1          gradient from C0 at (X0,Y0) to C1 at (X1,Y1)
//   radial CX CY R C0 C1              gradient from C0 at the centre to C1 at radius R
//   rect X Y W H C                    filled rectangle
//   ellipse CX CY RX RY C [SOFT]      filled ellipse; SOFT pixels of fading edge
//   star CX CY R1 R2 POINTS C         filled star (outer radius R1, inner R2)
//   stripes ANGLE PERIOD C0 C1        bands across the canvas at ANGLE degrees
//   dots SEED COUNT RMIN RMAX C       random soft discs (fixed sequence per seed)
//   label X Y SCALE C TEXT            TEXT (the rest of the line) in a 5 x 7 pixel
//                                     font, each font pixel SCALE x SCALE, top left at
//                                     (X,Y); letters A-Z (lower case drawn as upper),
//                                     digits, space and < > ? ! . - /
//   clabel CX CY SCALE C TEXT         the same, centred on (CX,CY)
//   element X Y W H                   an element of a sprite sheet (draws nothing);
//                                     the elements, in order, go to ELEMENTS.txt
//                                     ("x y width height" a line) for mkmgd --elements
// Rule and shape pictures for transitions are grey pictures: the level is read
// from the blue channel.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/MGDFile.h"
#include "platform/FileIo.h"

namespace {

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};

bool ParseColor(const std::string& text, Color& c)
{
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    unsigned v = unsigned(std::strtoul(text.c_str() + 1, nullptr, 16));
    if (text.size() == 7) v = (v << 8) | 0xFF;
    c.r = float((v >> 24) & 0xFF);
    c.g = float((v >> 16) & 0xFF);
    c.b = float((v >> 8) & 0xFF);
    c.a = float(v & 0xFF);
    return true;
}

Color Mix(const Color& a, const Color& b, float t)
{
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

class Canvas {
public:
    void Resize(int w, int h)
    {
        width = w;
        height = h;
        px.assign(size_t(w) * size_t(h), Color{});
    }
    // Paints c over the pixel with extra coverage 0-1.
    void Over(int x, int y, const Color& c, float coverage = 1.0f)
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        Color& d = px[size_t(y) * size_t(width) + size_t(x)];
        const float sa = c.a / 255.0f * coverage;
        const float da = d.a / 255.0f;
        const float oa = sa + da * (1 - sa);
        if (oa <= 0) {
            d = Color{};
            return;
        }
        d.r = (c.r * sa + d.r * da * (1 - sa)) / oa;
        d.g = (c.g * sa + d.g * da * (1 - sa)) / oa;
        d.b = (c.b * sa + d.b * da * (1 - sa)) / oa;
        d.a = oa * 255.0f;
    }
    std::vector<uint32_t> Pixels() const
    {
        std::vector<uint32_t> out(px.size());
        for (size_t i = 0; i < px.size(); ++i) {
            auto q = [](float v) { return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v + 0.5f)); };
            out[i] = (q(px[i].a) << 24) | (q(px[i].r) << 16) | (q(px[i].g) << 8) | q(px[i].b);
        }
        return out;
    }
    int width = 0, height = 0;
    std::vector<Color> px;
};

// The 5 x 7 label font: seven rows of five bits, the leftmost pixel the highest bit.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}}, {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}}, {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'/', {0x01, 0x02, 0x02, 0x04, 0x08, 0x08, 0x10}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
};
constexpr int kGlyphW = 5, kGlyphH = 7, kGlyphAdvance = 6;

const Glyph* FindGlyph(char c)
{
    c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

// The text's size in font pixels: SCALE x (6 per letter less the last gap) by 7.
int LabelWidth(const std::string& text, int scale)
{
    return text.empty() ? 0 : (int(text.size()) * kGlyphAdvance - 1) * scale;
}

// False for a letter the font does not have.
bool DrawLabel(Canvas& canvas, int x, int y, int scale, const Color& c, const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph* g = FindGlyph(text[i]);
        if (!g) return false;
        for (int row = 0; row < kGlyphH; ++row)
            for (int col = 0; col < kGlyphW; ++col) {
                if (!((g->rows[row] >> (kGlyphW - 1 - col)) & 1)) continue;
                const int px = x + (int(i) * kGlyphAdvance + col) * scale, py = y + row * scale;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) canvas.Over(px + dx, py + dy, c);
            }
    }
    return true;
}

// The rest of a recipe line after the words read so far, without the blank before it.
std::string RestOfLine(std::istringstream& words)
{
    std::string rest;
    std::getline(words, rest);
    const size_t first = rest.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : rest.substr(first);
}

// A small fixed generator so that recipes draw the same picture everywhere.
uint32_t NextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

struct Element {
    int x, y, w, h;
};

bool Run(const std::string& recipePath, Canvas& canvas, std::vector<Element>& elements, std::string& error)
{
    std::ifstream in(recipePath);
    if (!in) {
        error = "cannot read " + recipePath;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (size_t hash = line.find('#'); hash != std::string::npos) {
            // A colour also starts with '#': a comment is a '#' at the start or after a blank.
            size_t i = 0;
            for (; i < line.size(); ++i)
                if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t') &&
                    (i + 1 >= line.size() || !std::isxdigit(static_cast<unsigned char>(line[i + 1]))))
                    break;
            line = line.substr(0, i);
        }
        std::istringstream words(line);
        std::string op;
        if (!(words >> op)) continue;
        auto fail = [&](const std::string& why) {
            error = recipePath + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        if (op != "size" && canvas.width == 0) return fail("'size' must come first");
        if (op == "size") {
            int w = 0, h = 0;
            if (!(words >> w >> h) || w <= 0 || h <= 0 || w > 4096 || h > 4096) return fail("bad size");
            canvas.Resize(w, h);
        } else if (op == "linear") {
            float x0, y0, x1, y1;
            std::string c0s, c1s;
            Color c0, c1;
            if (!(words >> x0 >> y0 >> x1 >> y1 >> c0s >> c1s) || !ParseColor(c0s, c0) || !ParseColor(c1s, c1))
                return fail("linear X0 Y0 X1 Y1 C0 C1");
            const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
            for (int y = 0; y < canvas.height; ++y)
                for (int x = 0; x < canvas.width; ++x) {
                    float t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
                    canvas.Over(x, y, Mix(c0, c1, t));
                }
        } else if (op == "radial") {
            float cx, cy, r;
            std::string c0s, c1s;
            Color c0, c1;
            if (!(words >> cx >> cy >> r >> c0s >> c1s) || r <= 0 || !ParseColor(c0s, c0) || !ParseColor(c1s, c1))
                return fail("radial CX CY R C0 C1");
            for (int y = 0; y < canvas.height; ++y)
                for (int x = 0; x < canvas.width; ++x)
                    canvas.Over(x, y, Mix(c0, c1, std::hypot(x - cx, y - cy) / r));
        } else if (op == "rect") {
            int rx, ry, rw, rh;
            std::string cs;
            Color c;
            if (!(words >> rx >> ry >> rw >> rh >> cs) || !ParseColor(cs, c)) return fail("rect X Y W H C");
            for (int y = ry; y < ry + rh; ++y)
                for (int x = rx; x < rx + rw; ++x) canvas.Over(x, y, c);
        } else if (op == "ellipse") {
            float cx, cy, rx, ry, soft = 0;
            std::string cs;
            Color c;
            if (!(words >> cx >> cy >> rx >> ry >> cs) || rx <= 0 || ry <= 0 || !ParseColor(cs, c))
                return fail("ellipse CX CY RX RY C [SOFT]");
            words >> soft;
            for (int y = int(cy - ry - 1); y <= int(cy + ry + 1); ++y)
                for (int x = int(cx - rx - 1); x <= int(cx + rx + 1); ++x) {
                    // Distance inside the edge, in pixels along the smaller radius.
                    const float nx = (x + 0.5f - cx) / rx, ny = (y + 0.5f - cy) / ry;
                    const float d = (1.0f - std::sqrt(nx * nx + ny * ny)) * std::min(rx, ry);
                    float cover = soft > 0 ? d / soft : (d >= 0 ? 1.0f : 0.0f);
                    if (cover <= 0) continue;
                    canvas.Over(x, y, c, cover > 1 ? 1 : cover);
                }
        } else if (op == "star") {
            float cx, cy, r1, r2;
            int points;
            std::string cs;
            Color c;
            if (!(words >> cx >> cy >> r1 >> r2 >> points >> cs) || points < 2 || !ParseColor(cs, c))
                return fail("star CX CY R1 R2 POINTS C");
            const float pi = 3.14159265f;
            for (int y = 0; y < canvas.height; ++y)
                for (int x = 0; x < canvas.width; ++x) {
                    const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                    const float dist = std::hypot(dx, dy);
                    float ang = std::atan2(dy, dx) + pi / 2;
                    const float sector = 2 * pi / float(points);
                    float f = std::fmod(ang + 8 * pi, sector) / sector;  // 0..1 within a point
                    f = f < 0.5f ? f * 2 : (1 - f) * 2;                  // 0 at a tip, 1 between tips
                    const float edge = r1 + (r2 - r1) * f;
                    if (dist <= edge) canvas.Over(x, y, c);
                }
        } else if (op == "stripes") {
            float angle, period;
            std::string c0s, c1s;
            Color c0, c1;
            if (!(words >> angle >> period >> c0s >> c1s) || period <= 0 || !ParseColor(c0s, c0) ||
                !ParseColor(c1s, c1))
                return fail("stripes ANGLE PERIOD C0 C1");
            const float a = angle * 3.14159265f / 180.0f, ca = std::cos(a), sa = std::sin(a);
            for (int y = 0; y < canvas.height; ++y)
                for (int x = 0; x < canvas.width; ++x) {
                    float t = std::fmod(std::fabs(x * ca + y * sa), period) / period;
                    canvas.Over(x, y, Mix(c0, c1, 0.5f - 0.5f * std::cos(t * 2 * 3.14159265f)));
                }
        } else if (op == "dots") {
            uint32_t seed;
            int count;
            float rmin, rmax;
            std::string cs;
            Color c;
            if (!(words >> seed >> count >> rmin >> rmax >> cs) || count < 0 || rmax < rmin || !ParseColor(cs, c))
                return fail("dots SEED COUNT RMIN RMAX C");
            for (int i = 0; i < count; ++i) {
                const float cx = float(NextRandom(seed) % uint32_t(canvas.width));
                const float cy = float(NextRandom(seed) % uint32_t(canvas.height));
                const float r = rmin + (rmax - rmin) * float(NextRandom(seed) % 1000) / 1000.0f;
                for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
                    for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
                        const float d = r - std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                        if (d > 0) canvas.Over(x, y, c, d > 1.5f ? 1.0f : d / 1.5f);
                    }
            }
        } else if (op == "label" || op == "clabel") {
            int x, y, scale;
            std::string cs;
            Color c;
            if (!(words >> x >> y >> scale >> cs) || scale < 1 || scale > 16 || !ParseColor(cs, c))
                return fail(op + " X Y SCALE C TEXT");
            const std::string text = RestOfLine(words);
            if (op == "clabel") {
                x -= LabelWidth(text, scale) / 2;
                y -= kGlyphH * scale / 2;
            }
            if (!DrawLabel(canvas, x, y, scale, c, text)) return fail("a letter the label font does not have");
        } else if (op == "element") {
            Element e;
            if (!(words >> e.x >> e.y >> e.w >> e.h) || e.x < 0 || e.y < 0 || e.w < 0 || e.h < 0 ||
                e.x + e.w > canvas.width || e.y + e.h > canvas.height)
                return fail("element X Y W H (inside the canvas)");
            elements.push_back(e);
        } else {
            return fail("unknown operation '" + op + "'");
        }
    }
    if (canvas.width == 0) {
        error = recipePath + ": no 'size'";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: mkpic RECIPE OUTPUT.png [ELEMENTS.txt]\n");
        return 2;
    }
    Canvas canvas;
    std::vector<Element> elements;
    std::string error;
    if (!Run(argv[1], canvas, elements, error)) {
        std::fprintf(stderr, "mkpic: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint32_t> pixels = canvas.Pixels();
    std::vector<uint8_t> png;
    if (!mgd::EncodePng(pixels.data(), canvas.width, canvas.height, true, 8, png) ||
        !platform::WriteFileAtomic(argv[2], png.data(), png.size())) {
        std::fprintf(stderr, "mkpic: cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc == 4) {
        std::string text;
        for (const Element& e : elements)
            text += std::to_string(e.x) + " " + std::to_string(e.y) + " " + std::to_string(e.w) + " " +
                    std::to_string(e.h) + "\n";
        if (!platform::WriteFileAtomic(argv[3], text.data(), text.size())) {
            std::fprintf(stderr, "mkpic: cannot write %s\n", argv[3]);
            return 1;
        }
    }
    return 0;
}
