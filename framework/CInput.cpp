#include "framework/CInput.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/Clock.h"
#include "platform/InputState.h"
#include "platform/ByteStream.h"
#include "resources/CFileJoin.h"
#include "core/Trace.h"

const KEYTBL kSkipKeyTbl[] = {{VK_LBUTTON, 1}, {VK_RBUTTON, 1}, {VK_CONTROL, 2}, {VK_RETURN, 1}, {0, 0}};

const uint8_t CInput::kPolledKeyCodes[CInput::kPolledKeys] = {
    VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_RETURN, VK_ESCAPE, VK_CONTROL, VK_SHIFT, VK_SPACE, VK_TAB, VK_LEFT,
    VK_UP,      VK_RIGHT,   VK_DOWN,    VK_PRIOR,  VK_NEXT,   VK_Z,       VK_X,     VK_LMENU, VK_RMENU,
};

CInput::CInput() = default;

CInput::~CInput() { Release(); }

bool CInput::Initialize(platform::Window* window, CFileJoin* data)
{
    TRACE("CInput::Initialize");
    mhWnd = window;
    mpFileJoin = data;
    mbEnable = 1;
    mnEnableTime = platform::NowMs();
    mKey = {};
    mOldKey = {};
    mWheel = {};
    mPendingWheel = {};
    Release();
    mnInputMode = 0;
    mbSwapButton = platform::GetInputState().ButtonsSwapped() ? 1 : 0;
    return true;
}

void CInput::Clear()
{
    TRACE("CInput::Clear");
    mKey = {};
    mWheel = {};
    mPendingWheel = {};
}

void CInput::OnMouseWheel(int32_t keys, int16_t delta, int32_t x, int32_t y)
{
    TRACE("CInput::OnMouseWheel");
    mPendingWheel = Wheel{keys, delta, x, y};
}

void CInput::UpdateKeys(uint32_t now)
{
    const platform::InputState& state = platform::GetInputState();
    mbKeyActive = 0;
    for (uint8_t vk : kPolledKeyCodes) {
        KeyData& k = mKey[vk];
        k.bTrigger = 0;
        k.bRelease = 0;
        if (state.KeyDown(vk)) {
            if (vk != VK_LBUTTON && vk != VK_RBUTTON) mbKeyActive = 1;
            if (!k.bDown) {
                k.bPush = 1;
                k.bRepeat = 1;
                k.nRepeatTime = now + kRepeatDelayMs;
            } else {
                k.bPush = 0;
                k.bRepeat = 0;
            }
            k.bDown = 1;
            if (int32_t(now - k.nRepeatTime) >= 0) {
                k.bRepeat = 1;
                k.nRepeatTime = now + kRepeatPeriodMs;
            }
        } else {
            k.bDown = 0;
            k.bPush = 0;
            k.bRepeat = 0;
            k.nRepeatTime = 0;
        }
    }
}

void CInput::Poll()
{
    TRACE("CInput::Poll");
    const uint32_t now = platform::NowMs();
    // Unsigned: the guard holds across a clock wrap, and a poller enabled for
    // more than 24.8 days keeps counting input.
    if (!mbEnable || uint32_t(now - mnEnableTime) < kGuardMs) {
        Clear();
        return;
    }
    platform::InputState& state = platform::GetInputState();
    state.Refresh(mhWnd);

    const int32_t oldX = mnMouseX, oldY = mnMouseY;
    mOldKey = mKey;

    // Key 1 always describes the primary button and key 2 the secondary one:
    // with swapped buttons the physical states land in each other's records.
    if (mbSwapButton) {
        std::swap(mKey[VK_LBUTTON], mKey[VK_RBUTTON]);
        std::swap(mOldKey[VK_LBUTTON], mOldKey[VK_RBUTTON]);
    }
    UpdateKeys(now);
    for (uint8_t vk : kPolledKeyCodes) {
        KeyData& k = mKey[vk];
        k.bTrigger = (k.bDown && !mOldKey[vk].bDown) ? 1 : 0;
        k.bRelease = (!k.bDown && mOldKey[vk].bDown) ? 1 : 0;
    }
    if (mbSwapButton) {
        std::swap(mKey[VK_LBUTTON], mKey[VK_RBUTTON]);
        std::swap(mOldKey[VK_LBUTTON], mOldKey[VK_RBUTTON]);
    }

    state.Cursor(mnMouseX, mnMouseY);
    if (mnMouseX < 0 || mnMouseX >= kMapWidth || mnMouseY < 0 || mnMouseY >= kMapHeight) {
        // A click outside the picture is not seen.
        mKey[VK_LBUTTON] = {};
        mKey[VK_RBUTTON] = {};
    }

    mWheel = mPendingWheel;
    mPendingWheel = {};

    const KeyData& l = mKey[VK_LBUTTON];
    const KeyData& r = mKey[VK_RBUTTON];
    const KeyData& ol = mOldKey[VK_LBUTTON];
    const KeyData& orr = mOldKey[VK_RBUTTON];
    mbMouseActive = (mnMouseX != oldX || mnMouseY != oldY || mWheel.delta != 0 || l.bPush != ol.bPush ||
                     l.bDown != ol.bDown || r.bPush != orr.bPush || r.bDown != orr.bDown || l.bDown || r.bDown)
                        ? 1
                        : 0;

    if (mnInputMode == 0) {
        if (mbMouseActive) mnInputMode = 1;
    } else if (mbKeyActive) {
        mnInputMode = 0;
    }
}

