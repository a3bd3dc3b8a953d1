/*
 * Keeps published search records in a map keyed by address, plus an inverted index from each
 * normalised word to the addresses whose title, second line or keywords hold it. Writers (upsert,
 * remove) take the lock exclusively and change a record and its index entries together, so every
 * address in the index names a stored record. Search reads under a shared lock: it collects
 * records by word prefix, intersects the sets found for each query word, and orders title matches
 * first.
 */
#include "platform/ui/search_catalog.h"

#include <algorithm>
#include <mutex>

#include "platform/ui/search_text.h"
#include "platform/ui/text_break.h"

namespace kesa_ui {
namespace {

// The distinct normalised words of a text.
std::set<std::string> words_of(std::string_view text) {
    // Case folding runs before segmentation, so boundaries are found in the folded text and the
    // returned words are folded; the set drops repeats and keeps them sorted.
    const std::string normal = search::provider::normalize_search_text(text);
    std::set<std::string> words;
    for (const ByteRange& word : text_break::unicode_word_ranges(normal))
        words.emplace(normal.substr(word.start, word.end - word.start));
    return words;
}

// The words of a record's title, second line and keywords, segmented in one
// pass: the fields are joined by line breaks, which no word crosses.
std::vector<std::string> record_words(const SearchRecord& record) {
    std::string all = record.title;
    (all += '\n') += record.subtitle;
    (all += '\n') += record.keywords;
    // Keywords are separated by NUL; turning each NUL into a line break makes it a word boundary
    // like the field joins above.
    std::replace(all.begin(), all.end(), '\0', '\n');
    const std::set<std::string> words = words_of(all);
    return {words.begin(), words.end()};
}

}  // namespace

base::Status SearchCatalog::upsert(const SearchRecord& record) {
    if (record.address.empty()) return base::fail(base::ErrorKind::Refused, "a search record needs an address");
    // Subtitle and keywords are not checked here; any NUL in them becomes a line break in
    // record_words.
    if (record.address.find('\0') != std::string::npos || record.title.find('\0') != std::string::npos)
        return base::fail(base::ErrorKind::Refused, "a search record's address and title cannot hold NUL");
    {
        // A first look under the shared lock lets an identical republish return without
        // segmenting, without the exclusive lock and without counting an index write.
        std::shared_lock read(m_lock);
        auto stored = m_records.find(record.address);
        if (stored != m_records.end() && stored->second.record == record) return {};
    }
    // Segmenting the words needs no lock, so readers wait only for the index update.
    std::vector<std::string> words = record_words(record);
    std::unique_lock lock(m_lock);
    auto found = m_records.find(record.address);
    // Checked again because another writer may have stored the record between releasing the shared
    // lock and taking this one.
    if (found != m_records.end() && found->second.record == record) return {};
    if (found != m_records.end()) {
        // The old words leave the index before the entry is overwritten, since unindex reads them
        // from the entry.
        unindex(found->second);
        found->second = {record, std::move(words)};
    } else {
        // Capacity is checked only for a new address; replacing an existing record never fails for
        // size.
        if (m_records.size() >= m_capacity)
            return base::fail(base::ErrorKind::Refused, "the search catalog is full ({} records)", m_capacity);
        found = m_records.emplace(record.address, Entry{record, std::move(words)}).first;
    }
    index(found->second);
    // Counted only after a change reached the index; refused and unchanged upserts leave the count
    // alone.
    ++m_index_writes;
    return {};
}

bool SearchCatalog::remove(std::string_view address) {
    std::unique_lock lock(m_lock);
    auto found = m_records.find(address);
    if (found == m_records.end()) return false;
    // Unindex before erase, because it needs the entry's words and address.
    unindex(found->second);
    m_records.erase(found);
    return true;
}

std::optional<SearchRecord> SearchCatalog::find(std::string_view address) const {
    std::shared_lock lock(m_lock);
    auto found = m_records.find(address);
    if (found == m_records.end()) return std::nullopt;
    return found->second.record;
}

std::vector<SearchRecord> SearchCatalog::search(std::string_view query, std::size_t limit) const {
    const std::set<std::string> wanted = words_of(query);
    std::vector<SearchRecord> hits;
    // A query that yields no words, or a zero limit, returns nothing without taking the lock.
    if (wanted.empty() || limit == 0) return hits;
    std::shared_lock lock(m_lock);
    std::optional<std::set<std::string>> matching;
    for (const std::string& word : wanted) {
        std::set<std::string> addresses;
        // Index keys starting with `word` are contiguous in sorted order from lower_bound, so the
        // scan stops at the first key without that prefix; for "rep" it takes "rep", "reply" and
        // "report" and stops at "res".
        for (auto it = m_words.lower_bound(word); it != m_words.end() && it->first.starts_with(word); ++it)
            addresses.insert(it->second.begin(), it->second.end());
        // The first word seeds the set; each later word keeps only addresses it also matched, so a
        // record must match every query word.
        if (matching) std::erase_if(*matching, [&](const std::string& a) { return !addresses.contains(a); });
        else matching = std::move(addresses);
        // Once the intersection is empty no later word can add to it.
        if (matching->empty()) return hits;
    }
    // Records whose title holds every word come first.
    std::vector<std::pair<bool, const SearchRecord*>> ranked;
    for (const std::string& address : *matching) {
        // The lookup cannot miss, since index and records change together under the exclusive lock
        // this shared lock excludes.
        const SearchRecord& r = m_records.find(address)->second.record;
        // Title words are re-derived with the same folding, so title ranking uses the same prefix
        // test as the index.
        const std::set<std::string> title = words_of(r.title);
        const bool in_title = std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
            return std::any_of(title.begin(), title.end(), [&](const std::string& t) { return t.starts_with(w); });
        });
        ranked.emplace_back(in_title, &r);
    }
    // `matching` is a std::set, so candidates arrive in address order; the stable sort moves title
    // matches ahead and keeps address order within each group.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first && !b.first; });
    for (const auto& [in_title, record] : ranked) hits.push_back(*record);
    // The limit is applied after ranking, so the kept records are the best ones rather than the
    // first found.
    if (hits.size() > limit) hits.resize(limit);
    return hits;
}

std::size_t SearchCatalog::size() const {
    std::shared_lock lock(m_lock);
    return m_records.size();
}

std::uint64_t SearchCatalog::index_writes() const {
    std::shared_lock lock(m_lock);
    return m_index_writes;
}

void SearchCatalog::unindex(const Entry& entry) {
    for (const std::string& word : entry.words) {
        auto found = m_words.find(word);
        if (found == m_words.end()) continue;
        found->second.erase(entry.record.address);
        if (found->second.empty()) m_words.erase(found);
    }
}

void SearchCatalog::index(const Entry& entry) {
    // operator[] creates a word's address set on first use; unindex erases it again when it
    // empties.
    for (const std::string& word : entry.words) m_words[word].insert(entry.record.address);
}

}  // namespace kesa_ui
