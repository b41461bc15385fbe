#include "tests/support/BankIndexHook.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>

// The test binary links with --wrap for loadBNK(FILE*)'s mangled name, so every
// call of it from the editor's code lands in __wrap_..., and __real_... is loadBNK.
using BankIndex = std::map<std::string, unsigned long>;
extern "C" BankIndex __real__Z7loadBNKB5cxx11P8_IO_FILE(FILE* file);

namespace {

std::function<void()> pending;
bool pendingRan = false;

} // namespace

extern "C" BankIndex __wrap__Z7loadBNKB5cxx11P8_IO_FILE(FILE* file)
{
    BankIndex index = __real__Z7loadBNKB5cxx11P8_IO_FILE(file);
    if (pending) {
        std::function<void()> action = std::move(pending);
        pending = nullptr;
        pendingRan = true;
        action();
    }
    return index;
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
