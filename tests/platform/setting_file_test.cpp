/*
 * Checks that setting files are read, opened, appended to and written without hanging, whether the
 * path names a plain file, a folder, a device or a FIFO. Each test gets a directory with a fresh
 * FIFO in it, and a helper thread or a stalled reader plays the other end. Refusals are judged by
 * the returned status and mostly also by the text left in why, so rewording a message breaks tests
 * here. Upper time bounds catch waits that run on.
 */
#include "platform/common/system/setting_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/common/system/close_signal.h"
#include "tests/support/platform_env.h"

using plat::SettingPipes;
using plat::SettingRead;
using plat::SettingWrite;

namespace {

using Clock = std::chrono::steady_clock;
// The expected refusal texts quote this number, and the 12 bytes sent by the late writer must
// still fit in it.
constexpr size_t CAP = 16;
// Under one second, which is why the full FIFO's message is expected to say 0 s.
constexpr int SHORT_LIMIT_MS = 300;
// Far past a short limit, far short of the old hang: a wait that ends
// on time ends well within it even on a loaded machine.
constexpr auto PROMPT = std::chrono::seconds(3);

class SettingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test_support::make_temp_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fifo_ = dir_ + "/fifo";
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    }
    // Also clears a close signal a test has raised, so that it cannot end a wait in the next test.
    void TearDown() override { plat::close_signals_remove_for_test(); }
    std::string dir_, fifo_;
};

// Writes to the FIFO from another thread once it opens for writing (that
// is, once the reader has it open).
std::thread fifo_writer(const std::string& path, std::function<void(int)> write_to) {
    // Path and function are captured by copy, since the thread outlives this call.
    return std::thread([path, write_to] {
        int fd = -1;
        for (int tries = 0; fd < 0 && tries < 200; ++tries) {
            // Without O_NONBLOCK this open would block until a reader came; with it, it fails at
            // once and is tried again, for about 2 s (200 times 10 ms).
            fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fd < 0) return;
        // Back to blocking, so that a write to a full FIFO waits for room instead of failing.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        write_to(fd);
        // Closing the only writer is what gives the reader its end of file.
        close(fd);
    });
}

TEST_F(SettingFileTest, ReadsOnlyWhatIsWholeAndSmallEnough) {
    test_support::write_file(dir_ + "/small", "10 close\n");
    test_support::write_file(dir_ + "/large", std::string(CAP + 1, 'x'));
    mkdir((dir_ + "/folder").c_str(), 0755);
    struct Case {
        std::string path;
        SettingPipes pipes;
        SettingRead want;
        std::string why;  // the start of it
    };
    const Case cases[] = {
        {dir_ + "/small", SettingPipes::Refused, SettingRead::Read, ""},
        {dir_ + "/large", SettingPipes::Accepted, SettingRead::Refused, "is larger than 16 bytes"},
        {dir_ + "/folder", SettingPipes::Accepted, SettingRead::Refused, "is a folder, not a file"},
        {"/dev/zero", SettingPipes::Accepted, SettingRead::Refused, "is a device, not a file"},
        {dir_ + "/missing", SettingPipes::Accepted, SettingRead::Refused, "cannot be opened"},
        {fifo_, SettingPipes::Refused, SettingRead::Refused, "is a FIFO, not a file"},
    };
    for (const Case& c : cases) {
        std::string text, why;
        const auto start = Clock::now();
        EXPECT_EQ(plat::setting_file_read(c.path, CAP, c.pipes, &text, &why), c.want) << c.path;
        // Compares only the start, so an empty expectation accepts whatever why holds.
        EXPECT_EQ(why.substr(0, c.why.size()), c.why) << c.path;
        EXPECT_LT(Clock::now() - start, PROMPT) << c.path;
        if (c.want == SettingRead::Read) {
            EXPECT_EQ(text, "10 close\n");
        }
    }
}

TEST_F(SettingFileTest, AFifoIsReadToItsEndWhenItsWriterComes) {
    std::thread writer = fifo_writer(fifo_, [](int fd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // a writer that comes late
        // Two writes of 6 bytes: the reader must join them and not take the first for the whole
        // text.
        EXPECT_EQ(write(fd, "5 key ", 6), 6);
        EXPECT_EQ(write(fd, "tap P\n", 6), 6);
    });
    std::string text, why;
    EXPECT_EQ(plat::setting_file_read(fifo_, CAP, SettingPipes::Accepted, &text, &why), SettingRead::Read) << why;
    writer.join();
    EXPECT_EQ(text, "5 key tap P\n");
}

TEST_F(SettingFileTest, AnEndlessFifoStopsAtTheCap) {
    std::thread writer = fifo_writer(fifo_, [](int fd) {
        // One line fills the cap exactly, so anything after the first line is too much.
        const std::string line(CAP, 'y');
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        // SIGPIPE goes to the thread that writes, so blocking it in this thread is enough to keep
        // the process alive.
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);  // the reader leaves: EPIPE ends the loop
        while (write(fd, line.data(), line.size()) > 0) {}
    });
    std::string text, why;
    EXPECT_EQ(plat::setting_file_read(fifo_, CAP, SettingPipes::Accepted, &text, &why), SettingRead::Refused);
    EXPECT_EQ(why, "is larger than 16 bytes");
    writer.join();
}

