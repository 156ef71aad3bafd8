/*
 * Answers the engine's Services interface out of public fields, so a test steers the code under
 * test by assigning pointers and flags and then reads back what was requested. The getters hand
 * out the fields as they stand, null until set, while the request methods append to a vector, bump
 * a counter or set a flag and carry nothing out. The constructor registers the object as the
 * current services, so it has to exist before the code under test asks for them and outlive the
 * last such call.
 */
#pragma once
// Services for tests of the layers below the shell: each object is a plain
// member the test sets (none is owned), requests are recorded, and error boxes
// go to the message-box back end (a test's FakeMessageBox records them).
// Installed from construction to destruction.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "core/Services.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"

namespace keva_test {

class TestServices : public Services {
public:
    TestServices() { InstallServices(this); }
    ~TestServices() override
    {
        // Withdraws only while this object is still the current one; if a later TestServices has
        // taken over, its registration stays.
        if (IsServicesInstalled(this)) InstallServices(nullptr);
    }
    // The registration points at this one object, so a copy would hold state that no caller of the
    // services reaches.
    TestServices(const TestServices&) = delete;
    TestServices& operator=(const TestServices&) = delete;

    CFileJoin* GetFileJoin(int source) const override
    {
        // An index outside the sources gives null instead of reading past the array.
        return (source >= 0 && source < game::kDataSourceCount) ? mpFileJoin[source] : nullptr;
    }
    CSaveData* GetSaveData() const override { return mpSaveData; }
    CSpriteCache* GetSpriteCache() const override { return mpSpriteCache; }
    CDIBDirtyRgn* GetDirtyRgn() const override { return mpDirtyRgn; }
    CInput* GetInput() const override { return mpInput; }
    CSEBuffer* GetSEBuffer() const override { return mpSEBuffer; }
    CBGMBuffer* GetBGMBuffer() const override { return mpBGMBuffer; }
    CVoiceBuffer* GetVoiceBuffer() const override { return mpVoiceBuffer; }
    CVideoPlayer* GetVideoPlayer() const override { return mpVideoPlayer; }

    // Screens handed over are recorded, not owned: the test deletes them.
    void ChangeScreen(const OVPARAM*, const OVPARAM*, const BGMCHANGE*, CDIBBaseScreen* next, bool keep) override
    {
        // The overlay and music arguments are dropped, so a test can check only the target screen
        // and the keep flag.
        mChanged.push_back({next, keep});
    }
    void ReturnScreen(const OVPARAM*, const OVPARAM*, const BGMCHANGE*, int32_t count) override
    {
        mReturned.push_back(count);
    }
    bool IsScreenChanging() const override { return false; }

    bool IsFullScreen() const override { return mbFullScreen != 0; }
    // Mode 1 alone counts as full screen; 0, 2 or -1 clear the flag.
    void SendScreenMode(int32_t mode) override { mbFullScreen = mode == 1 ? 1 : 0; }
    void ChangeCursor(int slot) override
    {
        // A slot out of range leaves the previous cursor index in place.
        if (slot >= 0 && slot < kCursorSlots) mnCursorIndex = slot;
    }
    bool SetCursorList(int, const char*) override { return true; }
    bool SetCursorList(int, int) override { return true; }

    void ResetLossTime() override { ++mnLossResets; }
    void PlaySysSE(int index) override { mSysSE.push_back(index); }
    void PostQuit() override { mbForceClose = 1; }
    bool IsNoneEffect() const override { return mbNoneEffect != 0; }
    bool IsD3D() const override { return mbD3D != 0; }
    void* FindDebugExport(const char* symbol) const override
    {
        return mpDebugLib ? mpDebugLib->Find(symbol) : nullptr;
    }

    struct Change {
        CDIBBaseScreen* next;
        bool keep;
    };

    CFileJoin* mpFileJoin[game::kDataSourceCount] = {};
    CSaveData* mpSaveData = nullptr;
    CSpriteCache* mpSpriteCache = nullptr;
    CDIBDirtyRgn* mpDirtyRgn = nullptr;
    CInput* mpInput = nullptr;
    CSEBuffer* mpSEBuffer = nullptr;
    CBGMBuffer* mpBGMBuffer = nullptr;
    CVoiceBuffer* mpVoiceBuffer = nullptr;
    CVideoPlayer* mpVideoPlayer = nullptr;
    // Owned through the unique_ptr, unlike the raw pointers above, and released after the
    // destructor body has withdrawn the services.
    std::unique_ptr<platform::Library> mpDebugLib;

    uint8_t mbNoneEffect = 0;
    uint8_t mbD3D = 0;
    uint8_t mbFullScreen = 0;
    uint8_t mbForceClose = 0;  // set by PostQuit
    int32_t mnCursorIndex = 0;
    int32_t mnLossResets = 0;
    std::vector<int> mSysSE;
    std::vector<Change> mChanged;
    std::vector<int32_t> mReturned;

protected:
    void ShowErrorBox(const std::string& text) override
    {
        platform::ShowMessageBox(text, game::Title(), platform::BoxIcon::kError, platform::BoxButtons::kOk);
    }
};

}  // namespace keva_test
