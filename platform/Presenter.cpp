/*
 * Shows a 32-bit picture in an SDL window by one of two paths, or records it in memory. The
 * surface path copies, blits or scales the changed rectangles into the window surface, collects
 * their window positions and asks SDL to update just those; after a change of surface or size it
 * clears and sends everything. The renderer path uploads the whole picture to a texture, and after
 * a failure refuses to draw until Recover has built a new renderer and texture. The factories try
 * out the surface or renderer before they hand out a presenter.
 */
#include "platform/Presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/Display.h"

namespace platform {

// r is changed even when the answer is false, so a caller must then drop it. An inverted rectangle
// also counts as empty. Against 800 x 600, {-10, 590, 50, 620} becomes {0, 590, 50, 600}.
bool ClipPresentRect(Rect& r, int32_t width, int32_t height)
{
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    return r.left < r.right && r.top < r.bottom;
}

namespace {

// The rectangle path wants the window's plain surface. Left to itself, SDL puts
// a GL texture behind the surface on X11; on a display without a GPU that
// routes every present through software GL (several times slower, a dozen
// threads, about 100 MB more). SDL decides once, when the first surface is made;
// an SDL_FRAMEBUFFER_ACCELERATION the user set in the environment still wins.
void AskForPlainSurface() { SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); }

// The picture rectangle r mapped into the viewport (scaled when the viewport
// is not picture-sized). Edges map independently, so neighbours meet exactly.
SDL_Rect MapRect(const Rect& r, const Rect& pic, int32_t width, int32_t height)
{
    // The products are taken in 64 bits, then divided, rounding toward zero. For an 800 wide
    // picture shown 1440 wide from x = 240, a left edge of 100 lands on 240 + 100 * 1440 / 800 =
    // 420. A neighbour whose right edge is 100 ends on the same 420, leaving no gap or overlap.
    const int64_t pw = pic.Width(), ph = pic.Height();
    const int32_t l = pic.left + int32_t(int64_t(r.left) * pw / width);
    const int32_t t = pic.top + int32_t(int64_t(r.top) * ph / height);
    const int32_t rr = pic.left + int32_t(int64_t(r.right) * pw / width);
    const int32_t b = pic.top + int32_t(int64_t(r.bottom) * ph / height);
    return SDL_Rect{l, t, rr - l, b - t};
}

// ---- rectangle path: the window's own surface ----
class SurfacePresenter : public Presenter {
public:
    explicit SurfacePresenter(Window* window) : mWindow(window) {}
    Kind GetKind() const override { return Kind::kRects; }

    bool PresentRects(const uint32_t* pixels, int32_t width, int32_t height, const Rect* rects,
                      size_t count) override
    {
        if (!pixels || width <= 0 || height <= 0) return false;
        // Checked at each present, since the window may have gone since the presenter was made.
        if (!Window::IsWindow(mWindow) || !mWindow->Native()) return false;
        SDL_Window* native = mWindow->Native();
        SDL_Surface* dst = SDL_GetWindowSurface(native);
        if (!dst) return false;

        const Viewport vp = GetDisplay().GetViewport(mWindow);
        // SDL makes a new surface when the window is resized. The size is compared as well as the
        // pointer, because a new surface may come to lie at the old address.
        const bool fresh = mForceWhole || dst != mLastSurface || dst->w != mLastW || dst->h != mLastH;
        mForceWhole = false;
        mLastSurface = dst;
        mLastW = dst->w;
        mLastH = dst->h;

        Rect whole{0, 0, width, height};
        if (fresh) {
            // A new surface holds no picture: clear the bars and send all of it.
            SDL_FillRect(dst, nullptr, SDL_MapRGB(dst->format, 0, 0, 0));
            // The caller's list is dropped here: its rectangles cover only what changed, and the
            // rest of the picture is not on the new surface yet.
            rects = &whole;
            count = 1;
        }

        const bool unscaled = vp.picture.Width() == width && vp.picture.Height() == height;
        // With 4 bytes per pixel and these masks the surface stores pixels just as the picture
        // does, so rows can be copied as they are. Any other layout needs SDL's converting blit.
        const bool sameLayout = dst->format->BytesPerPixel == 4 && dst->format->Rmask == 0x00FF0000u &&
                                dst->format->Gmask == 0x0000FF00u && dst->format->Bmask == 0x000000FFu;
        SDL_Surface* src = nullptr;
        if (!(unscaled && sameLayout)) {
            // This surface borrows the caller's pixels instead of copying them. The blits below
            // only read from it, which is why casting const away does no harm.
            src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32, width * 4,
                                                     SDL_PIXELFORMAT_ARGB8888);
            if (!src) return false;
            // SDL turns blending on for surfaces with an alpha channel; without this line the
            // picture's alpha would mix it with what the window showed before.
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        }

