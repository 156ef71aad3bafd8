#pragma once
// The 2.5-D view of one composition page: quads in screen coordinates with a
// depth per corner are projected through a look-at view and a perspective
// projection back onto the 800 × 600 screen. A move runs the point looked at
// along a spline through key points and the zoom along a second spline.
#include <cstddef>
#include <cstdint>

#include "graphics/CVector.h"
#include "graphics/DIBVERTEX.h"

class ByteReader;
class ByteWriter;

constexpr int kCameraKeys = 16;
constexpr size_t kCameraRecordSize = 168;

class CDIBCamera {
public:
    CDIBCamera() = default;
    virtual ~CDIBCamera() = default;

    bool Initialize();
    // The rest view: eye (0, 0, -1000) looking at the origin, rates 1, no move.
    void Reset();
    void ResetMove();
    // Keys beyond the sixteenth are ignored.
    void AddMove(float x, float y, float z, float zoom);
    void StartMove(int32_t duration);
    // Advances a running move by the frame's milliseconds (to its end with skip).
    void Move(bool skip, int32_t milliseconds);
    // Projects the corners of `count` quads in place.
    void Transform(DIBVERTEX* quads, int count) const;

    // The 168-byte save record.
    void Save(ByteWriter& out) const;
    bool Load(ByteReader& in);

    // Set by the users directly (layers before each draw; the page owner reads the flags).
    uint8_t mbEnable = 0;
    uint8_t mbBillboard = 0;
    float mfXYRate = 0.0f;
    float mfWRate = 0.0f;
    CVector mEye;
    CVector mAt;
    CVector mUp;
    float mfZoom = 0.0f;
    uint8_t mbUpdate = 0;
    uint8_t mbMove = 0;
    int32_t mnMoveTime = 0;
    int32_t mnMoveCount = 0;
    int32_t mnKeyCount = 0;
    float mfZoomKey[kCameraKeys] = {};  // zoom of each key, stored ×10
    CVector mKeyPos[kCameraKeys];
};
