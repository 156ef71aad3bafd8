/*
 * Lays out message texts and codes with CMesTextBuffer and compares the resulting operations with
 * places worked out by hand. T and C build the input items, Ready sets a layout and starts a page,
 * Lay or LayText converts into a slot array, and View cuts each operation down to what an Ops list
 * can state. The buffer keeps its pen and its first-text state from one Convert to the next, so
 * tables use a new buffer for each case, while the tests about consecutive messages reuse one. A
 * layout has to be set before the page is started, since the page places the pen at the layout's
 * left top.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameConst.h"
#include "platform/ByteStream.h"
#include "scenario/CMesTextBuffer.h"

// Expected places are worked out from the layout rules with the window's
// default settings: rectangle 8, 8, 645, 116; line gap 4; character gap 1;
// size 24. A two-byte character advances 25, a one-byte one 13, a line 28; the
// bracket indent puts a line at 33; a line whose top passes 116 - 1 - 24 = 91
// goes to the next page.

namespace {

// Shift-JIS of a UTF-8 literal.
const std::string& J(const char* utf8) { return Sj(utf8); }

std::string Rep(std::string_view s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

MESTEXTLAYOUT Defaults()
{
    // Zeroed first, so kinsoku, textDown, bold, shadow and the font index are off unless a test
    // turns them on.
    MESTEXTLAYOUT l{};
    l.nLeft = 8;
    l.nTop = 8;
    l.nRight = 645;
    l.nBottom = 116;
    l.nLineGap = 4;
    l.nCharGap = 1;
    l.nFontSize = 24;
    l.nColor = 0xFFFFFFFFu;
    l.nShadowColor = 0xFF010101u;
    return l;
}

MESTEXTLAYOUT With(bool kinsoku, bool textDown, MESTEXTLAYOUT l = Defaults())
{
    // Changes the two switches and nothing else, so a caller can pass a layout that already has
    // another rectangle or size.
    l.bKinsoku = kinsoku;
    l.bTextDown = textDown;
    return l;
}

void Ready(CMesTextBuffer& buf, const MESTEXTLAYOUT& l)
{
    buf.SetLayout(l);
    // With no slot to write to, ChangePage just puts the pen at the left top, so the expected
    // operations do not begin with a page operation.
    buf.ChangePage(nullptr);
}

MesOutItem T(std::string_view text)
{
    MesOutItem item;
    item.SetText(text);
    return item;
}

MesOutItem C(int32_t code)
{
    MesOutItem item;
    item.SetCode(code);
    return item;
}

// The part of an operation a layout test looks at.
struct Op {
    // Operations are compared by type, text and place. Colours, size and font flags are left out
    // here and have a test of their own.
    int32_t type;
    std::string text;
    int32_t x = 0, y = 0;
    bool operator==(const Op&) const = default;
};

void PrintTo(const Op& op, std::ostream* os)
{
    *os << "{" << op.type;
    if (op.type == MESOP_CHAR) {
        *os << " \"";
        // The text is Shift-JIS, so it is printed as hex bytes. Going through unsigned char
        // matters: a plain char of 0x82 may be negative and would print as ffffff82.
        for (unsigned char c : op.text) *os << "\\x" << std::hex << int(c) << std::dec;
        *os << "\" " << op.x << "," << op.y;
    }
    *os << "}";
}

Op View(const MESTEXTOP& op)
{
    // The length is bounded by the field, so a text without a closing NUL is not read past its
    // end. For an operation that is not a character this gives an empty text at 0, 0, so matching
    // Ops::Code also proves those fields were cleared.
    return {op.nType, std::string(op.szText, strnlen(op.szText, sizeof op.szText)), op.nX, op.nY};
}

// Expected operations.
struct Ops {
    std::vector<Op> v;
    // Returns the list itself so that a whole page can be written as one chain.
    Ops& Ch(std::string_view sjis, int32_t x, int32_t y)
    {
        v.push_back({MESOP_CHAR, std::string(sjis), x, y});
        return *this;
    }
    // n copies of one character from x on one line.
    Ops& Run(std::string_view sjis, int n, int32_t x, int32_t y, int32_t advance = 25)
    {
        // The default advance is a two-byte character at size 24 plus the gap of 1; one-byte runs
        // pass 13. Run("A", 49, 8, 8, 13) puts its last character at 8 + 48 * 13 = 632.
        for (int i = 0; i < n; ++i) Ch(sjis, x + i * advance, y);
        return *this;
    }
    Ops& Code(int32_t type)
    {
        // The place is 0, 0 because operations without a character carry no position.
        v.push_back({type, "", 0, 0});
        return *this;
    }
};

// The end slot is kept apart from the operations, so a test can check where the list was closed as
// well as what it holds.
struct Result {
    bool ok = false;
    std::vector<Op> ops;  // before the end operation
    size_t end = 0;       // slot of the end operation
};

// Lays a list out into exactly `room` slots (so a write past them is caught by
// the sanitizers) and checks that an end operation closes it.
Result Lay(CMesTextBuffer& buf, const std::vector<MesOutItem>& items, int32_t room = kMesTextOpSlots)
{
    // A negative room gives no slots at all instead of a huge size from the cast to size_t.
    std::vector<MESTEXTOP> slots(size_t(room > 0 ? room : 0));
    // Marks the slots as unwritten. Otherwise a slot Convert never reached could be mistaken for
    // an operation, and a missing end would not be noticed.
    for (MESTEXTOP& op : slots) op.nType = -1;
    Result r;
    r.ok = buf.Convert(items.data(), int32_t(items.size()), slots.data(), room);
    size_t i = 0;
    while (i < slots.size() && slots[i].nType != MESOP_END) r.ops.push_back(View(slots[i++]));
    // Reaching the end of the slots means that the list was not closed; the operations gathered so
    // far are still returned for the comparison.
    EXPECT_LT(i, slots.size()) << "no end operation";
    r.end = i;
    return r;
}

std::vector<Op> LayText(CMesTextBuffer& buf, const std::string& text, bool first, int32_t room = 2048,
                        int32_t* count = nullptr)
{
    std::vector<MESTEXTOP> slots(static_cast<size_t>(room));
    // The overload for a plain string returns the number of operations, so the result is read by
    // that count and not by looking for an end operation.
    const int32_t n = buf.Convert(text.c_str(), slots.data(), room, first);
    if (count) *count = n;
    std::vector<Op> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(View(slots[size_t(i)]));
    return out;
}

// One row of a table: a layout, the items fed in as a single message, and the operations they must
// give.
struct Case {
    const char* name;
    MESTEXTLAYOUT layout;
    std::vector<MesOutItem> items;
    Ops want;
};

void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new buffer for each case, so the pen starts at 8, 8 and no bracket depth or first-text
        // state leaks from the case before.
        CMesTextBuffer buf;
        Ready(buf, c.layout);
        Result r = Lay(buf, c.items);
        // Convert must also report that the whole list fitted, or a cut list could match a short
        // expectation.
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.ops, c.want.v);
    }
}

}  // namespace

// A full line may end exactly at right: 49 one-byte characters bring the pen to 8 + 49 * 13 = 645,
// and the 50th would bring it to 658. Two-byte characters stop at 25, with the pen at 8 + 25 * 25
// = 633. A line that starts at 33 reaches the same 633 after 24.
TEST(MesTextBuffer, LineCapacityAtTheDefaultSize)
{
    const std::string& a = J("あ");
    RunCases({
        {"25 double-byte characters fill the line, the 26th wraps", Defaults(), {T(Rep(a, 26))},
         Ops().Run(a, 25, 8, 8).Ch(a, 8, 36)},
        {"49 single-byte characters end exactly at right", Defaults(), {T(Rep("A", 49))},
         Ops().Run("A", 49, 8, 8, 13)},
        {"the 50th single-byte character wraps", Defaults(), {T(Rep("A", 50))},
         Ops().Run("A", 49, 8, 8, 13).Ch("A", 8, 36)},
        {"half-width kana are one byte wide", Defaults(), {T(Rep("\xB1", 50))},  // ｱ
         Ops().Run("\xB1", 49, 8, 8, 13).Ch("\xB1", 8, 36)},
        {"a bracket-indented line holds 24", With(false, true), {T(J("「") + Rep(a, 49))},
         Ops().Ch(J("「"), 8, 8).Run(a, 24, 33, 8).Run(a, 24, 33, 36).Ch(a, 33, 64)},
    });
}

TEST(MesTextBuffer, LinesAt8_36_64AndAPageBreakBefore92)
{
    const std::string& a = J("あ");
    MESTEXTLAYOUT taller = Defaults();
    // The fourth line has its top at 92 and ends at 116. With bottom 116 that passes 115 and turns
    // the page; one pixel more of height lets it in.
    taller.nBottom = 117;  // 92 + 24 no longer passes bottom - 1
    RunCases({
        {"wrapped lines", Defaults(), {T(Rep(a, 100))},
         Ops().Run(a, 25, 8, 8).Run(a, 25, 8, 36).Run(a, 25, 8, 64).Code(MESOP_PAGE).Run(a, 25, 8, 8)},
        {"new-line codes", Defaults(),
         {T(J("Ａ")), C(MESCODE_LINE), T(J("Ｂ")), C(MESCODE_LINE), T(J("Ｃ")), C(MESCODE_LINE), T(J("Ｄ"))},
         Ops().Ch(J("Ａ"), 8, 8).Ch(J("Ｂ"), 8, 36).Ch(J("Ｃ"), 8, 64).Code(MESOP_PAGE).Ch(J("Ｄ"), 8, 8)},
        {"bottom 117 takes a fourth line", taller, {T(Rep(a, 100))},
         Ops().Run(a, 25, 8, 8).Run(a, 25, 8, 36).Run(a, 25, 8, 64).Run(a, 25, 8, 92)},
    });
    CMesTextBuffer buf;
    Ready(buf, Defaults());
    Lay(buf, {T(Rep(a, 100))});
    EXPECT_EQ(buf.GetX(), 8 + 25 * 25);
    EXPECT_EQ(buf.GetY(), 8);
    EXPECT_EQ(buf.GetNextLineY(), 36);
}

TEST(MesTextBuffer, KinsokuMovesTheBreakBack)
{
    const std::string& a = J("あ");
    const std::string& i = J("い");
    const std::string& ka = J("か");
    const std::string& maru = J("。");
    const std::string& close = J("」");
    const std::string& dots = J("…");
    const std::string& bar = J("―");
    MESTEXTLAYOUT narrow = With(true, false);
    // 12 pixels between left and right are less than one character. A character at the start of a
    // line is placed regardless, or the layout would go on wrapping without end.
    narrow.nRight = 20;
    // When a character that may not begin a line would wrap, the break moves back to the nearest
    // one that may. After 22 あ the い stands at 558 and the two … at 583 and 608; the 」 passes
    // right, so the break goes back over both … to い. The search stays inside the item being laid
    // out: if it reaches the item's first cell the item wraps whole, and if a line holds nothing
    // but prohibited characters the break stays where it was measured.
    RunCases({
        {"the character before 。 goes with it", With(true, false), {T(Rep(a, 25) + maru)},
         Ops().Run(a, 24, 8, 8).Ch(a, 8, 36).Ch(maru, 33, 36)},
        {"kinsoku off: 。 begins the line", With(false, false), {T(Rep(a, 25) + maru)},
         Ops().Run(a, 25, 8, 8).Ch(maru, 8, 36)},
        {"a run of … and 」 moves back past the run", With(true, false), {T(Rep(a, 22) + i + dots + dots + close)},
         Ops().Run(a, 22, 8, 8).Ch(i, 8, 36).Ch(dots, 33, 36).Ch(dots, 58, 36).Ch(close, 83, 36)},
        {"26 ― end: the break stays where it was measured", With(true, false), {T(Rep(bar, 26))},
         Ops().Run(bar, 25, 8, 8).Ch(bar, 8, 36)},
        {"60 ― end", With(true, false), {T(Rep(bar, 60))},
         Ops().Run(bar, 25, 8, 8).Run(bar, 25, 8, 36).Run(bar, 10, 8, 64)},
        {"30 。 end", With(true, false), {T(Rep(maru, 30))}, Ops().Run(maru, 25, 8, 8).Run(maru, 5, 8, 36)},
        {"」 first on a fresh page", With(true, false), {T(close)}, Ops().Ch(close, 8, 8)},
        {"an item starting with 」 after a full line wraps whole", With(true, false), {T(Rep(a, 25)), T(close + a)},
         Ops().Run(a, 25, 8, 8).Ch(close, 8, 36).Ch(a, 33, 36)},
        {"an item moved back to its first cell wraps whole", With(true, false), {T(Rep(a, 24)), T(ka + maru)},
         Ops().Run(a, 24, 8, 8).Ch(ka, 8, 36).Ch(maru, 33, 36)},
        {"the break moves back inside the second item", With(true, false), {T(Rep(a, 23)), T(ka + i + maru)},
         Ops().Run(a, 23, 8, 8).Ch(ka, 583, 8).Ch(i, 8, 36).Ch(maru, 33, 36)},
        {"a rectangle narrower than a character takes one a line", narrow, {T(J("あいうえお"))},
         Ops().Ch(a, 8, 8).Ch(i, 8, 36).Ch(J("う"), 8, 64).Code(MESOP_PAGE).Ch(J("え"), 8, 8).Ch(J("お"), 8, 36)},
        {"a rectangle narrower than a prohibited run", narrow, {T(maru + maru)},
         Ops().Ch(maru, 8, 8).Ch(maru, 8, 36)},
    });
}

// The list under test holds one-byte and two-byte entries, so both the comparison and the wrapping
// are tried for each of them.
TEST(MesTextBuffer, EveryProhibitedCharacterAndSomeOthers)
{
    // The 36 entries, written here independently of the layout's byte table.
    const char* const prohibited[] = {
        ",", ".", ")", "]", "、", "。", "）", "」", "』", "！", "？", "ー", "―", "…", "゛", "・", "．", "ぁ",
        "ぃ", "ぅ", "ぇ", "ぉ", "っ", "ゃ", "ゅ", "ょ", "ァ", "ィ", "ゥ", "ェ", "ォ", "ッ", "ャ", "ュ", "ョ", "　",
    };
    const std::string& a = J("あ");
    const std::string& i = J("い");
    // Every entry, one byte (advance 13) or two, passes right at x = 633.
    for (const char* p : prohibited) {
        const std::string& c = J(p);
        SCOPED_TRACE(p);
        CMesTextBuffer buf;
        Ready(buf, With(true, false));
        EXPECT_TRUE(buf.IsKinsoku(c.c_str()));
        // The 24 あ end at 608, い brings the pen to 633, and the prohibited character does not fit
        // there. It takes い down with it, so line one keeps 24 characters and line two begins い,
        // c.
        EXPECT_EQ(Lay(buf, {T(Rep(a, 24) + i + c)}).ops, Ops().Run(a, 24, 8, 8).Ch(i, 8, 36).Ch(c, 33, 36).v);
    }
    // Characters outside the list begin the next line themselves. "\x82," is one
    // two-byte character whose second byte happens to be ","; the list compares
    // whole characters.
    const std::string others[] = {J("か"), "A", "\xA7" /* ｧ */, "\xB0" /* ｰ */, J("「"), J("ゎ"), J("～"), "\x82,"};
    for (const std::string& c : others) {
        SCOPED_TRACE(c);
        CMesTextBuffer buf;
        Ready(buf, With(true, false));
        EXPECT_FALSE(buf.IsKinsoku(c.c_str()));
        // Here い keeps its place at 608 and the character alone starts the next line. The
        // half-width kana in the list look like prohibited ones but are other bytes, so they count
        // as ordinary characters.
        EXPECT_EQ(Lay(buf, {T(Rep(a, 24) + i + c)}).ops, Ops().Run(a, 24, 8, 8).Ch(i, 608, 8).Ch(c, 8, 36).v);
    }
    CMesTextBuffer off;
    Ready(off, With(false, false));
    // With the switch off the answer is no even for 。, and a null or an empty text is answered no
    // as well.
    EXPECT_FALSE(off.IsKinsoku(J("。").c_str()));
    EXPECT_FALSE(off.IsKinsoku(nullptr));
    EXPECT_FALSE(off.IsKinsoku(""));
}

