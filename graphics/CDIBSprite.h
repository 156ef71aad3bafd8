#pragma once
// A memory image cut into sprite elements, read from an MGD image file.
//
// The element table holds the rectangles of the picture (button states, glyphs
// of an icon font, frames). Every element keeps six values; files with four
// values per element leave the last two 0. The table is kept as the file
// stores it, elements lying partly or wholly outside the picture included: the
// quads of an element cover only its part inside the picture, so drawing clips
// to the picture. Element indexes outside the table, and elements with no pixel
// inside the picture, give quads that draw nothing and hold no screen point.
#include <cstdint>

#include "graphics/CDIBImage.h"
#include "graphics/MGDFile.h"

class CFileJoin;

class CDIBSprite : public CDIBImage {
public:
    static constexpr int kKeyBytes = 256;

    CDIBSprite();
    ~CDIBSprite() override;

    // Frees the element table only; the picture goes with the object.
    void Release() override;
    // The picture and a table of one element covering it (4 values per element).
    bool Create(int32_t width, int32_t height) override;
    // "CDIBSprite"; the movie sprite answers "CDIBMovie".
    virtual const char* GetClassName() const;

    // Reads the MGD file `name` from the source (its default extension is added
    // to a name without one). Failure texts go to the trace ring; a failed read
    // keeps the key and whatever picture it made.
    bool Read(CFileJoin* source, const char* name);

    // A new table of `count` elements; refuses 3 or fewer values per element.
    bool InitSprtInfo(uint16_t count, uint16_t valuesPerElement);
    // Sets the key to "ZR%08x" from a process-wide counter, unique per call.
    void SetUniqueName();

    // Quads for an element: one to one at (x, y), or stretched onto a rectangle.
    using CDIBImage::SetStretchVertex;
    using CDIBImage::SetVertex;
    DIBVERTEX* SetVertex(DIBVERTEX* out, int32_t element, int32_t x, int32_t y, uint32_t color);
    DIBVERTEX* SetStretchVertex(DIBVERTEX* out, int32_t element, int32_t x, int32_t y, int32_t width, int32_t height,
                                uint32_t color);

    const char* GetKey() const { return mKey; }
    void SetKey(const char* key);
    uint16_t GetSprtCount() const { return mnSprtCount; }
    uint16_t GetSprtValues() const { return mnSprtValues; }
    // The element, or null outside the table.
    const SprtInfo* GetSprtInfo(int32_t element) const
    {
        return (mpSprtInfo && element >= 0 && element < mnSprtCount) ? &mpSprtInfo[element] : nullptr;
    }

protected:
    bool DecodeNone(const uint8_t* data, size_t size, const mgd::Header& h, size_t& end);
    bool DecodeSGD(const uint8_t* data, size_t size, const mgd::Header& h, size_t& end);
    bool DecodePNG(const uint8_t* data, size_t size, const mgd::Header& h, size_t& end);

    char mKey[kKeyBytes] = {};
    SprtInfo* mpSprtInfo = nullptr;
    uint16_t mnSprtCount = 0;
    uint16_t mnSprtValues = 0;
};
