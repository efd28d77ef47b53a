/*
 * Keeps a data directory to one running game and lets a second start ask the first to show its
 * window. Acquire takes the file lock; Listen then binds the socket and starts a thread running
 * Serve, which counts valid requests in raises_. Poll turns that count into a call of onRaise_, so
 * the callback runs on the polling thread and not on the listener's. AskToRaise is the other end
 * of the exchange and needs no lock. StopListening wakes the thread through a pipe and joins it
 * before the descriptors are closed.
 */
#include "engine/services/InstanceLock.h"

#include <SDL_events.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/Log.h"

namespace Quorvel::Engine {
namespace {

// Must run before another call can change errno; callers therefore build the message before they
// close descriptors.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

void Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
}

// The socket's address. A data directory too deep for sun_path is reached through a descriptor
// of it (/proc/self/fd/N/quorvel.sock); `dirFd` is then left open for the caller to close.
bool SocketAddress(const DataLayout& layout, sockaddr_un& addr, int& dirFd) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::string path = layout.SocketFile();
    dirFd = -1;
    // The path needs room for its terminating zero too: Linux gives sun_path 108 bytes, so 107
    // characters fit and 108 take the detour through a descriptor.
    if (path.size() >= sizeof addr.sun_path) {
        dirFd = ::open(layout.Root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) return false;
        path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + DataLayout::SocketFileName;
        // dirFd is open on this failure as well, so callers close it whatever the result.
        if (path.size() >= sizeof addr.sun_path) return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Resetting to -1 makes a second call harmless, which the destructor relies on after an earlier
// StopListening.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const DataLayout& layout, State* state, std::string* error) {
    auto set = [state](State s) {
        if (state) *state = s;
    };
    std::error_code ec;
    // The error code is not looked at: if the directory is missing, the open below fails and
    // reports it.
    std::filesystem::create_directories(layout.Root(), ec);
    // Never through a link: the lock file is the data directory's own.
    const int fd = ::open(layout.LockFile().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        set(State::Failed);
        Fail(error, Errno("cannot open " + layout.LockFile()));
        return nullptr;
    }
    // LOCK_NB makes a second start return at once instead of waiting for the first game to end.
    // The kernel drops the lock when the descriptor goes, even after a crash, so a lock file left
    // on disk does not block the next start.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        Fail(error, busy ? "the data directory " + layout.Root() + " is in use by another game"
                         : Errno("cannot lock " + layout.LockFile()));
        ::close(fd);
        set(busy ? State::Busy : State::Failed);
        return nullptr;
    }
    set(State::Held);
    return std::unique_ptr<InstanceLock>(new InstanceLock(layout, fd));
}

InstanceLock::~InstanceLock() {
    StopListening();
    CloseFd(lockFd_);  // releases the flock
}

void InstanceLock::StopListening() {
    if (listener_.joinable()) {
        const char stop = 'x';
        [[maybe_unused]] auto n = ::write(wakeFd_[1], &stop, 1);
        // Joined before any descriptor is closed, because Serve still polls listenFd_ and
        // wakeFd_[0] until it sees the byte.
        listener_.join();
    }
    if (listenFd_ >= 0) {
        // Only the holder of the lock ever binds the socket, so it is ours to remove.
        ::unlink(layout_.SocketFile().c_str());
        CloseFd(listenFd_);
    }
    CloseFd(wakeFd_[0]);
    CloseFd(wakeFd_[1]);
}

bool InstanceLock::Listen(std::function<void()> onRaise, std::string* error) {
    // A repeated call keeps the running listener and its first callback; the new onRaise is
    // dropped.
    if (listenFd_ >= 0) return true;
    onRaise_ = std::move(onRaise);
    sockaddr_un addr{};
    int dirFd = -1;
    if (!SocketAddress(layout_, addr, dirFd)) {
        CloseFd(dirFd);
        Fail(error, "no socket address for " + layout_.SocketFile());
        return false;
    }
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        CloseFd(dirFd);
        Fail(error, Errno("socket"));
        return false;
    }
    // A socket left by a game that was killed: nobody listens on it, and we hold the lock.
    ::unlink(addr.sun_path);
    // The socket file gets its mode at bind, 0777 less the umask, so 0700 here; the old mask is
    // put back right after.
    const mode_t old = ::umask(077);  // the socket is the player's alone
    const int bound = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    CloseFd(dirFd);
    if (bound != 0 || ::listen(listenFd_, 4) != 0 || ::pipe2(wakeFd_, O_CLOEXEC) != 0) {
        Fail(error, Errno("cannot listen on " + layout_.SocketFile()));
        CloseFd(listenFd_);
        return false;
    }
    listener_ = std::thread([this] { Serve(); });
    return true;
}

void InstanceLock::Serve() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked before the listener, so a stop request wins over a waiting peer.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int peer = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) continue;
        // A peer of another user gets nothing: the socket is only for the player's own starts.
        ucred cred{};
        socklen_t len = sizeof cred;
        const bool same = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
        // Bounds the recv to one second; a peer that connects and stays silent would otherwise
        // hold up further requests and the join in StopListening.
        timeval tv{1, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[16] = {};
        const ssize_t n = same ? ::recv(peer, buf, sizeof buf - 1, 0) : -1;
        if (n > 0 && std::string(buf, static_cast<std::size_t>(n)) == RaiseMessage) {
            // Counted before the event is pushed, so a frame loop woken by it finds the request in
            // Poll.
            ++raises_;
            [[maybe_unused]] auto w = ::send(peer, RaiseAnswer, std::strlen(RaiseAnswer), MSG_NOSIGNAL);
            SDL_Event wake{};
            wake.type = SDL_USEREVENT;
            SDL_PushEvent(&wake);
        }
        ::close(peer);
    }
}

void InstanceLock::Poll() {
    // Taking the count and clearing it is one atomic step: three requests between two polls give
    // one callback, and one arriving later waits for the next poll.
    if (raises_.exchange(0) == 0) return;
    LogInfo("[InstanceLock] a second start asked for the window");
    if (onRaise_) onRaise_();
}

bool InstanceLock::AskToRaise(const DataLayout& layout, std::chrono::milliseconds timeout, std::string* error) {
    sockaddr_un addr{};
    int dirFd = -1;
    const bool addressed = SocketAddress(layout, addr, dirFd);
    int fd = addressed ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    // Single exit for every outcome. The message is an argument, so Errno has read errno before
    // the descriptors are closed here.
    auto done = [&](bool ok, const std::string& why) {
        CloseFd(fd);
        CloseFd(dirFd);
        if (!ok) Fail(error, why);
        return ok;
    };
    if (fd < 0) return done(false, addressed ? Errno("socket") : "no socket address for " + layout.SocketFile());
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000. The limit
    // applies to each blocking call separately.
    timeval tv{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return done(false, Errno("cannot reach the running game at " + layout.SocketFile()));
    const std::size_t len = std::strlen(RaiseMessage);
    if (::send(fd, RaiseMessage, len, MSG_NOSIGNAL) != static_cast<ssize_t>(len))
        return done(false, Errno("cannot ask the running game"));
    char buf[8] = {};
    const ssize_t n = ::recv(fd, buf, sizeof buf - 1, 0);
    if (n <= 0 || std::string(buf, static_cast<std::size_t>(n)) != RaiseAnswer)
        return done(false, "the running game did not answer");
    return done(true, {});
}

}  // namespace Quorvel::Engine