TEST_F(SettingFileTest, AFifoWithoutAWriterIsWaitedForOnlySoLong) {
    std::string text, why;
    const auto start = Clock::now();
    EXPECT_EQ(plat::setting_file_read(fifo_, CAP, SettingPipes::Accepted, &text, &why, SHORT_LIMIT_MS),
              SettingRead::Refused);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(why.rfind("gave no end within", 0), 0u) << why;
    EXPECT_GE(waited, std::chrono::milliseconds(SHORT_LIMIT_MS));
    EXPECT_LT(waited, PROMPT);
}

TEST_F(SettingFileTest, ACloseSignalEndsTheWaitForAWriter) {
    std::thread signal([] {
        // Gives the read time to be waiting already when the signal comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        plat::close_signal_raise_for_test();
    });
    std::string text, why;
    const auto start = Clock::now();
    EXPECT_EQ(plat::setting_file_read(fifo_, CAP, SettingPipes::Accepted, &text, &why), SettingRead::Interrupted);
    EXPECT_LT(Clock::now() - start, PROMPT);
    signal.join();
}

TEST_F(SettingFileTest, AnOutputFifoWithoutAReaderIsRefusedAtOnce) {
    std::string why;
    const auto start = Clock::now();
    EXPECT_EQ(plat::setting_file_open(fifo_, SettingWrite::Truncate, SettingPipes::Accepted, &why), -1);
    EXPECT_EQ(why, "is a FIFO with no reader");
    EXPECT_LT(Clock::now() - start, PROMPT);
    // Appending has to open the FIFO too, so it meets the same refusal.
    EXPECT_FALSE(plat::setting_file_append(fifo_, "line\n", &why));
}

TEST_F(SettingFileTest, OutputsTakeTheKindsTheirSettingTakes) {
    std::string why;
    int fd = plat::setting_file_open("/dev/null", SettingWrite::Append, SettingPipes::Accepted, &why);
    EXPECT_GE(fd, 0) << why;
    if (fd >= 0) close(fd);
    EXPECT_EQ(plat::setting_file_open("/dev/null", SettingWrite::Truncate, SettingPipes::Refused, &why), -1);
    EXPECT_EQ(why, "is a device, not a file");
    const std::string log = dir_ + "/log";
    EXPECT_TRUE(plat::setting_file_append(log, "one\n", &why)) << why;
    // The first append created the file; this one must keep what is there.
    EXPECT_TRUE(plat::setting_file_append(log, "two\n", &why)) << why;
    EXPECT_EQ(test_support::read_file(log), "one\ntwo\n");
    fd = plat::setting_file_open(log, SettingWrite::Truncate, SettingPipes::Refused, &why);
    ASSERT_GE(fd, 0) << why;
    EXPECT_TRUE(plat::setting_file_write(fd, "new\n", 4, &why)) << why;
    close(fd);
    EXPECT_EQ(test_support::read_file(log), "new\n");
}

// A FIFO whose reader holds it open and never reads, its buffer at the
// smallest the system gives: a write soon finds it full.
struct StalledFifo {
    int reader = -1, writer = -1;
    explicit StalledFifo(const std::string& path) {
        // The reader comes first, because opening for output refuses a FIFO without one;
        // O_NONBLOCK lets it open before there is a writer.
        reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        fcntl(reader, F_SETPIPE_SZ, 4096);
        std::string why;
        // Stays -1 if the open is refused, so tests check it before writing.
        writer = plat::setting_file_open(path, SettingWrite::Truncate, SettingPipes::Accepted, &why);
    }
    ~StalledFifo() {
        if (writer >= 0) close(writer);
        if (reader >= 0) close(reader);
    }
};

TEST_F(SettingFileTest, AWriteToAFullFifoEndsOnACloseSignalOrItsLimit) {
    // 65536 bytes, sixteen times the 4096 asked for as the buffer, so the write cannot finish
    // unread.
    const std::string lots(1 << 16, 'h');
    for (bool signalled : {true, false}) {
        // Made anew each round: closing both ends discards the bytes the last round left in the
        // FIFO.
        StalledFifo fifo(fifo_);
        ASSERT_GE(fifo.writer, 0);
        if (signalled) plat::close_signal_raise_for_test();
        std::string why;
        const auto start = Clock::now();
        EXPECT_FALSE(plat::setting_file_write(fifo.writer, lots.data(), lots.size(), &why, SHORT_LIMIT_MS));
        EXPECT_LT(Clock::now() - start, PROMPT);
        EXPECT_EQ(why, signalled ? "was full as the program was asked to close" : "was not read for 0 s");
        // Without this the second round would end on the first round's signal and not on its
        // limit.
        plat::close_signals_remove_for_test();
    }
}

TEST_F(SettingFileTest, AReaderThatLeavesEndsTheWritesNotTheProgram) {
    StalledFifo fifo(fifo_);
    ASSERT_GE(fifo.writer, 0);
    close(fifo.reader);
    // Keeps the destructor from closing the same descriptor number twice.
    fifo.reader = -1;
    std::string why;
    EXPECT_FALSE(plat::setting_file_write(fifo.writer, "line\n", 5, &why));
    EXPECT_EQ(why, "lost its reader");
    sigset_t pending;
    sigpending(&pending);
    // Looks for a SIGPIPE still pending, which would strike later if the signal were unblocked.
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "the write's SIGPIPE was taken back";
}

}  // namespace
