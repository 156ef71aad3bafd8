#pragma once
// The save and load screen driven directly, on the dialog rig (services that
// record the flow's changes with their fades and music, the owner screen,
// message boxes, frames, clicks): the game state writes real save files into
// the test's own SAVE folder, fake glyphs draw the captions, and stand-ins
// answer for the question and the scenario screen.
//
// Pictures (made with the MGD encoder):
//   SL_B      800 x 600: rows 0-39 kBaseColor, the rest transparent
//   SL_P      elements 1-39 cells of 10 x 20, elements 40-44 the slot cells of
//             the five looks, kSlotCellW x kSlotCellH each; element e is
//             CellColor(e)
//   CONF03_B, CONF04_B, CONF_P  the confirmation dialog's overwrite and load
//             questions (transparent) and its buttons, for the tests that ask
//             the real dialog
// Hit map SL_C.BMP: background 255, each control's default place and cell size
// carrying its hit number.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/InstallPath.h"
#include "framework/CDIBButtonCtrl.h"
#include "game/CDIBConfScreen.h"
#include "game/CDIBSaveLoadScreen.h"
#include "graphics/CDIBSprite.h"
#include "platform/ByteStream.h"
#include "tools/lib/HitMap.h"
#include "tests/game/DialogRig.h"

namespace keva_test {

constexpr int kSlotCellW = 380, kSlotCellH = 46;
constexpr int kSmallCellW = 10, kSmallCellH = 20;
constexpr uint32_t kBaseColor = 0xFF304050;
constexpr uint32_t kThumbColor = 0xFF20C080;

// The slot cell of look s (0 normal ... 4 focused and disabled).
inline uint32_t SlotCellColor(int s) { return CellColor(40 + s); }

// The scenario screen a load makes.
class LoadedGame : public CDIBBaseScreen {
public:
    explicit LoadedGame(int32_t slot) : CDIBBaseScreen(nullptr), slot(slot) {}
    int32_t slot;
};

class SaveLoadRig {
public:
    struct Ask {
        CBaseGame* owner;
        int32_t mode, tag, fade;
        CBaseGame* caller;
    };

    explicit SaveLoadRig(const std::string& name) : d(name), services(d.services), save(d.save), boxes(d.boxes)
    {
        UseFakeGlyphs();
        SetInstallPath(d.Root() + "/");
        d.WriteBase("SL_B", kBaseColor, 40);
        std::vector<CellSize> cells(39, CellSize{kSmallCellW, kSmallCellH});
        cells.insert(cells.end(), 5, CellSize{kSlotCellW, kSlotCellH});
        d.WriteParts("SL_P", cells);
        d.WriteHitMap("SL_C.BMP", HitMapCommands());
        d.WriteBase("CONF03_B", 0, 0);
        d.WriteBase("CONF04_B", 0, 0);
        d.WriteParts("CONF_P", std::vector<CellSize>(10, CellSize{10, 10}));
        save.mpSaveSum = new CDIBImage();
        save.mpSaveSum->Create(kSaveSumWidth, kSaveSumHeight);
        save.mpSaveSum->FillFull(kThumbColor);
        save.SetSnrFileName("START");
        CDIBSaveLoadScreen::ResetStatic();
        CDIBConfScreen::ResetStatic();
        CDIBConfScreen::sLayout.szHitMap[0] = '\0';
        SaveLoadLinks& links = GetSaveLoadLinks();
        links.ask = [this](CBaseGame* owner, int32_t mode, int32_t tag, int32_t fade, CBaseGame* caller) {
            asks.push_back({owner, mode, tag, fade, caller});
            return true;
        };
        links.makeLoadGame = [this](int32_t slot) -> CDIBBaseScreen* {
            loads.push_back(slot);
            if (!makeLoads) return nullptr;
            made.push_back(std::make_unique<LoadedGame>(slot));
            return made.back().get();
        };
    }
    ~SaveLoadRig()
    {
        screen.reset();
        made.clear();
        GetSaveLoadLinks() = DefaultSaveLoadLinks();
        CDIBSaveLoadScreen::ResetStatic();
        CDIBConfScreen::ResetStatic();
        platform::SetWriteFaultForTest(nullptr);
        SetInstallPath("");
        mGlyphs.Restore();
    }

