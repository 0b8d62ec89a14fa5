// Tests of folders a user may not write into. Root writes into them anyway
// through its file-permission override; this takes the override from the
// calling thread for a scope, so root sees what any other user sees.
#pragma once

namespace test_support {

class WithoutWriteOverride {
public:
    WithoutWriteOverride();
    ~WithoutWriteOverride();
    WithoutWriteOverride(const WithoutWriteOverride&) = delete;
    WithoutWriteOverride& operator=(const WithoutWriteOverride&) = delete;

    // False when the override is still there (it could not be taken): the
    // test cannot show a refusal and should skip.
    bool in_effect() const { return in_effect_; }

private:
    bool dropped_ = false;
    bool in_effect_ = false;
};

}  // namespace test_support
