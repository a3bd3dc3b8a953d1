/*
 * Implements pdf-viewer-room's read and maintenance commands on a RoomBackend: listing records as
 * an aligned table, printing a review as JSON or as its head hashes, and compacting records.
 * Commands that name a file first go through review_log, so a file without a review fails with
 * NotFound naming its normalised path and record id. compact carries on past failing records and
 * returns the first error at the end.
 */
#include "tools/room/room_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "actions/review_record.h"
#include "platform/store/compaction.h"
#include "platform/store/record_loader.h"
#include "tools/room/room_dump.h"

namespace pdf_viewer::tools {

namespace {

// Fails with NotFound when the room holds nothing for the file's review.
base::Result<persist::LogTail> review_log(persist::RoomBackend& room, const std::filesystem::path& pdf) {
    const record::RecordId id = actions::annotation_record_id(pdf);
    auto tail = TRY(room.read_log(id, 0));
    // A log with neither a snapshot nor any rows from position 0 counts as no review.
    if (!tail.snapshot && tail.rows.empty())
        return base::fail(base::ErrorKind::NotFound, "{} has no review in this room (record {})",
                          record::normalise(pdf), id.value);
    return tail;
}

}  // namespace

base::Status list_records(persist::RoomBackend& room, std::FILE* out) {
    const auto records = TRY(room.records());
    const std::vector<std::string> header = {"IDENTITY", "KIND", "KEY", "CHANGES", "SIZE"};
    std::vector<std::vector<std::string>> rows{header};
    for (const auto& info : records) {
        rows.push_back({info.id.value, info.kind.empty() ? "-" : info.kind, info.key.empty() ? "-" : info.key,
                        std::to_string(info.change_count), std::to_string(info.stored_bytes)});
    }
    // The widths include the header row, so each column is at least as wide as its title.
    std::vector<std::size_t> widths(header.size(), 0);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const bool last = i + 1 == row.size();
            // Numbers align right, text left; no padding after the last column.
            if (i >= 3) {
                line += fmt::format("{:>{}}", row[i], widths[i]);
            } else {
                line += fmt::format("{:<{}}", row[i], widths[i]);
            }
            if (!last) line += "  ";
        }
        fmt::print(out, "{}\n", line);
    }
    return {};
}

base::Status print_dump(persist::RoomBackend& room, const std::filesystem::path& pdf, std::FILE* out) {
    // Only the NotFound check is wanted here; the returned log is discarded and dump_review reads
    // the record itself.
    TRY(review_log(room, pdf));
    const std::string json = TRY(dump_review(room, actions::annotation_record_id(pdf)));
    fmt::print(out, "{}\n", json);
    return {};
}

base::Status print_heads(persist::RoomBackend& room, const std::filesystem::path& pdf, std::FILE* out) {
    auto tail = TRY(review_log(room, pdf));
    // The document is rebuilt from the snapshot and rows with a fresh document's actor id; only
    // its heads are read.
    auto document = TRY(persist::load_record_document(std::move(tail), crdt::Document().actor_id()));
    for (const auto& head : document.get_heads()) fmt::print(out, "{}\n", crdt::hex_from_hash(head));
    return {};
}

base::Status compact(persist::RoomBackend& room, const std::optional<std::filesystem::path>& pdf, std::FILE* out) {
    std::vector<record::RecordId> ids;
    if (pdf) {
        TRY(review_log(room, *pdf));
        ids.push_back(actions::annotation_record_id(*pdf));
    } else {
        // Without a file, every record the room lists is compacted.
        for (const auto& info : TRY(room.records())) ids.push_back(info.id);
    }
    std::optional<base::Error> first_error;
    for (const auto& id : ids) {
        auto result = persist::compact_record(room, id);
        if (!result) {
            // Go on with the other records; report the failure at the end.
            auto error = base::prefixed(std::move(result.error()), fmt::format("compacting {}", id.value));
            fmt::print(stderr, "pdf-viewer-room: {}\n", error.message);
            // Only the first error is returned; later ones go to stderr only.
            if (!first_error) first_error = std::move(error);
            continue;
        }
        fmt::print(out, "{}: {} changes folded, {} -> {} bytes\n", id.value, result->rows_folded,
                   result->bytes_before, result->bytes_after);
    }
    if (first_error) return std::unexpected(std::move(*first_error));
    return {};
}

}  // namespace pdf_viewer::tools
