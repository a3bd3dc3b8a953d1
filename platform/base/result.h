#pragma once
// Errors are values: every fallible call returns Result<T>. An Error carries a
// kind that code may test and a message a person can read. Layers wrap errors
// with context; the outermost message is the one the user sees.

#include <expected>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace base {

enum class ErrorKind {
    Failed,       // anything without a more specific kind
    NotFound,     // a file, record, blob or symbol that is not there
    Io,           // the operating system refused a read or write
    Corrupt,      // bytes that do not decode: truncated, forged, damaged
    Refused,      // a limit, a permission or a policy said no
    Unsupported,  // valid input that this build cannot handle
    Busy,         // try again later: a lock or a full queue
};

struct Error {
    ErrorKind kind = ErrorKind::Failed;
    std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

// Result<void> reads better as Status at call sites that only succeed or fail.
using Status = Result<void>;

inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
    return std::unexpected(Error{kind, std::move(message)});
}

inline std::unexpected<Error> fail(std::string message) {
    return fail(ErrorKind::Failed, std::move(message));
}

template <class... Args>
std::unexpected<Error> fail(ErrorKind kind, fmt::format_string<Args...> format, Args&&... args) {
    return fail(kind, fmt::format(format, std::forward<Args>(args)...));
}

// Replaces an error's message by an outer description, keeping its kind:
// "reading /a/b.pdf" hides "open: No such file or directory".
inline Error with_context(Error error, std::string description) {
    error.message = std::move(description);
    return error;
}

// Prefixes an error's message with context, for callers that want both:
// "page 3: bad stream".
inline Error prefixed(Error error, std::string_view prefix) {
    error.message = fmt::format("{}: {}", prefix, error.message);
    return error;
}

}  // namespace base

// TRY(expr): evaluates a Result; on failure returns its error from the
// enclosing function, otherwise yields the value. A GNU statement expression,
// which GCC and Clang both accept.
#define TRY(expr)                                                          \
    ({                                                                     \
        auto&& pv_try_result_ = (expr);                                    \
        if (!pv_try_result_) return std::unexpected(std::move(pv_try_result_).error()); \
        std::move(pv_try_result_).value();                                 \
    })

// TRY_STATUS(expr): the same for Result<void>.
#define TRY_STATUS(expr)                                                   \
    do {                                                                   \
        auto&& pv_try_result_ = (expr);                                    \
        if (!pv_try_result_) return std::unexpected(std::move(pv_try_result_).error()); \
    } while (0)
