/*
 * Lets one process per name and folder hold a file lock, and lets others ask the holder to raise a
 * window. Acquire takes the lock, then opens a Unix socket and starts a thread that reads one
 * title line per connection and passes it to the handler. AskToRaise is the sending side. The lock
 * alone decides who is the instance; the socket is an extra that may be absent. Release stops the
 * thread before it closes what the thread uses, and gives up the lock last.
 */
#include "platform/SingleInstance.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/MessageQueue.h"
#include "platform/Window.h"

namespace platform {

namespace {

// Without an absolute XDG_RUNTIME_DIR the folder is made from name and user id, such as
// /tmp/name-1000. An empty result makes Acquire, OtherRunning and AskToRaise answer false.
std::string DefaultFolder(const std::string& name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return runtime;
    std::string dir = "/tmp/" + name + "-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    // The result of mkdir is not looked at, as the folder may remain from an earlier run. Unlike
    // stat, lstat does not follow a symbolic link, so a link under this name is refused as well.
    struct stat st {};
    // Refuse a folder that another user made for us.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return std::string();
    return dir;
}

bool SocketAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    // The path and its terminator must fit the small fixed array in sockaddr_un; a cut path would
    // name another socket.
    if (path.size() + 1 > sizeof(addr.sun_path)) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void RaiseOnMainThread(const std::string& title)
{
    // The listener thread calls this, so the window work is handed to the main thread. The title
    // is captured by value because it is used after this call has returned.
    MessageQueue::Instance().RunOnMainThread([title] {
        if (Window* w = Window::FindByTitle(title)) w->BringToFront();
    });
}

}  // namespace

SingleInstance::SingleInstance(std::string name, std::string folder)
    : mName(std::move(name)), mFolder(std::move(folder)), mHandler(RaiseOnMainThread)
{
    if (mFolder.empty()) mFolder = DefaultFolder(mName);
}

SingleInstance::~SingleInstance() { Release(); }

void SingleInstance::SetRaiseHandler(std::function<void(const std::string&)> handler)
{
    // An empty handler brings back the default one.
    mHandler = handler ? std::move(handler) : std::function<void(const std::string&)>(RaiseOnMainThread);
}

bool SingleInstance::OtherRunning()
{
    if (mLockFd >= 0) return true;
    if (mFolder.empty()) return false;
    std::string lockPath = mFolder + "/" + mName + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Only EWOULDBLOCK means that someone holds the lock; other errors count as nobody running.
    // The answer is a snapshot, and Acquire is what settles the matter.
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // closing drops a lock we may just have taken
    return held;
}

bool SingleInstance::Acquire()
{
    if (mLockFd >= 0) return true;
    if (mFolder.empty()) return false;
    std::string lockPath = mFolder + "/" + mName + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // From here on the answer is true whatever happens to the socket: later failures only mean
    // that this instance cannot be asked to raise.
    mLockFd = fd;

    // We hold the lock, so a socket file left by a crashed instance is stale.
    std::string sockPath = mFolder + "/" + mName + ".sock";
    sockaddr_un addr;
    if (!SocketAddress(sockPath, addr)) return true;  // runs, but cannot be raised
    ::unlink(sockPath.c_str());
    int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return true;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(s, 4) != 0) {
        ::close(s);
        return true;
    }
    // The pipe lets Release wake the listener out of poll. It is non-blocking, so a full pipe
    // cannot hold Release up.
    if (::pipe2(mWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(s);
        mWakePipe[0] = mWakePipe[1] = -1;
        return true;
    }
    // Set before the thread starts, because Listen reads both members at once.
    mListenFd = s;
    mStop = false;
    mThread = std::thread([this] { Listen(); });
    return true;
}

namespace {

constexpr int kClientMs = 1000;    // a client's whole time to send its line
constexpr size_t kMaxLine = 4096;  // longer is no title

// Monotonic time, so setting the system clock neither stretches nor cuts a client's deadline.
int64_t NowMsSteady()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

void SingleInstance::Listen()
{
    while (!mStop.load()) {
        pollfd fds[2] = {{mListenFd, POLLIN, 0}, {mWakePipe[0], POLLIN, 0}};
        // Waits without a time limit; a connection or the wake pipe ends it.
        int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (mStop.load() || fds[1].revents) return;
        // A broken listening socket cannot recover: stop serving rather than spin.
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int c = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) {
            // Out of descriptors and the like: the connection stays queued, so
            // wait a little (a stop still ends the wait) instead of spinning.
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED) {
                pollfd wake = {mWakePipe[0], POLLIN, 0};
                ::poll(&wake, 1, 100);
            }
            continue;
        }
        // One short line: the title, within one second in all; a stop ends the wait.
        std::string title;
        char buf[512];
        const int64_t deadline = NowMsSteady() + kClientMs;
        for (;;) {
            // The time left is worked out anew each round, so a client sending byte by byte gains
            // nothing: after 300 ms the next wait is at most 700 ms.
            const int64_t left = deadline - NowMsSteady();
            if (left <= 0) break;
            pollfd pc[2] = {{c, POLLIN, 0}, {mWakePipe[0], POLLIN, 0}};
            const int n = ::poll(pc, 2, int(left));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || pc[1].revents || mStop.load()) break;
            const ssize_t got = ::read(c, buf, sizeof(buf));
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) break;
            title.append(buf, size_t(got));
            // The length is tested after the append, so title can reach 4096 + 512 bytes at most.
            if (title.find('\n') != std::string::npos || title.size() > kMaxLine) break;
        }
        ::close(c);
        size_t nl = title.find('\n');
        // Without a newline the line is incomplete, timed out or too long, and is dropped.
        if (nl == std::string::npos || mStop.load()) continue;
        title.resize(nl);
        // Runs on the listener thread, and no other client is served until it returns.
        if (mHandler) mHandler(title);
    }
}

