#pragma once
// The scenario's picture store: two 800 x 600 pages, each composed from 16
// layers seen through the page's camera, 256 layer animations shared by both
// pages, and the transition player.
//
// One page is shown (the front page); scripts compose the other (the back
// page) and run a transition from the front image to the back image. When an
// active transition ends the pages change roles: the old front page's layers
// go back to their defaults and its camera to rest, but its image keeps its
// last picture until one of its layers changes again.
//
// Per frame: Move once after the interpreter's commands, then Draw (the
// screen's Draw) or Blt (a whole picture for the screen flow's transitions).
#include <cstdint>

#include "scenario/CDIBSnrAction.h"
#include "scenario/CDIBSnrLayer.h"

class ByteReader;
class ByteWriter;
class CDIBCamera;
class CDIBImage;
class CDIBOverlap;

constexpr int32_t kSnrPageWidth = 800;
constexpr int32_t kSnrPageHeight = 600;
constexpr int kSnrPageCount = 2;

class CDIBSnrVVram {
public:
    CDIBSnrVVram();
    virtual ~CDIBSnrVVram();
    CDIBSnrVVram(const CDIBSnrVVram&) = delete;
    CDIBSnrVVram& operator=(const CDIBSnrVVram&) = delete;

    // Creates the player, both pages, the animations, the layers and the
    // cameras; false at the first failure (what was made stays until Release).
    virtual bool Initialize();
    virtual void Release();
    // The pages' record: i32 front page, i32 page animation, the 256
    // animations' records, the 32 layers' records, the two cameras' records.
    virtual void Save(ByteWriter& out) const;
    // Reads the record and redraws both pages from it. False (the store then
    // holds what was read so far) when the record is short or damaged.
    virtual bool Load(ByteReader& in);
    // One frame of `ms` milliseconds. `skip`: the interpreter's skip flag; the
    // page skip keys and the "NoneEffect" setting are added here.
    virtual void Move(bool skip, int32_t ms);
    virtual void Draw(CDIBImage* target);
    virtual void Blt(CDIBImage* target);

    CDIBOverlap* GetOverlap() const { return mpOverlap; }
    // Animation n - 1 (callers pass the animation number + 1); null outside 1-256.
    CDIBSnrAction* GetAction(int32_t n) const;
    CDIBImage* GetFrontImage() const { return mpImage[mnFront]; }
    CDIBImage* GetBackImage() const { return mpImage[1 - mnFront]; }
    // Layer i of the front or back page; null outside 0-15.
    CDIBSnrLayer* GetFrontLayer(int32_t i) const { return Layer(mnFront, i); }
    CDIBSnrLayer* GetBackLayer(int32_t i) const { return Layer(1 - mnFront, i); }
    CDIBCamera* GetFrontCamera() const { return mpCamera[mnFront]; }
    CDIBCamera* GetBackCamera() const { return mpCamera[1 - mnFront]; }
    // Animation number + 1 draws the whole front page; 0 none.
    void SetScreenAction(int32_t n) { mnScreenAction = n; }
    int32_t GetScreenAction() const { return mnScreenAction; }
    // Hands every property of a layer to the debug companion (page 0 or 1).
    void SendToDebug_LayerInfo(int32_t page, int32_t layer) const;

    // Inspection.
    int32_t GetFrontPage() const { return mnFront; }
    CDIBImage* GetPageImage(int32_t page) const { return (page == 0 || page == 1) ? mpImage[page] : nullptr; }
    CDIBSnrLayer* GetPageLayer(int32_t page, int32_t i) const { return Layer(page, i); }
    CDIBCamera* GetPageCamera(int32_t page) const { return (page == 0 || page == 1) ? mpCamera[page] : nullptr; }

protected:
    CDIBSnrLayer* Layer(int32_t page, int32_t i) const
    {
        return (page == 0 || page == 1) && i >= 0 && i < kSnrLayerCount ? mpLayer[page * kSnrLayerCount + i] : nullptr;
    }
    // Clears the page to transparent black and draws its layers through its camera.
    void RedrawPage(int32_t page);
    bool IsPageSkip(bool skip) const;

    CDIBOverlap* mpOverlap = nullptr;
    CDIBImage* mpImage[kSnrPageCount] = {};
    int32_t mnFront = 0;
    int32_t mnScreenAction = 0;
    CDIBSnrAction* mpAction[kSnrActionCount] = {};
    CDIBSnrLayer* mpLayer[kSnrPageCount * kSnrLayerCount] = {};
    CDIBCamera* mpCamera[kSnrPageCount] = {};
};
