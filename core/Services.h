#pragma once
// What the main window owns, as every layer below the shell reaches it.
//
// The main window (shell/CMainWindow) implements this interface; the layers
// below the shell never see the window itself. The object in force is the one
// GetServices() answers: the main window installs itself when it is made and
// withdraws when it is deleted, and tests install a stand-in that holds only
// what they need (tests/support/TestServices.h).
//
// GetServices() never answers null. Before any object is installed and after it
// withdraws, a stand-in answers every getter with null, every test with false,
// and does nothing for every request; callers therefore only check the objects
// they get back, never the services themselves.
//
// Threads: every call is made on the main thread (the sound players' feeder
// threads and the movie threads never call here).
//
// Failures: a getter answers null for an object the owner does not hold (not
// made yet, failed to start, or left out by a test); every user checks it.
#include <cstdint>
#include <string>

class CBGMBuffer;
class CDIBBaseScreen;
class CDIBDirtyRgn;
class CFileJoin;
class CInput;
class CSaveData;
class CSEBuffer;
class CSpriteCache;
class CVideoPlayer;
class CVoiceBuffer;
struct BGMCHANGE;
struct OVPARAM;

// The cursor slots that ChangeCursor and SetCursorList name.
constexpr int kCursorSlots = 256;

class Services {
public:
    virtual ~Services() = default;

    // ---- what the owner made at start-up, in its creation order ----

    // The data source of a game::DataSource number; null outside 0-5.
    virtual CFileJoin* GetFileJoin(int source) const = 0;
    virtual CSaveData* GetSaveData() const = 0;
    virtual CSpriteCache* GetSpriteCache() const = 0;
    // The dirty-region manager with the display image the screens draw into.
    virtual CDIBDirtyRgn* GetDirtyRgn() const = 0;
    // The input poller, polled once a frame before anything moves.
    virtual CInput* GetInput() const = 0;
    virtual CSEBuffer* GetSEBuffer() const = 0;
    virtual CBGMBuffer* GetBGMBuffer() const = 0;
    virtual CVoiceBuffer* GetVoiceBuffer() const = 0;
    // The full-screen movie player.
    virtual CVideoPlayer* GetVideoPlayer() const = 0;

    // ---- the screen flow ----

    // Hands `next` to the screen flow: it replaces the current screen (keep
    // false, every called screen dropped) or is called over it (keep true). The
    // change runs `effect` (and `second` after it, through black) and the music
    // change `bgm` when not null. The screen belongs to the flow from this call
    // on, also when the change is refused (a change is running: it is deleted
    // when that one ends) and when there is no flow (deleted at once). A null
    // `next` closes the program once the change ends. (The stand-in in force
    // without services takes nothing: the caller keeps the screen.)
    virtual void ChangeScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm,
                              CDIBBaseScreen* next, bool keep) = 0;
    // Leaves the current screen for the one `count` levels down the stack of
    // called screens. Ignored while a change runs or when nothing was called.
    virtual void ReturnScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm,
                              int32_t count) = 0;
    // True while a change of screen runs.
    virtual bool IsScreenChanging() const = 0;

    // ---- display and cursors ----

    virtual bool IsFullScreen() const = 0;
    // Switches to full screen (mode 1) or to the window (any other mode) as the
    // window message 0x600 does, before returning.
    virtual void SendScreenMode(int32_t mode) = 0;
    // Shows the cursor of a slot (0-255; others are ignored). With the mouse
    // outside the picture nothing changes, not even the current slot.
    virtual void ChangeCursor(int slot) = 0;
    // Puts a cursor file of the DATA source, or a system cursor by table index
    // (0-15; others leave the slot alone), into a slot. Always true; a file
    // that cannot be read leaves the slot without a cursor.
    virtual bool SetCursorList(int slot, const char* fileName) = 0;
    virtual bool SetCursorList(int slot, int tableIndex) = 0;

    // ---- the frame and the program ----

    // Forgets the lateness of the running frame: screens call it after a long
    // load, so that the next frame does not receive the load time.
    virtual void ResetLossTime() = 0;
    // Plays system sound effect 0 (cancel), 1 (decide) or 2 (cursor) when it
    // was loaded; others are ignored.
    virtual void PlaySysSE(int index) = 0;
    // Sets the force-close flag and posts a close request: the program ends
    // through its normal shut-down, without the quit question. For a game that
    // cannot go on; returns at once (the close comes with a later message).
    virtual void PostQuit() = 0;
    // The "NoneEffect" setting: every skip test counts as met.
    virtual bool IsNoneEffect() const = 0;
    // The "d3d" setting as it took effect: the whole frame goes through the
    // renderer presenter (false when that presenter could not be made).
    virtual bool IsD3D() const { return false; }

    // ---- the debug companion ----

    // The address of an export of the loaded debug companion library, looked
    // up now; null when no library is loaded or it lacks the export.
    virtual void* FindDebugExport(const char* symbol) const = 0;

    // ---- error boxes ----
    // Each shows its text (Shift-JIS) through ShowErrorBox and returns when
    // the box is closed. The texts are cut at 1023 bytes.

    // A box with the printf-formatted text.
    void ErrorMsg(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "読み込みエラー\nOBJECT:%s\nFILE:%s"
    void ErrorRead(const char* objectName, const char* fileName);
    // "書き込みエラー\nOBJECT:%s\nFILE:%s": a file that could not be written
    // (its old contents are kept).
    void ErrorWrite(const char* objectName, const char* fileName);
    // "メモリエラー\nOBJECT:%s\nNAME:%s"
    void ErrorMemory(const char* objectName, const char* memberName);
    // "エラー\nOBJECT:%s\nNAME:%s"
    void ErrorETC(const char* objectName, const char* detail);

protected:
    // An error box with the game title as caption, full screen left while it
    // shows.
    virtual void ShowErrorBox(const std::string& text) = 0;
};

// The services in force; never null (see above).
Services& GetServices();
// Installs `services` (null: back to the stand-in). The object must withdraw
// (InstallServices(nullptr) or another object) before it is deleted.
void InstallServices(Services* services);
// True when `services` is the object in force.
bool IsServicesInstalled(const Services* services);
