#pragma once
// Services with just what the scenario interpreter needs: game state, input
// poller (fields set directly), fake clock and message boxes, an MSD (and MGD)
// folder source in a scratch folder, and optionally a sprite cache.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CSpriteCache.h"
#include "platform/Backends.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "resources/CFileJoin.h"
#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "framework/CInput.h"
#include "core/GameConst.h"
#include "tests/support/SnrFixture.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServices.h"

namespace keva_test {

// A clock that moves by a fixed step every time it is read.
class TickingClock : public platform::ClockSource {
public:
    explicit TickingClock(uint32_t step) : mStep(step) {}
    uint32_t NowMs() override
    {
        uint32_t now = mNow;
        mNow += mStep;
        return now;
    }
    void SleepMs(uint32_t ms) override { mNow += ms; }
    void SetStep(uint32_t step) { mStep = step; }

private:
    uint32_t mNow = 1000;
    uint32_t mStep;
};

class InterpRig {
public:
    explicit InterpRig(const std::string& name, uint32_t clockStep = 0) : mClock(clockStep)
    {
        mFakes.Use(mClock).Use(mBoxes);
        mRoot = MakeTempDir(name);
        platform::MakeDirectory(mRoot + "/MSD");
        platform::MakeDirectory(mRoot + "/MGD");
        mServices.mpSaveData = &mSave;
        mServices.mpInput = &mInput;
        mMsd.Initialize((mRoot + "/").c_str(), "MSD", ".MSD");
        mMgd.Initialize((mRoot + "/").c_str(), "MGD", ".MGD");
        mServices.mpFileJoin[game::MSD] = &mMsd;
        mServices.mpFileJoin[game::MGD] = &mMgd;
    }
    ~InterpRig()
    {
        mScreen.reset();
        if (mCache) mCache->Release();
        // The members go before the services: nothing may reach them on the way.
        InstallServices(nullptr);
        mFakes.Restore();
    }

    // Installs a sprite cache over the MGD folder.
    CSpriteCache* UseSpriteCache()
    {
        if (!mCache) {
            mCache = std::make_unique<CSpriteCache>();
            mCache->Initialize(&mMgd);
            mServices.mpSpriteCache = mCache.get();
        }
        return mCache.get();
    }

    // Writes an assembled scenario into the MSD folder as `file`.
    bool WriteScript(const std::string& file, const std::string& source)
    {
        snrasm::AsmResult r = AssembleSnr(source);
        if (!r.ok) return false;
        WriteFileBytes(mRoot + "/MSD/" + file, std::string(r.bytes.begin(), r.bytes.end()));
        return true;
    }
    void WriteMgdFile(const std::string& file, const std::vector<uint8_t>& bytes)
    {
        WriteFileBytes(mRoot + "/MGD/" + file, std::string(bytes.begin(), bytes.end()));
    }

    // A new interpreter (owner as given) running `source`, read as file "TEST.MSD".
    template <class Screen = CDIBSnrBaseScreen>
    Screen* Start(const std::string& source, CBaseGame* owner = nullptr)
    {
        if (!WriteScript("TEST.MSD", source)) return nullptr;
        auto screen = std::make_unique<Screen>(owner);
        SnrScreenParam param{};
        if (!screen->Initialize(&param)) return nullptr;
        if (!screen->mpBuffer->Read("TEST")) return nullptr;
        Screen* raw = screen.get();
        mScreen = std::move(screen);
        return raw;
    }

    // One frame: the keys pressed in this frame's poll, then the screen's Move.
    void Frame(std::initializer_list<uint8_t> pressed = {}, std::initializer_list<uint8_t> held = {})
    {
        for (auto& k : mInput.mKey) k = CInput::KeyData{};
        for (uint8_t k : pressed) {
            mInput.mKey[k].bPush = 1;
            mInput.mKey[k].bDown = 1;
        }
        for (uint8_t k : held) mInput.mKey[k].bDown = 1;
        mScreen->Move(30);
        ++mFrames;
    }

    // UTF-8 texts of the boxes shown so far.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> out;
        for (const auto& b : mBoxes.shown) out.push_back(b.text);
        return out;
    }
    int32_t& Var(int i) { return mSave.mnValue[i]; }
    int Pos() const { return mScreen->mpBuffer->GetPos(); }
    uint16_t Cmd() const { return mScreen->mpBuffer->GetCmdID(); }

    TickingClock mClock;
    platform::FakeMessageBox mBoxes;
    platform::FakeScope mFakes;
    std::string mRoot;
    TestServices mServices;
    CSaveData mSave;
    CInput mInput;
    CFileJoin mMsd;
    CFileJoin mMgd;
    std::unique_ptr<CSpriteCache> mCache;
    std::unique_ptr<CDIBSnrBaseScreen> mScreen;
    int mFrames = 0;
};

}  // namespace keva_test
