#include "tests/support/BankIndexHook.h"

#include <cstdio>
#include <utility>

#include "gamedata/_BNKLoader.h"

// The test binary links with --wrap for loadBNKLayout(FILE*)'s mangled name, so
// every call of it from outside the bank reader lands in __wrap_..., and __real_...
// is loadBNKLayout.
extern "C" bnk::Layout __real__Z13loadBNKLayoutP8_IO_FILE(FILE* file);

namespace {

std::function<void()> pending;
bool pendingRan = false;

} // namespace

extern "C" bnk::Layout __wrap__Z13loadBNKLayoutP8_IO_FILE(FILE* file)
{
    bnk::Layout layout = __real__Z13loadBNKLayoutP8_IO_FILE(file);
    if (pending) {
        std::function<void()> action = std::move(pending);
        pending = nullptr;
        pendingRan = true;
        action();
    }
    return layout;
}

namespace testsupport {

AfterBankIndexRead::AfterBankIndexRead(std::function<void()> action)
{
    pending = std::move(action);
    pendingRan = false;
}

AfterBankIndexRead::~AfterBankIndexRead()
{
    pending = nullptr;
}

bool AfterBankIndexRead::ran() const
{
    return pendingRan;
}

} // namespace testsupport
