#pragma once
// Small steps the players take alike: cutting a name into a field, the counted
// pause, one frame of a fade's clock, and the two movie players' play state.
#include <cstddef>
#include <cstdint>

namespace playersteps {

// Bytes of `name` that fit `max` without splitting a double-byte character.
size_t FittingLength(const char* name, size_t max);
// Copies as much of `name` as fits a field of `fieldSize` bytes, whole
// characters only, and zeros the rest of the field (all of it for a null name).
void StoreName(char* field, size_t fieldSize, const char* name);

// Counts a pause request (pauses nest). True when it changes the paused state,
// which is then stored in `paused`.
bool CountPause(int32_t& count, uint8_t& paused, bool pause);

// A movie player's state: playing from a start to a stop, and a counted pause
// that only a playing movie takes. A start or a stop forgets every pause.
struct PlayState {
    uint8_t bPlay = 0;
    uint8_t bPause = 0;
    int32_t nPauseCount = 0;

    void Start() { Set(1); }
    void Stop() { Set(0); }
    // A pause request: true when it changes the paused state.
    bool Pause(bool pause) { return bPlay && CountPause(nPauseCount, bPause, pause); }

private:
    void Set(uint8_t play)
    {
        bPlay = play;
        bPause = 0;
        nPauseCount = 0;
    }
};

// A pending request to finish the running fade jumps its clock to the end.
inline void SkipFade(uint8_t& skip, uint32_t& elapsed, uint32_t time)
{
    if (!skip) return;
    elapsed = time;
    skip = 0;
}

// One frame of a running fade (mode 1 in, 2 out), after this frame's volume was
// set from `elapsed`: a fade that had reached its end stops (mode 0), else its
// clock moves on by `ms`, never past `time`. True when a fade-out has ended: the
// caller stops the sound.
bool AdvanceFade(int32_t& mode, uint32_t& elapsed, uint32_t time, uint32_t ms);

}  // namespace playersteps
