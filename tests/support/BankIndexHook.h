#pragma once

#include <functional>

// Runs an action once, right after the next read of a bank's layout and index
// (loadBNKLayout, through which a sector reads its bank at every open) returns and
// before its caller goes on with the file it still holds open: a way to change
// the file at that exact moment, as another tool might. Only test_world links the
// hook in (tests/support/hooks/BankIndexHook.cpp); the action is dropped with the
// object if it has not run.
//
//     testsupport::AfterBankIndexRead replace([&] { std::rename("copy.bnk", path); });
//     sector.Save();
//     EXPECT_TRUE(replace.ran());
namespace testsupport {

class AfterBankIndexRead {
public:
    explicit AfterBankIndexRead(std::function<void()> action);
    ~AfterBankIndexRead();
    AfterBankIndexRead(AfterBankIndexRead const&) = delete;
    AfterBankIndexRead& operator=(AfterBankIndexRead const&) = delete;

    bool ran() const;
};

} // namespace testsupport
