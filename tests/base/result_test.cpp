/*
 * Tests base::Result: TRY passes a value on and returns the first error unchanged. with_context
 * replaces an error's message while prefixed puts text before it, and both keep the kind.
 */
#include "platform/base/result.h"

#include <gtest/gtest.h>

namespace {

base::Result<int> parse_positive(int value) {
    if (value <= 0) return base::fail(base::ErrorKind::Refused, "{} is not positive", value);
    return value;
}

base::Result<int> doubled(int value) {
    // On failure TRY returns the error from doubled at once, so the multiplication never runs.
    int checked = TRY(parse_positive(value));
    return checked * 2;
}

TEST(Result, TryPassesValuesAndErrorsThrough) {
    EXPECT_EQ(doubled(4).value(), 8);
    auto error = doubled(-1).error();
    EXPECT_EQ(error.kind, base::ErrorKind::Refused);
    EXPECT_EQ(error.message, "-1 is not positive");
}

TEST(Result, ContextReplacesAndPrefixKeeps) {
    base::Error inner{base::ErrorKind::Io, "No such file"};
    EXPECT_EQ(base::with_context(inner, "reading a.pdf").message, "reading a.pdf");
    EXPECT_EQ(base::with_context(inner, "reading a.pdf").kind, base::ErrorKind::Io);
    EXPECT_EQ(base::prefixed(inner, "page 3").message, "page 3: No such file");
}

}  // namespace
