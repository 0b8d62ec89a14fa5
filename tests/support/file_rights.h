// Tests of what a user may not do. Root does it anyway through its
// capabilities (writing into folders that are not its own, giving files to
// other users); these take one from the calling thread for a scope, so
// root sees what any other user sees.
#pragma once

namespace test_support {

class WithoutCapability {
public:
    explicit WithoutCapability(unsigned capability);
    ~WithoutCapability();
    WithoutCapability(const WithoutCapability&) = delete;
    WithoutCapability& operator=(const WithoutCapability&) = delete;

    // False when the capability is still there (it could not be taken): the
    // test cannot show a refusal and should skip.
    bool in_effect() const { return in_effect_; }

private:
    unsigned bit_ = 0;
    bool dropped_ = false;
    bool in_effect_ = false;
};

// Writing into folders and files whatever their modes.
class WithoutWriteOverride : public WithoutCapability {
public:
    WithoutWriteOverride();
};

// Giving a file to another owner or to a group one is not in.
class WithoutOwnerChange : public WithoutCapability {
public:
    WithoutOwnerChange();
};

}  // namespace test_support