TEST(MesTextBuffer, BracketListsComparedAsBytes)
{
    CMesTextBuffer buf;
    Ready(buf, With(false, true));
    // The second argument picks the list, 0 for opening and 1 for closing brackets, and a bracket
    // found in one must not be found in the other.
    for (const char* open : {"（", "「", "『"}) {
        EXPECT_TRUE(buf.IsDownStr(J(open).c_str(), 0)) << open;
        EXPECT_FALSE(buf.IsDownStr(J(open).c_str(), 1)) << open;
    }
    for (const char* close : {"）", "」", "』"}) {
        EXPECT_TRUE(buf.IsDownStr(J(close).c_str(), 1)) << close;
        EXPECT_FALSE(buf.IsDownStr(J(close).c_str(), 0)) << close;
    }
    // The one-byte parenthesis is not in the list, nor are other full-width brackets such as 【. A
    // list number other than 0 or 1 gives no.
    EXPECT_FALSE(buf.IsDownStr("(", 0));
    EXPECT_FALSE(buf.IsDownStr(J("【").c_str(), 0));
    EXPECT_FALSE(buf.IsDownStr(J("「").c_str(), 2));
    EXPECT_FALSE(buf.IsDownStr(J("「").c_str(), -1));
    // 0x81 is the first byte of these brackets in Shift-JIS, so comparing one byte would wrongly
    // accept it.
    EXPECT_FALSE(buf.IsDownStr("\x81", 0));  // a lone lead byte
    CMesTextBuffer off;
    Ready(off, With(false, false));
    // The same 「 that is accepted above is refused once textDown is off, which turns the bracket
    // rules off as a whole.
    EXPECT_FALSE(off.IsDownStr(J("「").c_str(), 0));
}

