// Linked into every test executable (not into editor_support, which tools and
// benchmarks link without GoogleTest): registers itself before main runs.

#include <gtest/gtest.h>

#include "tests/support/GlContext.h"

namespace {

// The GL tests share one context per process; each starts from the state a fresh
// one has, whichever tests ran before it.
class GlStateReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(::testing::TestInfo const&) override { testsupport::resetSharedGlContext(); }
};

struct Registrar {
    Registrar() { ::testing::UnitTest::GetInstance()->listeners().Append(new GlStateReset); }
} const registrar;

} // namespace
