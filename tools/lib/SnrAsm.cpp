/*
 * Translates scenario text into the binary scenario format and back, and makes deliberately broken
 * copies of an assembled file. Assemble goes over the lines twice: the first pass gives each label
 * its index, the second encodes commands into a stream while recording the offsets that labels and
 * load points mark. Only when no error was collected does it write header, tables and stream, and
 * scramble a copy on request. Disassemble reads a file through CSnrBuffer and prints text in the
 * same syntax, falling back to raw forms where the readable one would not assemble to the same
 * bytes. MakeDamaged uses the layout kept in the AsmResult to find the fields it overwrites.
 */
#include "tools/lib/SnrAsm.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "platform/Sjis.h"
#include "platform/ByteStream.h"
#include "core/SjisText.h"
#include "scenario/CSnrBuffer.h"
#include "scenario/SnrCommands.h"

namespace snrasm {
namespace {

// Bytes are cast to unsigned char before the ctype calls here and below, because UTF-8 bytes may
// be negative as char and that is undefined for those functions.
std::string Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string Upper(std::string s)
{
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Strips a ';' comment that is not inside a string.
std::string StripComment(std::string_view line)
{
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // Skips the escaped character, so that \" inside a string does not count as its end and a
        // later ';' stays text.
        if (quoted && c == '\\') {
            ++i;
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (!quoted && c == ';') return std::string(line.substr(0, i));
    }
    return std::string(line);
}

// Splits at top-level commas (outside quotes, parentheses, brackets and braces).
bool SplitParams(std::string_view text, std::vector<std::string>& out, std::string& error)
{
    out.clear();
    // Blank text means no parameters and is fine, while an empty place between or after commas, as
    // in "1,,2" or "1,", is an error further down.
    if (Trim(text).empty()) return true;
    int depth = 0;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
            continue;
        }
        if (c == '"') quoted = true;
        else if (c == '(' || c == '[' || c == '{') ++depth;
        else if (c == ')' || c == ']' || c == '}') --depth;
        else if (c == ',' && depth == 0) {
            // Commas inside brackets do not split, so "expr{0:1, -1:0}, 5" gives two parameters,
            // not three.
            out.push_back(Trim(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    if (quoted) {
        error = "string without its closing quote";
        return false;
    }
    if (depth != 0) {
        error = "unbalanced brackets";
        return false;
    }
    out.push_back(Trim(text.substr(start)));
    for (const auto& p : out)
        if (p.empty()) {
            error = "empty parameter";
            return false;
        }
    return true;
}

// Takes an optional sign, then decimal digits or 0x and hexadecimal digits; a leading zero alone
// does not mean octal, so "010" is 10. The whole trimmed text must be used up and lie within
// lo..hi. On failure *value is left unset.
bool ParseInt(std::string_view s, int64_t lo, int64_t hi, int64_t* value)
{
    std::string t = Trim(s);
    if (t.empty()) return false;
    bool neg = false;
    size_t i = 0;
    if (t[0] == '-' || t[0] == '+') {
        neg = t[0] == '-';
        i = 1;
    }
    int base = 10;
    if (t.size() > i + 1 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size()) return false;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        int d;
        char c = t[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * base + d;
        // Stops long before int64_t could overflow: v is at most 2^33 before each step, and one
        // more hexadecimal digit brings it to about 2^37.
        if (v > (int64_t(1) << 33)) return false;
    }
    if (neg) v = -v;
    if (v < lo || v > hi) return false;
    *value = v;
    return true;
}

// A 32-bit value: -2^31 .. 2^32 - 1 (wraps into i32).
bool ParseI32(std::string_view s, int32_t* out)
{
    int64_t v;
    // The range covers both signed and unsigned spellings, so 0xFFFFFFFF and -1 give the same
    // stored bits.
    if (!ParseInt(s, INT32_MIN, int64_t(UINT32_MAX), &v)) return false;
    *out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

// "v[12]" or "s[12]" with the given letter.
bool ParseIndexed(std::string_view s, char letter, int32_t* out)
{
    // The letter must be passed in lower case, as only the text is folded. Four characters is the
    // shortest form, "v[1]"; for "v[12]" the substring drops the two leading characters and the
    // bracket, leaving "12".
    std::string t = Trim(s);
    if (t.size() < 4 || std::tolower(static_cast<unsigned char>(t[0])) != letter || t[1] != '[' || t.back() != ']')
        return false;
    return ParseI32(std::string_view(t).substr(2, t.size() - 3), out);
}

// Encodes parameters for Assemble. The label map must be filled before the first EncodeParam call,
// which is what lets a command refer to a label defined further down.
struct Assembler {
    std::map<std::string, int> labelIndex;
    std::vector<Diagnostic> errors;
    // Set by the caller before each source line; Error stamps it on its messages.
    int line = 0;

    void Error(const std::string& m) { errors.push_back({line, m}); }

    // Yields the label's index in the label table, not its stream offset.
    bool LabelRef(std::string_view name, int32_t* out)
    {
        auto it = labelIndex.find(std::string(name));
        if (it == labelIndex.end()) {
            Error("unknown label @" + std::string(name));
            return false;
        }
        *out = it->second;
        return true;
    }

    // --- expressions (infix to postfix) ---
    struct ExprParser {
        Assembler& as;
        std::string_view s;
        size_t pos = 0;
        // Postfix output as (kind, value) pairs: kind 0 is a number, 1 a variable index, and 2 to
        // 6 are + - * / % with value 0.
        std::vector<std::pair<int32_t, int32_t>> items;
        bool ok = true;

        void Skip()
        {
            while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
        }
        // Records only the first error of an expression, so that one mistake does not produce a
        // message from each level of the recursion. It returns false so that callers can return it
        // directly.
        bool Fail(const std::string& m)
        {
            if (ok) as.Error("expression: " + m);
            ok = false;
            return false;
        }
        // Reads one operand: a parenthesised sum, a label, a variable or a number. Precedence
        // comes from the nesting, as Sum calls Product and Product calls Primary.
        bool Primary()
        {
            Skip();
            if (pos >= s.size()) return Fail("operand expected");
            char c = s[pos];
            if (c == '(') {
                ++pos;
                if (!Sum()) return false;
                Skip();
                if (pos >= s.size() || s[pos] != ')') return Fail("')' expected");
                ++pos;
                return true;
            }
            if (c == '@') {
                size_t b = ++pos;
                while (pos < s.size() && (std::isalnum(static_cast<unsigned char>(s[pos])) || s[pos] == '_')) ++pos;
                int32_t v;
                // LabelRef has already reported the unknown name, so ok is cleared without a
                // second message.
                if (!as.LabelRef(s.substr(b, pos - b), &v)) return ok = false;
                items.push_back({0, v});
                return true;
            }
            if ((c == 'v' || c == 'V') && pos + 1 < s.size() && s[pos + 1] == '[') {
                // The closing bracket is included in the piece handed to ParseIndexed, which
                // checks the whole "v[N]" form.
                size_t close = s.find(']', pos);
                int32_t v;
                if (close == std::string_view::npos || !ParseIndexed(s.substr(pos, close - pos + 1), 'v', &v))
                    return Fail("bad variable");
                items.push_back({1, v});
                pos = close + 1;
                return true;
            }
            size_t b = pos;
            // A sign here belongs to the literal, so "5 - -3" works, while "-(3)" is refused
            // because no digits follow the sign.
            if (c == '-' || c == '+') ++pos;
            while (pos < s.size() && std::isalnum(static_cast<unsigned char>(s[pos]))) ++pos;
            int32_t v;
            if (!ParseI32(s.substr(b, pos - b), &v)) return Fail("bad number '" + std::string(s.substr(b, pos - b)) + "'");
            items.push_back({0, v});
            return true;
        }
        // Emits the operator after both operands, and loops rather than recursing on the right, so
        // "8 / 4 / 2" is grouped as (8 / 4) / 2.
        bool Product()
        {
            if (!Primary()) return false;
            for (;;) {
                Skip();
                if (pos >= s.size()) return true;
                char c = s[pos];
                int kind = c == '*' ? 4 : c == '/' ? 5 : c == '%' ? 6 : 0;
                if (!kind) return true;
                ++pos;
                if (!Primary()) return false;
                items.push_back({kind, 0});
            }
        }
        // With Product binding tighter, "(1 + 2 * 3)" becomes 0:1, 0:2, 0:3, 4:0, 2:0.
        bool Sum()
        {
            if (!Product()) return false;
            for (;;) {
                Skip();
                if (pos >= s.size()) return true;
                char c = s[pos];
                int kind = c == '+' ? 2 : c == '-' ? 3 : 0;
                if (!kind) return true;
                ++pos;
                if (!Product()) return false;
                items.push_back({kind, 0});
            }
        }
    };

    bool EncodeExpr(std::string_view text, ByteWriter& w)
    {
        ExprParser p{*this, text, 0, {}, true};
        // The text starts with '(', so a single Primary call should consume all of it. Anything
        // left over, such as "+2" in "(1)+2", is an error: the whole expression needs its own
        // outer parentheses.
        if (!p.Primary()) return false;
        // Primary consumed the outer parentheses as a whole expression.
        p.Skip();
        if (p.pos != text.size()) {
            Error("expression: unexpected '" + std::string(text.substr(p.pos)) + "'");
            return false;
        }
        w.U8(kSnrTagExpr);
        for (auto& it : p.items) {
            w.I32(it.first);
            w.I32(it.second);
        }
        // The end item has kind -1; ParamSizeAt and InfixText look for it, and InfixText also
        // needs its value to be 0.
        w.I32(-1);
        w.I32(0);
        return true;
    }

    // Writes kind:value items exactly as given, for item lists that the infix syntax cannot
    // express. ParamText prints this form when InfixText gives up.
    bool EncodeRawExpr(std::string_view inner, ByteWriter& w)
    {
        std::vector<std::string> parts;
        std::string err;
        if (!SplitParams(inner, parts, err)) {
            Error("raw expression: " + err);
            return false;
        }
        if (parts.empty() || parts.back().rfind("-1:", 0) != 0) {
            Error("raw expression must end with its end item -1:value");
            return false;
        }
        w.U8(kSnrTagExpr);
        for (size_t i = 0; i < parts.size(); ++i) {
            size_t colon = parts[i].find(':');
            int32_t k, v;
            if (colon == std::string::npos || !ParseI32(std::string_view(parts[i]).substr(0, colon), &k) ||
                !ParseI32(std::string_view(parts[i]).substr(colon + 1), &v)) {
                Error("raw expression item '" + parts[i] + "'");
                return false;
            }
            // An earlier end item would make a reader stop there and take the remaining items for
            // further parameters.
            if (k == -1 && i + 1 != parts.size()) {
                Error("raw expression: end item before the last item");
                return false;
            }
            w.I32(k);
            w.I32(v);
        }
        return true;
    }

    // --- strings ---
    bool AppendUtf8(const std::string& utf8, std::string& out)
    {
        if (utf8.empty()) return true;
        std::string sj = platform::Utf8ToSjis(utf8);
        // A surplus '?' after conversion is taken as a character that CP932 lacks. Counting bytes
        // is reliable because 0x3F is never the second byte of a CP932 pair.
        if (std::count(sj.begin(), sj.end(), '?') != std::count(utf8.begin(), utf8.end(), '?')) {
            Error("text not representable in CP932: " + utf8);
            return false;
        }
        out += sj;
        return true;
    }

    // Ordinary text gathers in run as UTF-8 and is converted in one go. It has to be flushed
    // before each raw byte or insertion, otherwise those bytes would land ahead of the text that
    // precedes them.
    bool EncodeString(std::string_view lit, std::string& out)
    {
        // lit includes the quotes.
        std::string run;
        for (size_t i = 1; i + 1 < lit.size(); ++i) {
            char c = lit[i];
            if (c == '\\') {
                // The character after the backslash would be the closing quote, so there is
                // nothing left to escape.
                if (i + 2 >= lit.size()) {
                    Error("string: lone backslash");
                    return false;
                }
                char e = lit[++i];
                if (e == '"' || e == '\\' || e == '{' || e == '}') {
                    run += e;
                } else if (e == 'x') {
                    int64_t v;
                    // Both digits must lie before the closing quote. Zero is refused because a
                    // stored string ends at its first zero byte.
                    if (i + 3 > lit.size() - 1 || !ParseInt("0x" + std::string(lit.substr(i + 1, 2)), 0, 255, &v) ||
                        v == 0) {
                        Error("string: bad \\x escape (00 cannot be stored)");
                        return false;
                    }
                    if (!AppendUtf8(run, out)) return false;
                    run.clear();
                    // Goes straight to the output, past the CP932 conversion and the doubling of
                    // '&', so \x26 stores a single '&'.
                    out += char(v);
                    i += 2;
                } else {
                    Error(std::string("string: unknown escape \\") + e);
                    return false;
                }
                continue;
            }
            if (c == '&') {
                // A single '&' starts an insertion in the stored string, so a literal one is
                // stored doubled.
                run += "&&";
                continue;
            }
            if (c == '{') {
                size_t close = lit.find('}', i);
                if (close == std::string_view::npos || close >= lit.size() - 1) {
                    Error("string: '{' without '}' (write \\{ for the character)");
                    return false;
                }
                std::string inner = Trim(lit.substr(i + 1, close - i - 1));
                uint32_t v;
                int32_t index;
                if (ParseIndexed(inner, 's', &index)) {
                    if (index < 0 || index > 32766) {
                        Error("string: string variable out of range");
                        return false;
                    }
                    // The top bit marks a string variable and the rest holds index + 1, so s[0]
                    // becomes 0x8001, stored as the bytes 01 80.
                    v = 0x8000u | uint32_t(index + 1);
                    // Two low bytes cannot be stored: zero would end the string, as for s[255]
                    // (0x8100), and '&' would read as a doubled '&', as for s[37] (0x8026). The
                    // high byte is never zero here because of the top bit.
                    if ((v & 0xFF) == 0 || (v & 0xFF) == '&') {
                        Error("string variable " + std::to_string(index) +
                              " cannot be inserted into a string; pass it as a string-variable parameter s[" +
                              std::to_string(index) + "]");
                        return false;
                    }
                } else if (!inner.empty() && inner[0] == '&') {
                    int64_t raw;
                    // A raw value has no guaranteed top bit, so its high byte must be checked for
                    // zero as well.
                    if (!ParseInt(inner.substr(1), 0, 0xFFFF, &raw) || (raw & 0xFF) == 0 || (raw >> 8) == 0 ||
                        (raw & 0xFF) == '&') {
                        Error("string: raw insertion value cannot be stored");
                        return false;
                    }
                    v = uint32_t(raw);
                } else {
                    Error("string: bad insertion {" + inner + "}");
                    return false;
                }
                if (!AppendUtf8(run, out)) return false;
                run.clear();
                out += '&';
                // Low byte first; StringText puts the value together in the same order.
                out += char(v & 0xFF);
                out += char(v >> 8);
                // The loop's own increment then steps past the '}'.
                i = close;
                continue;
            }
            run += c;
        }
        return AppendUtf8(run, out);
    }

    // Recognises the form from the first characters and writes the tag byte with its payload. p
    // must not be empty, which SplitParams guarantees. On failure w may hold part of a parameter,
    // so the caller has to discard the body.
    bool EncodeParam(const std::string& p, ByteWriter& w)
    {
        int32_t v;
        if (p.front() == '"') {
            if (p.size() < 2 || p.back() != '"') {
                Error("bad string " + p);
                return false;
            }
            std::string bytes;
            if (!EncodeString(p, bytes)) return false;
            w.U8(kSnrTagString);
            w.Bytes(bytes.data(), bytes.size());
            w.U8(0);
            return true;
        }
        if (p.front() == '(') return EncodeExpr(p, w);
        if (p.rfind("expr{", 0) == 0 && p.back() == '}') return EncodeRawExpr(std::string_view(p).substr(5, p.size() - 6), w);
        if (p.rfind("tag(", 0) == 0 && p.back() == ')') {
            int64_t t;
            // Tags 1 to 5 are refused because they carry payload, and a bare tag byte would make a
            // reader take the following bytes for it.
            if (!ParseInt(std::string_view(p).substr(4, p.size() - 5), 0, 255, &t) || (t >= 1 && t <= 5)) {
                Error("tag(N) takes a tag without payload (0 or 6-255)");
                return false;
            }
            w.U8(uint8_t(t));
            return true;
        }
        if (p.front() == '@') {
            if (!LabelRef(std::string_view(p).substr(1), &v)) return false;
            // A label is stored as an ordinary number, so a disassembled file shows the index and
            // not the @name.
            w.U8(kSnrTagNumber);
            w.I32(v);
            return true;
        }
        if (ParseIndexed(p, 'v', &v)) {
            w.U8(kSnrTagValue);
            w.I32(v);
            return true;
        }
        if (ParseIndexed(p, 's', &v)) {
            w.U8(kSnrTagStrValue);
            w.I32(v);
            return true;
        }
        if (ParseI32(p, &v)) {
            w.U8(kSnrTagNumber);
            w.I32(v);
            return true;
        }
        Error("bad parameter '" + p + "'");
        return false;
    }
};

struct LabelDef {
    std::string name;
    // -1 means that no index was given and Assemble picks one.
    int fixed = -1;
    // Serves error messages and also lets the second pass match a .label line to its definition.
    int line = 0;
};

// ".label NAME", ".label NAME = 3", ".label = 3"
bool ParseLabelDirective(const std::string& rest, LabelDef& def, std::string& error)
{
    std::string t = Trim(rest);
    size_t eq = t.find('=');
    // The name may be missing when an index is given: " = 3" leaves an empty name and fixed = 3.
    std::string name = Trim(eq == std::string::npos ? t : t.substr(0, eq));
    if (eq != std::string::npos) {
        int64_t v;
        if (!ParseInt(t.substr(eq + 1), 0, 0x3FFFFFFF, &v)) {
            error = "bad label index";
            return false;
        }
        def.fixed = int(v);
    }
    // Only letters, digits and '_' are allowed, the same set that an @name in an expression is
    // scanned with. An empty name passes and is dealt with next.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            error = "bad label name '" + name + "'";
            return false;
        }
    if (name.empty() && def.fixed < 0) {
        error = "a label needs a name or an index";
        return false;
    }
    def.name = name;
    return true;
}

}  // namespace

std::string AsmResult::ErrorText() const
{
    std::string s;
    // Messages keep the order in which they were found, so those of the label pass come first and
    // line numbers can step back.
    for (const auto& e : errors) s += "line " + std::to_string(e.line) + ": " + e.message + "\n";
    return s;
}

// Source must be the text that was assembled, since commands are matched to it by line number
// alone.
std::string AsmResult::Listing(std::string_view source) const
{
    std::vector<std::string_view> lines;
    for (size_t b = 0; b <= source.size();) {
        size_t e = source.find('\n', b);
        if (e == std::string_view::npos) e = source.size();
        lines.push_back(source.substr(b, e - b));
        b = e + 1;
    }
    std::string out = "; stream  file    id    command        line  source\n";
    char buf[128];
    for (const auto& c : layout.commands) {
        const char* name = c.id == 0 ? "DEF" : snr::CommandNameOf(c.id);
        std::snprintf(buf, sizeof(buf), "%06X  %06X  %5u %-14s %5d  ", c.streamOffset, c.fileOffset, c.id,
                      name ? name : "?", c.line);
        out += buf;
        // Command lines count from 1, the vector from 0. A line outside the given source is left
        // blank.
        if (c.line >= 1 && size_t(c.line) <= lines.size()) out += Trim(lines[size_t(c.line - 1)]);
        out += '\n';
    }
    return out;
}

AsmResult Assemble(std::string_view source, const AsmOptions& options)
{
    AsmResult result;
    Assembler as;
    std::vector<std::string> lines;
    for (size_t b = 0; b <= source.size();) {
        size_t e = source.find('\n', b);
        if (e == std::string_view::npos) e = source.size();
        std::string l(source.substr(b, e - b));
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // Blank and comment-only lines are kept, so that index + 1 remains the source line number.
        lines.push_back(StripComment(l));
        b = e + 1;
    }

    // Pass 1: label indices (fixed ones first, then the lowest free index in order).
    std::vector<LabelDef> defs;
    for (size_t i = 0; i < lines.size(); ++i) {
        as.line = int(i + 1);
        std::string t = Trim(lines[i]);
        if (t.rfind(".label", 0) != 0) continue;
        LabelDef def;
        std::string err;
        def.line = as.line;
        if (!ParseLabelDirective(t.substr(6), def, err)) as.Error(err);
        else defs.push_back(def);
    }
    // Fixed indices are claimed before any free one is handed out. With ".label A", ".label B = 0"
    // and ".label C", B gets 0, A gets 1 and C gets 2.
    std::set<int> used;
    std::vector<int> defIndex(defs.size(), -1);
    for (size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].fixed < 0) continue;
        as.line = defs[i].line;
        if (!used.insert(defs[i].fixed).second) as.Error("label index " + std::to_string(defs[i].fixed) + " used twice");
        defIndex[i] = defs[i].fixed;
    }
    // Only ever moves up, because each index below it is already taken.
    int next = 0;
    for (size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].fixed >= 0) continue;
        while (used.count(next)) ++next;
        used.insert(next);
        defIndex[i] = next;
    }
    for (size_t i = 0; i < defs.size(); ++i) {
        // A label without a name still takes its table entry; it just cannot be referred to with
        // @.
        if (defs[i].name.empty()) continue;
        as.line = defs[i].line;
        if (!as.labelIndex.emplace(defs[i].name, defIndex[i]).second) as.Error("label " + defs[i].name + " defined twice");
    }
    // The table runs up to the highest index used, so a lone ".label = 3" makes four entries, and
    // entries without a definition keep offset 0.
    uint32_t labelCount = used.empty() ? 0 : uint32_t(*used.rbegin() + 1);
    if (labelCount > 1000000) as.Error("label index too large");
    std::vector<uint32_t> labels(labelCount, 0);

