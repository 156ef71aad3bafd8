#pragma once
// A layer animation: takes over the drawing of one layer of a composition page
// (or of the whole front page) and changes that drawing over time.
//
// The composition pages own 256 of them. ACTMAKE fills a set-up record and
// calls Setup; ACTPLAY / ACTSTOP call Play / Stop; ACTFREE calls Release. Every
// frame the pages call Move on all of them before they look at their layers; a
// layer that names animation n (its animation field n + 1) draws through Draw.
//
// This file holds what every kind shares: the flags, the set-up record, the draw
// request, the dispatch, the shared quad drawing rule and the save record. The
// kinds' own motion and drawing fill the per-kind methods.
#include <cstddef>
#include <cstdint>

#include "graphics/DIBVERTEX.h"

class ByteReader;
class ByteWriter;
class CDIBCamera;
class CDIBImage;
class CDIBFireEx;
class CDIBSprite;
class CSpriteCache;

constexpr int kSnrActionCount = 256;
constexpr size_t kSnrActionParamSize = 208;
constexpr int kSnrScrollPoints = 16;
constexpr int kSnrRainNameBytes = 64;
// The fixed head of an animation's save record (flags, type, set-up record).
constexpr size_t kSnrActionRecordHead = 9 + kSnrActionParamSize;
// Raster: grid points per side, and the blend mask of one 800 x 600 target.
constexpr int kSnrRasterGrid = 51;
constexpr int32_t kSnrRasterMaskWidth = 800;
constexpr int32_t kSnrRasterMaskHeight = 600;
constexpr size_t kSnrRasterMaskBytes = size_t(kSnrRasterMaskWidth) * kSnrRasterMaskHeight;
// Rain: the most drops one animation takes (a larger count fails its set-up).
constexpr int32_t kSnrRainMaxDrops = 65536;

enum SnrActionType : int32_t {
    SNRACT_NONE = 0,
    SNRACT_2DROT = 1,
    SNRACT_SCROLL = 2,
    SNRACT_RASTER = 3,
    SNRACT_RAIN = 4,
    SNRACT_FIRE = 5,
};

// The set-up record of each kind. Byte offsets are those of the whole record
// (the type word comes first).
struct SnrActionParam_2DRot {
    int32_t nPeriod;     // 4: ms per full turn
    int32_t nRepeat;     // 8: turns; <= 0 turns without end
    int32_t nDirection;  // 12: 0 or 1
};
struct SnrActionParam_Scroll {
    int32_t nTime;       // 4: ms from the first point to the last
    uint8_t bLoop;       // 8
    uint8_t bCurve;      // 9: smooth curve through the points
    uint8_t pad[2];
    int32_t nCount;      // 12: points in use, 1-16
    int32_t nX[kSnrScrollPoints];  // 16
    int32_t nY[kSnrScrollPoints];  // 80
    int32_t nZ[kSnrScrollPoints];  // 144
};
struct SnrActionParam_Raster {
    int32_t nFadeIn;     // 4
    int32_t nFadeOut;    // 8
    int32_t nPeriod;     // 12: wave period in ms; Setup doubles it
    int32_t nAmplitude;  // 16: pixels
    int32_t nMode;       // 20: 0 horizontal, 1 vertical, 2 both
};
struct SnrActionParam_Rain {
    int32_t nFallTime;   // 4: ms
    int32_t nCount;      // 8: drops
    int32_t nSwing;      // 12: pixels
    int32_t nWind;       // 16: percent, signed
    char szSprite[kSnrRainNameBytes];  // 20: drop sprite, NUL-terminated
};
struct SnrActionParam_Fire {
    int32_t nHeatBase;   // 4: least heat of a new flame cell (default 10000)
    int32_t nCenter;     // 8: centre column (default 400)
    int32_t nWidth;      // 12: spread in columns (default 800)
    int32_t nFront;      // 16: not 0: in front of the layer (default 1)
};

