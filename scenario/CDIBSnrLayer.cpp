#include "scenario/CDIBSnrLayer.h"

#include <cstring>

#include "graphics/CDIBCamera.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBMovieSprite.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrAction.h"
#include "core/Services.h"
#include "core/Trace.h"

const SnrLayerProp kSnrLayerDefaultProp = {
    0,            // dirty
    nullptr,      // image
    0, 0, 0,      // x, y, z
    0, 0,         // width, height: the image's own
    0xFFFFFFFFu,  // colour: none
    1,            // blend
    0,            // anti
    0,            // animation: none
    1,            // camera
    0,            // billboard
    1.0f, 1.0f,   // xy rate, w rate
};

namespace {

CSpriteCache* Cache() { return GetServices().GetSpriteCache(); }

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

CDIBSnrLayer::CDIBSnrLayer(CDIBSnrAction* const* actions) : mpActionList(actions), mProp(kSnrLayerDefaultProp) {}

CDIBSnrLayer::~CDIBSnrLayer()
{
    TRACE("CDIBSnrLayer::~CDIBSnrLayer");
    FreeImage();
}

bool CDIBSnrLayer::Initialize()
{
    TRACE("CDIBSnrLayer::Initialize");
    Release();
    mProp = kSnrLayerDefaultProp;
    return true;
}

void CDIBSnrLayer::Release()
{
    TRACE("CDIBSnrLayer::Release");
    FreeImage();
}

void CDIBSnrLayer::FreeImage()
{
    TRACE("CDIBSnrLayer::FreeImage");
    if (!mProp.pImage) return;
    if (CSpriteCache* cache = Cache()) cache->Free(mProp.pImage);
    mProp.pImage = nullptr;
}

void CDIBSnrLayer::SetDefaultProp()
{
    TRACE("CDIBSnrLayer::SetDefaultProp");
    FreeImage();
    mProp = kSnrLayerDefaultProp;
}

CDIBSnrAction* CDIBSnrLayer::GetAction() const
{
    if (!mpActionList || mProp.nAction < 1 || mProp.nAction > kSnrActionCount) return nullptr;
    return mpActionList[mProp.nAction - 1];
}

const char* CDIBSnrLayer::GetImageName() const
{
    if (!mProp.pImage) return "";
    const CSpriteCache* cache = Cache();
    const char* key = cache ? cache->GetDataID(mProp.pImage) : nullptr;
    return key ? key : mProp.pImage->GetKey();
}

bool CDIBSnrLayer::SetImage(const char* name)
{
    TRACE("CDIBSnrLayer::SetImage");
    FreeImage();
    if (name && *name) {
        CSpriteCache* cache = Cache();
        CDIBSprite* sprite = cache ? cache->Read(name) : nullptr;
        if (!sprite) return false;
        mProp.pImage = sprite;
    }
    mProp.bDirty = 1;
    return true;
}

void CDIBSnrLayer::SetPos(int32_t x, int32_t y, int32_t z)
{
    TRACE("CDIBSnrLayer::SetPos");
    mProp.nX = x, mProp.nY = y, mProp.nZ = z;
    mProp.bDirty = 1;
}

void CDIBSnrLayer::SetBaseSize(int32_t width, int32_t height)
{
    TRACE("CDIBSnrLayer::SetBaseSize");
    mProp.nWidth = width, mProp.nHeight = height;
    mProp.bDirty = 1;
}

void CDIBSnrLayer::SetColor(int32_t a, int32_t r, int32_t g, int32_t b)
{
    TRACE("CDIBSnrLayer::SetColor");
    mProp.nColor = (uint32_t(Clamp255(a)) << 24) | (uint32_t(Clamp255(r)) << 16) | (uint32_t(Clamp255(g)) << 8) |
                   uint32_t(Clamp255(b));
    mProp.bDirty = 1;
}

void CDIBSnrLayer::SetBlend(bool blend)
{
    TRACE("CDIBSnrLayer::SetBlend");
    mProp.bBlend = blend ? 1 : 0;
    mProp.bDirty = 1;
}

void CDIBSnrLayer::SetAnti(bool anti)
{
    TRACE("CDIBSnrLayer::SetAnti");
    mProp.bAnti = anti ? 1 : 0;
    mProp.bDirty = 1;
}

void CDIBSnrLayer::SetAction(int32_t action)
{
    TRACE("CDIBSnrLayer::SetAction");
    mProp.nAction = action;
    mProp.bDirty = 1;
}

void CDIBSnrLayer::SetCameraState(bool camera, bool billboard, float xyRate, float wRate)
{
    TRACE("CDIBSnrLayer::SetCameraState");
    mProp.bCamera = camera ? 1 : 0;
    mProp.bBillboard = billboard ? 1 : 0;
    mProp.fXYRate = xyRate;
    mProp.fWRate = wRate;
    mProp.bDirty = 1;
}

void CDIBSnrLayer::Move(int32_t ms)
{
    TRACE("CDIBSnrLayer::Move");
    if (CDIBMovieSprite::IsMovieSprite(mProp.pImage)) {
        if (CDIBMovieSprite* movie = CDIBMovieSprite::From(mProp.pImage)) movie->Move(ms);
        mProp.bDirty = 1;  // a movie layer is redrawn every frame
        return;
    }
    const CDIBSnrAction* action = GetAction();
    mProp.bDirty = (action && action->IsUpdated()) ? 1 : 0;
}

void CDIBSnrLayer::Draw(CDIBImage* target, CDIBCamera* camera)
{
    TRACE("CDIBSnrLayer::Draw");
    if (!mProp.pImage || !target) return;
    if (camera) {
        camera->mbEnable = mProp.bCamera;
        camera->mbBillboard = mProp.bBillboard;
        camera->mfXYRate = mProp.fXYRate;
        camera->mfWRate = mProp.fWRate;
    }
    SnrDrawParam param;
    param.pTarget = target;
    param.nX = mProp.nX, param.nY = mProp.nY, param.nZ = mProp.nZ;
    param.pSource = mProp.pImage;
    param.nWidth = mProp.nWidth ? mProp.nWidth : mProp.pImage->GetWidth();
    param.nHeight = mProp.nHeight ? mProp.nHeight : mProp.pImage->GetHeight();
    param.nColor = mProp.nColor;
    param.bBlend = mProp.bBlend;
    param.bAnti = mProp.bAnti;
    param.pCamera = camera;
    if (mProp.nAction != 0) {
        // A named animation draws the layer; one that is not set up (or a
        // number outside the table) draws nothing.
        if (CDIBSnrAction* action = GetAction()) action->Draw(&param);
        return;
    }
    DIBVERTEX quad;
    CDIBSnrAction::MakeQuad(&param, &quad);
    CDIBSnrAction::DrawQuad(&param, &quad);
}

// ---------------------------------------------------------------------------
// Save record of one layer, little-endian, 105 bytes (110 with a movie):
//   size  field
//   1     u8 dirty
//   64    image name: the sprite-cache key, zero-filled (all zero: no image)
//   4     only for a movie name (extension ".mpg..."): f32 rate
//   1     only for a movie name: u8 paused
//   24    i32 x, y, z, width, height, colour
//   2     u8 blend, u8 anti
//   4     i32 animation
//   2     u8 camera, u8 billboard
//   8     f32 xy rate, f32 w rate
// Whether the movie bytes are present follows from the name alone, so a
// record stays readable when its movie can no longer be opened.
// ---------------------------------------------------------------------------
void CDIBSnrLayer::Save(ByteWriter& out) const
{
    TRACE("CDIBSnrLayer::Save");
    // Decide the movie bytes from the name as stored (cut to its field), the
    // same text Load will see.
    std::string name = GetImageName();
    if (name.size() > size_t(kSnrLayerNameBytes - 1)) name.resize(size_t(kSnrLayerNameBytes - 1));
    out.U8(mProp.bDirty);
    out.FixedString(name, kSnrLayerNameBytes);
    if (CSpriteCache::IsMovieName(name.c_str())) {
        const CDIBMovieSprite* movie = CDIBMovieSprite::From(mProp.pImage);
        out.F32(movie ? movie->GetRate() : 0.0f);
        out.U8(movie && movie->IsPaused() ? 1 : 0);
    }
    out.I32(mProp.nX), out.I32(mProp.nY), out.I32(mProp.nZ);
    out.I32(mProp.nWidth), out.I32(mProp.nHeight);
    out.U32(mProp.nColor);
    out.U8(mProp.bBlend), out.U8(mProp.bAnti);
    out.I32(mProp.nAction);
    out.U8(mProp.bCamera), out.U8(mProp.bBillboard);
    out.F32(mProp.fXYRate), out.F32(mProp.fWRate);
}

bool CDIBSnrLayer::Load(ByteReader& in)
{
    TRACE("CDIBSnrLayer::Load");
    FreeImage();
    mProp.bDirty = in.U8();
    const std::string name = in.FixedString(kSnrLayerNameBytes);
    if (in.Failed()) return false;
    if (!name.empty()) {
        CSpriteCache* cache = Cache();
        mProp.pImage = cache ? cache->Read(name.c_str()) : nullptr;
    }
    if (CSpriteCache::IsMovieName(name.c_str())) {
        const float rate = in.F32();
        const uint8_t paused = in.U8();
        CDIBMovieSprite* movie = CDIBMovieSprite::From(mProp.pImage);
        if (movie && !in.Failed()) {
            movie->SetRate(rate);
            movie->SetPause(paused != 0);
        }
    }
    mProp.nX = in.I32(), mProp.nY = in.I32(), mProp.nZ = in.I32();
    mProp.nWidth = in.I32(), mProp.nHeight = in.I32();
    mProp.nColor = in.U32();
    mProp.bBlend = in.U8(), mProp.bAnti = in.U8();
    mProp.nAction = in.I32();
    mProp.bCamera = in.U8(), mProp.bBillboard = in.U8();
    mProp.fXYRate = in.F32(), mProp.fWRate = in.F32();
    return !in.Failed();
}
