#include "scenario/CMesTextBuffer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/Trace.h"
#include "platform/ByteStream.h"

namespace {

// The layout's own lead-byte rule: 0x80-0x9F, 0xE0-0xFF and the icon byte take
// the next byte with them (so 0x80 and 0xFD-0xFF do, and the half-width kana
// 0xA0-0xDF do not). A lead byte before the NUL is a character by itself.
bool IsMesLead(unsigned char c) { return c == 0x01 || (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }

// The character at `ch`: one or two bytes, none at the NUL.
std::string_view CharAt(const char* ch)
{
    if (!ch || !ch[0]) return {};
    return {ch, (IsMesLead(static_cast<unsigned char>(ch[0])) && ch[1]) ? size_t(2) : size_t(1)};
}

// Characters that may not begin a line, compared as whole characters.
constexpr std::string_view kKinsoku[36] = {
    ",", ".", ")", "]",
    "\x81\x41",  // 、
    "\x81\x42",  // 。
    "\x81\x6A",  // ）
    "\x81\x76",  // 」
    "\x81\x78",  // 』
    "\x81\x49",  // ！
    "\x81\x48",  // ？
    "\x81\x5B",  // ー
    "\x81\x5C",  // ―
    "\x81\x63",  // …
    "\x81\x4A",  // ゛
    "\x81\x45",  // ・
    "\x81\x44",  // ．
    "\x82\x9F",  // ぁ
    "\x82\xA1",  // ぃ
    "\x82\xA3",  // ぅ
    "\x82\xA5",  // ぇ
    "\x82\xA7",  // ぉ
    "\x82\xC1",  // っ
    "\x82\xE1",  // ゃ
    "\x82\xE3",  // ゅ
    "\x82\xE5",  // ょ
    "\x83\x40",  // ァ
    "\x83\x42",  // ィ
    "\x83\x44",  // ゥ
    "\x83\x46",  // ェ
    "\x83\x48",  // ォ
    "\x83\x62",  // ッ
    "\x83\x83",  // ャ
    "\x83\x85",  // ュ
    "\x83\x87",  // ョ
    "\x81\x40",  // 　
};

// Bracket lists: 0 the openers, 1 the closers, in pair order.
constexpr std::string_view kBrackets[2][3] = {
    {"\x81\x69" /* （ */, "\x81\x75" /* 「 */, "\x81\x77" /* 『 */},
    {"\x81\x6A" /* ） */, "\x81\x76" /* 」 */, "\x81\x78" /* 』 */},
};

// The paragraph indent, an ideographic space.
constexpr char kParagraphIndent[] = "\x81\x40";  // 　

bool IsIconCode(int32_t code) { return code >= MESCODE_ICON_FIRST && code <= MESCODE_ICON_LAST; }

// True when the last character of text[0, len) is a lead byte standing alone.
bool EndsInLoneLead(const char* text, size_t len)
{
    size_t i = 0;
    while (i < len) {
        if (IsMesLead(static_cast<unsigned char>(text[i])) && i + 1 == len) return true;
        i += IsMesLead(static_cast<unsigned char>(text[i])) ? 2 : 1;
    }
    return false;
}

MESTEXTLAYOUT Held(MESTEXTLAYOUT l)
{
    auto coord = [](int32_t& v) { v = std::clamp(v, -kMesCoordLimit, kMesCoordLimit); };
    coord(l.nLeft);
    coord(l.nTop);
    coord(l.nRight);
    coord(l.nBottom);
    coord(l.nLineGap);
    coord(l.nCharGap);
    l.nFontSize = std::clamp(l.nFontSize, kMesFontSizeMin, kMesFontSizeMax);
    l.nFontIndex = std::clamp(l.nFontIndex, 0, kMesFontFaceCount - 1);
    return l;
}

}  // namespace

void MesOutItem::SetText(std::string_view text)
{
    bText = 1;
    CopyFixed(szText, sizeof szText, text);
    nCode = 0;
}

void MesOutItem::SetCode(int32_t code)
{
    bText = 0;
    std::memset(szText, 0, sizeof szText);
    nCode = code;
}

// The layout record, 44 bytes, little-endian:
//   offset  size  field
//   0       1     kinsoku on
//   1       1     textDown on
//   2       16    rectangle left, top, right, bottom (4 x i32)
//   18      4     line gap (i32)
//   22      4     character gap (i32)
//   26      4     font index (i32)
//   30      4     font size (i32)
//   34      4     colour (u32)
//   38      4     shadow colour (u32)
//   42      1     bold
//   43      1     shadow
void MESTEXTLAYOUT::Write(ByteWriter& out) const
{
    out.U8(bKinsoku);
    out.U8(bTextDown);
    out.I32(nLeft);
    out.I32(nTop);
    out.I32(nRight);
    out.I32(nBottom);
    out.I32(nLineGap);
    out.I32(nCharGap);
    out.I32(nFontIndex);
    out.I32(nFontSize);
    out.U32(nColor);
    out.U32(nShadowColor);
    out.U8(bBold);
    out.U8(bShadow);
}

bool MESTEXTLAYOUT::Read(ByteReader& in)
{
    bKinsoku = in.U8();
    bTextDown = in.U8();
    nLeft = in.I32();
    nTop = in.I32();
    nRight = in.I32();
    nBottom = in.I32();
    nLineGap = in.I32();
    nCharGap = in.I32();
    nFontIndex = in.I32();
    nFontSize = in.I32();
    nColor = in.U32();
    nShadowColor = in.U32();
    bBold = in.U8();
    bShadow = in.U8();
    return in.Ok();
}

// Where operations go: at most `room` slots from `next`. A write that finds no
// room marks the sink full, and the layout stops there.
struct CMesTextBuffer::OpSink {
    MESTEXTOP* next;
    int32_t room;
    int32_t written = 0;
    bool full = false;