struct SnrActionParam {
    int32_t nType;  // SnrActionType
    union {
        SnrActionParam_2DRot rot;
        SnrActionParam_Scroll scroll;
        SnrActionParam_Raster raster;
        SnrActionParam_Rain rain;
        SnrActionParam_Fire fire;
        uint8_t raw[kSnrActionParamSize - 4];
    };
};
static_assert(sizeof(SnrActionParam) == kSnrActionParamSize, "the set-up record is 208 bytes");
static_assert(offsetof(SnrActionParam, scroll.nZ) == 144, "scroll points");
static_assert(offsetof(SnrActionParam, rain.szSprite) == 20, "rain sprite name");

// The draw request a layer (or the pages, for the page animation) hands over.
struct SnrDrawParam {
    CDIBImage* pTarget;   // page image or screen image
    int32_t nX, nY, nZ;   // layer position and depth
    CDIBImage* pSource;   // the layer's image
    int32_t nWidth, nHeight;  // drawn size
    uint32_t nColor;      // ARGB modulation, 0xFFFFFFFF none
    uint8_t bBlend;
    uint8_t bAnti;
    CDIBCamera* pCamera;  // the page camera with the layer's settings; null for the page animation
};

class CDIBSnrAction {
public:
    CDIBSnrAction();
    virtual ~CDIBSnrAction();
    CDIBSnrAction(const CDIBSnrAction&) = delete;
    CDIBSnrAction& operator=(const CDIBSnrAction&) = delete;

    virtual bool Initialize();
    // Frees the kind's state and clears every flag and the type; the set-up
    // record stays as it was.
    virtual void Release();
    // The save record: head (flags, type, set-up record) then the kind's part.
    virtual void Save(ByteWriter& out) const;
    // Used on objects that are not set up. False when the record is short.
    virtual bool Load(ByteReader& in);
    // Releases, takes the type, clears started and stopped and hands the record
    // to the kind. A type outside 1-5 stays (IsSetup is then true) and gives false.
    virtual bool Setup(const SnrActionParam* param);
    virtual void Play();
    virtual void Stop();
    // Nothing while not active; otherwise the kind's Move with the frame's
    // milliseconds. No kind changes its pace for skip.
    virtual void Move(bool skip, int32_t ms);
    // The kind's drawing; an object that is not set up draws nothing.
    virtual void Draw(const SnrDrawParam* param);

    bool IsSetup() const { return mnType != SNRACT_NONE; }
    bool IsActive() const { return mbActive != 0; }
    bool IsUpdated() const { return mbUpdated != 0; }
    bool IsPlaying() const { return mbPlaying != 0; }
    bool IsStarted() const { return mbStarted != 0; }
    bool IsStopped() const { return mbStopped != 0; }
    int32_t GetType() const { return mnType; }
    const SnrActionParam& GetParam() const { return mParam; }

    // The set-up record as stored: each kind's fields, unused bytes zero.
    static void WriteParam(ByteWriter& out, const SnrActionParam& param);
    static void ReadParam(ByteReader& in, SnrActionParam& param);

    // The shared drawing rule for one quad (layers use it too): camera
    // projection when the request names one, then the blend, the plain copy
    // (colour 0xFFFFFFFF) or the modulated fast blit of the source.
    static void DrawQuad(const SnrDrawParam* param, DIBVERTEX* quad);
    // The whole-source quad of a request: (x, y) to (x + w - 1, y + h - 1) at
    // depth z, the source's corners, the request's colour. Saturates to 16 bits.
    static void MakeQuad(const SnrDrawParam* param, DIBVERTEX* quad);
    // Orders the rain's draw list by projected depth (pos[0].z), ascending, in
    // the order of the exchange sort the rain has always used: each place in
    // turn swaps with every later quad of lower depth, so equal depths do not
    // keep their order. Takes O(n log n).
    static void SortRainOrder(DIBVERTEX** order, int32_t count);

protected:
    // The flag step every kind but Raster begins its Move with.
    void BeginMove();
    static CSpriteCache* SpriteCache();

    // Helpers of the kinds (in the kinds' files).
    float RotAngle() const;
    int32_t ScrollPointCount() const;
    void ScrollPosition(int32_t& X, int32_t& Y, int32_t& Z) const;
    bool AllocRaster();
    float RasterSpeed() const;
    float RasterAmplitude() const;
    void BuildRasterGrid(const SnrDrawParam* param);
    int32_t RainCount() const;
    void PlaceDrop(int32_t i, bool respawn);
    bool PrepareRain(const char* spriteName);
    void FreeRainDrops();
    bool PrepareFire();

