/*
 * Holds the fixed message texts for worker-side failures and small builders that pair each text
 * with a base::ErrorKind. The string_view constants can be compared against error messages, and
 * the builders copy them into owned strings.
 */
#pragma once
// The texts of submission errors and of job failures the worker itself makes.

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace pdf_viewer::engine {

inline constexpr std::string_view kWorkerStopped = "the PDF source worker has stopped";
inline constexpr std::string_view kWorkerQueueFull = "the PDF source worker queue is full";
inline constexpr std::string_view kWorkerIdsExhausted =
    "the PDF source worker has exhausted request ids";
inline constexpr std::string_view kDocumentNotActive =
    "the requested raster document is no longer active";
inline constexpr std::string_view kPlanNeedsMissingSource =
    "the shared page plan needs source bytes unavailable on this device";
inline constexpr std::string_view kPictureTooLarge =
    "the rendered page exceeds the UI result memory limit";
inline constexpr std::string_view kTextTooLarge =
    "the extracted text layer exceeds the UI result memory limit";
inline constexpr std::string_view kPreparedSaveGone = "the prepared save is no longer available";

// A stopped worker and an exhausted id counter both report Refused, while a full queue reports
// Busy, so callers can tell the two cases apart by kind.
inline base::Error stopped_error() {
    return {base::ErrorKind::Refused, std::string(kWorkerStopped)};
}
inline base::Error queue_full_error() {
    return {base::ErrorKind::Busy, std::string(kWorkerQueueFull)};
}
inline base::Error ids_exhausted_error() {
    return {base::ErrorKind::Refused, std::string(kWorkerIdsExhausted)};
}
// The start error is appended after the fixed prefix, and the result is reported as Unsupported.
inline base::Error unavailable_error(std::string_view start_error) {
    return {base::ErrorKind::Unsupported,
            fmt::format("the PDF source worker is unavailable: {}", start_error)};
}

}  // namespace pdf_viewer::engine
