/*
 * Checks how CDIBCamera projects screen quads, runs keyed moves and saves its state, by comparing
 * its fields and the resulting corners with worked numbers. RestCamera supplies an initialized
 * camera whose view leaves on-screen points at z 0 where they are, and Quad builds the vertices
 * that Transform rewrites in place. A move is set up in a fixed order: ResetMove, AddMove for each
 * key, StartMove with a duration, then Move with a time step, which updates mAt and mfZoom. The
 * last test passes a camera in mid-move through Save and Load.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/CDIBCamera.h"
#include "platform/ByteStream.h"

namespace {

// Corners run top-left, top-right, bottom-right, bottom-left and are inclusive: x 100 with w 50
// ends at 149, and a 1 by 1 quad has all four corners on the same point.
DIBVERTEX Quad(int x, int y, int w, int h, int z)
{
    DIBVERTEX q{};
    const int xs[4] = {x, x + w - 1, x + w - 1, x};
    const int ys[4] = {y, y, y + h - 1, y + h - 1};
    for (int i = 0; i < 4; ++i) {
        q.pos[i] = {int16_t(xs[i]), int16_t(ys[i]), int16_t(z)};
        // Each corner gets its own source pair, so a Transform that overwrote or swapped sources
        // would show; corner 2 holds u = 6.
        q.src[i] = {int16_t(i * 3), int16_t(i * 5)};
    }
    q.color = 0x80FFFFFF;
    return q;
}

// Initialize is needed because a newly constructed camera has mbEnable 0 and zero rates, and a
// disabled camera leaves quads untouched.
CDIBCamera RestCamera()
{
    CDIBCamera c;
    c.Initialize();
    return c;
}

}  // namespace

TEST(Camera, ConstructorIsAllZeroResetIsTheRestView)
{
    CDIBCamera c;
    EXPECT_EQ(c.mbEnable, 0);
    EXPECT_EQ(c.mfXYRate, 0.0f);
    // Values that Reset would not produce itself, set beforehand so that the checks below can tell
    // "kept" from "cleared".
    c.mnKeyCount = 3;
    c.mEye.w = 7.0f;
    c.Reset();
    EXPECT_EQ(c.mbEnable, 1);
    EXPECT_EQ(c.mfXYRate, 1.0f);
    EXPECT_EQ(c.mfWRate, 1.0f);
    EXPECT_EQ(c.mEye.z, -1000.0f);
    EXPECT_EQ(c.mEye.w, 7.0f);  // w components are left alone
    EXPECT_EQ(c.mUp.y, 1.0f);
    EXPECT_EQ(c.mnKeyCount, 3);  // the key count is not changed
}

TEST(Camera, RestViewProjectionTable)
{
    // With the eye at z -1000, depth is z + 1000 and offsets from the centre (400, 300) scale by
    // about 1000 / depth. For z 1000 the depth is 2000, so x 500 becomes 100 / 2 + 400.5,
    // truncated to 450. The resulting z also follows depth: 0 at 101, 1 at 1000, 2 at 2000.
    struct Row {
        int x, y, z;
        int wantX, wantY, wantZ;
    } rows[] = {
        {0, 0, 0, 0, 0, 1},        {400, 300, 0, 400, 300, 1}, {799, 599, 0, 799, 599, 1},
        {-10, 5, 0, -9, 5, 1},     // + 0.5 and truncation toward zero
        {500, 300, -899, 1391, 300, 0},  // about ten times enlarged (100 / 0.10091 + 400.5)
        {500, 300, 1000, 450, 300, 2},   // twice as far: half the distance from the centre
    };
    CDIBCamera c = RestCamera();
    for (const auto& r : rows) {
        DIBVERTEX q = Quad(r.x, r.y, 1, 1, r.z);
        c.Transform(&q, 1);
        EXPECT_EQ(q.pos[0].x, r.wantX) << r.x << "," << r.y << "," << r.z;
        EXPECT_EQ(q.pos[0].y, r.wantY) << r.x << "," << r.y << "," << r.z;
        EXPECT_EQ(q.pos[0].z, r.wantZ) << r.x << "," << r.y << "," << r.z;
        // Sources and colour stay.
        EXPECT_EQ(q.src[2].u, 6);
        EXPECT_EQ(q.color, 0x80FFFFFFu);
    }
}

TEST(Camera, NearDepthCollapsesTheWholeQuad)
{
    CDIBCamera c = RestCamera();
    DIBVERTEX q[2] = {Quad(100, 100, 50, 50, 0), Quad(100, 100, 50, 50, 0)};
    // Depth 100 is already too near, while the table above still projects z -899, depth 101. One
    // such corner zeroes all four.
    q[0].pos[2].z = -900;  // one corner too near
    c.Transform(q, 2);
    for (const auto& p : q[0].pos) {
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
        EXPECT_EQ(p.z, 0);
    }
    EXPECT_EQ(q[1].pos[2].x, 149);  // the next quad is drawn
    EXPECT_EQ(q[1].pos[2].y, 149);
}

TEST(Camera, DisabledCameraLeavesQuads)
{
    CDIBCamera c = RestCamera();
    c.mbEnable = 0;
    // A zoom that would visibly move the corners if the disabled camera still projected them.
    c.mfZoom = 0.5f;
    DIBVERTEX q = Quad(-10, 20, 4, 4, 300);
    DIBVERTEX before = q;
    c.Transform(&q, 1);
    EXPECT_EQ(std::memcmp(&q, &before, sizeof(q)), 0);
}

TEST(Camera, ZoomHalvesTheDepthTranslation)
{
    CDIBCamera c = RestCamera();
    c.mfZoom = 0.5f;
    // Zoom 0.5 brings the depth from 1000 to 500, which doubles offsets from the centre: x 400 +
    // 100 * 2 = 600, y 300 + 50 * 2 = 400.
    DIBVERTEX q = Quad(500, 350, 1, 1, 0);
    c.Transform(&q, 1);
    EXPECT_EQ(q.pos[0].x, 600);
    EXPECT_EQ(q.pos[0].y, 400);
    // w rate 0 takes the zoom out again.
    c.mfWRate = 0.0f;
    q = Quad(500, 350, 1, 1, 0);
    c.Transform(&q, 1);
    EXPECT_EQ(q.pos[0].x, 500);
}

TEST(Camera, XYRateScalesTheSidewaysTranslation)
{
    CDIBCamera c = RestCamera();
    c.mAt.x = 100.0f;  // look 100 to the right
    // Eye and target move together, so the view shifts without turning. The point lands 100 to the
    // left at rate 1, and 50 to the left at rate 0.5.
    c.mEye.x = 100.0f;
    DIBVERTEX q = Quad(400, 300, 1, 1, 0);
    c.Transform(&q, 1);
    EXPECT_EQ(q.pos[0].x, 300);
    c.mfXYRate = 0.5f;
    q = Quad(400, 300, 1, 1, 0);
    c.Transform(&q, 1);
    EXPECT_EQ(q.pos[0].x, 350);
}

TEST(Camera, BillboardTurnsAboutTheTopLeftCorner)
{
    // At rest the view has no rotation: a billboard quad projects as a plain one.
    CDIBCamera c = RestCamera();
    DIBVERTEX a = Quad(100, 120, 30, 40, 50), b = a;
    c.Transform(&a, 1);
    c.mbBillboard = 1;
    c.Transform(&b, 1);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
    // Looking sideways, the plain quad's far corners recede; the billboard keeps the
    // top-left corner where the plain projection puts it and faces the eye.
    c.mAt.x = 400.0f;
    DIBVERTEX plain = Quad(300, 300, 100, 1, 0), board = plain;
    // The flag is still set from the first half and has to be cleared to get the plain projection
    // as reference.
    c.mbBillboard = 0;
    c.Transform(&plain, 1);
    c.mbBillboard = 1;
    c.Transform(&board, 1);
    EXPECT_EQ(board.pos[0].x, plain.pos[0].x);
    EXPECT_EQ(board.pos[0].y, plain.pos[0].y);
    EXPECT_NE(board.pos[1].x, plain.pos[1].x);
}

TEST(Camera, OneKeyWithDurationZeroJumpsAndEnds)
{
    CDIBCamera c = RestCamera();
    c.ResetMove();
    c.AddMove(500.0f, 400.0f, 20.0f, 50.0f);
    // AddMove stores the zoom key as ten times its fourth argument, and Move multiplies it by
    // 0.001, so 50 ends as a zoom of 0.5.
    EXPECT_EQ(c.mfZoomKey[0], 500.0f);
    c.StartMove(0);
    c.Move(false, 30);
    // Move takes the screen centre off the key: 500 - 400 = 100 and 400 - 300 = 100. The z value
    // is used as given.
    EXPECT_EQ(c.mAt.x, 100.0f);
    EXPECT_EQ(c.mAt.y, 100.0f);
    EXPECT_EQ(c.mAt.z, 20.0f);
    EXPECT_EQ(c.mfZoom, 500.0f * 0.001f);
    EXPECT_EQ(c.mbMove, 0);
    // The step that finishes the move still reports an update; the flag drops on the next call.
    EXPECT_EQ(c.mbUpdate, 1);
    c.Move(false, 30);
    EXPECT_EQ(c.mbUpdate, 0);  // no move running
}

TEST(Camera, NegativeDurationEndsAtOnceLikeZero)
{
    CDIBCamera c = RestCamera();
    c.ResetMove();
    c.AddMove(500.0f, 400.0f, 20.0f, 50.0f);
    c.StartMove(-5);
    c.Move(false, 30);
    EXPECT_EQ(c.mAt.x, 100.0f);
    EXPECT_EQ(c.mAt.y, 100.0f);
    EXPECT_EQ(c.mbMove, 0);
}

TEST(Camera, MoveRunsAlongTheKeysAndSkipEndsIt)
{
    CDIBCamera c = RestCamera();
    c.ResetMove();
    c.AddMove(400, 300, 0, 0);
    c.AddMove(600, 300, 0, 0);
    c.AddMove(600, 500, 0, 10);
    c.StartMove(1000);
    // Half of the duration falls exactly on the second of three keys, so the expected values are
    // that key's own: 600 - 400 = 200 and 300 - 300 = 0.
    c.Move(false, 500);
    EXPECT_EQ(c.mnMoveCount, 500);
    EXPECT_EQ(c.mbMove, 1);
    EXPECT_EQ(c.mAt.x, 200.0f);  // the middle key at t = 0.5
    EXPECT_EQ(c.mAt.y, 0.0f);
    // Skipping ignores the step of 30: the elapsed count jumps from 500 to the full 1000 and the
    // last key is applied.
    c.Move(true, 30);
    EXPECT_EQ(c.mnMoveCount, 1000);
    EXPECT_EQ(c.mbMove, 0);
    EXPECT_EQ(c.mAt.x, 200.0f);
    EXPECT_EQ(c.mAt.y, 200.0f);
    EXPECT_EQ(c.mfZoom, 100.0f * 0.001f);
}

TEST(Camera, ElapsedStopsAtTheDuration)
{
    CDIBCamera c = RestCamera();
    c.ResetMove();
    c.AddMove(400, 300, 0, 0);
    c.AddMove(500, 300, 0, 0);
    c.StartMove(100);
    // The fourth step would reach 120 but is held at 100, which also ends the move exactly on the
    // last key.
    const int32_t steps[] = {30, 60, 90, 100};
    for (int32_t want : steps) {
        c.Move(false, 30);
        EXPECT_EQ(c.mnMoveCount, want);
    }
    EXPECT_EQ(c.mbMove, 0);
    EXPECT_EQ(c.mAt.x, 100.0f);
}

TEST(Camera, KeysBeyondSixteenAreIgnored)
{
    CDIBCamera c = RestCamera();
    c.ResetMove();
    for (int i = 0; i < 20; ++i) c.AddMove(float(i), 0, 0, 0);
    EXPECT_EQ(c.mnKeyCount, 16);
    // Slot 15 keeps the sixteenth key, so later keys do not overwrite it. The value is 15 and not
    // -385, because keys are stored as passed in and the centre comes off only in Move.
    EXPECT_EQ(c.mKeyPos[15].x, 15.0f);
}

TEST(Camera, SaveRecordRoundTrip)
{
    CDIBCamera c = RestCamera();
    c.mbBillboard = 1;
    c.mfXYRate = 0.25f;
    c.mEye.w = -3.5f;
    c.mAt = CVector(1.5f, -2.0f, 3.0f, 4.0f);
    c.ResetMove();
    c.AddMove(1, 2, 3, 4);
    c.AddMove(5, 6, 7, 8);
    c.AddMove(9, 10, 11, 12);
    c.StartMove(777);
    // A partial step, 33 of 777, leaves the move running, so the record carries a set moving flag
    // and a nonzero elapsed count.
    c.Move(false, 33);
    std::vector<uint8_t> first;
    ByteWriter w(first);
    c.Save(w);
    ASSERT_EQ(first.size(), kCameraRecordSize);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[1], 1);
    EXPECT_EQ(first[63], 1);  // moving
    // The duration is stored low byte first: 777 is 0x0309, so byte 64 holds 9 and byte 65 holds
    // 3.
    EXPECT_EQ(first[64] | (first[65] << 8), 777);
    EXPECT_EQ(first[68], 33);

    CDIBCamera d;
    ByteReader r(first.data(), first.size());
    ASSERT_TRUE(d.Load(r));
    EXPECT_EQ(r.Pos(), kCameraRecordSize);
    // Keys are not part of the record either: the third key had x 9, yet the loaded camera has 0
    // there. A loaded camera needs its keys added again before its move can follow them.
    EXPECT_EQ(d.mnKeyCount, 0);  // the key count lives only in the object
    EXPECT_EQ(d.mKeyPos[2].x, 0.0f);
    std::vector<uint8_t> second;
    ByteWriter w2(second);
    d.Save(w2);
    // Comparing the bytes of a second save covers every stored field without listing them.
    EXPECT_EQ(first, second);

    // A record cut off at 100 bytes makes Load return false and leaves the reader in its failed
    // state.
    ByteReader shortRecord(first.data(), 100);
    EXPECT_FALSE(d.Load(shortRecord));
    EXPECT_TRUE(shortRecord.Failed());
}