bool SingleInstance::AskToRaise(const std::string& titleUtf8)
{
    if (mFolder.empty()) return false;
    sockaddr_un addr;
    if (!SocketAddress(mFolder + "/" + mName + ".sock", addr)) return false;
    int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    // True in the end means that the line was sent, not that a window came forward.
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    if (ok) {
        std::string line = titleUtf8 + "\n";
        const char* p = line.data();
        size_t left = line.size();
        while (ok && left > 0) {
            // MSG_NOSIGNAL turns a closed connection into an error; otherwise SIGPIPE could end
            // the process. A send may take only part of the line, so the loop goes on with the
            // rest.
            ssize_t n = ::send(s, p, left, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;
            else {
                p += n;
                left -= size_t(n);
            }
        }
    }
    ::close(s);
    return ok;
}

void SingleInstance::BreakWakeForTest() { mWakeBroken = true; }

void SingleInstance::Release()
{
    if (mThread.joinable()) {
        // Set before the wake-up, so that the listener sees it when its poll returns.
        mStop = true;
        const char x = 1;
        auto wake = [&]() -> ssize_t {
            if (!mWakeBroken) return ::write(mWakePipe[1], &x, 1);
            errno = EIO;
            return -1;
        };
        ssize_t n;
        while ((n = wake()) < 0 && errno == EINTR) {
        }
        // Without the wake-up, shutting the socket down wakes the listener's poll.
        if (n < 0 && errno != EAGAIN) ::shutdown(mListenFd, SHUT_RDWR);
        // The descriptors are closed only after the join; closed earlier, their numbers could be
        // reused while the listener still polls them.
        mThread.join();
    }
    if (mListenFd >= 0) {
        ::close(mListenFd);
        mListenFd = -1;
        ::unlink((mFolder + "/" + mName + ".sock").c_str());
    }
    for (int& fd : mWakePipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    // The lock goes last. If it went before the unlink, a new instance could take it and have its
    // fresh socket file removed.
    if (mLockFd >= 0) {
        ::close(mLockFd);
        mLockFd = -1;
    }
}

}  // namespace platform
