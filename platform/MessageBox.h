#pragma once
// Message boxes. Texts come in as Shift-JIS (the engine's text) and are shown as
// UTF-8. The real back end is an SDL box; on a run without a display (or with
// the dummy video driver) the text goes to stderr and the box answers at once
// (OK, or Yes for a question). Tests install a fake that records every box and
// answers from a script.
//
// Once the program is asked to close (platform/CloseSignal.h) a box that is up
// ends and every later one goes to stderr; both answer as Escape would (OK, or
// No for a question).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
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
    // Called from another thread when the program is asked to close: a Show in
    // progress must return soon (its answer no longer counts).
    virtual void Cancel() {}
};

// Shows a box and waits for the answer (main thread).
int ShowMessageBox(const std::string& sjisText, const std::string& sjisCaption, BoxIcon icon, BoxButtons buttons);

// Ends the box that is up, if any (any thread; close requests use it).
void CancelMessageBoxes();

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
        if (onShow) onShow();
        if (waitForCancel) {
            // A box nobody answers: only a close request ends it.
            std::unique_lock<std::mutex> lock(mLock);
            mCancelled.wait(lock, [this] { return cancelled; });
        }
        if (!answers.empty()) {
            int a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == BoxButtons::kYesNo ? kBoxNo : kBoxOk;
    }
    void Cancel() override
    {
        std::lock_guard<std::mutex> lock(mLock);
        cancelled = true;
        mCancelled.notify_all();
    }
    std::vector<Shown> shown;
    std::deque<int> answers;  // scripted answers, oldest first
    std::function<void()> onShow;  // runs as each box appears
    bool waitForCancel = false;    // Show blocks until Cancel
    bool cancelled = false;        // Cancel was called (guarded by the box's lock while boxes block)

private:
    std::mutex mLock;
    std::condition_variable mCancelled;
};

}  // namespace platform