TEST(MesTextBuffer, ParagraphIndent)
{
    const std::string& sp = J("　");
    const std::string& a = J("あ");
    const std::string& i = J("い");
    const std::string& u = J("う");
    const MESTEXTLAYOUT down = With(false, true);
    // With textDown on, a full-width space goes before the first text of a page while the pen is
    // on the first line, unless the text is empty or begins with an opening bracket or such a
    // space already. Placing that text uses the first-text state up. A new-page code brings it
    // back but a clear code does not, so い after a second clear starts at 8, while after a new
    // page it starts at 33 behind the space.
    RunCases({
        {"narration after a clear: four cells", down, {C(MESCODE_CLEAR), T(J("あいう"))},
         Ops().Code(MESOP_CLEAR).Ch(sp, 8, 8).Ch(a, 33, 8).Ch(i, 58, 8).Ch(u, 83, 8)},
        {"textDown off", With(false, false), {C(MESCODE_CLEAR), T(J("あいう"))},
         Ops().Code(MESOP_CLEAR).Ch(a, 8, 8).Ch(i, 33, 8).Ch(u, 58, 8)},
        {"an opening bracket", down, {C(MESCODE_CLEAR), T(J("「あ"))},
         Ops().Code(MESOP_CLEAR).Ch(J("「"), 8, 8).Ch(a, 33, 8)},
        {"already indented", down, {C(MESCODE_CLEAR), T(J("　あ"))},
         Ops().Code(MESOP_CLEAR).Ch(sp, 8, 8).Ch(a, 33, 8)},
        {"a closing bracket is indented", down, {C(MESCODE_CLEAR), T(J("」あ"))},
         Ops().Code(MESOP_CLEAR).Ch(sp, 8, 8).Ch(J("」"), 33, 8).Ch(a, 58, 8)},
        {"only the first text of the page", down, {C(MESCODE_CLEAR), T(a), T(i)},
         Ops().Code(MESOP_CLEAR).Ch(sp, 8, 8).Ch(a, 33, 8).Ch(i, 58, 8)},
        {"a clear code keeps the first flag", down, {C(MESCODE_CLEAR), T(a), C(MESCODE_CLEAR), T(i)},
         Ops().Code(MESOP_CLEAR).Ch(sp, 8, 8).Ch(a, 33, 8).Code(MESOP_CLEAR).Ch(i, 8, 8)},
        {"a new-page code sets it", down, {C(MESCODE_CLEAR), T(a), C(MESCODE_PAGE), T(i)},
         Ops().Code(MESOP_CLEAR).Ch(sp, 8, 8).Ch(a, 33, 8).Code(MESOP_PAGE).Ch(sp, 8, 8).Ch(i, 33, 8)},
        {"not below the first line", down, {C(MESCODE_CLEAR), C(MESCODE_LINE), T(a)},
         Ops().Code(MESOP_CLEAR).Ch(a, 8, 36)},
        {"an empty text gets none", down, {C(MESCODE_CLEAR), T("")}, Ops().Code(MESOP_CLEAR)},
        {"an icon alone is a first text too", down, {C(MESCODE_CLEAR), C(MESCODE_ICON_FIRST)},
         Ops().Code(MESOP_CLEAR).Ch(sp, 8, 8).Ch("\x01\x01", 33, 8)},
    });
}

