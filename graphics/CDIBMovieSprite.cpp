/*
 * Recognises movie sprites by a class-name prefix and hands them back as their own type; null
 * input gives false or null.
 */
#include "graphics/CDIBMovieSprite.h"

bool CDIBMovieSprite::IsMovieSprite(const CDIBSprite* sprite)
{
    if (!sprite) return false;
    const char* name = sprite->GetClassName();
    if (!name) return false;
    static const char kMovie[] = "CDIBMovie";
    for (int i = 0; i < 9; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        char m = kMovie[i];
        if (m >= 'a' && m <= 'z') m = char(m - 'a' + 'A');
        if (c != m) return false;  // also stops at a shorter name's NUL
    }
    return true;
}

CDIBMovieSprite* CDIBMovieSprite::From(CDIBSprite* sprite)
{
    // A matching name does not prove the type: dynamic_cast still gives null then.
    return IsMovieSprite(sprite) ? dynamic_cast<CDIBMovieSprite*>(sprite) : nullptr;
}
