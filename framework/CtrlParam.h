#pragma once
// The control descriptor: what a screen fills from its layout to build a control.
// Plain record; the screens clear it, fill it and hand it to MakeControl.
#include <cstdint>
#include <cstring>

constexpr int kCtrlNameBytes = 256;
constexpr int kJumpRows = 256;
constexpr int kJumpDirs = 5;  // up, down, left, right, Tab

enum CtrlKind : int32_t {
    CTRL_BUTTON = 1,
    CTRL_CHECK = 2,
    CTRL_SCROLL = 3,
    CTRL_IMAGE = 100,
};

enum JumpDir : int32_t { JUMP_UP = 0, JUMP_DOWN = 1, JUMP_LEFT = 2, JUMP_RIGHT = 3, JUMP_TAB = 4 };

struct CtrlButtonTail {
    int32_t nCell[5];
    uint8_t bBlend;
};

struct CtrlCheckTail {
    int32_t nCell[10];
    uint8_t bCheck;
};

struct CtrlScrollTail {
    int32_t nCell[10];  // 0-4 track, 5-9 thumb, by state
    int32_t nPos;
    int32_t nType;  // 0 horizontal, 1 vertical
    int32_t nMin;
    int32_t nMax;
    int32_t nStartMargin;
    int32_t nEndMargin;
};

struct CtrlImageTail {
    int32_t nCell;
};

struct CtrlParam {
    char szParts[kCtrlNameBytes];
    char szHitMap[kCtrlNameBytes];  // "" = the kind's own hit test
    int32_t nID;
    int32_t nHitNo;
    uint8_t bShow;
    uint8_t bEnable;
    int32_t nX;
    int32_t nY;
    uint32_t nColor;  // 0xFFFFFFFF = no modulation
    uint8_t bEnterSE;
    uint8_t bOncurSE;
    int32_t nJumpCount;
    int32_t nJump[kJumpRows][kJumpDirs];  // target ids, -1 = none
    uint8_t bCancelSE;
    union {
        CtrlButtonTail button;
        CtrlCheckTail check;
        CtrlScrollTail scroll;
        CtrlImageTail image;
    };

    void Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    // Every jump entry of every row set to -1 (no move).
    void ClearJump()
    {
        for (auto& row : nJump)
            for (int32_t& v : row) v = -1;
    }
};
