#pragma once
// Identifiers shared by the worker and its clients.

#include <cstdint>

#include "engine/strong_id.h"
#include "platform/base/result.h"

namespace pdf_viewer::engine {

// The next process-wide request id (opens, page plans, imports, saves),
// counting from 1.
// Fails with "the PDF source worker has exhausted request ids" once the
// counter has reached the largest 64-bit value. Thread: any (lock-free).
base::Result<RequestId> next_request_id();

// The next process-wide client id, counting from 1. Thread: any.
ClientId next_client_id();

}  // namespace pdf_viewer::engine
