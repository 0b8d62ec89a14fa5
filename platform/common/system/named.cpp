/*
 * Uses abstract Unix sockets as names shared between processes. Holding a bound socket is owning
 * the name, and the kernel frees it when the last descriptor closes, also after a crash, so
 * nothing stale stays on disk. A holder that also listens can be poked: a connection to it wakes a
 * thread that runs a callback. The mutex functions use binding alone, and
 * window_bring_existing_to_front uses the poke.
 */
#include "platform/common/system/named.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/common/backend.h"
#include "platform/process.h"
#include "platform/window.h"

namespace plat {
namespace {

bool make_address(const std::string& kind, const std::string& name, sockaddr_un* addr, socklen_t* len) {
    const std::string text = "brasslark." + scope_name() + "." + kind + "." + name;
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    // The leading NUL takes one byte of sun_path, so a longer text is refused rather than cut,
    // which could make two names equal.
    if (text.size() + 1 > sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path + 1, text.data(), text.size());  // abstract: leading NUL
    *len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
    return true;
}

}  // namespace

bool named_bind(const std::string& kind, const std::string& name, int* fd_out) {
    sockaddr_un addr;
    socklen_t len;
    if (!make_address(kind, name, &addr, &len)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        close(fd);
        return false;
    }
    *fd_out = fd;
    return true;
}

bool named_is_bound(const std::string& kind, const std::string& name) {
    sockaddr_un addr;
    socklen_t len;
    if (!make_address(kind, name, &addr, &len)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Tests by trying to take the name. Only EADDRINUSE means someone holds it; any other error
    // reads as not bound. If the bind works, the close below gives the name back.
    const bool in_use = bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 && errno == EADDRINUSE;
    close(fd);
    return in_use;
}

// True only if a listener has the name: a socket that is bound but not listening, such as
// mutex_create's, refuses the connection.
bool named_poke(const std::string& kind, const std::string& name) {
    sockaddr_un addr;
    socklen_t len;
    if (!make_address(kind, name, &addr, &len)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A listener that accepts is a live holder; it may close its end before
    // our byte arrives, so the send is a courtesy, not the answer.
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
    if (ok) {
        const char byte = 1;
        (void)send(fd, &byte, 1, MSG_NOSIGNAL);
    }
    close(fd);
    return ok;
}

// Owned by the caller of named_listen until named_listener_stop. The pipe exists only to get the
// thread out of its endless poll.
struct NamedListener {
    int fd = -1;
    int wake[2] = {-1, -1};
    std::thread thread;
    void (*on_poke)() = nullptr;
};

namespace {

void listener_run(NamedListener* l) {
    for (;;) {
        pollfd fds[2] = {{l->fd, POLLIN, 0}, {l->wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake pipe is looked at first, so a poke that arrives together with the stop is
        // dropped.
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            const int c = accept4(l->fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                close(c);
                // Runs on the listener's own thread, so the callback must be fit to run beside the
                // others. The connection itself is the message; its byte is never read.
                l->on_poke();
            }
        }
    }
}

}  // namespace

NamedListener* named_listen(const std::string& kind, const std::string& name, void (*on_poke)()) {
    auto* l = new NamedListener;
    l->on_poke = on_poke;
    // The steps run in order and stop at the first failure. fd stays -1 unless the bind worked,
    // which tells the cleanup whether there is a socket to close.
    if (!named_bind(kind, name, &l->fd) || listen(l->fd, 4) != 0 || pipe2(l->wake, O_CLOEXEC) != 0) {
        if (l->fd >= 0) close(l->fd);
        delete l;
        return nullptr;
    }
    l->thread = std::thread(listener_run, l);
    return l;
}

void named_listener_stop(NamedListener* l) {
    if (!l) return;
    const char byte = 0;
    if (write(l->wake[1], &byte, 1) < 0) {
        // The thread ends when the pipe closes below in any case.
    }
    // Joined before the descriptors close, as the thread still polls them. For the same reason
    // on_poke must not call this: its thread would be joining itself.
    if (l->thread.joinable()) l->thread.join();
    close(l->fd);
    close(l->wake[0]);
    close(l->wake[1]);
    delete l;
}

// The front end's mutex and the one-instance check.

bool mutex_exists(const char* name) { return name && named_is_bound("mutex", name); }

// The handle is the bound descriptor itself, or -1 when the name is null, taken or too long. It
// must stay open for as long as the name is to be held.
int mutex_create(const char* name) {
    int fd = -1;
    if (!name || !named_bind("mutex", name, &fd)) return -1;
    return fd;
}

void mutex_release(int handle) {
    if (handle >= 0) close(handle);
}

bool window_bring_existing_to_front(const char* class_name, const char* title) {
    if (!class_name || !title) return false;
    // Class "A" with title "B" pokes "A.B" of kind "window", so the running program must listen
    // under exactly that text.
    return named_poke("window", std::string(class_name) + "." + title);
}

}  // namespace plat