        mUpdate.clear();
        bool locked = false;
        for (size_t i = 0; i < count; ++i) {
            Rect r = rects[i];
            if (!ClipPresentRect(r, width, height)) continue;
            if (unscaled && sameLayout) {
                // The lock is taken once, at the first rectangle to be copied, and held for the
                // rest. The blit branch leaves the surface unlocked, as SDL blits need.
                if (!locked && SDL_MUSTLOCK(dst)) {
                    if (SDL_LockSurface(dst) != 0) return false;
                    locked = true;
                }
                CopyRows(dst, pixels, width, r, vp.picture.left, vp.picture.top);
                mUpdate.push_back(SDL_Rect{r.left + vp.picture.left, r.top + vp.picture.top, r.Width(), r.Height()});
            } else {
                SDL_Rect s{r.left, r.top, r.Width(), r.Height()};
                SDL_Rect d = unscaled ? SDL_Rect{r.left + vp.picture.left, r.top + vp.picture.top, r.Width(), r.Height()}
                                      : MapRect(r, vp.picture, width, height);
                // Scaling down can leave nothing of a thin rectangle: in a 400 wide viewport,
                // columns 0 to 1 of 800 map to 0 and 0.
                if (d.w <= 0 || d.h <= 0) continue;
                // SDL's blit calls overwrite the destination rectangle with the clipped one, so
                // the mapped rectangle is saved first for the update list.
                SDL_Rect keep = d;
                if (unscaled)
                    SDL_BlitSurface(src, &s, dst, &d);
                else
                    SDL_BlitScaled(src, &s, dst, &d);
                mUpdate.push_back(keep);
            }
        }
        if (locked) SDL_UnlockSurface(dst);
        if (src) SDL_FreeSurface(src);

        // The bars were cleared too, and they lie outside the rectangles in mUpdate, so the whole
        // window has to be updated.
        if (fresh) return SDL_UpdateWindowSurface(native) == 0;
        // An empty list, or one whose rectangles all fell away, is a success with nothing to show.
        if (mUpdate.empty()) return true;
        return SDL_UpdateWindowSurfaceRects(native, mUpdate.data(), int(mUpdate.size())) == 0;
    }

    bool PresentFrame(const uint32_t* pixels, int32_t width, int32_t height) override
    {
        Rect whole{0, 0, width, height};
        return PresentRects(pixels, width, height, &whole, 1);
    }

    void WindowChanged() override { mForceWhole = true; }

private:
    static void CopyRows(SDL_Surface* dst, const uint32_t* pixels, int32_t width, const Rect& r, int32_t ox,
                         int32_t oy)
    {
        // Only inside the surface (the viewport may be off a shrunken window).
        const int32_t x0 = std::max(r.left, -ox), x1 = std::min(r.right, dst->w - ox);
        // The limits are in picture coordinates. With oy = -20 the rows start at 20, so y + oy
        // begins at 0 and the copy does not write ahead of the surface.
        const int32_t y0 = std::max(r.top, -oy), y1 = std::min(r.bottom, dst->h - oy);
        if (x0 >= x1 || y0 >= y1) return;
        const size_t bytes = size_t(x1 - x0) * 4;
        auto* base = static_cast<uint8_t*>(dst->pixels);
        for (int32_t y = y0; y < y1; ++y)
            std::memcpy(base + size_t(y + oy) * size_t(dst->pitch) + size_t(x0 + ox) * 4,
                        pixels + size_t(y) * size_t(width) + size_t(x0), bytes);
    }

