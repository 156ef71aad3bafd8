#pragma once
// One of the 16 layers of a composition page: a sprite placed at a position
// with a size, a modulation colour, blend and smoothing switches, optionally
// drawn by a layer animation and projected through the page's camera.
//
// Setters mark the layer dirty; the pages look at the flag once a frame, then
// call Move, which decides the flag for the next frame (a movie, or an
// animation that advanced, keeps the layer dirty).
#include <cstddef>
#include <cstdint>

class ByteReader;
class ByteWriter;
class CDIBCamera;
class CDIBImage;
class CDIBSnrAction;
class CDIBSprite;

constexpr int kSnrLayerCount = 16;
constexpr size_t kSnrLayerNameBytes = 64;
constexpr size_t kSnrLayerRecordSize = 105;
constexpr size_t kSnrLayerMovieRecordSize = 110;

struct SnrLayerProp {
    uint8_t bDirty;
    CDIBSprite* pImage;      // one sprite-cache reference held; null when empty
    int32_t nX, nY, nZ;
    int32_t nWidth, nHeight; // 0: the image's own size
    uint32_t nColor;         // ARGB; 0xFFFFFFFF none
    uint8_t bBlend;
    uint8_t bAnti;
    int32_t nAction;         // 0 none, n: animation n - 1
    uint8_t bCamera;
    uint8_t bBillboard;
    float fXYRate;
    float fWRate;
};

// The game's default layer.
extern const SnrLayerProp kSnrLayerDefaultProp;

class CDIBSnrLayer {
public:
    // `actions` is the pages' table of kSnrActionCount animations (not owned).
    explicit CDIBSnrLayer(CDIBSnrAction* const* actions);
    virtual ~CDIBSnrLayer();
    CDIBSnrLayer(const CDIBSnrLayer&) = delete;
    CDIBSnrLayer& operator=(const CDIBSnrLayer&) = delete;

    // Release, then the default properties. Always true.
    virtual bool Initialize();
    // Gives the image back to the sprite cache.
    virtual void Release();
    // The layer's record: 105 bytes, 110 when the image name is a movie name.
    virtual void Save(ByteWriter& out) const;
    // The image is read again by name (none when it cannot be). The movie bytes
    // are expected when the stored name is a movie name, so a movie that can no
    // longer be read keeps the record in step. False when the record is short.
    virtual bool Load(ByteReader& in);
    // Gives the image back, then the default properties (not dirty).
    virtual void SetDefaultProp();
    // One frame of `ms` milliseconds (a movie image advances by them).
    virtual void Move(int32_t ms);
    // Draws the layer into `target`, through `camera` when not null.
    virtual void Draw(CDIBImage* target, CDIBCamera* camera);

    // Gives the present image back; with a name reads it through the sprite
    // cache. A failed read answers false, leaves no image and the dirty flag as
    // it was; otherwise dirty and true.
    virtual bool SetImage(const char* name);
    virtual void SetPos(int32_t x, int32_t y, int32_t z);
    virtual void SetBaseSize(int32_t width, int32_t height);
    // Each value is clamped to 0-255.
    virtual void SetColor(int32_t a, int32_t r, int32_t g, int32_t b);
    virtual void SetBlend(bool blend);
    virtual void SetAnti(bool anti);
    // Animation number + 1, or 0 for none.
    virtual void SetAction(int32_t action);
    virtual void SetCameraState(bool camera, bool billboard, float xyRate, float wRate);
    const SnrLayerProp& GetProp() const { return mProp; }
    bool IsDirty() const { return mProp.bDirty != 0; }

    // The animation the layer names, or null (none, out of range, not created).
    CDIBSnrAction* GetAction() const;
    // The sprite-cache key of the image ("" when none).
    const char* GetImageName() const;

protected:
    void FreeImage();

    CDIBSnrAction* const* mpActionList;
    SnrLayerProp mProp;
};