TEST(MesTextBuffer, ParagraphIndentMidLineOnTheFirstLine)
{
    // A message that goes on after the previous one without a clear is a first
    // text again while the pen is on the page's first line: the space lands
    // mid-line.
    CMesTextBuffer buf;
    // The buffer is shared by the two messages below, since the case is about what the first
    // leaves behind.
    Ready(buf, With(false, true));
    EXPECT_EQ(Lay(buf, {C(MESCODE_CLEAR), T(J("あい"))}).ops,
              Ops().Code(MESOP_CLEAR).Ch(J("　"), 8, 8).Ch(J("あ"), 33, 8).Ch(J("い"), 58, 8).v);
    // The first message is a space and two characters, so the pen stands at 8 + 3 * 25 = 83. The
    // space goes there and the text follows at 108.
    EXPECT_EQ(Lay(buf, {T(J("うえ"))}).ops, Ops().Ch(J("　"), 83, 8).Ch(J("う"), 108, 8).Ch(J("え"), 133, 8).v);
    // Off the first line, the next message just goes on.
    CMesTextBuffer lower;
    Ready(lower, With(false, true));
    Lay(lower, {C(MESCODE_CLEAR), T(Rep(J("あ"), 30))});  // 　 + 24, then 6 at 8 on line 2
    // The space and 24 あ fill line one, and the other six leave the pen at 158 on line two, where
    // no space is added.
    EXPECT_EQ(Lay(lower, {T(J("う"))}).ops, Ops().Ch(J("う"), 8 + 6 * 25, 36).v);
}

TEST(MesTextBuffer, BracketIndent)
{
    const std::string& a = J("あ");
    const std::string& open = J("「");
    const std::string& close = J("」");
    const MESTEXTLAYOUT down = With(false, true);
    // While a bracket is open, a line begins one character further in, at 33. A speech of 60 あ
    // then runs 24, 24, 12; with textDown off the later lines start at 8 and it runs 24, 25, 11.
    // The depth falls only when a closing bracket begins a line. With kinsoku off 」 starts line
    // two at 8, and after 24 more あ the last six start at 8. With kinsoku on 」 takes an あ along to
    // line two, stands at 58 behind it, and the eight left over still start at 33.
    RunCases({
        {"a speech that wraps twice", down, {C(MESCODE_CLEAR), T(open + Rep(a, 60))},
         Ops().Code(MESOP_CLEAR).Ch(open, 8, 8).Run(a, 24, 33, 8).Run(a, 24, 33, 36).Run(a, 12, 33, 64)},
        {"textDown off", With(false, false), {C(MESCODE_CLEAR), T(open + Rep(a, 60))},
         Ops().Code(MESOP_CLEAR).Ch(open, 8, 8).Run(a, 24, 33, 8).Run(a, 25, 8, 36).Run(a, 11, 8, 64)},
        {"the closing bracket mid-line leaves the depth: a new line is indented", down,
         {C(MESCODE_CLEAR), T(open + a + close), C(MESCODE_LINE), T(J("い"))},
         Ops().Code(MESOP_CLEAR).Ch(open, 8, 8).Ch(a, 33, 8).Ch(close, 58, 8).Ch(J("い"), 33, 36)},
        {"the indent is lost on a page begun by a new-line code", down,
         {C(MESCODE_CLEAR), T(open + a), C(MESCODE_LINE), T(J("い")), C(MESCODE_LINE), T(J("う")), C(MESCODE_LINE),
          T(J("え"))},
         Ops()
             .Code(MESOP_CLEAR)
             .Ch(open, 8, 8)
             .Ch(a, 33, 8)
             .Ch(J("い"), 33, 36)
             .Ch(J("う"), 33, 64)
             .Code(MESOP_PAGE)
             .Ch(J("え"), 8, 8)},
        {"kinsoku off: a closer beginning a line lowers the depth", down,
         {C(MESCODE_CLEAR), T(open + Rep(a, 24) + close + Rep(a, 30))},
         Ops()
             .Code(MESOP_CLEAR)
             .Ch(open, 8, 8)
             .Run(a, 24, 33, 8)
             .Ch(close, 8, 36)
             .Run(a, 24, 33, 36)
             .Run(a, 6, 8, 64)},
        {"kinsoku on: a closer never begins a line, the depth stays", With(true, true),
         {C(MESCODE_CLEAR), T(open + Rep(a, 24) + close + Rep(a, 30))},
         Ops()
             .Code(MESOP_CLEAR)
             .Ch(open, 8, 8)
             .Run(a, 23, 33, 8)
             .Ch(a, 33, 36)
             .Ch(close, 58, 36)
             .Run(a, 22, 83, 36)
             .Run(a, 8, 33, 64)},
    });
}

