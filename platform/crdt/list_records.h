#pragma once
// Records decoded from the maps of a list, kept from one read to the next.
// A refresh decodes again only the maps that are new to the list or whose
// version moved since the previous refresh, and keeps every other record, so
// keeping the records of a large, mostly unchanged list current costs one
// walk over the list. Elements that are not maps are decoded from an empty
// view.
//
// A record may hold views into the document (the text of a scalar, say):
// they stay valid while the document lives and its map keeps its version,
// which is exactly what refresh() checks. So refresh after the document
// changes and before reading the records again.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "platform/crdt/document.h"

namespace crdt {

template <class Record>
class ListRecords {
public:
    // Brings the records up to date with `list`, calling
    // decode(const MapView&) -> Record for each map that needs it; returns
    // one record per element, in list order.
    template <class Decode>
    std::span<const Record> refresh(const ListView& list, Decode&& decode);
    std::span<const Record> records() const { return m_records; }

private:
    // How far ahead of the expected place a refresh looks for a map before
    // taking it for a new one: inserts and deletes come a few at a time.
    static constexpr std::size_t kLookAhead = 16;

    struct Source {
        MapView map;
        std::uint64_t version = 0;
    };
    std::vector<Source> m_sources;  // what each record was decoded from
    std::vector<Record> m_records;
};

template <class Record>
template <class Decode>
std::span<const Record> ListRecords<Record>::refresh(const ListView& list, Decode&& decode) {
    const std::size_t n = list.size();
    // In place while the list holds the same maps at the same places.
    std::size_t i = 0;
    for (const std::size_t same = std::min(n, m_sources.size()); i < same; ++i) {
        const MapView map = list.map(i);
        Source& source = m_sources[i];
        if (!(map == source.map)) break;
        if (map.version() != source.version) {
            m_records[i] = decode(map);
            source.version = map.version();
        }
    }
    if (i == n && i == m_sources.size()) return m_records;
    if (i == m_sources.size()) {  // only new elements at the end, as on a first refresh
        m_sources.reserve(n);
        m_records.reserve(n);
        for (; i < n; ++i) {
            const MapView map = list.map(i);
            m_records.push_back(decode(map));
            m_sources.push_back(Source{map, map.version()});
        }
        return m_records;
    }

    // From the first difference on, match each element to a record kept
    // from the previous refresh, in order, passing over those that left.
    std::vector<Source> sources;
    std::vector<Record> records;
    sources.reserve(n - i);
    records.reserve(n - i);
    std::size_t next_old = i;
    for (std::size_t k = i; k < n; ++k) {
        const MapView map = list.map(k);
        const std::size_t stop = std::min(m_sources.size(), next_old + kLookAhead);
        std::size_t found = next_old;
        while (found < stop && !(m_sources[found].map == map)) ++found;
        if (found < stop && m_sources[found].version == map.version()) {
            records.push_back(std::move(m_records[found]));
        } else {
            records.push_back(decode(map));
        }
        if (found < stop) next_old = found + 1;
        sources.push_back(Source{map, map.version()});
    }
    m_sources.erase(m_sources.begin() + i, m_sources.end());
    m_records.erase(m_records.begin() + i, m_records.end());
    m_sources.insert(m_sources.end(), sources.begin(), sources.end());
    m_records.insert(m_records.end(), std::make_move_iterator(records.begin()),
                     std::make_move_iterator(records.end()));
    return m_records;
}

}  // namespace crdt