    Window* mWindow;
    // Kept only to be compared with the current surface, not to draw into: SDL owns it and may
    // have freed it since.
    SDL_Surface* mLastSurface = nullptr;
    int mLastW = 0, mLastH = 0;
    // True at the start, so the first present clears the window and sends the whole picture.
    bool mForceWhole = true;
    // A member rather than a local, so its storage is reused from one present to the next.
    std::vector<SDL_Rect> mUpdate;
};

// ---- renderer path: a streaming texture, the whole frame every time ----
class RendererPresenter : public Presenter {
public:
    // SDL keeps this pointer for the event watch, so the object must stay at its address and the
    // destructor must take the watch off.
    explicit RendererPresenter(Window* window) : mWindow(window) { SDL_AddEventWatch(&Watch, this); }
    ~RendererPresenter() override
    {
        SDL_DelEventWatch(&Watch, this);
        Destroy();
    }
    Kind GetKind() const override { return Kind::kRenderer; }

    bool Build()
    {
        // SDL allows one renderer per window, so on Recover the old one has to go before a new one
        // can be created.
        Destroy();
        if (!Window::IsWindow(mWindow) || !mWindow->Native()) return false;
        mRenderer = SDL_CreateRenderer(mWindow->Native(), -1, 0);
        if (!mRenderer) return false;
        // SDL scales this logical size to the window and centres it, so this path needs no
        // viewport arithmetic.
        SDL_RenderSetLogicalSize(mRenderer, 800, 600);
        mTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 800, 600);
        if (!mTexture) {
            Destroy();
            return false;
        }
        // Cleared only once both objects exist. After a failed rebuild the pointers are null and
        // PresentFrame goes on answering false.
        mLost = false;
        return true;
    }

    bool PresentRects(const uint32_t* pixels, int32_t width, int32_t height, const Rect*, size_t) override
    {
        return PresentFrame(pixels, width, height);
    }

    bool PresentFrame(const uint32_t* pixels, int32_t width, int32_t height) override
    {
        if (mLost || !mRenderer || !mTexture) return false;
        // The texture has a fixed size, so a picture of another size is refused. That does not
        // mark the device lost.
        if (!pixels || width != 800 || height != 600) return false;
        if (SDL_UpdateTexture(mTexture, nullptr, pixels, width * 4) != 0) {
            // From here on each present fails at once until a Recover succeeds.
            mLost = true;
            return false;
        }
        SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
        // The clear covers the whole window, bars included; the copy after it fills only the
        // logical area.
        SDL_RenderClear(mRenderer);
        if (SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr) != 0) {
            mLost = true;
            return false;
        }
        SDL_RenderPresent(mRenderer);
        return true;
    }

    bool IsLost() const override { return mLost; }
    bool Recover() override { return Build(); }

private:
    static int Watch(void* self, SDL_Event* e)
    {
        // Only a device reset loses the streaming texture (a target reset concerns
        // render-target textures, which are not used here).
        if (e->type == SDL_RENDER_DEVICE_RESET) static_cast<RendererPresenter*>(self)->mLost = true;
        return 0;
    }

    void Destroy()
    {
        // The texture goes first: destroying a renderer also frees its textures, and the texture
        // pointer would then be dangling.
        if (mTexture) SDL_DestroyTexture(mTexture);
        if (mRenderer) SDL_DestroyRenderer(mRenderer);
        mTexture = nullptr;
        mRenderer = nullptr;
    }

    Window* mWindow;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    bool mLost = false;
};

}  // namespace

