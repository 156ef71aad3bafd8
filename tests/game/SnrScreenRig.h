#pragma once
// The scenario screen driven frame by frame: the message window rig's services
// and pictures, a scenario written from assembler source, a fake clock, the
// game state set up over the rig's folder (its SAVE folder is the rig's own),
// save slots kept in memory, and stand-in makers for the screens that come
// from elsewhere. A test may run a real screen flow instead of moving the
// screen itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/InstallPath.h"
#include "framework/CDIBBaseScreen.h"
#include "game/CDIBMesWnd.h"
#include "game/CDIBSnrScreen.h"
#include "game/SaveSlots.h"
#include "game/ScreenOpeners.h"
#include "graphics/CDIBImage.h"
#include "platform/Backends.h"
#include "platform/ByteStream.h"
#include "scenario/CSnrBuffer.h"
#include "tests/game/MesWndRig.h"
#include "tests/support/InterpRig.h"
#include "tests/support/SnrFixture.h"

namespace keva_test {

// A screen that stands for one that is not part of the scenario screen: it
// remembers how it was made and shows one colour.
class StandInScreen : public CDIBBaseScreen {
public:
    StandInScreen(CBaseGame* owner, std::string what) : CDIBBaseScreen(owner), kind(std::move(what)) {}
    bool Setup()
    {
        if (!Initialize()) return false;
        // What the screens shown over their owner put under their picture.
        if (mpParent) mpParent->CopyImage(mpBackImage);
        mpBackImage->Copy(mpDrawImage, 0, 0, 0, 0, mpBackImage->GetWidth(), mpBackImage->GetHeight());
        return true;
    }
    CBaseGame* Owner() const { return mpParent; }
    std::string kind;
    ConfParam conf = {};
    MovieParam movie = {};
    bool save = false;
    int32_t arg = 0;
};

// The game's own flow without the start-up check of the first scenario.
class TestFlow : public CRootFlow {
protected:
    bool CheckStartScenario() override { return true; }
};

// Save slots in memory: what the scenario screen needs of a saved game (the
// play's variables, string variables and the scenario-state blob).
class MemorySlots {
public:
    explicit MemorySlots(CSaveData& save) : mSave(save)
    {
        GetSaveSlotOps() = {[this](int32_t slot) { return Save(slot); }, [this](int32_t slot) { return Load(slot); },
                            [this](int32_t slot) { return readable && mSlots.count(slot) != 0; }};
    }
    ~MemorySlots() { ResetSaveSlotOps(); }
    MemorySlots(const MemorySlots&) = delete;
    MemorySlots& operator=(const MemorySlots&) = delete;

    bool Save(int32_t slot)
    {
        saves.push_back(slot);
        if (failWrites) return false;
        Slot& s = mSlots[slot];
        std::memcpy(s.values, mSave.mnValue, sizeof s.values);
        std::memcpy(s.strings, mSave.mStrValue, sizeof s.strings);
        s.blob.assign(mSave.mpStateBuffer, mSave.mpStateBuffer + mSave.mnStateSize);
        return true;
    }
    bool Load(int32_t slot)
    {
        loads.push_back(slot);
        auto it = mSlots.find(slot);
        if (it == mSlots.end()) return false;
        std::memcpy(mSave.mnValue, it->second.values, sizeof it->second.values);
        std::memcpy(mSave.mStrValue, it->second.strings, sizeof it->second.strings);
        if (!it->second.blob.empty())
            std::memcpy(mSave.mpStateBuffer, it->second.blob.data(), it->second.blob.size());
        mSave.mnStateSize = int32_t(it->second.blob.size());
        return true;
    }
    std::vector<uint8_t>& Blob(int32_t slot) { return mSlots[slot].blob; }
    bool Has(int32_t slot) const { return mSlots.count(slot) != 0; }

