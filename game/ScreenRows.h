#pragma once
// The screens' layouts as rows of their definition files.
//
// Every game screen keeps its layout (image names, control places and cells,
// focus jumps, times) in static values with compiled defaults, overwritten once
// at start-up from the rows of the screen's definition file in the MSD source.
// One loader reads every screen: a screen describes its rows in one table.
//
// Rules of the loader:
// - A row is found wherever the file holds it (each lookup starts at the top of
//   the file); a missing row keeps its defaults.
// - Values are written in letter order. The first value of the wrong kind and
//   all after it keep their defaults; so do the values a short row lacks.
// - An "S" value is copied into its field cut to the field's size, NUL included.
// - Jump rows: every row of a control is read, whatever order the file holds
//   them in; each names the row k (0-255) of the control's jump table it fills;
//   another k is ignored.
#include <cstddef>
#include <cstdint>

#include "framework/CtrlParam.h"

class CSnrBuffer;

// Definition groups: the first value of every definition row.
enum ScreenGroup : int32_t {
    kGroupTitle = 0,
    kGroupConf = 1,
    kGroupOption = 2,
    kGroupMesWnd = 3,
    kGroupSaveLoad = 4,
    kGroupOmake = 5,
};

// One row: its values go, in letter order, into consecutive fields starting at
// `dest`, laid out as a struct of those fields would be: "N" a 4-byte aligned
// int32_t, "B" a uint8_t, "S" a char field of `textSize` bytes (0: the rest of
// the destination). `size` is the destination's whole size; a row whose
// letters need more is not read.
struct ScreenRow {
    int32_t row;
    const char* letters;
    void* dest;
    size_t size;
    size_t textSize = 0;
};

// The layout values of one control.
constexpr int kCtrlCellMax = 10;
struct CtrlLayout {
    int32_t nHitNo;
    int32_t nX, nY;
    int32_t nCell[kCtrlCellMax];  // 5 used by a button, 10 by a check box or slider
    int32_t nJump[kJumpRows][kJumpDirs];
};

// Default jump table: row 0 all -1 (no move), the other rows 0.
void ResetCtrlJump(CtrlLayout& layout);
// A control with hit number `hitNo`, place (x, y), cells and the default jumps.
void SetCtrlLayout(CtrlLayout& layout, int32_t hitNo, int32_t x, int32_t y, const int32_t* cells, int cellCount);

// The four rows of every control of a screen: control i has its hit number at
// hitBase + i ("N"), its place at posBase + i ("NN"), its cells at cellBase + i
// (one "N" per cell), its jump rows at jumpBase + i ("NNNNNN": k, up, down,
// left, right, tab).
struct ScreenCtrlRows {
    int32_t count;
    int32_t hitBase, posBase, cellBase, jumpBase;
    CtrlLayout* ctrls;     // count entries
    const int32_t* kinds;  // CtrlKind of each control: a button has 5 cells, the others 10
};

// Cells of a control kind.
inline int CtrlCellCount(int32_t kind) { return kind == CTRL_BUTTON ? 5 : kCtrlCellMax; }

struct ScreenRowTable {
    int32_t group;
    const char* fileName;  // the group's file in the MSD source
    const ScreenRow* rows;
    size_t rowCount;
    const ScreenCtrlRows* ctrls;  // null: the screen has no control rows
};

// Reads the table's file from the MSD source into the layout; false when the
// file cannot be read (every default stays).
bool ReadScreenRows(const ScreenRowTable& table);
// The same from a reader that holds the file.
void LoadScreenRows(CSnrBuffer& reader, const ScreenRowTable& table);
