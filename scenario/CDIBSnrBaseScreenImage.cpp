// Image, layer, transition, camera, cursor, animation and movie-sprite commands,
// and the pages' part of the interpreter's frame.
#include "resources/ByteStream.h"
#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CSnrBuffer.h"
#include "shell/Trace.h"

bool CDIBSnrBaseScreen::CreatePages() { return true; }
void CDIBSnrBaseScreen::DeletePages() {}
void CDIBSnrBaseScreen::MovePages() {}
void CDIBSnrBaseScreen::DrawPages(CDIBImage*, bool) {}
void CDIBSnrBaseScreen::SavePages(ByteWriter&) const {}
bool CDIBSnrBaseScreen::LoadPages(ByteReader&) { return true; }

#define KEVA_STEP(cmd) \
    void CDIBSnrBaseScreen::MoveCmd##cmd() { TRACE("CDIBSnrBaseScreen::MoveCmd" #cmd); StepOver(true); }
KEVA_STEP(IMREAD)
KEVA_STEP(IMFREE)
KEVA_STEP(LYIMAGE)
KEVA_STEP(LYPOS)
KEVA_STEP(LYSIZE)
KEVA_STEP(LYCOLOR)
KEVA_STEP(LYBLEND)
KEVA_STEP(LYANTI)
KEVA_STEP(LYACTION)
KEVA_STEP(LYCAMSTATE)
KEVA_STEP(OVERLAP)
KEVA_STEP(CAMMOVE)
KEVA_STEP(CURSOR)
KEVA_STEP(ACTMAKE)
KEVA_STEP(ACTFREE)
KEVA_STEP(ACTPLAY)
KEVA_STEP(ACTSTOP)
KEVA_STEP(SCREENACT)
KEVA_STEP(MOVIEPAUSE)
KEVA_STEP(MOVIERATE)
KEVA_STEP(MOVIELOOP)
