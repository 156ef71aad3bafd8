#pragma once
// The records shared by the message-text layout and the message window: the
// window's output list entries (MesOutItem), the text operations the layout
// makes of them (MESTEXTOP), and the layout's settings (MESTEXTLAYOUT), which
// the scenario screen keeps in its save tail.
#include <cstddef>
#include <cstdint>
#include <string_view>

class ByteReader;
class ByteWriter;

// The window's operation slots; the operations of every message since the last
// clear share them.
constexpr int32_t kMesTextOpSlots = 512;
// The text of one output entry, NUL included.
constexpr size_t kMesOutTextBytes = 512;
// Faces in the window's font table; the layout holds font indices inside it.
constexpr int32_t kMesFontFaceCount = 1;

// Operation types. Any other type from 4 to 99 is kept as the code gave it.
enum MesTextOpType : int32_t {
    MESOP_END = 0,          // end of the message
    MESOP_PAGE = 1,         // wait for a click, scroll out, go on at the top
    MESOP_CHAR = 2,         // one character (or icon)
    MESOP_CLEAR = 3,        // clear the window
    MESOP_CLICK = 4,        // wait for a click
    MESOP_PARAG = 5,        // paragraph
    MESOP_BACKLOG_ON = 10,  // backlog recording on
    MESOP_BACKLOG_OFF = 11, // backlog recording off
};

// Output codes. 4-99 become an operation of that type; 100-354 are the icons
// 1-255 (code - 99).
enum MesOutCode : int32_t {
    MESCODE_CLEAR = 0,
    MESCODE_LINE = 1,
    MESCODE_PAGE = 2,
    MESCODE_CLICK = 3,
    MESCODE_ICON_FIRST = 100,
    MESCODE_ICON_LAST = 354,
};

// First byte of an icon character; the second is the icon number (1 = the first
// element of the icon sprite). A lone icon byte at a text's end has number 0,
// which names no icon.
constexpr char kMesIconByte = '\x01';

// One text operation. Only MESOP_CHAR uses the fields after the type; the other
// types leave them zero.
struct MESTEXTOP {
    int32_t nType;
    char szText[4];  // one or two bytes, then zeros
    int32_t nX, nY;  // top-left in window-image coordinates
    uint32_t nColor;
    uint32_t nShadowColor;
    int32_t nSize;
    int32_t nFontIndex;
    uint8_t bBold;
    uint8_t bShadow;
};

// One entry of the window's output list: a text (bText 1) or a code (bText 0).
struct MesOutItem {
    uint8_t bText;
    char szText[kMesOutTextBytes];  // NUL-terminated Shift-JIS
    int32_t nCode;

    // A text entry; a longer text is cut to kMesOutTextBytes - 1 bytes.
    void SetText(std::string_view text);
    void SetCode(int32_t code);
};

// The layout's settings: what the window sets up and the scenario screen saves.
// The rectangle is inclusive, in window-image coordinates.
struct MESTEXTLAYOUT {
    uint8_t bKinsoku;   // line-start prohibition on
    uint8_t bTextDown;  // paragraph and bracket indents on
    int32_t nLeft, nTop, nRight, nBottom;
    int32_t nLineGap;
    int32_t nCharGap;
    int32_t nFontIndex;
    int32_t nFontSize;  // character height; a two-byte character is this wide
    uint32_t nColor;    // ARGB
    uint32_t nShadowColor;
    uint8_t bBold;
    uint8_t bShadow;

    // The 44-byte record (the layout's part of the scenario screen's save tail).
    void Write(ByteWriter& out) const;
    // False on a short record. The values come back as stored: the layout holds
    // them to its ranges when they are set.
    bool Read(ByteReader& in);
};

constexpr size_t kMesTextLayoutRecordSize = 44;

// The ranges the layout holds its settings to, so that every character moves
// the pen and no sum leaves 32 bits, whatever a script or a save holds.
constexpr int32_t kMesFontSizeMin = 1;
constexpr int32_t kMesFontSizeMax = 600;  // the screen's height
constexpr int32_t kMesCoordLimit = 32767; // rectangle and gaps, either sign