    MESTEXTOP* Take(int32_t type)
    {
        if (full || room <= 0) {
            full = true;
            return nullptr;
        }
        --room;
        ++written;
        MESTEXTOP* op = next++;
        *op = MESTEXTOP{};
        op->nType = type;
        return op;
    }
};

CMesTextBuffer::CMesTextBuffer() : mLayout{}, mCells{} {}

CMesTextBuffer::~CMesTextBuffer() { TRACE("CMesTextBuffer::~CMesTextBuffer"); }

bool CMesTextBuffer::Initialize()
{
    TRACE("CMesTextBuffer::Initialize");
    return true;
}

void CMesTextBuffer::Release() { TRACE("CMesTextBuffer::Release"); }

void CMesTextBuffer::SetLayout(const MESTEXTLAYOUT& layout)
{
    TRACE("CMesTextBuffer::SetLayout");
    mLayout = Held(layout);
}

// A line below the one before, and a character right of the one before, even
// when the gaps are negative enough to cancel the size.
int32_t CMesTextBuffer::LineStep() const { return std::max(1, mLayout.nFontSize + mLayout.nLineGap); }

int32_t CMesTextBuffer::Advance(int32_t cell) const
{
    const int32_t bytes = mCells[cell][1] ? 2 : 1;
    return std::max(1, mLayout.nCharGap + bytes * mLayout.nFontSize / 2);
}

bool CMesTextBuffer::PastBottom() const { return mnY + mLayout.nFontSize > mLayout.nBottom - 1; }

void CMesTextBuffer::ChangeLine()
{
    TRACE("CMesTextBuffer::ChangeLine");
    mnY = mnNextLineY;
    mnX = mLayout.nLeft;
    mnNextLineY = mnY + LineStep();
    if (mnBracketDepth > 0) mnX = mLayout.nLeft + mLayout.nCharGap + mLayout.nFontSize;
    mbFreshLine = true;
}

MESTEXTOP* CMesTextBuffer::ChangePage(MESTEXTOP* slot)
{
    TRACE("CMesTextBuffer::ChangePage");
    mnX = mLayout.nLeft;
    mnY = mLayout.nTop;
    mnNextLineY = mLayout.nTop + LineStep();
    mbFreshLine = true;
    if (!slot) return nullptr;
    *slot = MESTEXTOP{};
    slot->nType = MESOP_PAGE;
    return slot + 1;
}

bool CMesTextBuffer::PutPage(OpSink& sink)
{
    MESTEXTOP* op = sink.Take(MESOP_PAGE);
    if (!op) return false;
    ChangePage(nullptr);
    return true;
}

bool CMesTextBuffer::IsKinsoku(const char* ch) const
{
    if (!mLayout.bKinsoku) return false;
    const std::string_view c = CharAt(ch);
    return !c.empty() && std::find(std::begin(kKinsoku), std::end(kKinsoku), c) != std::end(kKinsoku);
}

bool CMesTextBuffer::IsDownStr(const char* ch, int32_t list) const
{
    if (!mLayout.bTextDown || list < 0 || list > 1) return false;
    const std::string_view c = CharAt(ch);
    const auto& brackets = kBrackets[list];
    return !c.empty() && std::find(std::begin(brackets), std::end(brackets), c) != std::end(brackets);
}

void CMesTextBuffer::SplitCells(const char* text, bool first)
{
    mnCellCount = 0;
    if (!text || !text[0]) return;
    // A narration's first line on a page starts with an ideographic space.
    const bool indent = mnY == mLayout.nTop && first && mLayout.bTextDown && !IsDownStr(text, 0) &&
                        !(text[0] == kParagraphIndent[0] && text[1] == kParagraphIndent[1]);
    if (indent) {
        std::memset(mCells[0], 0, sizeof mCells[0]);
        std::memcpy(mCells[0], kParagraphIndent, 2);
        mnCellCount = 1;
    }
    size_t i = 0;
    while (text[i] && mnCellCount < kMesTextCells) {
        const size_t len = CharAt(text + i).size();
        char* cell = mCells[mnCellCount++];
        std::memset(cell, 0, sizeof mCells[0]);
        std::memcpy(cell, text + i, len);
        i += len;
    }
    if (text[i]) TRACE("CMesTextBuffer::Convert: text cut at 512 characters");
}

// The cell that begins the next line when the segment from cell b starts at the
// pen (the cell count when the rest fits).
int32_t CMesTextBuffer::LineEnd(int32_t b) const
{
    int64_t sum = mnX;
    int32_t j = mnCellCount;
    for (int32_t k = b; k < mnCellCount; ++k) {
        sum += Advance(k);
        if (sum > mLayout.nRight) {
            j = k;
            break;
        }
    }
    const int32_t measured = j;
    // The next line begins with the character before a run of prohibited ones,
    // but the break never moves before the segment's first cell.
    if (j < mnCellCount)
        while (j > b && IsKinsoku(mCells[j])) --j;
    // A line that holds nothing yet keeps the measured break, and at least one
    // cell, so the layout always moves on. A line that already holds text lets
    // the whole segment go to the next line.
    if (j == b && mbFreshLine) j = measured > b ? measured : b + 1;
    return j;
}

int32_t CMesTextBuffer::LayOut(const char* text, OpSink& sink, bool first)
{
    const int32_t before = sink.written;
    SplitCells(text, first);
    const MESTEXTLAYOUT& l = mLayout;
    int32_t b = 0;
    int32_t counted = -1;  // the segment start whose bracket was counted
    while (!sink.full) {
        if (PastBottom()) {
            if (!sink.Take(MESOP_PAGE)) break;
            mnY = l.nTop;  // x stays where it is
        }
        // Brackets count at segment starts only, each start once.
        if (b < mnCellCount && b != counted) {
            counted = b;
            if (IsDownStr(mCells[b], 0)) {
                if (mnBracketDepth < INT32_MAX) ++mnBracketDepth;
            } else if (IsDownStr(mCells[b], 1)) {
                if (mnBracketDepth > INT32_MIN) --mnBracketDepth;
            }
        }
        mbIndented = b > 0 && mnBracketDepth > 0;
        if (mbIndented) mnX += l.nCharGap + l.nFontSize;
        if (b >= mnCellCount) break;

        const int32_t j = LineEnd(b);
        int32_t k = b;
        for (; k < j; ++k) {
            MESTEXTOP* op = sink.Take(MESOP_CHAR);
            if (!op) break;
            std::memcpy(op->szText, mCells[k], sizeof op->szText);
            op->nX = mnX;
            op->nY = mnY;
            op->nColor = l.nColor;
            op->nShadowColor = l.nShadowColor;
            op->nSize = l.nFontSize;
            op->nFontIndex = l.nFontIndex;
            op->bBold = l.bBold;
            op->bShadow = l.bShadow;
            mnX += Advance(k);
            mbFreshLine = false;
        }
        if (k < j || j >= mnCellCount) break;
        mnX = l.nLeft;
        mnY += LineStep();
        mbFreshLine = true;
        b = j;
    }
    mnNextLineY = mnY + LineStep();
    return sink.written - before;
}

int32_t CMesTextBuffer::Convert(const char* text, MESTEXTOP* ops, int32_t room, bool first)
{
    TRACE("CMesTextBuffer::Convert");
    OpSink sink{ops, ops ? room : 0};
    return LayOut(text, sink, first);
}

bool CMesTextBuffer::Convert(const MesOutItem* items, int32_t count, MESTEXTOP* ops, int32_t room)
{
    TRACE("CMesTextBuffer::Convert");
    if (!ops || room < 1) {
        TRACE("CMesTextBuffer::Convert: no room for the operations");
        return false;
    }
    // The last slot is kept for the end operation.
    OpSink sink{ops, room - 1};
    mnBracketDepth = 0;
    bool first = true;
    if (!items || count < 0) count = 0;
    int32_t i = 0;
    while (i < count && !sink.full) {
        const MesOutItem& item = items[i++];
        if (item.bText) {
            // The text with the icons that follow it, inside one item's bytes.
            // Icons that do not fit, or would pair with a lone lead byte, are
            // laid out after it on their own.
            char work[kMesOutTextBytes];
            size_t len = FixedLength(item.szText, sizeof work - 1);
            std::memcpy(work, item.szText, len);
            const bool loneLead = EndsInLoneLead(work, len);
            while (!loneLead && i < count && !items[i].bText && IsIconCode(items[i].nCode) && len + 2 < sizeof work) {
                work[len++] = kMesIconByte;
                work[len++] = char(items[i++].nCode - (MESCODE_ICON_FIRST - 1));
            }
            work[len] = 0;
            LayOut(work, sink, first);
            first = false;
            continue;
        }
        const int32_t code = item.nCode;
        if (code == MESCODE_CLEAR) {
            if (!sink.Take(MESOP_CLEAR)) break;
            ChangePage(nullptr);  // top left; the first flag stays
        } else if (code == MESCODE_LINE) {
            ChangeLine();
            if (PastBottom() && !PutPage(sink)) break;
        } else if (code == MESCODE_PAGE) {
            if (!PutPage(sink)) break;
            first = true;
        } else if (code == MESCODE_CLICK) {
            if (!sink.Take(MESOP_CLICK)) break;
        } else if (code > MESCODE_CLICK && code < MESCODE_ICON_FIRST) {
            if (!sink.Take(code)) break;
        } else if (IsIconCode(code)) {
            const char icon[3] = {kMesIconByte, char(code - (MESCODE_ICON_FIRST - 1)), 0};
            LayOut(icon, sink, first);
            first = false;
        } else {
            TRACE("CMesTextBuffer::Convert: unknown output code");
        }
    }
    *sink.next = MESTEXTOP{};  // MESOP_END, in the kept slot
    if (sink.full) TRACE("CMesTextBuffer::Convert: operations cut at the window's room");
    return !sink.full;
}