    // Pass 2: the stream.
    std::vector<uint8_t> stream;
    std::vector<std::vector<uint32_t>> loadPoints(256);
    // Tells a defined entry from a gap, which the offset cannot do, because 0 is also the valid
    // offset of the first command.
    std::vector<std::vector<bool>> loadSet(256);
    bool scramble = options.forceScramble;
    // Written to the header word at offset 16.
    uint32_t unused16 = 0;
    std::vector<uint8_t> reserved(64, 0);
    size_t labelDef = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        as.line = int(i + 1);
        std::string t = Trim(lines[i]);
        if (t.empty()) continue;
        if (t[0] == '.') {
            size_t sp = t.find_first_of(" \t");
            std::string word = Upper(t.substr(0, sp));
            std::string rest = sp == std::string::npos ? "" : Trim(t.substr(sp));
            if (word == ".LABEL") {
                // Definitions and .label lines come in the same order, so one counter is enough. A
                // line rejected in the first pass has no definition, and comparing line numbers
                // keeps it from using up the next label's.
                if (labelDef < defs.size() && defs[labelDef].line == as.line) {
                    // The stream size at this moment is the offset of the next command, or the end
                    // of the stream if none follows.
                    labels[size_t(defIndex[labelDef])] = uint32_t(stream.size());
                    ++labelDef;
                }
            } else if (word == ".LOADPOINT") {
                std::vector<std::string> parts;
                std::string r = rest;
                for (size_t b = 0; b < r.size();) {
                    size_t e = r.find_first_of(" \t,", b);
                    if (e == std::string::npos) e = r.size();
                    if (e > b) parts.push_back(r.substr(b, e - b));
                    b = e + 1;
                }
                int64_t table = 0, entry = 0;
                // One number is an entry of table 0, two are a table and an entry, so ".loadpoint
                // 5" and ".loadpoint 0 5" mean the same.
                bool ok = (parts.size() == 1 && ParseInt(parts[0], 0, 1000000, &entry)) ||
                          (parts.size() == 2 && ParseInt(parts[0], 0, 255, &table) && ParseInt(parts[1], 0, 1000000, &entry));
                if (!ok) {
                    as.Error(".loadpoint takes [table] entry");
                    continue;
                }
                auto& tab = loadPoints[size_t(table)];
                auto& set = loadSet[size_t(table)];
                // Entries may come in any order; those skipped over stay at offset 0.
                if (tab.size() <= size_t(entry)) {
                    tab.resize(size_t(entry) + 1, 0);
                    set.resize(size_t(entry) + 1, false);
                }
                if (set[size_t(entry)]) as.Error("load point defined twice");
                set[size_t(entry)] = true;
                tab[size_t(entry)] = uint32_t(stream.size());
            } else if (word == ".SCRAMBLE") {
                scramble = true;
            } else if (word == ".UNUSED") {
                int32_t v;
                if (!ParseI32(rest, &v)) as.Error(".unused takes a 32-bit number");
                unused16 = uint32_t(v);
            } else if (word == ".RESERVED") {
                // Two digits for each of the 64 reserved header bytes.
                if (rest.size() != 128) {
                    as.Error(".reserved takes 128 hexadecimal digits");
                    continue;
                }
                for (size_t k = 0; k < 64; ++k) {
                    int64_t v;
                    if (!ParseInt("0x" + rest.substr(2 * k, 2), 0, 255, &v)) as.Error(".reserved: bad digit");
                    else reserved[k] = uint8_t(v);
                }
            } else {
                as.Error("unknown directive " + word);
            }
            continue;
        }
        size_t sp = t.find_first_of(" \t");
        std::string word = Upper(t.substr(0, sp));
        std::string rest = sp == std::string::npos ? "" : t.substr(sp);
        std::vector<std::string> params;
        std::string err;
        if (!SplitParams(rest, params, err)) {
            as.Error(err);
            continue;
        }
        uint16_t id = 0;
        // Parameters are encoded into their own buffer first, because the command's length goes in
        // front of them and a failed command must leave nothing in the stream.
        std::vector<uint8_t> body;
        ByteWriter w(body);
        bool ok = true;
        if (word == "DEF") {
            id = snr::kCmdDefine;
        } else if (word == "CGROW" || word == "SCENEROW") {
            id = snr::kCmdDefine;
            if (params.empty()) {
                as.Error(word + " needs its group");
                continue;
            }
            if (word == "CGROW") {
                // The third number counts the parameters after the group. CGROW 7, "a", "b" is
                // stored as 100, 0, 2, 7, "a", "b": the first three are written here, and the loop
                // below adds the rest, group included.
                int32_t n = int32_t(params.size() - 1);
                w.U8(kSnrTagNumber), w.I32(100), w.U8(kSnrTagNumber), w.I32(0), w.U8(kSnrTagNumber), w.I32(n);
            } else {
                if (params.size() != 2) {
                    as.Error("SCENEROW takes a group and a name");
                    continue;
                }
                // SCENEROW 3, "x" is stored as 101, 0, 3, "x", with the last two written by the
                // loop below.
                w.U8(kSnrTagNumber), w.I32(101), w.U8(kSnrTagNumber), w.I32(0);
            }
        } else if (!snr::CommandIdOf(word.c_str(), &id)) {
            int64_t v;
            // A command without a known name can be written as its number, which is also how
            // Disassemble prints it.
            if (!ParseInt(word, 0, 65535, &v)) {
                as.Error("unknown command " + word);
                continue;
            }
            id = uint16_t(v);
        }
        for (size_t k = 0; k < params.size() && ok; ++k) ok = as.EncodeParam(params[k], w);
        if (!ok) continue;
        // The length field in the stream has only 16 bits.
        if (body.size() > 0xFFFF) {
            as.Error("a command's parameters exceed 65535 bytes");
            continue;
        }
        ListedCommand lc;
        // Only the stream offset is known yet. The file offset is filled in at the end, once the
        // size of the tables is fixed.
        lc.streamOffset = uint32_t(stream.size());
        lc.id = id;
        lc.line = as.line;
        result.layout.commands.push_back(lc);
        ByteWriter sw(stream);
        // Command layout: 16-bit id, 16-bit length of the parameters, then the parameters.
        sw.U16(id);
        sw.U16(uint16_t(body.size()));
        sw.Bytes(body.data(), body.size());
    }

    result.errors = as.errors;
    // Errors were gathered over the whole source so that they can be reported together; with any
    // of them no file is produced.
    if (!result.errors.empty()) return result;

    std::vector<uint8_t>& file = result.plain;
    ByteWriter fw(file);
    fw.Bytes(kSnrMagic, 16);
    fw.U32(unused16);
    fw.U32(labelCount);
    // The 256 counts take 1024 bytes, which puts the reserved bytes at offset 1048 and the end of
    // the header at 1112.
    for (int t = 0; t < 256; ++t) fw.U32(uint32_t(loadPoints[size_t(t)].size()));
    fw.Bytes(reserved.data(), 64);
    for (uint32_t v : labels) fw.U32(v);
    for (int t = 0; t < 256; ++t)
        for (uint32_t v : loadPoints[size_t(t)]) fw.U32(v);
    // Header plus both tables: 2 labels and 1 load point put the stream at 1112 + 8 + 4 = 1124.
    uint32_t streamStart = uint32_t(file.size());
    fw.Bytes(stream.data(), stream.size());

    result.layout.labelCount = labelCount;
    for (int t = 0; t < 256; ++t) result.layout.loadPointCounts[t] = uint32_t(loadPoints[size_t(t)].size());
    result.layout.streamStart = streamStart;
    for (auto& c : result.layout.commands) c.fileOffset = c.streamOffset + streamStart;
    // The unscrambled file stays in plain, because MakeDamaged needs readable fields to edit;
    // bytes is the copy that may be scrambled.
    result.bytes = file;
    result.scrambled = scramble;
    if (scramble) SnrScramble(result.bytes.data(), result.bytes.size());
    result.ok = true;
    return result;
}

