#pragma once
// Mouse cursors: the system's shapes and cursor files (.cur, .ico, .ani),
// which are decoded here from memory into colour cursors (no temporary file).
//
// A Cursor holds its decoded frames; the window system's cursor is made when it
// is first shown, so cursors can be made and decoded without a display.
// Animated cursors step with Animate(now), called once a frame.
//
// Main thread only. Bad files (truncated, sizes that do not fit the file,
// unsupported depths or compression) decode to nothing: FromFile answers null.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Cursor;

namespace platform {

// One picture of a cursor: 0xAARRGGBB pixels, top row first.
struct CursorFrame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    std::vector<uint32_t> pixels;
};

struct CursorData {
    std::vector<CursorFrame> frames;
    std::vector<uint32_t> sequence;  // frame index per step
    std::vector<uint32_t> stepMs;    // display time per step (0 for a still cursor)
};

// Decodes a .cur/.ico file (the best picture of its directory) or an .ani file.
bool DecodeCursorFile(const uint8_t* data, size_t size, CursorData& out);

// System cursor ids as the engine names them.
constexpr uint32_t IDC_ARROW = 32512;
constexpr uint32_t IDC_IBEAM = 32513;
constexpr uint32_t IDC_WAIT = 32514;
constexpr uint32_t IDC_CROSS = 32515;
constexpr uint32_t IDC_UPARROW = 32516;
constexpr uint32_t IDC_SIZE = 32640;
constexpr uint32_t IDC_ICON = 32641;
constexpr uint32_t IDC_SIZENWSE = 32642;
constexpr uint32_t IDC_SIZENESW = 32643;
constexpr uint32_t IDC_SIZEWE = 32644;
constexpr uint32_t IDC_SIZENS = 32645;
constexpr uint32_t IDC_SIZEALL = 32646;
constexpr uint32_t IDC_NO = 32648;
constexpr uint32_t IDC_HAND = 32649;
constexpr uint32_t IDC_APPSTARTING = 32650;
constexpr uint32_t IDC_HELP = 32651;

class Cursor {
public:
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // The shared system cursor of that id (owned by this module, lives until
    // the end of the program); null for an unknown id.
    static Cursor* System(uint32_t id);
    // A cursor from file bytes; null when the file cannot be decoded.
    static std::unique_ptr<Cursor> FromFile(const uint8_t* data, size_t size);

    // Shows the cursor over the program's windows; null hides the cursor.
    static void Set(Cursor* cursor);
    static Cursor* Current();
    // Steps the shown cursor's animation.
    static void Animate(uint32_t nowMs);

    bool IsSystem() const { return mSystemId != 0; }
    uint32_t SystemId() const { return mSystemId; }
    const CursorData& Data() const { return mData; }
    bool IsAnimated() const { return mData.sequence.size() > 1; }
    // The step shown at `elapsedMs` after the cursor was set.
    size_t StepAt(uint32_t elapsedMs) const;

private:
    Cursor() = default;
    SDL_Cursor* NativeFrame(size_t frame);  // made on first use; null without a display
    void FreeNative();

    uint32_t mSystemId = 0;
    CursorData mData;
    std::vector<SDL_Cursor*> mNative;
    uint32_t mCycleMs = 0;
};

}  // namespace platform
