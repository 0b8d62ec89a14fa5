#include "tests/support/file_rights.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test_support {
namespace {

// Capabilities are per thread: capget/capset with pid 0 read and change the
// calling thread only.
bool caps_get(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3]) {
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool caps_set(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3]) {
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

constexpr unsigned OVERRIDE_BIT = 1u << CAP_DAC_OVERRIDE;  // below 32: word 0

bool has_override() {
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return caps_get(data) && (data[0].effective & OVERRIDE_BIT);
}

}  // namespace

WithoutWriteOverride::WithoutWriteOverride() {
    if (geteuid() != 0) {
        in_effect_ = true;  // an ordinary user has no override to lose
        return;
    }
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (!caps_get(data)) return;
    if (data[0].effective & OVERRIDE_BIT) {
        data[0].effective &= ~OVERRIDE_BIT;
        dropped_ = caps_set(data);
    }
    in_effect_ = !has_override();
}

WithoutWriteOverride::~WithoutWriteOverride() {
    if (!dropped_) return;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (!caps_get(data)) return;
    data[0].effective |= OVERRIDE_BIT & data[0].permitted;
    caps_set(data);
}

}  // namespace test_support