    bool readable = true;
    bool failWrites = false;
    std::vector<int32_t> saves, loads;

private:
    struct Slot {
        int32_t values[kSavePlayValues];
        char strings[kSaveStrCount][kSaveNameSize];
        std::vector<uint8_t> blob;
    };
    CSaveData& mSave;
    std::map<int32_t, Slot> mSlots;
};

class SnrScreenRig : public MesWndRig {
public:
    explicit SnrScreenRig(const std::string& name, const Options& options = {}) : MesWndRig(name, options), slots(save)
    {
        mClockScope.Use(mClock);
        platform::MakeDirectory(Root() + "/VOICE");
        mVoice.Initialize((Root() + "/").c_str(), "VOICE", ".OGG");
        services.mpFileJoin[game::VOICE] = &mVoice;
        SetInstallPath(Root() + "/");
        save.Initialize();
        save.SetSnrFileName("TEST");
        ResetScreenMakers();
        // The rig's folder has no title pictures: leaving for the title ends
        // the play unless a test sets a title up.
        GetScreenMakers().title = nullptr;
    }
    ~SnrScreenRig()
    {
        // The screens go first: they hand their pictures back to the cache.
        services.flow = nullptr;
        mFlow.reset();
        screen.reset();
        // Without a flow the screens handed over are the rig's.
        std::vector<CDIBBaseScreen*> handed;
        for (const TestServices::Change& c : services.mChanged)
            if (c.next && std::find(handed.begin(), handed.end(), c.next) == handed.end()) handed.push_back(c.next);
        for (CDIBBaseScreen* s : handed) delete s;
        ResetScreenMakers();
        save.Release();
        SetInstallPath("");
    }

    // Writes an assembled scenario (or definition file) into the MSD folder as NAME.MSD.
    bool WriteScript(const std::string& name, const std::string& source)
    {
        snrasm::AsmResult r = AssembleSnr(source);
        EXPECT_TRUE(r.ok) << r.ErrorText();
        if (!r.ok) return false;
        WriteFileBytes(Root() + "/MSD/" + name + ".MSD", std::string(r.bytes.begin(), r.bytes.end()));
        return true;
    }

    // A new game of `source` (file "TEST"), owned by the test unless a flow runs.
    CDIBSnrScreen* Start(const std::string& source, CBaseGame* owner = nullptr, const std::string& music = "")
    {
        if (!WriteScript("TEST", source)) return nullptr;
        auto s = std::make_unique<CDIBSnrScreen>(owner);
        SnrScreenParam param = {};
        CopyFixed(param.szScript, sizeof param.szScript, "TEST");
        CopyFixed(param.szBGM, sizeof param.szBGM, music);
        if (!s->Initialize(&param)) return nullptr;
        screen = std::move(s);
        return screen.get();
    }

    // A real screen flow, with the screen (the test's, or a new one) handed to
    // it as the game's first screen.
    void UseFlow(CDIBBaseScreen* first = nullptr)
    {
        mFlow = std::make_unique<TestFlow>();
        ASSERT_TRUE(mFlow->Initialize());
        services.flow = mFlow.get();
        if (!first) first = screen.release();
        OVPARAM none;
        none.Clear();
        mFlow->ChangeScreen(&none, nullptr, nullptr, first, false);
        services.calls.clear();
    }
    CRootFlow* Flow() const { return mFlow.get(); }
    CDIBBaseScreen* Current() const { return mFlow ? mFlow->GetCurrentScreen() : screen.get(); }
    CDIBSnrScreen* Snr() const { return dynamic_cast<CDIBSnrScreen*>(Current()); }
    CDIBMesWnd* Wnd() const { return Snr() ? Snr()->GetMesWnd() : nullptr; }

