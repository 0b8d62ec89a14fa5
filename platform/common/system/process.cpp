// Message boxes, sleeping, threads, the program's folder and the scope.
#include "platform/process.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/common/backend.h"
#include "platform/common/system/setting_file.h"

namespace plat {
namespace {

MessageBoxHook message_hook = nullptr;
constexpr size_t SCOPE_MAX = 40;

// Does nothing unless BL_MESSAGES names a file. Each box becomes one record, caption, tab, text: a
// newline inside the text is written as a backslash and an n, so a two-line text still takes one
// line. A failed append is only reported on stderr, and the box is shown all the same.
void append_message_log(const char* caption, const char* text) {
    const char* path = std::getenv("BL_MESSAGES");
    if (!path || !*path) return;
    std::string line = std::string(caption) + '\t';
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            line += "\\n";
        } else {
            line += *p;
        }
    }
    line += '\n';
    std::string why;
    if (!setting_file_append(path, line, &why)) std::fprintf(stderr, "the message log %s %s\n", path, why.c_str());
}

bool scope_is_valid(const char* s) {
    size_t n = 0;
    for (; s[n]; ++n) {
        // isalnum is undefined for a negative char, so bytes above 127 are made unsigned first.
        const unsigned char c = static_cast<unsigned char>(s[n]);
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
    }
    // The length is judged after the loop: an empty name fails, 40 characters pass and 41 do not.
    return n >= 1 && n <= SCOPE_MAX;
}

}  // namespace

struct Thread {
    std::thread thread;
    // Set once fn has returned, so thread_finished can ask without blocking as a join would.
    std::atomic<bool> finished{false};
};

void message_box_set_hook(MessageBoxHook hook) { message_hook = hook; }

void message_box(const char* caption, const char* text) {
    if (!caption) caption = "";
    if (!text) text = "";
    append_message_log(caption, text);
    if (message_hook) message_hook(caption, text);
    backend_ops().message_box(caption, text);
}

void message_box_vformat(const char* caption, size_t bytes, const char* format, va_list args) {
    // bytes counts the terminator: 256 leaves room for 255 characters, longer text is cut, and 0
    // is raised to 1, which gives an empty text.
    std::string text(bytes > 0 ? bytes : 1, '\0');
    if (format) std::vsnprintf(text.data(), text.size(), format, args);
    // Drops the zero padding behind the formatted text.
    text.resize(std::char_traits<char>::length(text.c_str()));
    message_box(caption, text.c_str());
}

void sleep_ms(int ms) {
    if (ms < 0) ms = 0;
    backend_ops().sleep_ms(ms);
}

Thread* thread_start(void (*fn)(void*), void* arg) {
    auto* t = new Thread;
    // The new thread writes through t, so the Thread must stay allocated until thread_join has
    // joined it and deletes it.
    t->thread = std::thread([t, fn, arg] {
        fn(arg);
        t->finished.store(true);
    });
    return t;
}

bool thread_finished(const Thread* thread) { return !thread || thread->finished.load(); }

void thread_join(Thread* thread) {
    if (!thread) return;
    if (thread->thread.joinable()) thread->thread.join();
    delete thread;
}

std::string module_folder() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    // readlink adds no terminator, so the length comes from n.
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string scope_name() {
    const char* env = std::getenv("BL_SCOPE");
    if (env && *env) {
        if (scope_is_valid(env)) return env;
        static std::atomic<bool> warned{false};
        // exchange lets one caller print the warning, however many threads ask for the scope.
        if (!warned.exchange(true)) {
            std::fprintf(stderr, "BL_SCOPE must be 1-40 characters of A-Z a-z 0-9 . _ -; using the user id\n");
        }
    }
    return "uid" + std::to_string(getuid());
}

}  // namespace plat
