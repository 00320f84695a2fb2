// The session's lock and raise socket.
#include "single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace tamvel {

namespace {

// The array has seven bytes with its NUL; the message sent and compared is the first six, hence
// sizeof kRaise - 1 below.
constexpr char kRaise[] = "raise\n";

bool makeAddress(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    // The path needs room for its NUL, so one that just fills sun_path is refused instead of being
    // cut to another name.
    if (path.size() >= sizeof addr->sun_path) {
        return false;
    }
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

/// Whether some start holds the session's lock at `path`.
bool lockHeld(const std::string& path) {
    // Without O_CREAT the probe does not make a lock file; a missing file means that nobody holds
    // the lock.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    // A shared request conflicts with the owner's exclusive lock but not with other probes. If it
    // is granted, the close below gives it back.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace

// Three states: `lockFd` set means this process holds the lock, `unlocked` means it runs without
// one, and neither means another start owns the session.
struct SingleInstance::Impl {
    std::string lockPath;
    std::string socketPath;
    int lockFd = -1;
    bool unlocked = false;  ///< no lock can be had: this start runs on its own
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    std::thread listener;
};

std::string SingleInstance::sessionFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime ? std::string(runtime) + "/mirabus"
                                             : "/tmp/mirabus-" + std::to_string(getuid());
    ::mkdir(folder.c_str(), 0700);
    // A folder that someone else made (possible under /tmp) is no place for the session's lock.
    struct stat st;
    // lstat() is used so that a symbolic link fails the directory test. Any right for group or
    // others refuses the folder: 0755 & 077 is 055, while 0700 gives 0.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0) {
        return {};
    }
    return folder;
}

std::string SingleInstance::sessionName() {
    const char* display = std::getenv("DISPLAY");
    std::string name = "tamvel-";
    // Characters such as '/' and ':' become '_', so the name stays a single path component: ":0.0"
    // gives "tamvel-_0.0". Without a display it is just "tamvel-".
    for (const char* p = display ? display : ""; *p; ++p) {
        char c = *p;
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.') ? c : '_';
    }
    return name;
}

SingleInstance::SingleInstance(std::string folder, std::string name) : impl_(new Impl) {
    impl_->lockPath = folder + "/" + name + ".lock";
    impl_->socketPath = folder + "/" + name + ".sock";
    if (folder.empty()) {
        impl_->unlocked = true;
        return;
    }
    // The lock lasts as long as any copy of this descriptor, so O_CLOEXEC matters: a program
    // started by the host would otherwise keep the session locked after the host ends.
    int fd = ::open(impl_->lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        impl_->unlocked = true;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    impl_->lockFd = fd;
}

SingleInstance::~SingleInstance() {
    // The byte in the pipe wakes the listener out of poll(). The join must come before the
    // descriptors are closed, as the thread still uses them.
    if (impl_->listener.joinable()) {
        char c = 0;
        [[maybe_unused]] ssize_t n = ::write(impl_->wakePipe[1], &c, 1);
        impl_->listener.join();
    }
    for (int fd : {impl_->wakePipe[0], impl_->wakePipe[1], impl_->listenFd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    if (impl_->listenFd >= 0) {
        ::unlink(impl_->socketPath.c_str());
    }
    // The lock goes last. Released before the unlink above, it would let a new owner bind its
    // socket, which this process would then delete. The lock file itself stays for the next start.
    if (impl_->lockFd >= 0) {
        ::close(impl_->lockFd);
    }
}

bool SingleInstance::owner() const {
    return impl_->lockFd >= 0 || impl_->unlocked;
}

bool SingleInstance::listen(std::function<void()> raise) {
    // A start that runs without a lock does not listen, and a second call is refused while the
    // first listener exists.
    if (impl_->lockFd < 0 || impl_->listenFd >= 0) {
        return false;
    }
    sockaddr_un addr;
    if (!makeAddress(impl_->socketPath, &addr)) {
        return false;
    }
    // The lock is ours, so a socket left there belongs to a start that died.
    ::unlink(impl_->socketPath.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // The mask makes bind() create the socket file for this user alone. It applies to the whole
    // process, so it is put back at once.
    mode_t old = ::umask(0077);
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (bound != 0 || ::listen(fd, 4) != 0 || ::pipe2(impl_->wakePipe, O_CLOEXEC) != 0) {
        ::close(fd);
        return false;
    }
    // Set only when everything succeeded, because the destructor takes it as the sign that the
    // socket file is its own to remove.
    impl_->listenFd = fd;
    // The thread works on copies of the descriptors. `raise` runs on this thread, so it has to
    // hand window work to the interface thread, and it must not wait for the thread that destroys
    // this object, which is waiting in join().
    impl_->listener = std::thread([fd, wake = impl_->wakePipe[0], raise = std::move(raise)] {
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // The wake pipe is looked at first, so shutting down takes precedence over waiting
            // connections.
            if (fds[1].revents) {
                return;
            }
            int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) {
                continue;
            }
            // Only the same user may bring the window forward.
            ucred cred{};
            socklen_t len = sizeof cred;
            bool same = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
                        cred.uid == ::getuid();
            char buf[sizeof kRaise] = {};
            pollfd in = {peer, POLLIN, 0};
            ssize_t n = 0;
            // A peer that connects and stays silent can hold up other starts, and the destructor,
            // for one second at most.
            if (same && ::poll(&in, 1, 1000) > 0) {
                n = ::read(peer, buf, sizeof kRaise - 1);
            }
            ::close(peer);
            if (same && n == static_cast<ssize_t>(sizeof kRaise - 1) &&
                std::memcmp(buf, kRaise, n) == 0) {
                raise();
            }
        }
    });
    return true;
}

bool SingleInstance::signalOwner(int waitMs) const {
    sockaddr_un addr;
    if (!makeAddress(impl_->socketPath, &addr)) {
        return false;
    }
    // The count covers the sleeps alone. With `waitMs` 100 there are tries at 0, 50 and 100; with
    // 0 there is a single try.
    for (int waited = 0;; waited += 50) {
        // An owner that has ended answers no more; one that still starts is waited for.
        if (waited > 0 && !lockHeld(impl_->lockPath)) {
            return false;
        }
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            // True means that the message was handed to the socket, not that the window has come
            // forward.
            bool sent =
                ::write(fd, kRaise, sizeof kRaise - 1) == static_cast<ssize_t>(sizeof kRaise - 1);
            ::close(fd);
            return sent;
        }
        ::close(fd);
        if (waited >= waitMs) {
            return false;
        }
        ::usleep(50 * 1000);
    }
}

}  // namespace tamvel
