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

// The capabilities used here are below 32: word 0.
bool has(unsigned bit) {
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return caps_get(data) && (data[0].effective & bit);
}

}  // namespace

WithoutCapability::WithoutCapability(unsigned capability) : bit_(1u << capability) {
    if (geteuid() != 0) {
        in_effect_ = true;  // an ordinary user has none to lose
        return;
    }
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (!caps_get(data)) return;
    if (data[0].effective & bit_) {
        data[0].effective &= ~bit_;
        dropped_ = caps_set(data);
    }
    in_effect_ = !has(bit_);
}

WithoutCapability::~WithoutCapability() {
    if (!dropped_) return;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (!caps_get(data)) return;
    data[0].effective |= bit_ & data[0].permitted;
    caps_set(data);
}

WithoutWriteOverride::WithoutWriteOverride() : WithoutCapability(CAP_DAC_OVERRIDE) {}

WithoutOwnerChange::WithoutOwnerChange() : WithoutCapability(CAP_CHOWN) {}

}  // namespace test_support