    // One frame of `ms` through the flow or the screen.
    void Step(std::initializer_list<uint8_t> pressed = {}, std::initializer_list<uint8_t> held = {},
              int32_t ms = 30, int16_t wheel = 0)
    {
        SetInput(pressed, held, wheel);
        if (mFlow)
            mFlow->Move(ms);
        else if (screen)
            screen->Move(ms);
        ++frames;
    }
    // Frames until `done` (at most `limit`); answers the frames run, -1 when it never came.
    int StepUntil(const std::function<bool()>& done, int limit = 500, std::initializer_list<uint8_t> held = {})
    {
        for (int n = 1; n <= limit; ++n) {
            Step({}, held);
            if (done()) return n;
        }
        return -1;
    }
    // A mouse click on (x, y): the cursor there, pressed, let go, then the frames
    // for the decision to be seen; `target` moves instead of the flow or screen.
    void ClickAt(int32_t x, int32_t y, int after = 2, CBaseGame* target = nullptr)
    {
        auto frame = [&](bool push, bool release) {
            for (auto& k : input.mKey) k = CInput::KeyData{};
            input.mWheel = {};
            input.mnInputMode = 1;
            input.mnMouseX = x;
            input.mnMouseY = y;
            input.mbMouseActive = !push && !release;
            if (push) input.mKey[VK_LBUTTON].bPush = input.mKey[VK_LBUTTON].bDown = input.mKey[VK_LBUTTON].bTrigger = 1;
            if (release) input.mKey[VK_LBUTTON].bRelease = 1;
            if (target) {
                // As the flow moves its current screen.
                target->Move(30);
                target->UpdateForcus();
            } else if (mFlow)
                mFlow->Move(30);
            else if (screen)
                screen->Move(30);
            ++frames;
        };
        frame(false, false);
        frame(true, false);
        frame(false, true);
        for (int i = 0; i < after; ++i) frame(false, false);
        input.mnInputMode = 0;
    }

    int32_t& Var(int index) { return save.mnValue[index]; }
    // Character operations played so far on the scenario window's page.
    int32_t CharsPlayed() const
    {
        const CDIBMesWnd* w = Wnd();
        int32_t n = 0;
        for (int32_t i = 0; w && i < w->GetPC(); ++i) n += w->GetOps()[i].nType == MESOP_CHAR ? 1 : 0;
        return n;
    }
    // A file in the VOICE folder (its bytes do not matter without a sound device).
    void AddVoice(const std::string& name) { WriteFileBytes(Root() + "/VOICE/" + name + ".OGG", "OggS"); }
    // Frames until the window has opened, and the one in which MWO completes.
    void OpenWindow()
    {
        ASSERT_GT(StepUntil([this] { return Wnd()->IsOpening() && !Wnd()->IsAnimating(); }), 0);
        Step();
    }
    // The boxes shown so far, as UTF-8.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> out;
        for (const auto& b : mBoxes.shown) out.push_back(b.text);
        return out;
    }

    // Stand-in makers; each screen made is kept in `made` (it belongs to the
    // flow, or to the rig once handed over without one).
    void UseStandIns(bool titleFails = false)
    {
        ScreenMakers& m = GetScreenMakers();
        m.title = [this, titleFails](int32_t arg) -> CDIBBaseScreen* {
            if (titleFails) return nullptr;
            StandInScreen* s = Make(nullptr, "title");
            s->arg = arg;
            return s;
        };
        m.titleMusic = [] { return std::string("TITLE_M"); };
        m.conf = [this](CBaseGame* owner, const ConfParam& p) -> CDIBBaseScreen* {
            StandInScreen* s = Make(owner, "conf");
            s->conf = p;
            return s;
        };
        m.saveLoad = [this](CBaseGame* owner, bool isSave) -> CDIBBaseScreen* {
            StandInScreen* s = Make(owner, isSave ? "save" : "load");
            s->save = isSave;
            return s;
        };
        m.option = [this](CBaseGame* owner) -> CDIBBaseScreen* { return Make(owner, "option"); };
        m.movie = [this](CBaseGame* owner, const MovieParam& p) -> CDIBBaseScreen* {
            StandInScreen* s = Make(owner, "movie");
            s->movie = p;
            return s;
        };
    }
    std::unique_ptr<CDIBSnrScreen> screen;
    std::vector<StandInScreen*> made;
    MemorySlots slots;

private:
    StandInScreen* Make(CBaseGame* owner, const std::string& kind)
    {
        auto* s = new StandInScreen(owner, kind);
        EXPECT_TRUE(s->Setup());
        made.push_back(s);
        return s;
    }

    platform::FakeScope mClockScope;
    TickingClock mClock{1};
    CFileJoin mVoice;
    std::unique_ptr<TestFlow> mFlow;
};

}  // namespace keva_test