    // Kinds (one group per kind: set-up, release, save, load, move, draw).
    bool Setup2DRot(const SnrActionParam* param);
    void Release2DRot();
    void Save2DRot(ByteWriter& out) const;
    void Load2DRot(ByteReader& in);
    void Move2DRot(int32_t f);
    void Draw2DRot(const SnrDrawParam* param);
    bool SetupScroll(const SnrActionParam* param);
    void ReleaseScroll();
    void SaveScroll(ByteWriter& out) const;
    void LoadScroll(ByteReader& in);
    void MoveScroll(int32_t f);
    void DrawScroll(const SnrDrawParam* param);
    bool SetupRaster(const SnrActionParam* param);
    void ReleaseRaster();
    void SaveRaster(ByteWriter& out) const;
    void LoadRaster(ByteReader& in);
    void MoveRaster(int32_t f);
    void DrawRaster(const SnrDrawParam* param);
    // One cell blended through the mask.
    void BltRaster(const SnrDrawParam* param, const DIBVERTEX* quad);
    template <bool Packed>
    void BlendRasterRows(const SnrDrawParam* param, const DIBVERTEX* quad, int32_t top, int32_t bottom);
    bool SetupRain(const SnrActionParam* param);
    void ReleaseRain();
    void SaveRain(ByteWriter& out) const;
    void LoadRain(ByteReader& in);
    void MoveRain(int32_t f);
    void DrawRain(const SnrDrawParam* param);
    bool SetupFire(const SnrActionParam* param);
    void ReleaseFire();
    void SaveFire(ByteWriter& out) const;
    void LoadFire(ByteReader& in);
    void MoveFire(int32_t f);
    void DrawFire(const SnrDrawParam* param);

public:
    uint8_t mbActive = 0;
    uint8_t mbPlaying = 0;
    int32_t mnType = 0;
    uint8_t mbUpdated = 0;
    uint8_t mbStarted = 0;
    uint8_t mbStopped = 0;
    SnrActionParam mParam;

protected:
    // The kinds' state; only the current kind's part means anything, all zero
    // after construction and Release.
    struct SnrRasterPoint {
        int32_t X, Y;  // position relative to the layer
        int32_t U, V;  // place in the source
    };
    struct SnrRainDrops {
        int32_t count = 0;  // drops held (0 when the arrays are missing)
        int32_t* x = nullptr;
        int32_t* y = nullptr;
        int32_t* z = nullptr;
        int32_t* t = nullptr;      // ms into the fall; below 0 while waiting
        float* phase = nullptr;    // swing direction, radians
        float* scale = nullptr;    // height factor
        DIBVERTEX* quad = nullptr;  // rebuilt by every Draw
        DIBVERTEX** order = nullptr;  // the draw list, sorted by depth
    };
    struct KindState {
        DIBVERTEX quad = {};       // 2DRot, Scroll: rebuilt by every Draw
        int32_t nRotTime = 0;      // 2DRot: ms into the current turn
        int32_t nRotCount = 0;     // 2DRot: turns done
        int32_t nScrollTime = 0;   // Scroll: ms elapsed
        int32_t nRasterPhase = 0;  // Raster: wave phase
        int32_t nRasterIn = 0;     // Raster: fade-in elapsed
        int32_t nRasterOut = 0;    // Raster: fade-out elapsed
        uint8_t* pRasterMask = nullptr;         // Raster: one byte per target pixel
        SnrRasterPoint* pRasterGrid = nullptr;  // Raster: 51 x 51 points
        DIBVERTEX* pRasterQuad = nullptr;       // Raster: 50 x 50 cells
        int32_t nRainReserved = 0;              // Rain: carried through the save
        CDIBSprite* pRainSprite = nullptr;      // Rain: drop sprite (one cache reference)
        SnrRainDrops rain;
        CDIBFireEx* pFire = nullptr;            // Fire: owned
    };
    KindState mKind;
};