bool CInput::CheckKey(const KEYTBL* entry) const
{
    if (!entry) return false;
    const KeyData& k = mKey[entry->key];
    switch (entry->mode) {
    case 1: return k.bPush != 0;
    case 2: return k.bDown != 0 || (entry->key == VK_CONTROL && mKey[VK_MBUTTON].bDown != 0);
    case 3: return k.bTrigger != 0;
    case 4: return k.bRelease != 0;
    case 5: return k.bRepeat != 0;
    default: return false;
    }
}

bool CInput::CheckKeyTbl(const KEYTBL* table) const
{
    if (!table) return false;
    for (const KEYTBL* e = table; e->key != 0; ++e)
        if (CheckKey(e)) return true;
    return false;
}

// Hit-map file (a Windows bitmap), little-endian:
//   offset  size  field
//   0       14    file header (not checked)
//   14      4     information header size (not checked)
//   18      4     width, must be 800
//   22      4     height, 600 (bottom row first) or -600 (top row first)
//   26      2     planes (not checked)
//   28      2     bits per pixel, must be 8
//   30      24    rest of the information header (not checked)
//   54      1024  palette, 256 entries (not used)
//   1078    480000 pixels, one byte each, rows of 800 bytes
bool CInput::ParseHitMap(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels)
{
    TRACE("CInput::ParseHitMap");
    constexpr size_t kPixelOffset = 1078;
    constexpr size_t kPixelBytes = size_t(kMapWidth) * size_t(kMapHeight);
    if (!data || size < kPixelOffset + kPixelBytes) return false;
    ByteReader in(data, size);
    in.Seek(18);
    const int32_t width = in.I32();
    const int32_t height = in.I32();
    in.Skip(2);
    const uint16_t bits = in.U16();
    if (in.Failed() || bits != 8 || width != kMapWidth || (height != kMapHeight && height != -kMapHeight)) return false;
    pixels.resize(kPixelBytes);
    const uint8_t* src = data + kPixelOffset;
    for (int32_t row = 0; row < kMapHeight; ++row) {
        const int32_t from = height > 0 ? kMapHeight - 1 - row : row;
        std::memcpy(&pixels[size_t(row) * kMapWidth], src + size_t(from) * kMapWidth, kMapWidth);
    }
    return true;
}

const CInput::HitMap* CInput::ReadHitMap(const char* name)
{
    TRACE("CInput::ReadHitMap");
    if (!name || !*name) return nullptr;
    for (HitMap& m : mHitMap) {
        if (m.pixels && m.name == name) {
            m.lastUse = ++mnUseCounter;
            return &m;
        }
    }
    if (!mpFileJoin || !mpFileJoin->Open(name)) return nullptr;
    ++mnHitMapReads;
    const uint32_t size = mpFileJoin->GetSize();
    std::vector<uint8_t> file;
    // A real map is 481,078 bytes; far larger files are not maps.
    bool ok = size <= (16u << 20);
    try {
        if (ok) file.resize(size);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (ok) ok = mpFileJoin->Read(file.data(), size) == size;
    mpFileJoin->Close();
    std::vector<uint8_t> pixels;
    if (!ok || !ParseHitMap(file.data(), file.size(), pixels)) return nullptr;

    // The free slot, else the one used longest ago: a cache answers exactly as a
    // single loaded map would, since the sources do not change while running.
    HitMap* slot = &mHitMap[0];
    for (HitMap& m : mHitMap) {
        if (!m.pixels) {
            slot = &m;
            break;
        }
        if (m.lastUse < slot->lastUse) slot = &m;
    }
    slot->pixels.reset(new (std::nothrow) uint8_t[pixels.size()]);
    if (!slot->pixels) {
        slot->name.clear();
        return nullptr;
    }
    std::memcpy(slot->pixels.get(), pixels.data(), pixels.size());
    slot->name = name;
    slot->lastUse = ++mnUseCounter;
    return slot;
}

int32_t CInput::GetHitMapNo(const char* name, int32_t x, int32_t y)
{
    TRACE("CInput::GetHitMapNo");
    if (x < 0 || x >= kMapWidth || y < 0 || y >= kMapHeight) return -1;
    const HitMap* m = ReadHitMap(name);
    if (!m) return -1;
    return m->pixels[size_t(y) * kMapWidth + size_t(x)];
}

int32_t CInput::GetHitMapNo(const char* name) { return GetHitMapNo(name, mnMouseX, mnMouseY); }

void CInput::Release()
{
    TRACE("CInput::Release");
    for (HitMap& m : mHitMap) {
        m.pixels.reset();
        m.name.clear();
        m.lastUse = 0;
    }
}