TEST(MesTextBuffer, BracketDepthStartsAtZeroWithEachList)
{
    CMesTextBuffer buf;
    Ready(buf, With(false, true));
    Lay(buf, {C(MESCODE_CLEAR), T(J("「あ」")), C(MESCODE_LINE), T(J("い"))});
    // The closing bracket stood in the middle of a line, so it did not lower the depth and the
    // list ends with 1.
    EXPECT_EQ(buf.GetBracketDepth(), 1);
    // The next message: the pen is on line 2; a new line is not indented.
    EXPECT_EQ(Lay(buf, {C(MESCODE_LINE), T(J("う"))}).ops, Ops().Ch(J("う"), 8, 64).v);
    // Convert starts its list at depth 0, which is why the new line above begins at 8 and not at
    // 33, although the last message ended with 1.
    EXPECT_EQ(buf.GetBracketDepth(), 0);
}

TEST(MesTextBuffer, AnItemThatWrapsWholeCountsItsBracketOnce)
{
    // 　 + 23 あ end at 608; 「 fits, 。 passes right and may not begin a line,
    // so the break moves back to 「, the item's first cell, and the item wraps.
    CMesTextBuffer buf;
    // Both switches are needed: kinsoku makes the item wrap whole, and textDown makes its bracket
    // count.
    Ready(buf, With(true, true));
    Result r = Lay(buf, {C(MESCODE_CLEAR), T(Rep(J("あ"), 23)), T(J("「。"))});
    EXPECT_EQ(r.ops, Ops()
                         .Code(MESOP_CLEAR)
                         .Ch(J("　"), 8, 8)
                         .Run(J("あ"), 23, 33, 8)
                         .Ch(J("「"), 8, 36)
                         .Ch(J("。"), 33, 36)
                         .v);
    // 「 is met once on the line it has to leave and again on the next. Counting both would give 2.
    EXPECT_EQ(buf.GetBracketDepth(), 1);
}

TEST(MesTextBuffer, EachCodesOperation)
{
    const Ops none;
    struct Row {
        // The codes of a row are given as one list, so a row can show how a code acts on the pen
        // left by the one before it.
        std::vector<int32_t> codes;
        Ops want;
        int32_t x, y;  // pen afterwards
    } rows[] = {
        {{}, none, 8, 8},
        {{MESCODE_CLEAR}, Ops().Code(MESOP_CLEAR), 8, 8},
        {{MESCODE_LINE}, none, 8, 36},
        {{MESCODE_LINE, MESCODE_LINE}, none, 8, 64},
        {{MESCODE_LINE, MESCODE_LINE, MESCODE_LINE}, Ops().Code(MESOP_PAGE), 8, 8},
        {{MESCODE_PAGE}, Ops().Code(MESOP_PAGE), 8, 8},
        {{MESCODE_CLICK}, Ops().Code(MESOP_CLICK), 8, 8},
        {{4}, Ops().Code(4), 8, 8},
        {{5}, Ops().Code(MESOP_PARAG), 8, 8},
        {{7}, Ops().Code(7), 8, 8},
        {{10, 11}, Ops().Code(MESOP_BACKLOG_ON).Code(MESOP_BACKLOG_OFF), 8, 8},
        {{99}, Ops().Code(99), 8, 8},
        {{100}, Ops().Ch("\x01\x01", 8, 8), 33, 8},
        {{101, 354}, Ops().Ch("\x01\x02", 8, 8).Ch("\x01\xFF", 33, 8), 58, 8},
        // Unknown codes write nothing.
        {{355, 1000, -1, INT_MIN, INT_MAX}, none, 8, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.codes));
        CMesTextBuffer buf;
        Ready(buf, Defaults());
        std::vector<MesOutItem> items;
        for (int32_t c : row.codes) items.push_back(C(c));
        Result r = Lay(buf, items);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.ops, row.want.v);
        // The pen is checked too, since some codes write no operation and some must leave it where
        // it is.
        EXPECT_EQ(buf.GetX(), row.x);
        EXPECT_EQ(buf.GetY(), row.y);
    }
}

TEST(MesTextBuffer, IconsAfterATextJoinIt)
{
    const std::string& a = J("あ");
    // Icon codes are appended to the text before them as two bytes each. The stray lead byte at
    // the end of a text must not swallow the 0x01 of the icon joined to it: it stays a one-byte
    // character, which puts the icon at 33 + 13 = 46.
    RunCases({
        {"two icons", Defaults(), {T(a), C(100), C(101)},
         Ops().Ch(a, 8, 8).Ch("\x01\x01", 33, 8).Ch("\x01\x02", 58, 8)},
        {"an unknown code among them is dropped", Defaults(), {T(a), C(355), C(100)},
         Ops().Ch(a, 8, 8).Ch("\x01\x01", 33, 8)},
        {"a lone lead byte keeps one byte", Defaults(), {T(a + "\x82"), C(100)},
         Ops().Ch(a, 8, 8).Ch("\x82", 33, 8).Ch("\x01\x01", 46, 8)},
    });
    // 509 bytes take one icon (511 bytes); the second is laid out after them.
    // 509 = 10 x 49 + 19 characters: three full pages, then 49 and 19.
    CMesTextBuffer buf;
    Ready(buf, Defaults());
    // 511 characters, three page breaks and the end need 515 slots, so the room is given as 1024.
    Result r = Lay(buf, {T(Rep("A", 509)), C(100), C(101)}, 1024);
    EXPECT_TRUE(r.ok);
    Ops want;
    // Ten full lines are three pages of three and the first line of a fourth; the other 19
    // characters go to the line below, and both icons follow them.
    for (int page = 0; page < 3; ++page)
        want.Run("A", 49, 8, 8, 13).Run("A", 49, 8, 36, 13).Run("A", 49, 8, 64, 13).Code(MESOP_PAGE);
    want.Run("A", 49, 8, 8, 13).Run("A", 19, 8, 36, 13);
    want.Ch("\x01\x01", 8 + 19 * 13, 36).Ch("\x01\x02", 8 + 19 * 13 + 25, 36);
    EXPECT_EQ(r.ops, want.v);
}

