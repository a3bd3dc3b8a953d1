#pragma once
// Waiting for worker results, for command-line tools, benchmarks and tests.
// Never used on the UI thread, which only drains once per frame.

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "engine/pdf_worker.h"

namespace pdf_viewer::engine {

class BlockingClient {
public:
    explicit BlockingClient(BlobAccess blobs = {});

    PdfClient& client() { return *m_client; }

    // Drains until `accept` takes a result (it returns true), keeping the
    // others for later calls, or until `timeout` passes.
    std::optional<WorkerResult> wait_for(const std::function<bool(const WorkerResult&)>& accept,
                                         std::chrono::milliseconds timeout);

    // Submits an Open with a fresh request id (and the file's password, if
    // given) and waits for its answer (Opened or Open failed). nullopt on
    // timeout or a refused submission.
    std::optional<WorkerResult> open(const std::filesystem::path& path, std::chrono::milliseconds timeout,
                                     std::optional<base::Secret> password = std::nullopt);

private:
    std::unique_ptr<PdfClient> m_client;
    std::vector<WorkerResult> m_unclaimed;
};

}  // namespace pdf_viewer::engine