    // Opens the screen over `over` (the rig's flat picture by default).
    bool Open(bool saveMode, CBaseGame* over = nullptr)
    {
        screen.reset();
        auto s = std::make_unique<CDIBSaveLoadScreen>(over ? over : &d.owner);
        const uint8_t flag = saveMode ? 1 : 0;
        if (!s->Initialize(&flag)) return false;
        screen = std::move(s);
        return true;
    }

    void Frame(std::initializer_list<uint8_t> pressed = {}) { d.Frame(*screen, pressed); }
    // Chooses control `id` with the keys, from no focus at all.
    void Decide(int32_t id)
    {
        screen->SetForcusReq(kForcusKillAll);
        screen->UpdateForcus();
        d.Enter(*screen, id);
    }
    // Chooses with the mouse at (x, y) through the hit map.
    void Click(int32_t x, int32_t y) { d.Click(*screen, x, y); }

    // Writes slot `slot` as the game would (sub-title, the thumbnail picture).
    void WriteSave(int32_t slot, const std::string& subTitle)
    {
        CopyFixed(save.mSubTitle, sizeof save.mSubTitle, subTitle);
        ASSERT_TRUE(save.SaveGame(slot));
    }
    std::string SavePath(int32_t slot) const { return d.Root() + "/SAVE/" + CSaveData::SaveFileName(slot); }
    std::string Root() const { return d.Root(); }

    // Writes the definition file "SAVELOAD" from assembler source and reads it.
    void Rows(const std::string& source)
    {
        d.WriteDef("SAVELOAD", source);
        EXPECT_TRUE(CDIBSaveLoadScreen::SetupStatic());
    }

    CSpriteCache& Cache() { return *services.mpSpriteCache; }
    CDIBButtonCtrl* Button(int32_t id) { return screen ? screen->GetButton(id) : nullptr; }
    // Pixel (x, y) of the caption cell of `state` of slot button `id`.
    uint32_t CaptionPixel(int32_t id, int32_t state, int x, int y)
    {
        CDIBButtonCtrl* b = Button(id);
        CDIBSprite* c = b ? b->GetCaptionSprite() : nullptr;
        if (!c) return 0;
        const SprtInfo* cell = c->GetSprtInfo(CDIBSaveLoadScreen::sLayout.ctrl[id].nCell[state]);
        if (!cell) return 0;
        return c->GetRow(cell->y + y)[cell->x + x];
    }
    std::string BoxText(size_t i) const { return d.BoxText(i); }

    DialogRig d;
    DialogServices& services;
    CSaveData& save;
    platform::FakeMessageBox& boxes;
    std::unique_ptr<CDIBSaveLoadScreen> screen;
    std::vector<Ask> asks;
    std::vector<int32_t> loads;
    std::vector<std::unique_ptr<LoadedGame>> made;
    bool makeLoads = true;

private:
    void UseFakeGlyphs() { mGlyphs.UseFakeGlyphs(); }
    static std::string HitMapCommands()
    {
        std::string text = "fill 255\n";
        const SaveLoadLayout& l = CDIBSaveLoadScreen::DefaultLayout();
        for (int i = 0; i < kSaveLoadCtrls; ++i) {
            const bool slot = i >= SLBTN_SLOT;
            text += "rect " + std::to_string(l.ctrl[i].nX) + " " + std::to_string(l.ctrl[i].nY) + " " +
                    std::to_string(slot ? kSlotCellW : kSmallCellW) + " " +
                    std::to_string(slot ? kSlotCellH : kSmallCellH) + " " + std::to_string(l.ctrl[i].nHitNo) + "\n";
        }
        return text;
    }

    platform::FakeScope mGlyphs;
};

}  // namespace keva_test