TEST(MesTextBuffer, TheEngineLeadByteRule)
{
    struct Row {
        // One row splits its literal in two because A and B are hex digits and would otherwise be
        // read as part of the escape before them.
        const char* text;
        Ops want;
        int32_t x;  // pen afterwards
    } rows[] = {
        {"\x80" "AB", Ops().Ch("\x80" "A", 8, 8).Ch("B", 33, 8), 46},         // 0x80 leads
        {"\xFD\x40\xFF\x41", Ops().Ch("\xFD\x40", 8, 8).Ch("\xFF\x41", 33, 8), 58},  // so do 0xFD-0xFF
        {"\x9F\x40\xE0\x40", Ops().Ch("\x9F\x40", 8, 8).Ch("\xE0\x40", 33, 8), 58},
        {"\xA0\xDF", Ops().Ch("\xA0", 8, 8).Ch("\xDF", 21, 8), 34},            // 0xA0-0xDF are one byte
        {"\x81 ", Ops().Ch("\x81 ", 8, 8), 33},                                // any second byte
        {"A\x82", Ops().Ch("A", 8, 8).Ch("\x82", 21, 8), 34},                  // alone before the NUL: one byte wide
        {"\x01\x05", Ops().Ch("\x01\x05", 8, 8), 33},                          // icon 5
        {"\x01", Ops().Ch("\x01", 8, 8), 21},                                  // a lone icon byte names no icon
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        CMesTextBuffer buf;
        Ready(buf, Defaults());
        int32_t count = 0;
        // A lead byte takes whatever follows it, be it a space or a digit, and makes one cell 25
        // wide. With nothing behind it, it becomes a one-byte cell of 13. The count has to agree
        // with the operations, as this overload has no other way to say where they stop.
        EXPECT_EQ(LayText(buf, row.text, false, 16, &count), row.want.v);
        EXPECT_EQ(count, int32_t(row.want.v.size()));
        EXPECT_EQ(buf.GetX(), row.x);
    }
}

TEST(MesTextBuffer, CharacterOperationsCarryTheStyle)
{
    MESTEXTLAYOUT l = Defaults();
    l.nFontSize = 30;
    l.nColor = 0xFF102030u;
    l.nShadowColor = 0x80405060u;
    l.bBold = 1;
    l.bShadow = 1;
    CMesTextBuffer buf;
    Ready(buf, l);
    std::vector<MESTEXTOP> slots(8);
    // Filled with a value that is not zero, so that fields found to be zero below must have been
    // cleared by Convert.
    std::memset(slots.data(), 0xEE, slots.size() * sizeof(MESTEXTOP));
    // The temporary vector lives to the end of this statement, so its data stays valid for the
    // whole call.
    ASSERT_TRUE(buf.Convert(std::vector<MesOutItem>{C(MESCODE_CLICK), T(J("あ"))}.data(), 2, slots.data(), 8));
    const MESTEXTOP& click = slots[0];
    EXPECT_EQ(click.nType, MESOP_CLICK);
    // The fields are joined with OR, so a single one left at 0xEE would make the result nonzero.
    EXPECT_EQ(click.nX | click.nY | click.nSize | click.nFontIndex | int32_t(click.nColor), 0);
    const MESTEXTOP& ch = slots[1];
    EXPECT_EQ(ch.nType, MESOP_CHAR);
    // Four bytes are read for a two-byte character: the rest of the text must be cleared too, not
    // left with the fill.
    EXPECT_EQ(std::string(ch.szText, 4), J("あ") + std::string(2, '\0'));
    EXPECT_EQ(ch.nX, 8);
    EXPECT_EQ(ch.nY, 8);
    EXPECT_EQ(ch.nColor, 0xFF102030u);
    EXPECT_EQ(ch.nShadowColor, 0x80405060u);
    EXPECT_EQ(ch.nSize, 30);
    EXPECT_EQ(ch.nFontIndex, 0);
    EXPECT_EQ(ch.bBold, 1);
    EXPECT_EQ(ch.bShadow, 1);
    EXPECT_EQ(slots[2].nType, MESOP_END);
    // Both steps follow the size: 30 + 1 to the right and 30 + 4 down.
    EXPECT_EQ(buf.GetX(), 8 + 31);
    EXPECT_EQ(buf.GetNextLineY(), 8 + 34);
}

TEST(MesTextBuffer, ThePenCarriesOverBetweenMessages)
{
    CMesTextBuffer buf;
    Ready(buf, Defaults());
    Lay(buf, {T(J("あい"))});
    // The second message goes on at 8 + 2 * 25 = 58, because Convert does not reset the pen; a
    // clear code in the list does.
    EXPECT_EQ(Lay(buf, {T(J("う"))}).ops, Ops().Ch(J("う"), 58, 8).v);
    EXPECT_EQ(Lay(buf, {C(MESCODE_CLEAR), T(J("え"))}).ops, Ops().Code(MESOP_CLEAR).Ch(J("え"), 8, 8).v);
}

TEST(MesTextBuffer, ChangePageAndChangeLine)
{
    CMesTextBuffer buf;
    Ready(buf, Defaults());
    EXPECT_EQ(buf.ChangePage(nullptr), nullptr);
    MESTEXTOP slots[2];
    std::memset(slots, 0xEE, sizeof slots);
    // Given a slot, ChangePage writes one operation there and returns the next slot, so a caller
    // can keep writing from the result. Given null it returns null and still resets the pen.
    EXPECT_EQ(buf.ChangePage(slots), slots + 1);
    EXPECT_EQ(slots[0].nType, MESOP_PAGE);
    EXPECT_EQ(slots[0].nX, 0);
    // The second slot still has its fill, so exactly one operation was written.
    EXPECT_EQ(slots[1].nType, int32_t(0xEEEEEEEE));
    // ChangeLine moves the pen to the left end of the next line, 24 + 4 = 28 lower, and takes no
    // slot.
    buf.ChangeLine();
    EXPECT_EQ(buf.GetX(), 8);
    EXPECT_EQ(buf.GetY(), 36);
    EXPECT_EQ(buf.GetNextLineY(), 64);
    EXPECT_TRUE(buf.Initialize());
    buf.Release();
}

