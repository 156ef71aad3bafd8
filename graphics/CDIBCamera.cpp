/*
 * Moves a camera along a spline of keys and projects quads through it onto a screen centred at
 * (400, 300). A move is set up by ResetMove, AddMove for each key and then StartMove; Move, called
 * with the elapsed milliseconds, turns the keys into the look-at point and the zoom. Transform
 * combines those with the eye, up vector and rates, and rewrites the quads in place. Save and Load
 * pass the state through a fixed-size record, so their fields must stay in the same order.
 */
#include "graphics/CDIBCamera.h"

#include <cmath>

#include "graphics/CMatrix.h"
#include "graphics/CSpline.h"
#include "platform/ByteStream.h"
#include "core/Trace.h"

bool CDIBCamera::Initialize()
{
    TRACE("CDIBCamera::Initialize");
    Reset();
    return true;
}

void CDIBCamera::Reset()
{
    TRACE("CDIBCamera::Reset");
    mbEnable = 1;
    mbBillboard = 0;
    mfXYRate = 1.0f;
    mfWRate = 1.0f;
    mEye.x = 0.0f, mEye.y = 0.0f, mEye.z = -1000.0f;
    mAt.x = 0.0f, mAt.y = 0.0f, mAt.z = 0.0f;
    mUp.x = 0.0f, mUp.y = 1.0f, mUp.z = 0.0f;
    mfZoom = 0.0f;
    mbMove = 0;
    mnMoveTime = 0;
    mnMoveCount = 0;
    for (int i = 0; i < kCameraKeys; ++i) {
        mKeyPos[i].x = mKeyPos[i].y = mKeyPos[i].z = 0.0f;
        mfZoomKey[i] = 0.0f;
    }
    mbUpdate = 0;
}

// Zeroing the count makes the next AddMove fill key 0; a move already running is not stopped.
void CDIBCamera::ResetMove()
{
    TRACE("CDIBCamera::ResetMove");
    mnKeyCount = 0;
    for (int i = 0; i < kCameraKeys; ++i) {
        mKeyPos[i].x = mKeyPos[i].y = mKeyPos[i].z = 0.0f;
        mfZoomKey[i] = 0.0f;
    }
}

void CDIBCamera::AddMove(float x, float y, float z, float zoom)
{
    TRACE("CDIBCamera::AddMove");
    if (mnKeyCount < 0 || mnKeyCount >= kCameraKeys) return;
    mKeyPos[mnKeyCount].x = x;
    mKeyPos[mnKeyCount].y = y;
    mKeyPos[mnKeyCount].z = z;
    // Move multiplies by 0.001 later, so a zoom of 50 is stored as 500 and becomes an mfZoom of
    // 0.5.
    mfZoomKey[mnKeyCount] = zoom * 10.0f;
    ++mnKeyCount;
}

void CDIBCamera::StartMove(int32_t duration)
{
    TRACE("CDIBCamera::StartMove");
    mnMoveTime = duration;
    mnMoveCount = 0;
    mbMove = 1;
}

void CDIBCamera::Move(bool skip, int32_t milliseconds)
{
    TRACE("CDIBCamera::Move");
    // mbUpdate stays 1 through the call that finishes a move and falls to 0 on the next one.
    if (!mbMove) {
        mbUpdate = 0;
        return;
    }
    // A negative duration (from a script or a save) would compare as some 49 days
    // unsigned and hold the script until a skip: it ends at once like 0.
    const uint32_t duration = mnMoveTime < 0 ? 0u : uint32_t(mnMoveTime);
    uint32_t elapsed = uint32_t(mnMoveCount);
    if (skip) elapsed = duration;
    if (elapsed < duration) elapsed += uint32_t(milliseconds);
    // Overshoot is clamped: with duration 1000 and elapsed 900, a step of 250 gives 1000, so t is
    // exactly 1 and the move ends.
    if (elapsed >= duration) {
        elapsed = duration;
        mbMove = 0;
    }
    mnMoveCount = int32_t(elapsed);
    mbUpdate = 1;
    float t = duration == 0 ? 1.0f : float(elapsed) / float(duration);
    int keys = mnKeyCount > kCameraKeys ? kCameraKeys : mnKeyCount;
    if (keys <= 0) return;

    CSpline position, zoom;
    for (int i = 0; i < keys; ++i) {
        position.Add(mKeyPos[i].x - 400.0f, mKeyPos[i].y - 300.0f, mKeyPos[i].z);
        zoom.Add(mfZoomKey[i], 0.0f, 0.0f);
    }
    // A single key is added a second time, so the spline gets a start and an equal end.
    if (keys == 1) {
        position.Add(mKeyPos[0].x - 400.0f, mKeyPos[0].y - 300.0f, mKeyPos[0].z);
        zoom.Add(mfZoomKey[0], 0.0f, 0.0f);
    }
    position.Setup();
    zoom.Setup();
    mAt.x = position.GetValue(0, t);
    mAt.y = position.GetValue(1, t);
    mAt.z = position.GetValue(2, t);
    mfZoom = zoom.GetValue(0, t) * 0.001f;
}

