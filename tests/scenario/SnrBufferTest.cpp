/*
 * Builds scenario images in memory, either assembled from source text or written byte by byte, and
 * checks what CSnrBuffer reads back from them. An image goes in through ReadMemory or the LoadSnr
 * helper; after that a cursor steps over whole commands, while parameter pointers walk inside the
 * command under the cursor. Numbers and texts are worked out when a parameter is read, using the
 * variable and string tables bound to the reader. The tests that expect a refusal also check what
 * state the reader is left in. Each test makes its own readers, so no test depends on another.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ByteStream.h"
#include "scenario/CSnrBuffer.h"
#include "tests/support/SnrFixture.h"

using keva_test::AssembleSnr;
using keva_test::LoadSnr;

namespace {

// Reads a little-endian word; the caller must make sure that at + 3 is inside the vector. Bytes 10
// 27 00 00 give 0x2710, which is 10000.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    // The casts come before the shifts because a uint8_t promotes to signed int, where a byte of
    // 0x80 or more shifted by 24 would not fit.
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// A file image made by hand: header, tables and a raw stream.
std::vector<uint8_t> RawFile(const std::vector<uint8_t>& stream, uint32_t labels = 0,
                             const std::vector<uint32_t>& labelOffsets = {})
{
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.Bytes(kSnrMagic, 16);
    w.U32(0);
    // The count is written as given, not taken from labelOffsets, so a caller that passes labels
    // must keep the two in step.
    w.U32(labels);
    // These are 256 load point counts of four bytes, all zero, and then 64 zero bytes. With the 24
    // bytes before them the header comes to 1112, and since no load point table has entries, the
    // stream follows the label offsets directly.
    w.Zeros(1024 + 64);
    for (uint32_t v : labelOffsets) w.U32(v);
    w.Bytes(stream.data(), stream.size());
    return out;
}

// One command holding one parameter given as raw bytes.
std::vector<uint8_t> OneCommand(uint16_t id, const std::vector<uint8_t>& params)
{
    std::vector<uint8_t> s;
    ByteWriter w(s);
    w.U16(id);
    // The length counts the parameter bytes only, not the four bytes of id and length. It has 16
    // bits, so params must stay below 65536 bytes.
    w.U16(uint16_t(params.size()));
    w.Bytes(params.data(), params.size());
    return s;
}

// An expression is a tag byte and then eight bytes per item, a kind and a value. No item count is
// stored: the item of kind -1 ends the list, and callers must add it themselves. Four items take 1
// + 4 * 8 = 33 bytes.
std::vector<uint8_t> ExprParam(const std::vector<std::pair<int32_t, int32_t>>& items)
{
    std::vector<uint8_t> p;
    ByteWriter w(p);
    w.U8(kSnrTagExpr);
    for (auto& it : items) w.I32(it.first), w.I32(it.second);
    return p;
}

}  // namespace

TEST(SnrBuffer, WorkedExampleMovIsFourteenBytes)
{
    auto r = AssembleSnr("MOV 5, 10\n");
    ASSERT_TRUE(r.ok);
    // Id 5, then a length of 10, then two number parameters of five bytes each: tag 1 and a 32-bit
    // value. That is 2 + 2 + 5 + 5 = 14.
    const std::vector<uint8_t> want = {0x05, 0x00, 0x0A, 0x00, 0x01, 0x05, 0x00, 0x00, 0x00, 0x01, 0x0A, 0x00, 0x00, 0x00};
    ASSERT_EQ(r.bytes.size(), kSnrHeaderSize + 14);
    EXPECT_EQ(std::vector<uint8_t>(r.bytes.begin() + kSnrHeaderSize, r.bytes.end()), want);

    CSnrBuffer reader;
    ASSERT_TRUE(LoadSnr(reader, "MOV 5, 10\n"));
    EXPECT_EQ(reader.GetCmdID(), 5);
    EXPECT_EQ(reader.GetNumParam(), 2);
    const uint8_t* p = reader.GetParam();
    EXPECT_EQ(reader.GetValueParam(p), 5);
    // NextParam works on the pointer alone and leaves the cursor on MOV, so both values can be
    // read before NextCommand.
    EXPECT_EQ(reader.GetValueParam(reader.NextParam(p)), 10);
    reader.NextCommand();
    EXPECT_TRUE(reader.IsFinish());
}

TEST(SnrBuffer, SmallFileFieldByField)
{
    // The label given as 3 comes before fin, yet fin gets index 1 and not 4. Index 2 is then used
    // by nobody but still has a slot in the table. Load point 3 1 leaves a similar gap at entry 0
    // of table 3.
    const std::string src =
        ".label start\n"
        ".loadpoint 0\n"
        "MOV 1, 2\n"
        ".label = 3\n"
        ".loadpoint 3 1\n"
        "JP @start\n"
        ".label fin\n"
        "END\n";
    auto r = AssembleSnr(src);
    ASSERT_TRUE(r.ok);
    const auto& b = r.bytes;
    EXPECT_EQ(std::memcmp(b.data(), "MSCENARIO FILE  ", 16), 0);
    EXPECT_EQ(U32(b, 16), 0u);
    EXPECT_EQ(U32(b, 20), 4u);  // labels 0, 1 (fin), 2 (gap), 3
    EXPECT_EQ(U32(b, 24 + 0), 1u);
    // The count is the highest entry plus one, so table 3 has two entries although the source
    // names only entry 1.
    EXPECT_EQ(U32(b, 24 + 4 * 3), 2u);
    for (int t : {1, 2, 4, 255}) EXPECT_EQ(U32(b, 24 + 4 * size_t(t)), 0u) << t;
    for (int i = 1048; i < 1112; ++i) EXPECT_EQ(b[size_t(i)], 0) << i;
    // Labels: start 0, fin 1, gap 2 -> 0, index 3 at the JP (offset 14).
    EXPECT_EQ(U32(b, 1112), 0u);
    // MOV takes 14 bytes and JP takes 9, four of header and five of parameter, so END starts at
    // 23.
    EXPECT_EQ(U32(b, 1116), 14u + 9u);
    EXPECT_EQ(U32(b, 1120), 0u);
    EXPECT_EQ(U32(b, 1124), 14u);
    EXPECT_EQ(U32(b, 1128), 0u);   // table 0 entry 0
    EXPECT_EQ(U32(b, 1132), 0u);   // table 3 entry 0 (gap)
    EXPECT_EQ(U32(b, 1136), 14u);  // table 3 entry 1
    // Four label offsets, one entry for table 0 and two for table 3 make seven words, so the
    // stream starts at 1112 + 28 = 1140.
    const size_t stream = 1112 + 4 * (4 + 1 + 2);
    EXPECT_EQ(r.layout.streamStart, stream);
    EXPECT_EQ(b[stream + 14], 3);  // JP
    // The label index sits five bytes into JP, after the id, the length and the tag. JP stores the
    // index, not the offset, so it is resolved through the label table.
    EXPECT_EQ(U32(b, stream + 14 + 5), 0u);
    EXPECT_EQ(b[stream + 23], 0x10);  // END 10000 = 0x2710
    EXPECT_EQ(b[stream + 24], 0x27);
    // END has no parameters and is just its four header bytes: 23 + 4 = 27.
    EXPECT_EQ(b.size(), stream + 27);

    CSnrBuffer reader;
    reader.Initialize();
    ASSERT_TRUE(reader.ReadMemory("SMALL", b.data(), b.size()));
    EXPECT_STREQ(reader.GetFileName(), "SMALL");
    EXPECT_EQ(reader.GetStreamOffset(), stream);
    ASSERT_TRUE(reader.JumpToLabel(1));
    EXPECT_EQ(reader.GetCmdID(), 10000);
    ASSERT_TRUE(reader.JumpToLoadPoint(3, 1));
    EXPECT_EQ(reader.GetPos(), 14);
    EXPECT_EQ(reader.GetCmdID(), 3);
    // With four labels the last index is 3. This and the two calls below each go one step past a
    // limit, and the position check after them shows that a failed jump does not move the cursor.
    EXPECT_FALSE(reader.JumpToLabel(4));
    EXPECT_FALSE(reader.JumpToLoadPoint(3, 2));
    EXPECT_FALSE(reader.JumpToLoadPoint(256, 0));
    EXPECT_EQ(reader.GetPos(), 14);
    // Only offsets where a command starts are accepted, here 0, 14 and 23, because reading from
    // the middle would take parameter bytes for an id.
    EXPECT_FALSE(reader.SeekBegin(3));  // inside MOV
    EXPECT_TRUE(reader.SeekBegin(23));
    EXPECT_EQ(reader.GetCmdID(), 10000);
    reader.NextCommand();
    EXPECT_TRUE(reader.IsFinish());
    EXPECT_EQ(reader.GetCmdID(), kSnrNoCommand);
    EXPECT_EQ(reader.GetNumParam(), 0);
    reader.NextCommand();  // stays at the end
    EXPECT_EQ(reader.GetPos(), 27);
}

TEST(SnrBuffer, ParameterTags)
{
    int32_t vars[kSnrValCount] = {};
    vars[7] = -42;
    char str[kSnrStrSlots][64] = {};
    std::strcpy(str[3], "three");
    CSnrBuffer reader;
    ASSERT_TRUE(LoadSnr(reader, "1234 9, v[7], \"abc\", (2 * 3), s[3], tag(9), -1\n0\n"));
    reader.SetValList(vars);
    for (int i = 0; i < kSnrStrSlots; ++i) reader.SetStrList(i, str[i]);
    EXPECT_EQ(reader.GetCmdID(), 1234);
    ASSERT_EQ(reader.GetNumParam(), 7);
    // The rows depend on their order. For a parameter that is not a string, GetStringParam still
    // gives the text of the last string read, so the texts change only at "abc" and at s[3].
    struct Row {
        bool isString;
        int32_t value;
        const char* text;  // what GetStringParam gives
    } rows[] = {
        {false, 9, ""},  {false, -42, ""}, {true, 0, "abc"},  {false, 6, "abc"},
        {true, 0, "three"}, {false, 0, "three"}, {false, -1, "three"},
    };
    const uint8_t* p = reader.GetParam();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(reader.IsStringParam(p), row.isString);
        EXPECT_EQ(reader.GetValueParam(p), row.value);
        EXPECT_STREQ(reader.GetStringParam(p), row.text);
        p = reader.NextParam(p);
    }
    // Past the last parameter: a "none" parameter, never the next command.
    EXPECT_FALSE(reader.IsStringParam(p));
    EXPECT_EQ(reader.GetValueParam(p), 0);
    // At the end NextParam returns the same pointer, so walking too far stays in place.
    EXPECT_EQ(reader.NextParam(p), p);
    reader.NextCommand();
    EXPECT_EQ(reader.GetNumParam(), 0);  // command 0 without parameters
}

TEST(SnrBuffer, StringEscapes)
{
    char str[kSnrStrSlots][64] = {};
    std::strcpy(str[0], "Zero");
    std::strcpy(str[200], "Two hundred");
    // The result must be exactly 64 characters, which shows that the insert stops at the field
    // size and not only at a zero byte.
    std::memset(str[5], 'x', 64);  // a full field without terminator: read up to its size
    CSnrBuffer reader;
    ASSERT_TRUE(LoadSnr(reader,
                        "1 \"a&b\", \"[{s[0]}]\", \"{s[200]}{s[0]}\", \"{s[300]}-\", \"{s[5]}\"\n"));
    for (int i = 0; i < kSnrStrSlots; ++i) reader.SetStrList(i, str[i]);
    const uint8_t* p = reader.GetParam();
    // "&&" is stored for '&'; "&" 0x01 0x80 inserts string variable 0.
    EXPECT_EQ(std::memcmp(p, "\x03" "a&&b", 6), 0);
    EXPECT_STREQ(reader.GetStringParam(p), "a&b");
    p = reader.NextParam(p);
    // The slot number is stored without a zero byte even for slot 0, so the first zero still ends
    // the text.
    EXPECT_EQ(std::memcmp(p, "\x03[&\x01\x80]", 7), 0);
    EXPECT_STREQ(reader.GetStringParam(p), "[Zero]");
    p = reader.NextParam(p);
    EXPECT_STREQ(reader.GetStringParam(p), "Two hundredZero");
    p = reader.NextParam(p);
    EXPECT_STREQ(reader.GetStringParam(p), "-");  // slot 300 is never bound
    p = reader.NextParam(p);
    EXPECT_EQ(std::string(reader.GetStringParam(p)), std::string(64, 'x'));
}

TEST(SnrBuffer, ExpandedTextIsCutAt511Bytes)
{
    char str[kSnrStrSlots][64] = {};
    std::memset(str[1], 'y', 63);
    std::string body;
    // Ten inserts of 63 characters would give 630. Eight fill 504 of the 511, and the ninth is cut
    // after 7, so the limit also applies in the middle of an insert.
    for (int i = 0; i < 10; ++i) body += "{s[1]}";
    CSnrBuffer reader;
    ASSERT_TRUE(LoadSnr(reader, "1 \"" + body + "\", \"" + std::string(600, 'z') + "\"\n"));
    for (int i = 0; i < kSnrStrSlots; ++i) reader.SetStrList(i, str[i]);
    const uint8_t* p = reader.GetParam();
    EXPECT_EQ(std::string(reader.GetStringParam(p)), std::string(511, 'y'));
    // The second parameter is found although the first was cut, since NextParam steps over the
    // stored text and not the expanded one.
    EXPECT_EQ(std::string(reader.GetStringParam(reader.NextParam(p))), std::string(511, 'z'));
}

TEST(SnrBuffer, LoneAmpersandAtTheEndIsDropped)
{
    // Written as raw bytes because the assembler doubles every '&'. In the second text the 'b' is
    // taken as the first half of a slot number whose second half is missing, so it is dropped
    // together with the '&'.
    for (const auto& text : {std::vector<uint8_t>{3, 'a', '&', 0}, std::vector<uint8_t>{3, 'a', '&', 'b', 0}}) {
        auto file = RawFile(OneCommand(1, text));
        CSnrBuffer reader;
        reader.Initialize();
        ASSERT_TRUE(reader.ReadMemory("AMP", file.data(), file.size()));
        EXPECT_STREQ(reader.GetStringParam(reader.GetParam()), "a");
    }
}

TEST(SnrBuffer, ExpressionTable)
{
    int32_t vars[kSnrValCount] = {};
    vars[4] = 11;
    struct Row {
        // Items run in postfix order on a stack. Kind 0 pushes its value and kind 1 pushes the
        // variable with that index; 2 to 6 add, subtract, multiply, divide and take the remainder
        // of the top two; -1 ends. The first row pushes 7 and 2, and kind 5 leaves 7 / 2 = 3.
        // Division rounds toward zero, so -7 and 2 give -3 with remainder -1. The value beside -1
        // is ignored, as the row with 99 shows.
        std::vector<std::pair<int32_t, int32_t>> items;
        int32_t want;
    } rows[] = {
        {{{0, 7}, {0, 2}, {5, 0}, {-1, 0}}, 3},
        {{{0, -7}, {0, 2}, {6, 0}, {-1, 0}}, -1},
        {{{0, 7}, {0, 2}, {2, 0}, {-1, 99}}, 9},
        {{{0, 7}, {0, 2}, {3, 0}, {-1, 0}}, 5},
        {{{0, 7}, {0, 2}, {4, 0}, {-1, 0}}, 14},
        {{{0, -7}, {0, 2}, {5, 0}, {-1, 0}}, -3},
        {{{0, 7}, {0, -2}, {6, 0}, {-1, 0}}, 1},
        {{{1, 4}, {0, 3}, {4, 0}, {-1, 0}}, 33},
        {{{1, 5000}, {-1, 0}}, 0},  // variable outside the bound table
        // 32-bit wrap-around.
        {{{0, INT32_MAX}, {0, 1}, {2, 0}, {-1, 0}}, INT32_MIN},
        {{{0, INT32_MIN}, {0, 1}, {3, 0}, {-1, 0}}, INT32_MAX},
        {{{0, 65536}, {0, 65536}, {4, 0}, {-1, 0}}, 0},
        {{{0, 0x10001}, {0, 0x10001}, {4, 0}, {-1, 0}}, 0x20001},
        // Defined division cases.
        {{{0, 5}, {0, 0}, {5, 0}, {-1, 0}}, 0},
        {{{0, 5}, {0, 0}, {6, 0}, {-1, 0}}, 0},
        {{{0, INT32_MIN}, {0, -1}, {5, 0}, {-1, 0}}, INT32_MIN},
        {{{0, INT32_MIN}, {0, -1}, {6, 0}, {-1, 0}}, 0},
        // Malformed: no items, a pop from an empty stack, an unknown kind.
        {{{-1, 0}}, 0},
        {{{0, 3}, {2, 0}, {-1, 0}}, 0},
        {{{0, 3}, {7, 0}, {-1, 0}}, 0},
        {{{0, 1}, {0, 2}, {-1, 0}}, 2},  // the top of the stack
    };
    for (const auto& row : rows) {
        auto file = RawFile(OneCommand(5, ExprParam(row.items)));
        CSnrBuffer reader;
        reader.Initialize();
        // The variables are bound before the read here and after it in other tests; a read keeps
        // the binding.
        reader.SetValList(vars);
        ASSERT_TRUE(reader.ReadMemory("EXPR", file.data(), file.size()));
        EXPECT_EQ(reader.GetValueParam(reader.GetParam()), row.want) << "row with " << row.items.size() << " items";
    }
}

TEST(SnrBuffer, ExpressionStackHoldsFiftyValues)
{
    // Every push is a 1 and the adds bring the stack down to one value, so the sum equals the
    // number of pushes. The 51st push does not fit, and the whole expression then gives 0 rather
    // than a partial sum.
    for (int pushes : {50, 51}) {
        std::vector<std::pair<int32_t, int32_t>> items;
        for (int i = 0; i < pushes; ++i) items.push_back({0, 1});
        for (int i = 1; i < pushes; ++i) items.push_back({2, 0});
        items.push_back({-1, 0});
        auto file = RawFile(OneCommand(5, ExprParam(items)));
        CSnrBuffer reader;
        reader.Initialize();
        ASSERT_TRUE(reader.ReadMemory("DEEP", file.data(), file.size()));
        EXPECT_EQ(reader.GetValueParam(reader.GetParam()), pushes == 50 ? 50 : 0) << pushes;
    }
}

TEST(SnrBuffer, AssembledInfixExpressions)
{
    int32_t vars[kSnrValCount] = {};
    vars[2] = 6;
    CSnrBuffer reader;
    // The third expression is 6 / 4 = 1, then 1 - -7 = 8. In the fourth, % and * have equal rank
    // and run left to right: 10 % 4 = 2, then 2 * 2 = 4. The last wraps around to the largest
    // int32.
    ASSERT_TRUE(LoadSnr(reader, "1 (1 + 2 * 3), ((1 + 2) * 3), (v[2] / 4 - -7), (10 % 4 * 2), (-2147483648 - 1)\n"));
    reader.SetValList(vars);
    const uint8_t* p = reader.GetParam();
    for (int32_t want : {7, 9, 8, 4, INT32_MAX}) {
        EXPECT_EQ(reader.GetValueParam(p), want);
        p = reader.NextParam(p);
    }
}

TEST(SnrBuffer, SetupParamLetters)
{
    const std::string src =
        "MOV 1, 2\n"
        "DEF 4, 1, 7, 0, 9, \"name\", (2 + 3)\n"
        "DEF 4, 2, 1, \"x\", 5\n"
        "DEF 4, 3, \"a\"\n"
        "DEF 4, 3, \"b\"\n"
        "DEF \"4\", 5, 1\n";
    CSnrBuffer reader;
    ASSERT_TRUE(LoadSnr(reader, src));

    // The start values differ from every expected result, so an output that was not written shows
    // up.
    uint8_t b1 = 9, b2 = 9;
    int32_t n1 = -1, n2 = -1;
    char text[16] = "default";
    ASSERT_TRUE(reader.GetSetupParam(4, 1, "BbNSn", &b1, &b2, &n1, text, &n2));
    // The row holds 7 here: B and b store a flag, 1 for any nonzero number.
    EXPECT_EQ(b1, 1);
    EXPECT_EQ(b2, 0);
    EXPECT_EQ(n1, 9);
    EXPECT_STREQ(text, "name");
    EXPECT_EQ(n2, 5);
    EXPECT_EQ(reader.GetPos(), 14);  // the cursor stays on the row

    // A wrong kind mid-row: the values before it are written, the rest keep their defaults.
    reader.SeekBegin(0);
    n1 = -1, n2 = -1;
    std::strcpy(text, "default");
    // The row holds 1, "x", 5. The first N takes 1, the second meets "x" and the call ends there,
    // before the text is touched.
    EXPECT_FALSE(reader.GetSetupParam(4, 2, "NNs", &n1, &n2, text));
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(n2, -1);
    EXPECT_STREQ(text, "default");
    // "N" then "S" on a row whose third value is a string stores nothing.
    reader.SeekBegin(0);
    n1 = -1;
    EXPECT_FALSE(reader.GetSetupParam(4, 3, "NS", &n1, text));
    EXPECT_EQ(n1, -1);
    // An unknown letter, or more values than the row holds.
    reader.SeekBegin(0);
    EXPECT_FALSE(reader.GetSetupParam(4, 1, "X", &n1));
    reader.SeekBegin(0);
    EXPECT_FALSE(reader.GetSetupParam(4, 3, "SS", text, text));
    EXPECT_STREQ(text, "a");
    // A letter whose output is of another kind is refused.
    reader.SeekBegin(0);
    // N writes four bytes and b1 has one, so the output's type is checked against the letter
    // before anything is stored.
    EXPECT_FALSE(reader.GetSetupParam(4, 1, "N", &b1));
    // Empty letters only find the row; a missing row leaves the cursor at the end.
    reader.SeekBegin(0);
    EXPECT_TRUE(reader.GetSetupParam(4, 2, ""));
    EXPECT_EQ(reader.GetCmdID(), 0);
    reader.SeekBegin(0);
    EXPECT_FALSE(reader.GetSetupParam(4, 5, ""));  // the group is a string there
    EXPECT_TRUE(reader.IsFinish());
    // Repeated rows: call again after NextCommand.
    reader.SeekBegin(0);
    std::vector<std::string> seen;
    // Without NextCommand in the body the search would find the same row again and never end.
    while (reader.GetSetupParam(4, 3, "S", text)) {
        seen.push_back(text);
        reader.NextCommand();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST(SnrBuffer, SetupTextIsCutToItsField)
{
    CSnrBuffer reader;
    ASSERT_TRUE(LoadSnr(reader, "DEF 0, 1, \"" + std::string(300, 'q') + "\"\n"));
    char small[8];
    // Only the array is passed, so its size comes from its type: seven characters and the
    // terminator fit in eight bytes. A plain char pointer would carry no size.
    ASSERT_TRUE(reader.GetSetupParam(0, 1, "S", small));
    EXPECT_STREQ(small, "qqqqqqq");
}

TEST(SnrBuffer, ScrambledFileReadsAsThePlainOne)
{
    // Lengths whose last 32-byte block is full and shorter.
    for (const std::string& tail : {std::string("MOV 1, 2\n"), std::string("MOV 1, 2\nEND\n"), std::string("LS \"abcdefg\"\n")}) {
        const std::string src = ".label a\n" + tail;
        auto plain = AssembleSnr(src);
        auto scrambled = AssembleSnr(src, true);
        // Without this check the test would also pass if scrambling changed nothing.
        ASSERT_NE(plain.bytes, scrambled.bytes);
        EXPECT_EQ(scrambled.plain, plain.bytes);
        CSnrBuffer reader;
        reader.Initialize();
        ASSERT_TRUE(reader.ReadMemory("SCR", scrambled.bytes.data(), scrambled.bytes.size()));
        EXPECT_TRUE(reader.WasScrambled());
        ASSERT_EQ(reader.GetFileSize(), plain.bytes.size());
        EXPECT_EQ(std::memcmp(reader.GetFileData(), plain.bytes.data(), plain.bytes.size()), 0);
        // Scrambling is its own inverse.
        std::vector<uint8_t> again = scrambled.bytes;
        // Works in place and keeps the length, so the same call both scrambles and restores. The
        // next test uses it to scramble an image of its own.
        SnrScramble(again.data(), again.size());
        EXPECT_EQ(again, plain.bytes);
    }
}

TEST(SnrBuffer, ScrambledFileWithoutTheMagicIsRefused)
{
    auto r = AssembleSnr("MOV 1, 2\n");
    std::vector<uint8_t> bad = r.bytes;
    // The byte is changed before scrambling, so the magic is found neither in the bytes as they
    // are nor after unscrambling.
    bad[3] = 'x';
    SnrScramble(bad.data(), bad.size());
    CSnrBuffer reader;
    reader.Initialize();
    EXPECT_FALSE(reader.ReadMemory("BAD", bad.data(), bad.size()));
    EXPECT_FALSE(reader.HasFile());
    EXPECT_TRUE(reader.IsFinish());
}

TEST(SnrBuffer, DamagedFilesAreRefused)
{
    // The source has a label, an expression, a string and a jump, which gives the different kinds
    // of damage something to act on.
    const std::string src = ".label a\nMOV 1, (2 + 3)\nLS \"name\"\nJP @a\n";
    for (bool scramble : {false, true}) {
        auto good = AssembleSnr(src, scramble);
        // Steps through the enum by number, so a kind added after kBadMagic is not covered until
        // this bound is moved.
        for (int d = int(snrasm::Damage::kTruncateHeader); d <= int(snrasm::Damage::kBadMagic); ++d) {
            std::vector<uint8_t> bad;
            // Stops here if the damage could not be made, since the refusal below would then prove
            // nothing.
            ASSERT_TRUE(snrasm::MakeDamaged(good, snrasm::Damage(d), bad)) << d;
            CSnrBuffer reader;
            reader.Initialize();
            EXPECT_FALSE(reader.ReadMemory("BAD", bad.data(), bad.size())) << "damage " << d << " scrambled " << scramble;
        }
    }
}

TEST(SnrBuffer, EveryPrefixOfAFileIsSafe)
{
    // The closing label is what makes every shorter length fail. Cutting off exactly the last JP
    // would leave only whole commands, but b would still point nine bytes past the end.
    auto good = AssembleSnr(".label a\nMOV 1, (2 + 3)\nLS \"name\"\nJP @a\n.label b\n");
    for (size_t n = 0; n <= good.bytes.size(); ++n) {
        CSnrBuffer reader;
        reader.Initialize();
        bool ok = reader.ReadMemory("CUT", good.bytes.data(), n);
        // Only the whole file has label b inside its stream.
        EXPECT_EQ(ok, n == good.bytes.size()) << n;
    }
}

TEST(SnrBuffer, OverlongNameIsRefused)
{
    auto r = AssembleSnr("END\n");
    CSnrBuffer reader;
    reader.Initialize();
    // The saved name field has 64 bytes including the terminator, so 63 characters is the longest
    // name. A longer one is refused, not shortened, because a shortened name could not find its
    // file again on Load.
    EXPECT_FALSE(reader.ReadMemory(std::string(64, 'n').c_str(), r.bytes.data(), r.bytes.size()));
    EXPECT_TRUE(reader.ReadMemory(std::string(63, 'n').c_str(), r.bytes.data(), r.bytes.size()));
    // A refused name is a failed read, not the success before it.
    EXPECT_FALSE(reader.ReadMemory(std::string(64, 'n').c_str(), r.bytes.data(), r.bytes.size()));
    EXPECT_NE(reader.GetReadError(), CSnrBuffer::kSnrReadOk);
    EXPECT_FALSE(reader.HasFile());
}

TEST(SnrBuffer, SaveRecordLayout)
{
    CSnrBuffer reader;
    ASSERT_TRUE(LoadSnr(reader, "MOV 1, 2\nEND\n", "START"));
    reader.NextCommand();
    std::vector<uint8_t> out;
    ByteWriter w(out);
    reader.Save(w);
    // 64 bytes of name, four of cursor and four of depth.
    ASSERT_EQ(out.size(), 72u);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data()), "START");
    for (size_t i = 5; i < 64; ++i) EXPECT_EQ(out[i], 0);
    // GetPos counts from the start of the stream and would be 14 here, while the record holds 1112
    // + 14 = 1126.
    EXPECT_EQ(U32(out, 64), uint32_t(kSnrHeaderSize + 14));  // from the start of the file
    EXPECT_EQ(U32(out, 68), 0u);
}
