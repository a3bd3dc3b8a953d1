/*
 * Implements the rules of the worker's shared queues: how each request is filed on submit, the
 * order jobs are taken in, how results are posted and bounded, and how a client drains them. Open,
 * ApplyPagePlan, Save and Import requests go to per-client lanes that hold one pending request
 * each. Keep, cancel, publish and discard go to a priority FIFO, and renders and texts go to two
 * FIFOs that skip duplicates. take_next serves teardowns, then priority jobs, then the lanes, then
 * alternates render and text. Large results are capped in count and bytes by evicting the oldest,
 * and each evicted client gets a small notice.
 */
#include "engine/worker_queues.h"

#include <algorithm>

#include "platform/base/overloaded.h"
#include "engine/render_width.h"
#include "engine/worker_errors.h"

namespace pdf_viewer::engine {

namespace {

// Returns the bytes a large result counts against the byte cap: the pixel buffer for a picture,
// byte_size of the layer for a text, and the message length for a failure. An empty shared
// pointer, and every small result, count 0.
std::size_t measure(const WorkerResult& result) {
    if (const auto* picture = std::get_if<result::PagePicture>(&result))
        return picture->picture ? picture->picture->rgba.size() : 0;
    if (const auto* text = std::get_if<result::PageText>(&result))
        return text->text ? byte_size(*text->text) : 0;
    if (const auto* failed = std::get_if<result::RenderFailed>(&result)) return failed->message.size();
    if (const auto* failed = std::get_if<result::TextFailed>(&result)) return failed->message.size();
    return 0;
}

// The question a large result answers: pictures and render failures by
// document, slot and width; texts and text failures by document and slot.
struct LargeKey {
    // Separates picture-side keys from text-side keys, so a text for slot 3 never matches a
    // picture for slot 3; width stays 0 on the text side.
    bool picture = false;
    RasterDocId document;
    std::uint32_t slot = 0;
    std::uint32_t width = 0;
    bool operator==(const LargeKey&) const = default;
};

// The key leaves out `plan`, so a newer result for the same question replaces an older one even
// when it was resolved under another plan. Small results all map to the default key.
LargeKey large_key(const WorkerResult& result) {
    return std::visit(base::Overloaded{
                          [](const result::PagePicture& r) { return LargeKey{true, r.document, r.slot, r.width}; },
                          [](const result::RenderFailed& r) { return LargeKey{true, r.document, r.slot, r.width}; },
                          [](const result::PageText& r) { return LargeKey{false, r.document, r.slot, 0}; },
                          [](const result::TextFailed& r) { return LargeKey{false, r.document, r.slot, 0}; },
                          [](const auto&) { return LargeKey{}; },
                      },
                      result);
}

}  // namespace

namespace {

// Call this only with a large result: any other alternative reaches the std::get of TextFailed,
// which throws std::bad_variant_access.
result::ResultDropped dropped_notice(const WorkerResult& large) {
    if (const auto* picture = std::get_if<result::PagePicture>(&large))
        return {picture->document, picture->slot, picture->width, picture->plan};
    if (const auto* failed = std::get_if<result::RenderFailed>(&large))
        return {failed->document, failed->slot, failed->width, failed->plan};
    if (const auto* text = std::get_if<result::PageText>(&large))
        return {text->document, text->slot, std::nullopt, text->plan};
    const auto& text_failed = std::get<result::TextFailed>(large);
    return {text_failed.document, text_failed.slot, std::nullopt, text_failed.plan};
}

}  // namespace

bool is_large_result(const WorkerResult& result) {
    return std::holds_alternative<result::PagePicture>(result) ||
           std::holds_alternative<result::PageText>(result) ||
           std::holds_alternative<result::RenderFailed>(result) ||
           std::holds_alternative<result::TextFailed>(result);
}

// A replacement keeps the client's place in `order`; only a first request appends. Example: A
// stores, B stores, then A stores again, giving order A, B, and A's newer request is served first.
template <class R>
std::optional<R> WorkerQueues::Lane<R>::store(ClientId client, R request) {
    auto it = pending.find(client);
    if (it != pending.end()) {
        R replaced = std::move(it->second);
        it->second = std::move(request);
        return replaced;
    }
    order.push_back(client);
    pending.emplace(client, std::move(request));
    return std::nullopt;
}

template <class R>
std::optional<std::pair<ClientId, R>> WorkerQueues::Lane<R>::take() {
    // Skips any id in `order` that has no pending request, then removes the taken entry from both
    // containers.
    while (!order.empty()) {
        ClientId client = order.front();
        order.pop_front();
        auto it = pending.find(client);
        if (it == pending.end()) continue;
        std::pair<ClientId, R> taken{client, std::move(it->second)};
        pending.erase(it);
        return taken;
    }
    return std::nullopt;
}

template <class R>
void WorkerQueues::Lane<R>::remove(ClientId client) {
    pending.erase(client);
    std::erase(order, client);
}

// A linear count over every client's undrained small results.
std::size_t WorkerQueues::small_results_of(ClientId client) const {
    return static_cast<std::size_t>(
        std::count_if(m_small.begin(), m_small.end(), [&](const Posted& p) { return p.client == client; }));
}

// Queued renders and texts name slots of the page order that a new Open or plan replaces, so they
// are dropped before they run.
void WorkerQueues::purge_page_jobs(ClientId client) {
    auto of_client = [&](const Job& job) { return job.client == client; };
    std::erase_if(m_render, of_client);
    std::erase_if(m_text, of_client);
}

base::Status WorkerQueues::submit(ClientId client, Request request) {
    // The start error is checked before the stopped state, so a thread that never started always
    // reports unavailable.
    if (m_start_error) return std::unexpected(unavailable_error(*m_start_error));
    if (m_shut_down || m_stopped.contains(client)) return std::unexpected(stopped_error());

    auto push_priority = [&](auto work) -> base::Status {
        if (m_priority.size() >= kMaxQueuedJobs) return std::unexpected(queue_full_error());
        m_priority.push_back(Job{client, std::move(work)});
        return {};
    };
    // Applies only to Open, Save and Import, which each end in a small result. They are refused
    // once this client already has 62 undrained small results.
    auto gate_small = [&]() -> base::Status {
        if (small_results_of(client) >= kSmallResultGate) return std::unexpected(queue_full_error());
        return {};
    };

    return std::visit(
        base::Overloaded{
            [&](request::Open& open) -> base::Status {
                TRY_STATUS(gate_small());
                // The superseded Open is answered at once with its password wiped. It goes
                // straight into m_small, bypassing post() and the gate.
                if (auto replaced = m_open_lane.store(client, std::move(open))) {
                    replaced->password.reset();
                    m_small.push_back({client, result::SupersededOpen{std::move(*replaced)}});
                }
                purge_page_jobs(client);
                m_plan_lane.remove(client);
                return {};
            },
            [&](request::KeepDocument& keep) { return push_priority(std::move(keep)); },
            [&](request::CancelOpen& cancel) { return push_priority(std::move(cancel)); },
            [&](request::PublishSave& publish) { return push_priority(std::move(publish)); },
            [&](request::DiscardSave& discard) -> base::Status {
                // Capacity is checked before the pending save is removed, so a refused discard
                // leaves that Save queued. A pending Save with the same save_id is removed and
                // never runs.
                if (m_priority.size() >= kMaxQueuedJobs) return std::unexpected(queue_full_error());
                auto pending = m_save_lane.pending.find(client);
                if (pending != m_save_lane.pending.end() &&
                    pending->second.ticket.save_id == discard.ticket.save_id)
                    m_save_lane.remove(client);
                return push_priority(std::move(discard));
            },
            [&](request::RenderPage& render) -> base::Status {
                // Normalising before the duplicate check makes two widths that round to the same
                // step count as one request.
                render.width = normalise_render_width(render.width);
                bool queued = std::any_of(m_render.begin(), m_render.end(), [&](const Job& job) {
                    const auto& other = std::get<request::RenderPage>(job.work);
                    return job.client == client && other.document == render.document &&
                           other.slot == render.slot && other.width == render.width;
                });
                // A duplicate succeeds without queuing, and the one queued job answers both.
                if (queued) return {};
                if (m_render.size() >= kMaxQueuedJobs) return std::unexpected(queue_full_error());
                m_render.push_back(Job{client, render});
                return {};
            },
            [&](request::ExtractText& text) -> base::Status {
                bool queued = std::any_of(m_text.begin(), m_text.end(), [&](const Job& job) {
                    const auto& other = std::get<request::ExtractText>(job.work);
                    return job.client == client && other.document == text.document &&
                           other.slot == text.slot;
                });
                if (queued) return {};
                if (m_text.size() >= kMaxQueuedJobs) return std::unexpected(queue_full_error());
                m_text.push_back(Job{client, text});
                return {};
            },
            [&](request::ApplyPagePlan& plan) -> base::Status {
                // There is no gate and no capacity check here. The replaced plan is dropped
                // without any result, as the request's header describes.
                m_plan_lane.store(client, std::move(plan));
                purge_page_jobs(client);
                return {};
            },
            [&](request::Save& save) -> base::Status {
                TRY_STATUS(gate_small());
                // A newer Save replaces a pending one, and the replaced save gets no result.
                m_save_lane.store(client, std::move(save));
                return {};
            },
            [&](request::Import& import) -> base::Status {
                TRY_STATUS(gate_small());
                m_import_lane.store(client, std::move(import));
                return {};
            },
        },
        request);
}

base::Error WorkerQueues::closed_client_error() const {
    return m_start_error ? unavailable_error(*m_start_error) : stopped_error();
}

void WorkerQueues::close(ClientId client) {
    // With a start error set, submit has refused every request, so the client is not marked
    // stopped.
    if (m_start_error) return;
    m_stopped.insert(client);
    m_open_lane.remove(client);
    m_plan_lane.remove(client);
    m_save_lane.remove(client);
    m_import_lane.remove(client);
    auto of_client = [&](const auto& item) { return item.client == client; };
    std::erase_if(m_priority, of_client);
    std::erase_if(m_render, of_client);
    std::erase_if(m_text, of_client);
    std::erase_if(m_small, of_client);
    std::erase_if(m_large, of_client);
    recompute_large_bytes();
    // The search keeps one teardown per client however often close is called.
    if (std::find(m_close_lane.begin(), m_close_lane.end(), client) == m_close_lane.end())
        m_close_lane.push_back(client);
}

void WorkerQueues::shut_down() {
    m_shut_down = true;
    m_priority.clear();
    m_render.clear();
    m_text.clear();
    m_open_lane = {};
    m_plan_lane = {};
    m_save_lane = {};
    m_import_lane = {};
    m_close_lane.clear();
    m_small.clear();
    m_large.clear();
    m_large_bytes = 0;
}

std::optional<Job> WorkerQueues::take_next() {
    if (m_shut_down) return std::nullopt;
    if (!m_close_lane.empty()) {
        ClientId client = m_close_lane.front();
        m_close_lane.pop_front();
        return Job{client, CloseClient{}};
    }
    if (!m_priority.empty()) {
        Job job = std::move(m_priority.front());
        m_priority.pop_front();
        return job;
    }
    if (auto open = m_open_lane.take()) return Job{open->first, std::move(open->second)};
    if (auto plan = m_plan_lane.take()) return Job{plan->first, std::move(plan->second)};
    if (auto save = m_save_lane.take()) return Job{save->first, std::move(save->second)};
    if (auto import = m_import_lane.take()) return Job{import->first, std::move(import->second)};
    // Each call flips the turn after taking a job, even when the job came from the second deque.
    // Example: the turn is on render, render is empty and text has jobs; text is taken, the turn
    // moves to text, and text is served first again.
    std::deque<Job>* first = m_render_turn ? &m_render : &m_text;
    std::deque<Job>* second = m_render_turn ? &m_text : &m_render;
    std::deque<Job>* source = !first->empty() ? first : (!second->empty() ? second : nullptr);
    if (source == nullptr) return std::nullopt;
    Job job = std::move(source->front());
    source->pop_front();
    m_render_turn = !m_render_turn;
    return job;
}

void WorkerQueues::post(ClientId client, WorkerResult result) {
    if (is_large_result(result)) {
        post_large(client, std::move(result));
        return;
    }
    // A small result for a stopped client is discarded.
    if (m_stopped.contains(client)) return;
    m_small.push_back({client, std::move(result)});
}

void WorkerQueues::post_large(ClientId client, WorkerResult result) {
    // A result for a stopped client would be removed at its next drain
    // anyway; it never reaches anyone, so it does not take a place.
    if (m_stopped.contains(client)) return;
    std::size_t bytes = measure(result);
    // A picture or text over the whole byte cap becomes a failure with a fixed message and is
    // measured again.
    if (bytes > kMaxLargeResultBytes) {
        if (auto* picture = std::get_if<result::PagePicture>(&result)) {
            result = result::RenderFailed{picture->document, picture->slot, picture->width,
                                          std::string(kPictureTooLarge), picture->plan};
        } else if (auto* text = std::get_if<result::PageText>(&result)) {
            result = result::TextFailed{text->document, text->slot, std::string(kTextTooLarge), text->plan};
        }
        bytes = measure(result);
    }
    LargeKey key = large_key(result);
    // An earlier result from this client for the same question is replaced by this one.
    std::erase_if(m_large, [&](const Posted& p) { return p.client == client && large_key(p.result) == key; });
    recompute_large_bytes();
    // Evicting down to kMaxLargeResults - 1 leaves room for the new entry: with 64 held, one is
    // evicted and the push restores 64. The byte condition stops when the deque is empty, so the
    // new result is always kept.
    while (m_large.size() > kMaxLargeResults - 1 ||
           (!m_large.empty() && m_large_bytes + bytes > kMaxLargeResultBytes)) {
        m_large_bytes -= m_large.front().bytes;
        // The client waits for what is dropped: tell it, so it asks again.
        m_small.push_back({m_large.front().client, dropped_notice(m_large.front().result)});
        m_large.pop_front();
    }
    m_large.push_back({client, std::move(result), bytes});
    m_large_bytes += bytes;
}

void WorkerQueues::recompute_large_bytes() {
    m_large_bytes = 0;
    for (const Posted& posted : m_large) m_large_bytes += posted.bytes;
}

// Small results come before large ones, each in posting order. The byte total is recomputed
// because large entries were removed.
std::vector<WorkerResult> WorkerQueues::drain(ClientId client) {
    std::vector<WorkerResult> drained;
    auto take_from = [&](std::deque<Posted>& fifo) {
        for (auto it = fifo.begin(); it != fifo.end();) {
            if (it->client == client) {
                drained.push_back(std::move(it->result));
                it = fifo.erase(it);
            } else {
                ++it;
            }
        }
    };
    take_from(m_small);
    take_from(m_large);
    recompute_large_bytes();
    return drained;
}

}  // namespace pdf_viewer::engine
