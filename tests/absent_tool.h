#pragma once
// Skipping a test because a tool it needs is not installed is fine on a
// developer's machine. On CI (CI=true) scripts/setup --tests installs every
// such tool, so the same skip means the set-up broke: the test fails.

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

namespace test_support {

inline bool on_ci() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

}  // namespace test_support

// Skips the current test, saying which tool is absent; fails it on CI.
// Use only for a tool that is absent, never for one that failed.
#define PV_SKIP_ABSENT(message)                                                                        \
    do {                                                                                               \
        if (::test_support::on_ci()) {                                                                 \
            GTEST_FAIL() << (message) << " (on CI, where scripts/setup --tests installs it)";          \
        } else {                                                                                       \
            GTEST_SKIP() << (message);                                                                 \
        }                                                                                              \
    } while (false)
