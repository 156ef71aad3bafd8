#include "platform/MessageBox.h"

#include "platform/Backends.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/Sjis.h"
#include "platform/Window.h"

namespace platform {

namespace {

class SdlMessageBox : public MessageBoxBackend {
public:
    int Show(const std::string& text, const std::string& caption, BoxIcon icon, BoxButtons buttons) override
    {
        const int fallback = buttons == BoxButtons::kYesNo ? kBoxYes : kBoxOk;
        const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
        bool headless = !Window::VideoAvailable() || !driver || std::strcmp(driver, "dummy") == 0 ||
                        std::strcmp(driver, "offscreen") == 0;
        if (headless) {
            std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
            return fallback;
        }
        SDL_MessageBoxData data{};
        switch (icon) {
        case BoxIcon::kError: data.flags = SDL_MESSAGEBOX_ERROR; break;
        case BoxIcon::kWarning: data.flags = SDL_MESSAGEBOX_WARNING; break;
        default: data.flags = SDL_MESSAGEBOX_INFORMATION; break;
        }
        data.title = caption.c_str();
        data.message = text.c_str();
        SDL_MessageBoxButtonData ok[1] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kBoxOk, "OK"}};
        // "はい" / "いいえ"
        SDL_MessageBoxButtonData yesNo[2] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kBoxYes, "\xE3\x81\xAF\xE3\x81\x84"},
                                             {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kBoxNo,
                                              "\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88"}};
        if (buttons == BoxButtons::kYesNo) {
            data.numbuttons = 2;
            data.buttons = yesNo;
        } else {
            data.numbuttons = 1;
            data.buttons = ok;
        }
        int answer = 0;
        if (SDL_ShowMessageBox(&data, &answer) != 0) {
            std::fprintf(stderr, "[%s] %s\n(no message box: %s)\n", caption.c_str(), text.c_str(), SDL_GetError());
            return fallback;
        }
        // Closing the box without a button counts as the Escape answer.
        if (answer < 0) answer = buttons == BoxButtons::kYesNo ? kBoxNo : kBoxOk;
        return answer;
    }
};

SdlMessageBox gReal;
MessageBoxBackend* gBackend = nullptr;

}  // namespace

void install::SetMessageBoxBackend(MessageBoxBackend* backend) { gBackend = backend; }

int ShowMessageBox(const std::string& sjisText, const std::string& sjisCaption, BoxIcon icon, BoxButtons buttons)
{
    MessageBoxBackend* b = gBackend ? gBackend : &gReal;
    return b->Show(SjisToUtf8(sjisText), SjisToUtf8(sjisCaption), icon, buttons);
}

}  // namespace platform
