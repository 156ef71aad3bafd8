#pragma once
// One running instance per user and name.
//
// The first instance holds an exclusive lock on "<name>.lock" in the runtime
// folder ($XDG_RUNTIME_DIR, else a private folder /tmp/<name>-<uid>) and listens
// on the Unix socket "<name>.sock" beside it. A later instance finds the lock
// held, sends the window title it looks for over the socket, and ends. The first
// instance then raises its window of that title on the main thread. A client
// has one second in all to send its line, so none can hold the listener.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace platform {

class SingleInstance {
public:
    // folder: the runtime folder to use; empty for the default.
    explicit SingleInstance(std::string name, std::string folder = std::string());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when no other instance runs: this one now holds the lock and listens.
    // False when another instance holds it (or the lock cannot be made).
    bool Acquire();
    // True when the lock is held by some process (this one included).
    bool OtherRunning();
    // Asks the running instance to bring its window with this title to the front.
    // False when it could not be told (no listener yet): the caller still ends.
    bool AskToRaise(const std::string& titleUtf8);

    // Called on the listener thread with each requested title. The default hands
    // the request to the main thread, which raises the window of that title.
    void SetRaiseHandler(std::function<void(const std::string& titleUtf8)> handler);

    // Stops listening and gives the lock back. Called by the destructor; returns
    // promptly even when the listener's wake-up cannot be written.
    void Release();

    // Tests: the listener's wake-up fails from now on, as a broken descriptor would.
    void BreakWakeForTest();

    const std::string& Folder() const { return mFolder; }

private:
    void Listen();

    std::string mName;
    std::string mFolder;
    int mLockFd = -1;
    int mListenFd = -1;
    int mWakePipe[2] = {-1, -1};
    std::atomic<bool> mStop{false};
    bool mWakeBroken = false;
    std::thread mThread;
    std::function<void(const std::string&)> mHandler;
};

}  // namespace platform
