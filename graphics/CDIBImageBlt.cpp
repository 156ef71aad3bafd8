#include "graphics/CDIBImage.h"
#include "shell/Trace.h"

// Placeholder bodies; the real blits follow.
void CDIBImage::Copy(CDIBImage*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void CDIBImage::Copy(CDIBImage*, const DIBVERTEX*) {}
void CDIBImage::StretchBltCopy(CDIBImage*, const DIBVERTEX*, bool) {}
void CDIBImage::BltBlend(CDIBImage*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) {}
void CDIBImage::BltBlend(CDIBImage*, const DIBVERTEX*) {}
void CDIBImage::StretchBltBlend(CDIBImage*, const DIBVERTEX*, bool) {}
void CDIBImage::StretchBltBlendShadow(CDIBImage*, const DIBVERTEX*, bool) {}
void CDIBImage::BltFast(CDIBImage*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) {}
void CDIBImage::BltFast(CDIBImage*, const DIBVERTEX*) {}
void CDIBImage::StretchBltFast(CDIBImage*, const DIBVERTEX*, bool) {}
void CDIBImage::StretchBltAddBlend(CDIBImage*, const DIBVERTEX*) {}
void CDIBImage::AddBlendPixel(uint32_t*, const uint32_t*, uint32_t) {}
void CDIBImage::StretchBltXorBlend(CDIBImage*, const DIBVERTEX*) {}
void CDIBImage::StretchBltOneBlend(CDIBImage*, const DIBVERTEX*) {}
void CDIBImage::StretchBltGrayBlend(CDIBImage*, const DIBVERTEX*) {}
void CDIBImage::BlendPixel(uint32_t*, const uint32_t*, uint32_t) {}
void CDIBImage::XorBlendPixel(uint32_t*, const uint32_t*, uint32_t) {}
void CDIBImage::OneBlendPixel(uint32_t*, const uint32_t*, uint32_t) {}
void CDIBImage::GrayBlendPixel(uint32_t*, const uint32_t*, uint32_t) {}
uint32_t CDIBImage::ModulatePixel(uint32_t p, int32_t, int32_t, int32_t) { return p; }
uint32_t CDIBImage::GetBilinearPixel(uint32_t, uint32_t, int32_t, int32_t) const { return 0; }