TEST(MesTextBuffer, ConvertStopsAtTheRoomLeft)
{
    const std::string& a = J("あ");
    {
        CMesTextBuffer buf;
        Ready(buf, Defaults());
        // The last slot is kept for the end operation, so a room of 10 takes nine characters. The
        // rest of the text and the click code are dropped, and the false result tells the caller
        // so.
        Result r = Lay(buf, {T(Rep(a, 30)), C(MESCODE_CLICK)}, 10);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.ops, Ops().Run(a, 9, 8, 8).v);
        EXPECT_EQ(r.end, 9u);
        EXPECT_EQ(buf.GetX(), 8 + 9 * 25);  // the pen stands after the last character written
    }
    {
        CMesTextBuffer buf;
        Ready(buf, Defaults());
        // Nine characters and the end fill the ten slots exactly, which still counts as complete.
        Result r = Lay(buf, {T(Rep(a, 9))}, 10);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.ops.size(), 9u);
    }
    {
        CMesTextBuffer buf;
        Ready(buf, Defaults());
        Result r = Lay(buf, {T(a)}, 1);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.end, 0u);
        // A list without items needs just the end operation, so one slot is enough.
        EXPECT_TRUE(Lay(buf, {}, 1).ok);
    }
    for (int32_t room : {0, -5}) {
        CMesTextBuffer buf;
        Ready(buf, Defaults());
        MESTEXTOP guard{};
        // A value to recognise the slot by: with no room, not even an end operation may be
        // written.
        guard.nType = 77;
        const MesOutItem item = T(a);
        EXPECT_FALSE(buf.Convert(&item, 1, &guard, room));
        EXPECT_EQ(guard.nType, 77);
        // This overload reports the same refusal as zero operations.
        EXPECT_EQ(buf.Convert(a.c_str(), &guard, room, true), 0);
        EXPECT_EQ(guard.nType, 77);
    }
    CMesTextBuffer buf;
    Ready(buf, Defaults());
    const MesOutItem item = T(a);
    // A missing slot array is refused whatever room is claimed for it.
    EXPECT_FALSE(buf.Convert(&item, 1, nullptr, 10));
    EXPECT_EQ(buf.Convert(a.c_str(), nullptr, 10, true), 0);
}

TEST(MesTextBuffer, MessagesFillTheWindowsSlotsWithoutPassingThem)
{
    // The window writes each message at its pc, the slot of the previous end
    // operation, until a clear; the room shrinks with every message.
    CMesTextBuffer buf;
    Ready(buf, Defaults());
    // One array for the whole run, as messages pile up behind each other until a clear.
    std::vector<MESTEXTOP> slots(kMesTextOpSlots);
    int32_t pc = 0;
    int messages = 0;
    bool ok = true;
    while (ok) {
        // Writing starts on the end operation of the message before, so the list stays a single
        // one with one end. The room passed is what is left from there.
        ok = buf.Convert(std::vector<MesOutItem>{T(Rep("A", 40)), C(MESCODE_CLICK), C(MESCODE_LINE)}.data(), 3,
                         slots.data() + pc, kMesTextOpSlots - pc);
        int32_t end = pc;
        while (end < kMesTextOpSlots && slots[size_t(end)].nType != MESOP_END) ++end;
        ASSERT_LT(end, kMesTextOpSlots);
        pc = end;
        ++messages;
        // Stops the loop should Convert keep reporting success without using up any room.
        ASSERT_LT(messages, 100);
    }
    // 41 or 42 operations a message (a page break every third): 12 fit in 511.
    EXPECT_EQ(messages, 13);
    EXPECT_EQ(pc, kMesTextOpSlots - 1);
}

TEST(MesTextBuffer, OverLongTextsAreCut)
{
    {
        // 600 characters: the first 512 are laid out, 49 a line, 3 lines a page.
        CMesTextBuffer buf;
        Ready(buf, Defaults());
        int32_t count = 0;
        std::vector<Op> ops = LayText(buf, Rep("A", 600), true, 2048, &count);
        // Ten full lines of 49 make 490 characters and three page breaks; the remaining 22 stand
        // on the second line of the fourth page, the last of them at 8 + 21 * 13 = 281.
        EXPECT_EQ(count, 512 + 3);
        ASSERT_FALSE(ops.empty());
        EXPECT_EQ(ops.back(), (Op{MESOP_CHAR, "A", 8 + 21 * 13, 36}));  // 512 = 10 x 49 + 22
    }
    {
        // An output entry with no NUL in its 512 bytes: 511 of them.
        MesOutItem item = T("");
        // Overwrites the whole field, the closing NUL included, to make an entry that SetText
        // would not produce. Convert has to bound its own reading.
        std::memset(item.szText, 'A', sizeof item.szText);
        CMesTextBuffer buf;
        Ready(buf, Defaults());
        Result r = Lay(buf, {item}, 1024);
        EXPECT_TRUE(r.ok);
        // One character fewer than the plain string above, since the last byte of an entry is
        // reserved for the NUL. The last A therefore stands one advance further left, at 268.
        EXPECT_EQ(r.ops.size(), 511u + 3u);
        EXPECT_EQ(r.ops.back(), (Op{MESOP_CHAR, "A", 8 + 20 * 13, 36}));
    }
    MesOutItem item = T(Rep("B", 600));
    // SetText cuts at the same 511 and leaves room for the NUL.
    EXPECT_EQ(strnlen(item.szText, sizeof item.szText), kMesOutTextBytes - 1);
    EXPECT_EQ(item.bText, 1);
}

TEST(MesTextBuffer, SettingsAreHeldToTheirRanges)
{
    struct Row {
        // Sizes are held between 1 and 600, and the rows try both limits and their neighbours.
        int32_t size, held;
    } sizes[] = {{INT_MIN, 1}, {-24, 1}, {0, 1}, {1, 1}, {24, 24}, {600, 600}, {601, 600}, {INT_MAX, 600}};
    for (const Row& row : sizes) {
        CMesTextBuffer buf;
        MESTEXTLAYOUT l = Defaults();
        l.nFontSize = row.size;
        buf.SetLayout(l);
        EXPECT_EQ(buf.GetLayout().nFontSize, row.held) << row.size;
    }
    MESTEXTLAYOUT l = Defaults();
    // Places and gaps are held to -32767 and 32767, the same distance both ways. That keeps sums
    // of a few of them far from the limits of a 32-bit integer.
    l.nLeft = INT_MIN;
    l.nTop = -40000;
    l.nRight = INT_MAX;
    l.nBottom = 40000;
    l.nLineGap = INT_MIN;
    l.nCharGap = INT_MAX;
    // Positive or negative, an index other than 0 comes back as 0, while the colour passes through
    // unchanged.
    l.nFontIndex = 5;
    CMesTextBuffer buf;
    buf.SetLayout(l);
    const MESTEXTLAYOUT& h = buf.GetLayout();
    EXPECT_EQ(h.nLeft, -32767);
    EXPECT_EQ(h.nTop, -32767);
    EXPECT_EQ(h.nRight, 32767);
    EXPECT_EQ(h.nBottom, 32767);
    EXPECT_EQ(h.nLineGap, -32767);
    EXPECT_EQ(h.nCharGap, 32767);
    EXPECT_EQ(h.nFontIndex, 0);
    EXPECT_EQ(h.nColor, 0xFFFFFFFFu);
    l.nFontIndex = -1;
    buf.SetLayout(l);
    EXPECT_EQ(buf.GetLayout().nFontIndex, 0);
}

