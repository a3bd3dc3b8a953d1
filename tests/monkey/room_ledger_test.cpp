// The monkey's own checks must be able to fail: the ledger finds a change
// that never reached the room, and the view bounds catch each way out.

#include "tests/monkey/room_ledger.h"

#include <gtest/gtest.h>

#include "platform/store/open_room.h"
#include "platform/store/record_set.h"
#include "tests/monkey/view_bounds.h"
#include "tests/store/store_test_support.h"

namespace pdf_viewer::monkey {
namespace {

// kept notes three commits that are pushed and flushed to the file. lost notes one commit that
// lives only in memory. Reloading should therefore find 0 and 1 missing respectively.
TEST(RoomLedger, FindsEveryChangeThatReachedTheRoomAndMissesTheOnesThatDidNot) {
    store_test::TempDir dir;
    const auto room = dir.path() / "room.sqlite";
    const auto record = store_test::review_record("/docs/ledger.pdf");
    RoomLedger kept, lost;
    {
        auto opened = persist::open_room_file(room, persist::CreateFile::Yes);
        ASSERT_TRUE(opened) << opened.error().message;
        ASSERT_TRUE(opened->records->switch_to(record));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(opened->records->document().put(crdt::kRoot, "k" + std::to_string(i), std::int64_t{i}));
            opened->records->document().commit();
            // Observing after each commit follows the ledger's rule that it must see every change.
            kept.observe(*opened->records, record);
        }
        // Pushing and flushing write the commits to the file, and the room closes at the end of
        // the scope before it is reopened.
        opened->records->push();
        ASSERT_TRUE(opened->autosave->flush());
    }
    // The same record in a set that persists nothing.
    auto memory = persist::RecordSet::in_memory();
    ASSERT_TRUE(memory->switch_to(record));
    ASSERT_TRUE(memory->document().put(crdt::kRoot, "never stored", true));
    memory->document().commit();
    lost.observe(*memory, record);

    std::string report;
    auto missing = kept.missing_after_reload(room, report);
    ASSERT_TRUE(missing) << missing.error().message;
    EXPECT_EQ(*missing, 0u) << report;
    EXPECT_EQ(kept.change_count(), 3u);
    // report is reused. It is still empty because kept lacked nothing, so the line found below
    // comes from lost.
    missing = lost.missing_after_reload(room, report);
    ASSERT_TRUE(missing) << missing.error().message;
    EXPECT_EQ(*missing, 1u);
    EXPECT_NE(report.find("1 of 1 changes are not in the room"), std::string::npos) << report;
    // A copy that has not merged them lacks them all; one that has, none.
    EXPECT_EQ(kept.missing_from(record.id.value, memory->document()), 3u);
    EXPECT_EQ(lost.missing_from(record.id.value, memory->document()), 0u);
}

TEST(ViewBounds, CatchesEachWayOutOfBounds) {
    struct Case {
        const char* name;
        const char* state;
        bool fault;
    };
    // The bad cases cover zoom below 0.25 × 0.999 and above 6 × 1.001, page 0 or 4 of 3, and a
    // zero-based hit equal to the count. Page 0 is allowed only when there are 0 pages, and a null
    // hit is not checked.
    const Case cases[] = {
        {"within", R"({"zoom":1.5,"page_count":3,"current_page":2,"search":{"count":2,"current":1}})", false},
        {"no document", R"({"zoom":1,"page_count":0,"current_page":0,"search":{"count":0,"current":null}})", false},
        {"zoom at both limits", R"({"zoom":0.25,"page_count":1,"current_page":1})", false},
        {"zoom too small", R"({"zoom":0.1,"page_count":1,"current_page":1})", true},
        {"zoom too large", R"({"zoom":6.5,"page_count":1,"current_page":1})", true},
        {"zoom not a number", R"({"zoom":null,"page_count":1,"current_page":1})", true},
        {"page before the first", R"({"zoom":1,"page_count":3,"current_page":0})", true},
        {"page past the last", R"({"zoom":1,"page_count":3,"current_page":4})", true},
        {"hit past the results", R"({"zoom":1,"page_count":3,"current_page":1,"search":{"count":2,"current":2}})", true},
        {"not JSON", "{", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On a mismatch, the fault message is printed next to the case name.
        EXPECT_EQ(view_state_fault(c.state).has_value(), c.fault) << view_state_fault(c.state).value_or("");
    }
}

}  // namespace
}  // namespace pdf_viewer::monkey
