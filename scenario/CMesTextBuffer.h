#pragma once
// The message-text layout: turns the message window's output list into text
// operations, one per character with its final place, plus page, clear, click
// and signal operations.
//
// Lines wrap at the right edge of the text rectangle; with kinsoku on, a line
// never begins with a character of the prohibition list when the break can be
// moved back inside the text being laid out; with textDown on, the first line
// of a narration gets an ideographic-space indent and the wrapped lines of a
// bracketed speech one character's indent. A line whose top would pass
// bottom - 1 starts a new page. The pen carries over from one message to the
// next. Pure byte logic: widths come from the font size, never from a font.
//
// Every fresh line places at least one character, so any text and any settings
// end. Writing stops at the room the caller gives.
#include <cstdint>

#include "scenario/MesTextOp.h"

constexpr int32_t kMesTextCells = 512;

class CMesTextBuffer {
public:
    // Every field zero.
    CMesTextBuffer();
    virtual ~CMesTextBuffer();
    CMesTextBuffer(const CMesTextBuffer&) = delete;
    CMesTextBuffer& operator=(const CMesTextBuffer&) = delete;

    // Always true.
    bool Initialize();
    // Nothing to free.
    void Release();

    const MESTEXTLAYOUT& GetLayout() const { return mLayout; }
    // Takes the settings, each held to its range (kMesFontSizeMin-Max for the
    // font size, +-kMesCoordLimit for the rectangle and the gaps, the window's
    // faces for the font index). The pen does not move.
    void SetLayout(const MESTEXTLAYOUT& layout);

    // Lays out `count` entries into at most `room` operations from `ops`: the
    // operations of the whole list, then one MESOP_END. The bracket count starts
    // at 0. When they do not fit, what fits is written, the end operation takes
    // the last slot and the answer is false (room below 1 writes nothing).
    bool Convert(const MesOutItem* items, int32_t count, MESTEXTOP* ops, int32_t room);
    // Lays one NUL-terminated text out from the pen into at most `room`
    // operations; `first` marks the first text of a page (for the paragraph
    // indent). A text of more than kMesTextCells characters is cut. Returns the
    // operations written (characters and page breaks).
    int32_t Convert(const char* text, MESTEXTOP* ops, int32_t room, bool first);

    // The pen to the next line (indented while a bracket is open).
    void ChangeLine();
    // The pen to the top left; with a slot, writes a MESOP_PAGE there and answers
    // the slot after it, else answers null.
    MESTEXTOP* ChangePage(MESTEXTOP* slot);

    // With kinsoku on: the character at `ch` is in the prohibition list.
    bool IsKinsoku(const char* ch) const;
    // With textDown on: the character at `ch` is an opening (list 0) or closing
    // (list 1) bracket.
    bool IsDownStr(const char* ch, int32_t list) const;

    int32_t GetX() const { return mnX; }
    int32_t GetY() const { return mnY; }
    int32_t GetNextLineY() const { return mnNextLineY; }
    int32_t GetBracketDepth() const { return mnBracketDepth; }

private:
    struct OpSink;

    int32_t LineStep() const;
    int32_t Advance(int32_t cell) const;
    bool PastBottom() const;
    bool PutPage(OpSink& sink);
    void SplitCells(const char* text, bool first);
    int32_t LineEnd(int32_t b) const;
    int32_t LayOut(const char* text, OpSink& sink, bool first);

    MESTEXTLAYOUT mLayout;
    int32_t mnX = 0;          // left edge of the next character
    int32_t mnY = 0;          // top of the current line
    int32_t mnNextLineY = 0;  // top of the line after it
    uint8_t mbIndented = 0;   // the line being laid out got the bracket indent
    char mCells[kMesTextCells][4];
    int32_t mnCellCount = 0;
    int32_t mnBracketDepth = 0;
    // The pen stands at the start of a line that holds nothing yet.
    bool mbFreshLine = true;
};
