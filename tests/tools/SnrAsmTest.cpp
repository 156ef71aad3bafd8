/*
 * Exercises the scenario assembler and disassembler purely on text and bytes; no scenario is run.
 * Valid scripts go from text to bytes to text and back, and must come out unchanged, while
 * hand-written bytes pin the file layout independently of the assembler. The other tests cover
 * refused sources, the size limit of a command, the name table, the listing and a damaged file.
 * They share the Asm helper and the script table and keep no state between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ByteStream.h"
#include "scenario/CSnrBuffer.h"
#include "scenario/SnrCommands.h"
#include "tools/lib/SnrAsm.h"

namespace {

// Hands back failed results too and asserts nothing, so the refusal tests can use it as well as
// the others.
snrasm::AsmResult Asm(const std::string& src, bool scramble = false)
{
    snrasm::AsmOptions o;
    o.forceScramble = scramble;
    return snrasm::Assemble(src, o);
}

// The test scripts: every syntax form, plain and scrambled.
const char* const kScripts[] = {
    "MOV 5, 10\n",
    "",
    ".label top\n"
    "MOV 0, (v[1] + 2 * (3 - v[4]) / 5 % 6)\n"
    "IF v[0], 1, 3, @top\n"
    ".loadpoint 0\n"
    "LPT 0\n"
    "MSG 1, 2, \"\", \"こんにちは、世界。「テスト」＆ｶﾅ\"\n"
    "LS \"NEXT\"\n"
    ".label = 7\n"
    ".loadpoint 2 5\n"
    "END\n"
    ".label end\n",
    "1234 tag(0), tag(200), expr{0:1, 9:9, -1:77}, expr{-1:0}, (-2147483648), s[300], v[-1]\n"
    "DEF 1, 2, \"a\", 0x7fffffff, 4294967295\n"
    "CGROW 2, \"a\", \"b\", \"c\"\n"
    "CGROW 2\n"
    "SCENEROW 3, \"scene\"\n"
    "DEF 101, 0, 1, \"x\", \"y\"\n"
    "DEF 100, 0, 5, 1, \"short\"\n",
    "MSG 0, 0, \"\", \"a&b&&c {s[0]}{s[36]}{s[254]}{s[38]}{s[1000]} {&0x0105} \\{x\\} \\\"q\\\" \\\\ \\x81 \\x26\"\n"
    "MSG 0, 0, \"\", \"\\x7F\\x01\\xFF\\xA0\\x80 trail\\x81\\x26 end\\x26\"\n",
    ".unused 0x12345678\n"
    ".reserved 000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
    "202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F\n"
    "END\n",
};

}  // namespace

TEST(SnrAsm, AssembleDisassembleAssembleGivesTheSameBytes)
{
    for (const char* script : kScripts)
        for (bool scramble : {false, true}) {
            SCOPED_TRACE(script);
            auto a = Asm(script, scramble);
            ASSERT_TRUE(a.ok) << a.ErrorText();
            std::string text, error;
            ASSERT_TRUE(snrasm::Disassemble(a.bytes, text, error)) << error;
            // Assembled without the scramble option even when the first pass had it, so equal
            // bytes require the text itself to carry what the scrambled form needs.
            auto b = Asm(text);
            ASSERT_TRUE(b.ok) << b.ErrorText() << "\n" << text;
            EXPECT_EQ(a.bytes, b.bytes) << text;
            // And the text is stable.
            std::string again;
            ASSERT_TRUE(snrasm::Disassemble(b.bytes, again, error));
            EXPECT_EQ(text, again);
        }
}

TEST(SnrAsm, DisassemblesAHandMadeFileWithGapsAndOddEscapes)
{
    // Labels and load points at the end of the stream, a command id without a name,
    // a string with raw insertion values and a text that is not valid CP932.
    std::vector<uint8_t> f;
    ByteWriter w(f);
    w.Bytes(kSnrMagic, 16);
    w.U32(7);
    // Two labels and one load point, matching the three offsets written after the zero blocks.
    w.U32(2);
    w.U32(1);
    w.Zeros(4 * 255);
    w.Zeros(64);
    const char str[] = "\x81\x7F&\x01\x01&\x26&\x26x\xED\x40\xFA\x5C";
    // One leading byte plus the string with its NUL: 1 + 15 = 16. The id and the length take 4
    // bytes more, so offset 20 is the end of the stream, where label 0 and the load point sit.
    const uint32_t strParam = 1 + uint32_t(sizeof(str));
    w.U32(4 + strParam);  // label 0 at the end
    // Label 1 points at the only command, at the start of the stream.
    w.U32(0);
    w.U32(4 + strParam);  // load point 0 at the end
    w.U16(4242);
    w.U16(uint16_t(strParam));
    w.U8(3);
    w.Bytes(str, sizeof(str));
    std::string text, error;
    ASSERT_TRUE(snrasm::Disassemble(f, text, error)) << error;
    auto b = Asm(text);
    ASSERT_TRUE(b.ok) << b.ErrorText() << text;
    // The expected bytes were laid out by hand, so a layout mistake shared by the assembler and
    // the disassembler would still show here.
    EXPECT_EQ(b.bytes, f) << text;
}

TEST(SnrAsm, TextIsStoredAsCp932)
{
    auto a = Asm("LS \"あ＆A&\"\n");
    ASSERT_TRUE(a.ok);
    // The leading byte, two double-byte characters, the letter, the plain ampersand stored
    // doubled, and the NUL: 1 + 4 + 1 + 2 + 1 = 9 bytes, compared with the tail of the file. The
    // full-width ampersand is not doubled.
    const std::vector<uint8_t> want = {3, 0x82, 0xA0, 0x81, 0x95, 'A', '&', '&', 0};
    EXPECT_EQ(std::vector<uint8_t>(a.bytes.end() - 9, a.bytes.end()), want);
}

TEST(SnrAsm, RefusesWhatTheReaderCannotExpress)
{
    // Each message is a fragment searched for in the error text, so the wording around it may
    // change freely.
    struct Row {
        const char* source;
        const char* message;
    } rows[] = {
        {"MSG 0, 0, \"\", \"{s[37]}\"\n", "string-variable parameter s[37]"},
        {"MSG 0, 0, \"\", \"{s[255]}\"\n", "string-variable parameter s[255]"},
        {"LS \"\\x00\"\n", "\\x escape"},
        {"LS \"{&0x0026}\"\n", "raw insertion"},
        {"LS \"a{b\"\n", "without '}'"},
        {"LS \"\xF0\x9F\x98\x80\"\n", "CP932"},
        {"NOSUCH 1\n", "unknown command"},
        {"JP @nowhere\n", "unknown label"},
        {"MOV 1, 99999999999\n", "bad parameter"},
        {"MOV 1, (2 +)\n", "expression"},
        {"MOV 1, expr{0:1}\n", "end item"},
        {".label a\n.label a\n", "twice"},
        {".label a = 1\n.label b = 1\n", "twice"},
        {"MOV 1,, 2\n", "empty parameter"},
        {"LS \"open\n", "closing quote"},
        {"1 tag(3)\n", "tag(N)"},
        {"SCENEROW 1\n", "SCENEROW"},
        {".what\n", "unknown directive"},
    };
    for (const auto& row : rows) {
        auto a = Asm(row.source);
        EXPECT_FALSE(a.ok) << row.source;
        EXPECT_NE(a.ErrorText().find(row.message), std::string::npos) << row.source << " -> " << a.ErrorText();
        // The size check guards errors[0], since EXPECT_FALSE above does not stop the test. Source
        // lines count from 1.
        if (!a.errors.empty()) {
            EXPECT_GE(a.errors[0].line, 1);
        }
    }
    // 36 and 254 lie just below the refused 37 and 255 and must pass. The scripts above also use
    // s[38] and s[1000], so numbers are refused singly, not from some limit upward.
    EXPECT_TRUE(Asm("LS \"{s[36]}{s[254]}\"\n").ok);
}

TEST(SnrAsm, CommandLimitOf65535ParameterBytes)
{
    // The leading byte and the NUL add 2 to the text: 65532 gives 65534 and fits, 65534 gives
    // 65536 and is one byte more than a 16-bit length can hold.
    EXPECT_TRUE(Asm("LS \"" + std::string(65532, 'a') + "\"\n").ok);
    EXPECT_FALSE(Asm("LS \"" + std::string(65534, 'a') + "\"\n").ok);
}

TEST(SnrAsm, CommandNamesAndIds)
{
    for (const auto& c : snr::kCommands) {
        auto a = Asm(std::string(c.name) + "\n");
        ASSERT_TRUE(a.ok) << c.name;
        // The id is stored low byte first at the very start of the stream.
        EXPECT_EQ(a.bytes[a.layout.streamStart] | (a.bytes[a.layout.streamStart + 1] << 8), c.id) << c.name;
        uint16_t id = 0;
        ASSERT_TRUE(snr::CommandIdOf(c.name, &id));
        EXPECT_STREQ(snr::CommandNameOf(id), c.name);
    }
    // Names match in either case, and a bare number stands for the command with that id.
    EXPECT_EQ(Asm("mov 1, 2\n").bytes, Asm("5 1, 2\n").bytes);
    EXPECT_EQ(snr::CommandNameOf(0), nullptr);
}

TEST(SnrAsm, ListingMapsCommandsToSourceLines)
{
    const std::string src = "; header\nMOV 5, 10\n\n.label x\nJP @x ; back\nEND\n";
    auto a = Asm(src);
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.layout.commands.size(), 3u);
    EXPECT_EQ(a.layout.commands[0].line, 2);
    EXPECT_EQ(a.layout.commands[1].line, 5);
    // MOV takes 4 bytes of id and length and 10 of parameters, so JP starts at 14. The label line
    // adds nothing to the stream.
    EXPECT_EQ(a.layout.commands[1].streamOffset, 14u);
    EXPECT_EQ(a.layout.commands[2].line, 6);
    std::string listing = a.Listing(src);
    // The second column is the offset in the file: 16 + 12 + 1020 + 64 bytes of header and 4 for
    // the one label make 1116, and 1116 + 14 = 1130, which is 46A in hex.
    EXPECT_NE(listing.find("00000E  00046A      3 JP                 5  JP @x ; back"), std::string::npos) << listing;
}

TEST(SnrAsm, DisassemblerRefusesInvalidFiles)
{
    auto a = Asm("MOV 1, (2)\n");
    std::vector<uint8_t> bad;
    // The source needs the parenthesised value, as this kind of damage applies to an expression.
    ASSERT_TRUE(snrasm::MakeDamaged(a, snrasm::Damage::kExprUnterminated, bad));
    std::string text, error;
    EXPECT_FALSE(snrasm::Disassemble(bad, text, error));
    EXPECT_FALSE(error.empty());
}
