// One running host per desktop session: a lock held by the first start and a socket on which
// later starts ask it to come to the front.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tamvel {

/// The first start of a session owns the lock and listens; a later start finds the lock taken,
/// asks the owner to raise its window and ends. The session is the user's runtime folder and
/// the X display.
class SingleInstance {
public:
    /// The folder of the lock and the socket: $XDG_RUNTIME_DIR/mirabus, else
    /// /tmp/mirabus-<uid>; made with mode 0700. "" when that folder is not the user's own with
    /// mode 0700.
    static std::string sessionFolder();
    /// The name of this session's lock and socket ("tamvel-<display>").
    static std::string sessionName();

    /// Tries to take the session's lock in `folder` under `name`. Where no lock file can be made
    /// (an empty folder among them) the start owns the session alone, without listening.
    SingleInstance(std::string folder, std::string name);
    /// Stops listening and gives the lock up.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    /// True when this process owns the session.
    bool owner() const;
    /// Owner only: calls `raise` on a thread of its own for every later start of the same user;
    /// false when the socket cannot be made.
    bool listen(std::function<void()> raise);
    /// Not the owner: asks the owner to raise its window, retrying while the owner still holds
    /// the lock but does not listen yet, for at most about `waitMs` (a loaded machine may take
    /// long to start it). False when no owner answered or the owner has ended.
    bool signalOwner(int waitMs = 60000) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tamvel