std::unique_ptr<Presenter> Presenter::CreateRectPresenter(Window* window)
{
    if (!Window::IsWindow(window) || !window->Native()) return nullptr;
    // Must come before the first SDL_GetWindowSurface call for the window, since SDL reads the
    // hint when it makes the surface.
    AskForPlainSurface();
    // A trial call, so that a window without a surface fails here and not at the first present.
    // SDL keeps the surface for later calls.
    if (!SDL_GetWindowSurface(window->Native())) return nullptr;
    return std::make_unique<SurfacePresenter>(window);
}

std::unique_ptr<Presenter> Presenter::CreateRendererPresenter(Window* window)
{
    if (!Window::IsWindow(window) || !window->Native()) return nullptr;
    auto p = std::make_unique<RendererPresenter>(window);
    if (!p->Build()) return nullptr;
    return p;
}

bool PresentPlainWholeSurface(Window* window, const uint32_t* pixels, int32_t width, int32_t height)
{
    if (!Window::IsWindow(window) || !window->Native() || !pixels) return false;
    AskForPlainSurface();
    SDL_Surface* dst = SDL_GetWindowSurface(window->Native());
    if (!dst) return false;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32, width * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (!src) return false;
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    // Copied to the top left corner at its own size; SDL cuts off what does not fit.
    SDL_BlitSurface(src, nullptr, dst, nullptr);
    SDL_FreeSurface(src);
    return SDL_UpdateWindowSurface(window->Native()) == 0;
}

// ---- the recording presenter ----

RecordingPresenter::RecordingPresenter(Kind behaveAs, int32_t width, int32_t height)
    : mKind(behaveAs), mWidth(width), mHeight(height), mScreen(size_t(width) * size_t(height), 0)
{
}

void RecordingPresenter::CopyRect(const uint32_t* pixels, int32_t width, int32_t height, const Rect& r0)
{
    Rect r = r0;
    // Clipped to the smaller of picture and screen, so neither buffer is overrun. The two may
    // differ in width, hence the separate row lengths in the copy below.
    if (!ClipPresentRect(r, std::min(width, mWidth), std::min(height, mHeight))) return;
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(&mScreen[size_t(y) * size_t(mWidth) + size_t(r.left)], pixels + size_t(y) * size_t(width) + size_t(r.left),
                    size_t(r.Width()) * 4);
}

bool RecordingPresenter::PresentRects(const uint32_t* pixels, int32_t width, int32_t height, const Rect* rects,
                                      size_t count)
{
    if (mLost || !pixels) return false;
    if (mKind == Kind::kRenderer) return PresentFrame(pixels, width, height);
    Call c;
    for (size_t i = 0; i < count; ++i) {
        Rect r = rects[i];
        // Empty rectangles are not logged, but the call itself is, even if its list ends up empty.
        if (!ClipPresentRect(r, width, height)) continue;
        c.rects.push_back(r);
        CopyRect(pixels, width, height, r);
    }
    mCalls.push_back(std::move(c));
    return true;
}

bool RecordingPresenter::PresentFrame(const uint32_t* pixels, int32_t width, int32_t height)
{
    if (mLost || !pixels) return false;
    Call c;
    c.wholeFrame = true;
    c.rects.push_back(Rect{0, 0, width, height});
    // The log keeps the picture's full size, while CopyRect clips its own copy to the screen.
    CopyRect(pixels, width, height, c.rects.back());
    mCalls.push_back(std::move(c));
    return true;
}

// Failed tries are counted too. After Lose(2) the first two calls answer false and the third
// clears the loss.
bool RecordingPresenter::Recover()
{
    ++mRecoverCalls;
    if (mFailingRecovers > 0) {
        --mFailingRecovers;
        return false;
    }
    mLost = false;
    return true;
}

}  // namespace platform
