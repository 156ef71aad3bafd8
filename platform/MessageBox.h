#pragma once
// Message boxes. Texts come in as Shift-JIS (the engine's text) and are shown as
// UTF-8. The real back end is an SDL box; on a run without a display (or with
// the dummy video driver) the text goes to stderr and the box answers at once
// (OK, or Yes for a question). Tests install a fake that records every box and
// answers from a script.
#include <deque>
#include <string>
#include <vector>

namespace platform {

enum class BoxIcon { kNone, kError, kWarning, kQuestion, kInformation };
enum class BoxButtons { kOk, kYesNo };
// Answer codes (the values the engine compares with).
constexpr int kBoxOk = 1;
constexpr int kBoxYes = 6;
constexpr int kBoxNo = 7;

class MessageBoxBackend {
public:
    virtual ~MessageBoxBackend() = default;
    virtual int Show(const std::string& textUtf8, const std::string& captionUtf8, BoxIcon icon,
                     BoxButtons buttons) = 0;
};

// Shows a box and waits for the answer (main thread).
int ShowMessageBox(const std::string& sjisText, const std::string& sjisCaption, BoxIcon icon, BoxButtons buttons);

class FakeMessageBox : public MessageBoxBackend {
public:
    struct Shown {
        std::string text;     // UTF-8
        std::string caption;  // UTF-8
        BoxIcon icon;
        BoxButtons buttons;
    };
    int Show(const std::string& textUtf8, const std::string& captionUtf8, BoxIcon icon, BoxButtons buttons) override
    {
        shown.push_back(Shown{textUtf8, captionUtf8, icon, buttons});
        if (!answers.empty()) {
            int a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == BoxButtons::kYesNo ? kBoxNo : kBoxOk;
    }
    std::vector<Shown> shown;
    std::deque<int> answers;  // scripted answers, oldest first
};

}  // namespace platform