void CDIBCamera::Transform(DIBVERTEX* quads, int count) const
{
    TRACE("CDIBCamera::Transform");
    if (!mbEnable || !quads || count <= 0) return;
    CMatrix projection, view, m;
    projection.CreateProjectionMat(1.5707964f, 1000.0f, 0.1f, 1.0f);
    view.CreateViewMat(mEye, mAt, mUp);
    m.MulMatrix(view, projection);
    m.m[3][0] *= mfXYRate;
    m.m[3][1] *= mfXYRate;
    // At zoom 0 the factor is 1; an mfZoom of 0.5 with a rate of 1 halves the z translation.
    m.m[3][2] *= 1.0f - mfZoom * mfWRate;

    CMatrix billboard;
    if (mbBillboard) {
        // The transpose of a rotation is its inverse, so this cancels the camera's turn and the
        // quad keeps facing the viewer.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) billboard.m[r][c] = view.m[c][r];
        billboard.m[3][3] = 1.0f;
    }

    for (int q = 0; q < count; ++q) {
        DIBVERTEX& quad = quads[q];
        // Corner 0 is the billboard's pivot. It is read before the loop because the first pass
        // overwrites it while later corners still need its old place.
        const float px = float(quad.pos[0].x), py = float(quad.pos[0].y), pz = float(quad.pos[0].z);
        for (int k = 0; k < 4; ++k) {
            DIBVERTEX::Point& corner = quad.pos[k];
            CVector p;
            if (mbBillboard) {
                p = CVector(float(corner.x) - px, float(corner.y) - py, float(corner.z) - pz, 1.0f);
                p.MulMatrix(billboard);
                p = CVector(p.x + (px - 400.0f), p.y + (py - 300.0f), p.z + pz, 1.0f);
            } else {
                p = CVector(float(corner.x) - 400.0f, float(corner.y) - 300.0f, float(corner.z), 1.0f);
            }
            p.MulMatrix(m);
            float g = p.z / 1000.0f;
            // One corner too near or behind the eye collapses the whole quad to zero, since the
            // division below would blow up or mirror it. The negated comparison also catches NaN.
            if (p.z == 0.0f || !(g > 0.1f)) {
                for (auto& c : quad.pos) c.x = c.y = c.z = 0;
                break;
            }
            // With p.x = 100 and p.z = 500, g is 0.5 and the sum is 200 + 400.5; the extra half is
            // for rounding.
            corner.x = TruncCoord(p.x / g + 400.5f);
            corner.y = TruncCoord(p.y / g + 300.5f);
            corner.z = TruncCoord(g);
        }
    }
}

// Save record, 168 bytes, little-endian:
//   0  u8 enabled          1  u8 billboard        2  f32 xy rate        6  f32 w rate
//   10 4×f32 eye x y z w   26 4×f32 at            42 4×f32 up           58 f32 zoom
//   62 u8 updated          63 u8 moving           64 i32 duration       68 i32 elapsed
//   72 16×f32 zoom keys    136 4×f32 key 0        152 4×f32 key 1
// The key count and keys 2-15 are not stored.
void CDIBCamera::Save(ByteWriter& out) const
{
    TRACE("CDIBCamera::Save");
    auto vec = [&](const CVector& v) { out.F32(v.x), out.F32(v.y), out.F32(v.z), out.F32(v.w); };
    out.U8(mbEnable);
    out.U8(mbBillboard);
    out.F32(mfXYRate);
    out.F32(mfWRate);
    vec(mEye);
    vec(mAt);
    vec(mUp);
    out.F32(mfZoom);
    out.U8(mbUpdate);
    out.U8(mbMove);
    out.I32(mnMoveTime);
    out.I32(mnMoveCount);
    for (float z : mfZoomKey) out.F32(z);
    vec(mKeyPos[0]);
    vec(mKeyPos[1]);
}

bool CDIBCamera::Load(ByteReader& in)
{
    TRACE("CDIBCamera::Load");
    // Checking the size first means a short record leaves every member as it was.
    if (in.Remaining() < kCameraRecordSize) {
        in.Skip(kCameraRecordSize);  // sets the failure flag
        return false;
    }
    auto vec = [&](CVector& v) { v.x = in.F32(), v.y = in.F32(), v.z = in.F32(), v.w = in.F32(); };
    mbEnable = in.U8();
    mbBillboard = in.U8();
    mfXYRate = in.F32();
    mfWRate = in.F32();
    vec(mEye);
    vec(mAt);
    vec(mUp);
    mfZoom = in.F32();
    mbUpdate = in.U8();
    mbMove = in.U8();
    mnMoveTime = in.I32();
    mnMoveCount = in.I32();
    for (float& z : mfZoomKey) z = in.F32();
    vec(mKeyPos[0]);
    vec(mKeyPos[1]);
    return in.Ok();
}