TEST(MesTextBuffer, BadSettingsStillLayOutAndEnd)
{
    const std::string& a = J("あ");
    const std::string& i = J("い");
    MESTEXTLAYOUT huge = Defaults();
    // At size 600 even the first line passes the bottom, so the page turns before the first
    // character. The character is then placed anyway; trying again on yet another page would never
    // finish.
    huge.nFontSize = INT_MAX;  // held to 600: one character a line, one line a page
    MESTEXTLAYOUT negative = Defaults();
    negative.nFontSize = -24;  // held to 1: widths 0, so each character advances by the gap
    MESTEXTLAYOUT lineGap = Defaults();
    lineGap.nLineGap = -100;  // lines still move down, by 1
    // 24 - 100 is negative, but a line has to come out lower than the one before, so the 26th
    // character stands at y 9.
    MESTEXTLAYOUT charGap = Defaults();
    charGap.nCharGap = -30;  // characters still move right, by 1
    // 24 - 30 is negative as well. The advance is raised to 1, and 50 characters take the places 8
    // to 57 on one line.
    MESTEXTLAYOUT inverted = Defaults();
    inverted.nLeft = 100;
    // Right lies left of left and bottom above top. The pen still starts at 100, 100, and each
    // character gets a page of its own, as with the huge size.
    inverted.nRight = 50;
    inverted.nTop = 100;
    inverted.nBottom = 50;
    RunCases({
        {"huge font size", huge, {C(MESCODE_CLEAR), T(a + i)},
         Ops().Code(MESOP_CLEAR).Code(MESOP_PAGE).Ch(a, 8, 8).Code(MESOP_PAGE).Ch(i, 8, 8)},
        {"negative font size", negative, {T("AB")}, Ops().Ch("A", 8, 8).Ch("B", 9, 8)},
        {"line gap below the size", lineGap, {T(Rep(a, 26))}, Ops().Run(a, 25, 8, 8).Ch(a, 8, 9)},
        {"character gap below the width", charGap, {T(Rep(a, 50))}, Ops().Run(a, 50, 8, 8, 1)},
        {"inverted rectangle", inverted, {T(a + i)},
         Ops().Code(MESOP_PAGE).Ch(a, 100, 100).Code(MESOP_PAGE).Ch(i, 100, 100)},
    });
    // Every size the script may give, with every kind of text, ends inside the room.
    for (int32_t size : {INT_MIN, -1, 0, 1, 2, 3, 599, 600, INT_MAX}) {
        for (bool kinsoku : {false, true}) {
            // textDown stays on in both rounds, so the bracket indent is tried together with
            // kinsoku and with sizes where a line holds a single character.
            MESTEXTLAYOUT l = With(kinsoku, true);
            l.nFontSize = size;
            CMesTextBuffer buf;
            Ready(buf, l);
            Result r = Lay(buf, {C(MESCODE_CLEAR), T(J("「") + Rep(J("―"), 100) + Rep("A", 100)), C(100),
                                 C(MESCODE_LINE), T(Rep(J("。"), 50))});
            EXPECT_TRUE(r.ok) << size;
            size_t chars = 0;
            for (const Op& op : r.ops) chars += op.type == MESOP_CHAR;
            // Where the lines and pages break depends on the size, so just the number of
            // characters is compared: breaking and moving back may neither lose one nor write one
            // twice.
            EXPECT_EQ(chars, 1u + 100u + 100u + 1u + 50u) << size;  // 「 first: no paragraph space
        }
    }
}

TEST(MesTextBuffer, LayoutRecordRoundTrip)
{
    // Neighbouring fields get different values, so two of them written in the wrong order would
    // show in the bytes.
    MESTEXTLAYOUT l{};
    l.bKinsoku = 1;
    l.bTextDown = 1;
    l.nLeft = 1;
    l.nTop = 2;
    l.nRight = 3;
    l.nBottom = 4;
    l.nLineGap = 5;
    l.nCharGap = -6;
    l.nFontIndex = 0;
    l.nFontSize = 30;
    l.nColor = 0xFF112233u;
    l.nShadowColor = 0xFF445566u;
    l.bBold = 1;
    l.bShadow = 0;
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    l.Write(w);
    // Numbers are stored with the low byte first, so -6 is FA FF FF FF. Two flags, eight integers,
    // two colours and two flags make 2 + 32 + 8 + 2 = 44 bytes without padding.
    const std::vector<uint8_t> want = {
        1, 1,                                                          // kinsoku, textDown
        1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,                // rectangle
        5, 0, 0, 0, 0xFA, 0xFF, 0xFF, 0xFF,                            // gaps
        0, 0, 0, 0, 30, 0, 0, 0,                                       // font index, size
        0x33, 0x22, 0x11, 0xFF, 0x66, 0x55, 0x44, 0xFF,                // colours
        1, 0,                                                          // bold, shadow
    };
    ASSERT_EQ(bytes.size(), kMesTextLayoutRecordSize);
    EXPECT_EQ(bytes, want);

    MESTEXTLAYOUT back{};
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_TRUE(back.Read(r));
    std::vector<uint8_t> again;
    ByteWriter w2(again);
    back.Write(w2);
    // Writing the loaded layout again compares the fields of the record in one step.
    EXPECT_EQ(again, bytes);

    // A save holding a size out of range: read as stored, held when set.
    bytes[30] = 0xFF;
    bytes[31] = 0xFF;
    bytes[32] = 0xFF;
    bytes[33] = 0x7F;
    ByteReader big(bytes.data(), bytes.size());
    ASSERT_TRUE(back.Read(big));
    EXPECT_EQ(back.nFontSize, INT_MAX);
    CMesTextBuffer buf;
    // Read accepts the number as it is; the range is enforced at SetLayout, so a loaded layout has
    // to go through it before it is used.
    buf.SetLayout(back);
    EXPECT_EQ(buf.GetLayout().nFontSize, kMesFontSizeMax);

    // One byte short loses just the shadow flag, and the whole read is still reported as failed.
    ByteReader shortRecord(bytes.data(), bytes.size() - 1);
    EXPECT_FALSE(back.Read(shortRecord));
}
