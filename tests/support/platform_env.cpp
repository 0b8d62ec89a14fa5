// Every test binary runs on the headless platform.
#include "tests/support/platform_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

namespace test_support {

std::string make_temp_dir(const std::string& name) {
    const char* base = std::getenv("TMPDIR");
    std::string root = std::string(base && *base ? base : "/tmp") + "/bl_test_" + std::to_string(getpid());
    mkdir(root.c_str(), 0755);
    std::string dir = root + "/" + name;
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) return dir;
    mkdir(dir.c_str(), 0755);
    return dir;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_) {
        setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

namespace {

class HeadlessEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("BL_PLATFORM", "headless", 1);
        // ctest runs each test in a process of its own, many at once: named
        // objects (the one-instance windows, the mutex) stay within the
        // process, or a test's dialog would answer another test's second start.
        setenv("BL_SCOPE", ("unit-test-" + std::to_string(getpid())).c_str(), 1);
        ASSERT_TRUE(plat::init());
    }
    void TearDown() override { plat::shutdown(); }
};

const auto* registered = ::testing::AddGlobalTestEnvironment(new HeadlessEnvironment);

}  // namespace
}  // namespace test_support
