#pragma once
// The choice screen: buttons described by the game state's choice items,
// shown over the scenario screen's picture (and an optional base image). The
// picked item's id goes into a game variable and the screen returns to the
// scenario; the right button or Escape store the cancel value.
#include <cstdint>

#include "game/CDIBGameScreen.h"

constexpr int kSelectImageBytes = 260;
constexpr int kSelectItemMax = 256;
// What a cancelled (or impossible) choice stores.
constexpr int32_t kSelectCancel = -1;

// The parameter of Initialize, filled by SELECT.
struct SelectParam {
    int32_t nValue;                  // game variable that receives the result (0-1999)
    char szImage[kSelectImageBytes];  // base sprite over the caller's picture; "" none
    int32_t nCount;                  // items shown (1 at least)
    int32_t nItem[kSelectItemMax];   // indices of the game state's choice items
};

class CDIBSelectScreen : public CDIBGameScreen {
public:
    explicit CDIBSelectScreen(CBaseGame* parent);
    ~CDIBSelectScreen() override;

    using CDIBGameScreen::Initialize;
    bool Initialize(const SelectParam* param);
    void Move(int32_t ms) override;
    // Stores the value and returns to the scenario.
    void OnClose(int32_t value);

    const SelectParam& GetParam() const { return mParam; }

protected:
    void OnCancel() override;
    void OnDecide(int32_t id) override;

    SelectParam mParam = {};
};
