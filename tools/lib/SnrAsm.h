#pragma once
// Scenario assembler and disassembler: readable text (UTF-8) <-> compiled
// scenario and definition files (strings stored as CP932).
//
// Source syntax, one statement a line, ';' starts a comment:
//   NAME p, p, ...          a command by name (MOV, JP, ...) or by decimal id (1234 p, ...)
//   DEF group, row, v...    a definition row (command 0)
//   CGROW group, "a", ...   a picture-list row: command 0 with 100, 0, n, group, names
//   SCENEROW group, "name"  a scene-list row: command 0 with 101, 0, group, name
//   .label NAME [= index]   a label at the next command (index: fixed, else the lowest free one)
//   .label = index          an unnamed label with a fixed index
//   .loadpoint N            entry N of load-point table 0 at the next command
//   .loadpoint T N          entry N of load-point table T
//   .scramble               store the file scrambled
//   .unused N               the u32 at offset 16 of the header
//   .reserved HEX           the 64 bytes at offset 1048 (128 hex digits)
// Parameters:
//   123, -5, 0x10           number (tag 1)
//   @NAME                   number: the index of a label
//   v[5]                    integer variable (tag 2)
//   s[5]                    string variable (tag 5)
//   "text"                  string (tag 3); inside: \" \\ \{ \xNN, {s[N]} inserts string
//                           variable N, {&0xVVVV} a raw insertion value; '&' is stored as "&&"
//   ( expr )                expression (tag 4): numbers, @labels, v[N], + - * / %, parentheses
//   expr{k:v, k:v, ...}     raw expression items, the end item (-1:v) included
//   tag(N)                  a bare tag byte without payload (tags other than 1-5)
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace snrasm {

struct Diagnostic {
    int line = 0;
    std::string message;
};

struct ListedCommand {
    uint32_t streamOffset = 0;  // from the stream start
    uint32_t fileOffset = 0;    // from the start of the file
    uint16_t id = 0;
    int line = 0;               // source line, from 1
};

// Where the parts of an assembled file lie (the file before scrambling).
struct Layout {
    uint32_t labelCount = 0;
    uint32_t loadPointCounts[256] = {};
    uint32_t labelTable = 1112;
    uint32_t streamStart = 0;
    std::vector<ListedCommand> commands;
};

struct AsmResult {
    bool ok = false;
    std::vector<uint8_t> bytes;  // the file as written (scrambled when asked)
    std::vector<uint8_t> plain;  // the file before scrambling
    Layout layout;
    std::vector<Diagnostic> errors;
    bool scrambled = false;

    std::string ErrorText() const;
    // One line per command: stream offset, file offset, id, name, source line and its text.
    std::string Listing(std::string_view source) const;
};

struct AsmOptions {
    bool forceScramble = false;
};

AsmResult Assemble(std::string_view source, const AsmOptions& options = {});

// Text of any file the engine's reader accepts; false (with a reason) otherwise.
bool Disassemble(const std::vector<uint8_t>& file, std::string& text, std::string& error);

// Deliberately damaged files for negative tests, made from a good assembly.
enum class Damage {
    kTruncateHeader,      // cut inside the 1112-byte header
    kLabelCountPastEnd,   // the label count needs more table than the file has
    kLoadCountPastEnd,    // a load-point count past the end of the file
    kLabelPastEnd,        // label 0 points past the end of the stream
    kLabelOffBoundary,    // label 0 points inside the first command
    kParamLengthPastEnd,  // the last command's parameter byte count runs past the stream
    kExprUnterminated,    // the first expression loses its end item
    kStringUnterminated,  // the first string loses its terminator
    kTruncateStream,      // the last command is cut short
    kBadMagic,            // the magic is changed (and the file is not scrambled)
};
// False when the file has nothing the damage can apply to (no label, no expression...).
bool MakeDamaged(const AsmResult& good, Damage damage, std::vector<uint8_t>& out);
bool DamageByName(std::string_view name, Damage* damage);

}  // namespace snrasm
