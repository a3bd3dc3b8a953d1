#pragma once
// The one "pdf-source" worker thread of the process and the client handles
// through which application states use it. The thread starts with the first
// connect() and runs until the process exits; jobs never stop it. At exit it
// is stopped and joined before PDFium is released (shut_down_worker).

#include <memory>
#include <vector>

#include "engine/blob_access.h"
#include "engine/worker_messages.h"
#include "platform/base/result.h"

namespace pdf_viewer::engine {

struct WorkerShared;

// One application state's handle. Thread: the UI thread that owns it.
// Dropping the handle closes the client: its queued work is discarded and the
// worker releases its documents and prepared saves.
class PdfClient {
public:
    ~PdfClient();
    PdfClient(const PdfClient&) = delete;
    PdfClient& operator=(const PdfClient&) = delete;

    // Queues one request without waiting for PDF work. Errors carry the
    // worker's texts: stopped, queue full, unavailable.
    base::Status submit(Request request);

    // Every result addressed to this client: small ones first, then pictures
    // and text layers, each in the order they were produced.
    std::vector<WorkerResult> drain();

    // Closes the client now; later submissions fail with "stopped".
    void close();

    ClientId id() const { return m_id; }

private:
    friend std::unique_ptr<PdfClient> connect(BlobAccess blobs);
    PdfClient(WorkerShared* shared, ClientId id) : m_shared(shared), m_id(id) {}

    WorkerShared* m_shared;  // borrowed: the worker's state lives until the process exits
    ClientId m_id;
    bool m_closed = false;
};

// Starts the worker if needed and returns a new client. Never fails: a thread
// the system refused to start shows up as the "unavailable" error of every
// submission. `blobs` serves this client's imports and page plans.
std::unique_ptr<PdfClient> connect(BlobAccess blobs = {});

// Stops the worker for good: queued work is dropped, later submissions fail
// with "stopped", the thread finishes the job it is running and closes every
// document, and is joined; then PDFium's global state is released. Runs by
// itself at exit (registered by the first connect) before the objects it
// could still touch are destroyed; a program may call it earlier. Idempotent;
// does nothing when no client ever connected. Thread: any but the worker's.
void shut_down_worker();

}  // namespace pdf_viewer::engine