// ---------------------------------------------------------------- disassembler
namespace {

// Assembled from single bytes, so p needs no alignment. The casts come before the shifts to keep
// the top byte from overflowing int.
uint32_t U32At(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
int32_t I32At(const uint8_t* p) { return static_cast<int32_t>(U32At(p)); }

void AppendHexByte(std::string& out, uint8_t b)
{
    char buf[8];
    std::snprintf(buf, sizeof(buf), "\\x%02X", b);
    out += buf;
}

// A stored CP932 character that converts to UTF-8 and back to the same bytes.
bool RoundTrips(const std::string& sj, std::string& utf8)
{
    utf8 = platform::SjisToUtf8(sj);
    // Conversion alone is not enough: CP932 holds some characters under two codes, and converting
    // back may pick the other one. Such bytes are then printed as \x escapes, which keep them
    // exact.
    return utf8.find("\xEF\xBF\xBD") == std::string::npos && platform::Utf8ToSjis(utf8) == sj;
}

// The reverse of EncodeString, for a zero-terminated string. Whatever it cannot show as text that
// encodes to the same bytes, it writes as escapes.
std::string StringText(const uint8_t* p)
{
    std::string out = "\"";
    for (size_t i = 0; p[i];) {
        uint8_t c = p[i];
        if (c == '&') {
            if (p[i + 1] == '&') {
                out += '&';
                i += 2;
                continue;
            }
            // Tested left to right, so nothing is read beyond the terminator when the string ends
            // right after '&'.
            if (p[i + 1] && p[i + 2]) {
                uint32_t v = uint32_t(p[i + 1]) | (uint32_t(p[i + 2]) << 8);
                // Undoes the + 1 of the encoder: 0x8005 gives s[4]. Without the top bit the value
                // is printed raw, as {&0x0141}.
                int32_t index = int32_t(v & 0x7FFF) - 1;
                char buf[32];
                if ((v & 0x8000) && index >= 0) std::snprintf(buf, sizeof(buf), "{s[%d]}", index);
                else std::snprintf(buf, sizeof(buf), "{&0x%04X}", v);
                out += buf;
                i += 3;
                continue;
            }
            // An '&' with too few bytes after it is written as \x26, since a plain one would be
            // doubled on the way back.
            AppendHexByte(out, c);
            ++i;
            continue;
        }
        if (c >= 0x20 && c < 0x7F) {
            if (c == '"' || c == '\\' || c == '{' || c == '}') out += '\\';
            out += char(c);
            ++i;
            continue;
        }
        std::string utf8;
        // Tries a two-byte character first, then a single-byte half-width katakana in 0xA1-0xDF.
        if (sjis::IsLead(c) && p[i + 1] && sjis::IsTrail(p[i + 1])) {
            std::string sj{char(c), char(p[i + 1])};
            if (RoundTrips(sj, utf8)) {
                out += utf8;
                i += 2;
                continue;
            }
        } else if (c >= 0xA1 && c <= 0xDF) {
            std::string sj{char(c)};
            if (RoundTrips(sj, utf8)) {
                out += utf8;
                ++i;
                continue;
            }
        }
        // Consumes one byte only. A following trail byte is looked at afresh and may come out as
        // plain text, but the assembled bytes are still the same.
        AppendHexByte(out, c);
        ++i;
    }
    out += '"';
    return out;
}

// Infix text for postfix items the assembler would write back the same way.
bool InfixText(const std::vector<std::pair<int32_t, int32_t>>& items, std::string& out)
{
    // The infix syntax always ends with -1:0, so another end value has to go through the raw form.
    if (items.empty() || items.back().first != -1 || items.back().second != 0) return false;
    std::vector<std::string> stack;
    for (size_t i = 0; i + 1 < items.size(); ++i) {
        auto [k, v] = items[i];
        if (k == 0) stack.push_back(std::to_string(v));
        else if (k == 1) stack.push_back("v[" + std::to_string(v) + "]");
        else if (k >= 2 && k <= 6 && v == 0 && stack.size() >= 2) {
            static const char* ops[] = {"", "", " + ", " - ", " * ", " / ", " % "};
            std::string b = stack.back();
            stack.pop_back();
            // Each operation gets its own parentheses, so precedence plays no part when it is read
            // back: 0:1, 0:2, 0:3, 4:0, 2:0 becomes "(1 + (2 * 3))".
            stack.back() = "(" + stack.back() + ops[k] + b + ")";
        } else return false;
    }
    if (stack.size() != 1) return false;
    // A lone value is wrapped too, as "(5)", because a bare 5 would be assembled as a number and
    // not as an expression.
    out = stack[0].front() == '(' ? stack[0] : "(" + stack[0] + ")";
    return true;
}

std::string ParamText(const uint8_t* p, size_t size)
{
    switch (p[0]) {
        case kSnrTagNumber: return std::to_string(I32At(p + 1));
        case kSnrTagValue: return "v[" + std::to_string(I32At(p + 1)) + "]";
        case kSnrTagStrValue: return "s[" + std::to_string(I32At(p + 1)) + "]";
        case kSnrTagString: return StringText(p + 1);
        case kSnrTagExpr: {
            std::vector<std::pair<int32_t, int32_t>> items;
            // Takes in the end item as well: InfixText checks it, and the raw form has to print
            // it.
            for (size_t at = 1; at + 8 <= size; at += 8) items.push_back({I32At(p + at), I32At(p + at + 4)});
            std::string infix;
            if (InfixText(items, infix)) return infix;
            std::string raw = "expr{";
            for (size_t i = 0; i < items.size(); ++i)
                raw += (i ? ", " : "") + std::to_string(items[i].first) + ":" + std::to_string(items[i].second);
            return raw + "}";
        }
        default: return "tag(" + std::to_string(p[0]) + ")";
    }
}

// Gives the size including the tag byte, which is how Disassemble and MakeDamaged step from one
// parameter to the next. p must be below end.
size_t ParamSizeAt(const uint8_t* p, const uint8_t* end)
{
    switch (p[0]) {
        case kSnrTagNumber:
        case kSnrTagValue:
        case kSnrTagStrValue: return 5;
        // Tag, text and terminating zero, so "ab" takes 4 bytes.
        case kSnrTagString: return std::strlen(reinterpret_cast<const char*>(p + 1)) + 2;
        case kSnrTagExpr: {
            size_t at = 1;
            while (p + at + 8 <= end && I32At(p + at) != -1) at += 8;
            // Adds the end item: the expression (5) takes 1 + 8 + 8 = 17 bytes.
            return at + 8;
        }
        default: return 1;
    }
}

}  // namespace

bool Disassemble(const std::vector<uint8_t>& file, std::string& text, std::string& error)
{
    CSnrBuffer reader;
    reader.Initialize();
    if (!reader.ReadMemory("DISASM", file.data(), file.size())) {
        error = "not a valid compiled scenario file";
        return false;
    }
    const uint8_t* data = reader.GetFileData();
    const size_t size = reader.GetFileSize();
    const size_t start = reader.GetStreamOffset();
    // Several marks can share an offset. Equal keys keep their order of insertion, so labels are
    // printed before load points.
    std::multimap<uint32_t, std::string> marks;  // stream offset -> directive
    // Each label is printed with its index fixed, so that numbers in the commands that refer to it
    // stay right after reassembly.
    for (uint32_t i = 0; i < reader.GetLabelCount(); ++i)
        marks.emplace(reader.GetLabelOffset(i), ".label L" + std::to_string(i) + " = " + std::to_string(i));
    for (int t = 0; t < 256; ++t)
        for (uint32_t i = 0; i < reader.GetLoadPointCount(t); ++i)
            marks.emplace(reader.GetLoadPointOffset(t, i),
                          t == 0 ? ".loadpoint " + std::to_string(i) : ".loadpoint " + std::to_string(t) + " " + std::to_string(i));

    text = "; compiled scenario file, " + std::to_string(size) + " bytes\n";
    if (reader.WasScrambled()) text += ".scramble\n";
    if (uint32_t u = U32At(data + 16)) text += ".unused " + std::to_string(u) + "\n";
    bool reservedUsed = false;
    // Offset 1048 follows the 16 bytes of magic, two 32-bit words and 256 counts. All-zero bytes
    // need no directive, as zero is the assembler's default.
    for (int i = 0; i < 64; ++i) reservedUsed |= data[1048 + i] != 0;
    if (reservedUsed) {
        std::string hex;
        char buf[4];
        for (int i = 0; i < 64; ++i) std::snprintf(buf, sizeof(buf), "%02X", data[1048 + i]), hex += buf;
        text += ".reserved " + hex + "\n";
    }
    auto emitMarks = [&](uint32_t offset) {
        auto range = marks.equal_range(offset);
        for (auto it = range.first; it != range.second; ++it) text += it->second + "\n";
    };
    const uint8_t* end = data + size;
    for (const uint8_t* p = data + start; p < end;) {
        emitMarks(uint32_t(p - data - start));
        uint16_t id = uint16_t(p[0] | (p[1] << 8));
        size_t bytes = size_t(p[2] | (p[3] << 8));
        const uint8_t* q = p + 4;
        const uint8_t* stop = q + bytes;
        std::vector<std::pair<const uint8_t*, size_t>> params;
        while (q < stop) {
            size_t n = ParamSizeAt(q, stop);
            params.push_back({q, n});
            q += n;
        }
        // With any set only the tag is checked; otherwise the number must equal want too.
        auto isNum = [&](size_t k, int32_t want, bool any) {
            return k < params.size() && params[k].first[0] == kSnrTagNumber && (any || I32At(params[k].first + 1) == want);
        };
        std::string line;
        size_t first = 0;
        // The short form is used only when the stored count equals the real number of remaining
        // parameters, since CGROW computes that count itself. Otherwise the row is printed as DEF
        // with all its numbers.
        if (id == 0 && params.size() >= 4 && isNum(0, 100, false) && isNum(1, 0, false) && isNum(2, 0, true) &&
            isNum(3, 0, true) && I32At(params[2].first + 1) == int32_t(params.size() - 4)) {
            line = "CGROW " + std::to_string(I32At(params[3].first + 1));
            first = 4;
        } else if (id == 0 && params.size() == 4 && isNum(0, 101, false) && isNum(1, 0, false) && isNum(2, 0, true)) {
            line = "SCENEROW " + std::to_string(I32At(params[2].first + 1));
            first = 3;
        } else {
            const char* name = id == 0 ? "DEF" : snr::CommandNameOf(id);
            line = name ? name : std::to_string(id);
        }
        for (size_t k = first; k < params.size(); ++k) {
            // A row form already has its group on the line, so its next parameter needs a comma;
            // after a plain command name the first one needs just a space.
            line += (k == first && first == 0) ? " " : ", ";
            line += ParamText(params[k].first, params[k].second);
        }
        text += line + "\n";
        p = stop;
    }
    // Marks at the very end of the stream have no command after them, so the loop has not printed
    // them.
    emitMarks(uint32_t(size - start));
    return true;
}

bool DamageByName(std::string_view name, Damage* damage)
{
    static const std::pair<const char*, Damage> names[] = {
        {"truncate-header", Damage::kTruncateHeader},    {"label-count-past-end", Damage::kLabelCountPastEnd},
        {"load-count-past-end", Damage::kLoadCountPastEnd}, {"label-past-end", Damage::kLabelPastEnd},
        {"label-off-boundary", Damage::kLabelOffBoundary}, {"param-length-past-end", Damage::kParamLengthPastEnd},
        {"expr-unterminated", Damage::kExprUnterminated}, {"string-unterminated", Damage::kStringUnterminated},
        {"truncate-stream", Damage::kTruncateStream},    {"bad-magic", Damage::kBadMagic},
    };
    // An unknown name returns false and leaves *damage as it was.
    for (const auto& n : names)
        if (name == n.first) {
            *damage = n.second;
            return true;
        }
    return false;
}

// Edits a copy of the plain file so that one thing is wrong with it. Returns false when the source
// lacks what the damage needs, such as a label or a string; out may then already hold the
// undamaged copy.
bool MakeDamaged(const AsmResult& good, Damage damage, std::vector<uint8_t>& out)
{
    if (!good.ok) return false;
    out = good.plain;
    const Layout& l = good.layout;
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    // Finds the first parameter with the tag; returns its file offset and size.
    auto findTag = [&](uint8_t tag, size_t* at, size_t* size) {
        for (const auto& c : l.commands) {
            const uint8_t* base = out.data();
            // Reads the length from the copy, so the search has to run before any bytes are
            // changed.
            size_t bytes = size_t(base[c.fileOffset + 2] | (base[c.fileOffset + 3] << 8));
            const uint8_t* q = base + c.fileOffset + 4;
            const uint8_t* stop = q + bytes;
            while (q < stop) {
                size_t n = ParamSizeAt(q, stop);
                if (q[0] == tag) {
                    *at = size_t(q - base);
                    *size = n;
                    return true;
                }
                q += n;
            }
        }
        return false;
    };
    size_t at = 0, size = 0;
    switch (damage) {
        case Damage::kTruncateHeader: out.resize(kSnrHeaderSize - 1); break;
        // Offset 20 holds the label count. With the file size as count, the table would need four
        // times the file's length.
        case Damage::kLabelCountPastEnd: put32(20, uint32_t(out.size())); break;
        // The count of the last load table, number 255; that many 4-byte entries cannot fit behind
        // the header.
        case Damage::kLoadCountPastEnd: put32(24 + 4 * 255, uint32_t(out.size() / 4)); break;
        case Damage::kLabelPastEnd:
            if (l.labelCount == 0) return false;
            // A label may sit exactly at the end of the stream, so the first bad offset is the
            // stream length plus 1.
            put32(l.labelTable, uint32_t(out.size() - l.streamStart + 1));
            break;
        case Damage::kLabelOffBoundary:
            if (l.labelCount == 0 || l.commands.empty()) return false;
            // Two bytes into the first command is its length field, inside the stream but not the
            // start of a command.
            put32(l.labelTable, l.commands[0].streamOffset + 2);
            break;
        case Damage::kParamLengthPastEnd: {
            if (l.commands.empty()) return false;
            size_t head = l.commands.back().fileOffset;
            // One more than the bytes that really follow the last command's 4-byte head.
            size_t len = out.size() - head - 4 + 1;
            if (len > 0xFFFF) len = 0xFFFF;
            out[head + 2] = uint8_t(len), out[head + 3] = uint8_t(len >> 8);
            break;
        }
        case Damage::kExprUnterminated:
            if (!findTag(kSnrTagExpr, &at, &size)) return false;
            // Steps over the kind fields only, the end item's included, so no -1 is left to stop
            // at.
            for (size_t k = at + 1; k < at + size; k += 8) put32(k, 0);  // every item becomes "push 0"
            break;
        case Damage::kStringUnterminated:
            if (!findTag(kSnrTagString, &at, &size)) return false;
            // The terminator and everything after it in the file become text.
            for (size_t k = at + size - 1; k < out.size(); ++k)
                if (out[k] == 0) out[k] = 'x';
            break;
        case Damage::kTruncateStream:
            if (l.commands.empty() || out.size() <= l.commands.back().fileOffset + 1) return false;
            // The last command then claims one byte more than the file has.
            out.resize(out.size() - 1);
            break;
        case Damage::kBadMagic: out[0] = 'X'; break;
    }
    // Scrambled again so that the copy matches the form of the good file; a copy with bad magic
    // stays plain.
    if (good.scrambled && damage != Damage::kBadMagic) SnrScramble(out.data(), out.size());
    return true;
}

}  // namespace snrasm
