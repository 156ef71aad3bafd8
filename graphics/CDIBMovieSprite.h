#pragma once
// A sprite whose picture is a playing movie, and the maker that the sprite
// cache makes movie sprites with.
//
// The sprite cache makes one for every name whose extension begins with
// ".mpg", through the maker it was handed, and reads it (Read); a movie that
// cannot be read is deleted. The layers place it like any sprite. Once a frame
// each layer that shows it calls Move, and the composition pages clear its
// moved flag after their own Move, so a movie shown on several layers advances
// once per frame. The picture holds the last converted frame, 32-bit with
// alpha 255, the video's size, one element covering it.
//
// Threads: every call is made on the main thread; a decoder's own threads hand
// their frames over inside the implementation.
#include <cstdint>

#include "graphics/CDIBSprite.h"

class CDIBMovieSprite : public CDIBSprite {
public:
    // "CDIBMovie": callers tell a movie sprite by this name.
    const char* GetClassName() const override { return "CDIBMovie"; }

    // Loads the named movie (from the DATA source) and starts it; it plays once
    // unless Play gives another loop limit. False when it cannot be read or
    // played: the object is then deleted by its caller.
    virtual bool Read(const char* name) = 0;
    // Starts again from the beginning with a loop limit: the movie plays
    // loopLimit + 1 times and then rests on its last frame; a negative limit
    // loops without end. Nothing while nothing is loaded.
    virtual void Play(int32_t loopLimit) = 0;
    // Stops the movie; the picture keeps the last converted frame.
    virtual void Stop() = 0;
    // One frame of `ms` milliseconds: acts only while the moved flag is clear,
    // and sets it. While playing and not paused the newest frame is converted.
    virtual void Move(int32_t ms) = 0;
    // Clears the moved flag (the pages, once a frame).
    virtual void ClearMoved() = 0;
    // Nested: a second pause needs a second resume. Nothing unless playing.
    virtual void SetPause(bool pause) = 0;
    virtual bool IsPaused() const = 0;
    // The playing speed (1.0 normal). GetRate answers the last rate given, 0.0
    // before any; a rate the player refuses leaves the speed as it was.
    virtual void SetRate(float rate) = 0;
    virtual float GetRate() const = 0;
    // Copies the newest decoded frame into the picture now; nothing when no new
    // frame came or it has another size than the picture.
    virtual void ConvertFrame() = 0;

    // True for a sprite whose class name begins with "CDIBMovie" (ASCII case
    // ignored), the engine's test for a movie.
    static bool IsMovieSprite(const CDIBSprite* sprite);
    // The movie behind a sprite that passes that test, else null.
    static CDIBMovieSprite* From(CDIBSprite* sprite);
};

// Makes the sprite cache's movie sprites. The main window owns it and hands it
// to the cache when it makes the cache; it outlives every sprite it made.
class CDIBMovieMaker {
public:
    virtual ~CDIBMovieMaker() = default;
    // A new movie sprite, not read yet; null when memory runs out.
    virtual CDIBMovieSprite* MakeMovie() = 0;
};
