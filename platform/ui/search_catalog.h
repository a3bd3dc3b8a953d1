#pragma once
// The toolkit's search catalog: records that applications publish so the
// platform's own search finds them and acts on them. A record is keyed by its
// address; its title, second line and keywords are indexed by their words
// (normalised for search). Upserting a record equal to the stored one does no
// index work, so republishing after a small change is cheap. Readers and the
// writer share the index under a reader–writer lock.
// Thread: any.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace kesa_ui {

struct SearchRecord {
    std::string address;   // the key; the platform invokes `verb` on it
    std::string title;
    std::string subtitle;  // the second line; may be empty
    std::string keywords;  // terms joined with NUL characters
    std::string app_label;
    std::string verb;          // "open" or "find"
    std::string action_label;  // may be empty
    bool operator==(const SearchRecord&) const = default;
};

class SearchCatalog {
public:
    static constexpr std::size_t kDefaultCapacity = 200'000;

    explicit SearchCatalog(std::size_t capacity = kDefaultCapacity) : m_capacity(capacity) {}

    // Stores `record` under its address. Refused: an empty address, an
    // address or title with a NUL character, or a full catalog.
    base::Status upsert(const SearchRecord& record);
    // Removes the record at `address`; false when there was none.
    bool remove(std::string_view address);

    std::optional<SearchRecord> find(std::string_view address) const;
    // Records holding every word of `query` (as a word prefix), best first:
    // title matches before others, then by address.
    std::vector<SearchRecord> search(std::string_view query, std::size_t limit = 50) const;
    std::size_t size() const;
    // How many times a record was (re)indexed: upserts that changed something.
    std::uint64_t index_writes() const;

private:
    struct Entry {
        SearchRecord record;
        std::vector<std::string> words;  // indexed under these
    };
    void unindex(const Entry& entry);
    void index(const Entry& entry);

    std::size_t m_capacity;
    mutable std::shared_mutex m_lock;
    std::map<std::string, Entry, std::less<>> m_records;
    std::map<std::string, std::set<std::string>, std::less<>> m_words;  // word → addresses
    std::uint64_t m_index_writes = 0;
};

}  // namespace kesa_ui
