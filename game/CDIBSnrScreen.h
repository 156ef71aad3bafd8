#pragma once
// The game's scenario screen: the interpreter with its message window, save
// points, loading, the end of a scenario and the message, choice and movie
// commands.
//
// A new game reads its script in Initialize and starts at its beginning; a
// loaded game reads nothing there and restores the game state's slot when the
// flow brings it in (OnChangeScreen1st), resuming at the saved load point with
// the window closed (the scripts open it after each save point).
//
// Each frame: the cursor and the skip flag follow the window, the commands run,
// then the window moves. Leaving the screen (END, a load that failed) is the
// last thing a frame does: nothing of the screen is used after the call that
// hands it to the flow.
//
// The scenario-state blob of a save point, in the game state's state buffer
// (CDIBSnrBaseScreen::SaveStateBlob): the pages, the script position, then the
// screen's tail, whose text settings are the window's. Tail, 56 bytes, packed
// little-endian:
//   0  i32 load point     4 u32 timer target      8 u32 timer elapsed
//   12 u8 kinsoku         13 u8 textDown          14 4 x i32 text rectangle
//   30 i32 line gap       34 i32 character gap    38 i32 font index
//   42 i32 font size      46 u32 colour           50 u32 shadow colour
//   54 u8 bold            55 u8 shadow
#include <cstddef>
#include <cstdint>
#include <string>

#include "scenario/CDIBSnrBaseScreen.h"

class CDIBMesWnd;

// The scenario screen's tail of the blob.
constexpr size_t kSnrScreenTailSize = 56;

// The load slot of a screen that starts a script.
constexpr int32_t kNoLoadSlot = -1;

class CDIBSnrScreen : public CDIBSnrBaseScreen {
public:
    explicit CDIBSnrScreen(CBaseGame* parent);
    ~CDIBSnrScreen() override;

    // A screen without owner for a new game of `script` or for the game in
    // `slot`, set up; null after its error box. `music` is the music the
    // scenario's end leaves for (the title's).
    static CDIBSnrScreen* MakeNewGame(const std::string& script, const std::string& music);
    static CDIBSnrScreen* MakeLoadGame(int32_t slot, const std::string& music);

    using CDIBSnrBaseScreen::Initialize;
    bool Initialize(const SnrScreenParam* param) override;
    void Release() override;
    // Writes the scenario-state blob into the game state's state buffer.
    bool Save(int32_t loadPoint) override;
    // Resumes from the game state's state buffer (the blob a load put there).
    bool Load(const uint8_t* blob) override;
    // The tail's text settings: the window's; a restored set is taken only
    // when the window's text images can show it (rectangle and font size).
    void GetSaveTextLayout(MESTEXTLAYOUT& layout) const override;
    bool SetSaveTextLayout(const MESTEXTLAYOUT& layout) override;
    void OnChangeScreen1st() override;
    void OnChangeScreen2nd() override {}
    void Move(int32_t ms) override;
    void Draw(CDIBImage* target) override;
    void CopyImage(CDIBImage* target) override;

    void MoveCmdLPT() override;
    void MoveCmdMOVIE() override;
    void MoveCmdMSG() override;
    void MoveCmdMWO() override;
    void MoveCmdMWC() override;
    void MoveCmdSELECT() override;
    void MoveCmdSETMESSKIP() override;
    void MoveCmdMESFTSIZE() override;
    void MoveCmdMESFTCOLOR() override;
    void MoveCmdMESFTBLOD() override;
    void MoveCmdMESFTSHADOW() override;
    void MoveCmdMESTXKINSOKU() override;
    void MoveCmdMESTXDOWN() override;
    void MoveCmdMESNAME() override;
    void MoveCmdMESVPLAY() override;
    void MoveCmdMESVSTOP() override;
    void MoveCmdMESRUN() override;
    void MoveCmdSELMAKE() override;
    void MoveCmdSELRUN() override;
    void MoveCmdEND() override;

    CDIBMesWnd* GetMesWnd() const { return mpMesWnd; }
    int32_t GetLoadSlot() const { return mnLoadSlot; }
    // The screen has handed itself to the flow (END, a failed load).
    bool HasLeft() const { return mbLeft != 0; }

protected:
    // Makes the window (tests hand in their own).
    virtual CDIBMesWnd* NewMesWnd();

    // MWO and MWC.
    void OpenCloseWindow(const char* name, bool open);
    // The one flag parameter of a switch command; false after its error.
    bool ReadFlag(const char* name, bool& on);
    // A change of the window's text settings (for the messages that follow).
    template <class Change>
    void ChangeTextLayout(Change&& change);
    // A switch command of the text settings: its flag into `field`.
    void TextSwitch(const char* name, uint8_t MESTEXTLAYOUT::*field);
    // Plays the voice of a message; a file that cannot be read is shown.
    void PlayMessageVoice(const std::string& name);
    // Leaves for the title (outside a scene replay) or back to the screen that
    // started the replay, with the scenario's music; the interpreter stops.
    void LeaveScenario();

    int32_t mnLoadSlot = kNoLoadSlot;
    CDIBMesWnd* mpMesWnd = nullptr;
    uint8_t mbLoadFailed = 0;
    uint8_t mbLeft = 0;
};
