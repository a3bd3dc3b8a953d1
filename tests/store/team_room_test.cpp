// Team rooms on a private PostgreSQL server: sharing through the server,
// offline work and recovery, and access by room.

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "platform/store/open_room.h"
#include "platform/store/pg_connection.h"
#include "platform/store/pg_schema.h"
#include "platform/store/postgres_backend.h"
#include "platform/store/sha256_hex.h"
#include "platform/store/sqlite_backend.h"
#include "tests/store/pg_server.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace std::chrono_literals;
using store_test::review_record;
using store_test::ScopedEnv;

template <class Done>
bool eventually(Done&& done, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

// Creates the tables as the administrator and the members' roles.
void set_up_members(const store_test::PgServer& server) {
    ASSERT_TRUE(persist::PostgresBackend::open(server.url("postgres"), "ws"));
    ASSERT_TRUE(server.sql(R"sql(
        CREATE ROLE ana LOGIN IN ROLE pdf_viewer_member;
        INSERT INTO pdf_viewer.members (room, member) VALUES ('ws', 'ana');
        CREATE ROLE bo LOGIN IN ROLE pdf_viewer_member;
        INSERT INTO pdf_viewer.members (room, member) VALUES ('ws', 'bo'), ('other', 'bo');
        CREATE ROLE eve LOGIN IN ROLE pdf_viewer_member;
        CREATE ROLE mallory LOGIN;)sql"));
}

// One collaborator's machine: its own data folder, hence its own local copy.
struct Machine {
    store_test::TempDir home;
    persist::OpenedRoom open(const std::string& url, const char* workspace = "ws") {
        ScopedEnv data("XDG_DATA_HOME", home.path().string());
        ScopedEnv room("KESA_ROOM_URL", url);
        return persist::open_room("org.example.viewer", workspace);
    }
};

// A change made by a document of its own, as a member could send by hand.
crdt::Change forged_change(const std::string& key) {
    crdt::Document writer;
    EXPECT_TRUE(writer.put(crdt::kRoot, key, true));
    writer.commit();
    return writer.history().back();
}

// Inserts `change` into the room's log as a member could, straight through SQL.
base::Status insert_by_hand(persist::PgConnection& db, const record::RecordId& record, const crdt::Change& change,
                            std::optional<std::int64_t> row_id = std::nullopt) {
    using persist::PgParam;
    const std::string columns = row_id ? "row_id, room" : "room";
    const std::string first = row_id ? std::to_string(*row_id) + ", 'ws'" : "'ws'";
    return db.exec(fmt::format("INSERT INTO pdf_viewer.changes ({}, record, hash, actor, seq, bytes) "
                               "VALUES ({}, $1, $2, $3, $4, $5)",
                               columns, first),
                   {PgParam::text(record.value), PgParam::bytes(change.hash), PgParam::bytes(change.actor),
                    PgParam::integer(static_cast<std::int64_t>(change.seq)), PgParam::bytes(change.bytes)});
}

// Threads of this process with the given name.
int threads_named(const std::string& name) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) ++count;
    }
    return count;
}

bool has_key(persist::RecordSet& set, const std::string& key) {
    (void)set.pull();
    return set.document().get(crdt::kRoot, key).has_value();
}

TEST(TeamRoom, ChangesAndBlobsReachAnotherMachineThroughTheServer) {
    PV_REQUIRE_PG(server);
    set_up_members(*server);
    Machine first, second;
    auto ana = first.open(server->url("ana"));
    auto bo = second.open(server->url("bo"));
    ASSERT_EQ(ana.records->degraded_reason(), std::nullopt) << ana.location;
    EXPECT_EQ(ana.records->connection(), persist::RoomConnection::Online);
    EXPECT_EQ(bo.records->connection(), persist::RoomConnection::Online);
    const auto doc = review_record("/docs/shared.pdf");
    ASSERT_TRUE(ana.records->switch_to(doc));
    ASSERT_TRUE(bo.records->switch_to(doc));

    const std::vector<std::uint8_t> page{'%', 'P', 'D', 'F'};
    auto hash = ana.blobs->put(page);
    ASSERT_TRUE(hash);
    ASSERT_TRUE(ana.records->document().put(crdt::kRoot, "from-ana", *hash));
    ana.records->push();
    // Bo's idle window is woken by its change descriptor, not by polling.
    pollfd wake{bo.records->change_fd(), POLLIN, 0};
    ASSERT_GE(wake.fd, 0);
    ASSERT_TRUE(eventually([&] {
        if (::poll(&wake, 1, 100) == 1) bo.records->take_room_change();
        return has_key(*bo.records, "from-ana");
    }));
    // The blob was stored before the change that names it, so it is there.
    EXPECT_EQ(bo.blobs->state(*hash), vdoc::blobstore::kPresent);
    EXPECT_EQ(bo.blobs->get(*hash), page);

    ASSERT_TRUE(bo.records->document().put(crdt::kRoot, "from-bo", true));
    bo.records->push();
    ASSERT_TRUE(eventually([&] { return has_key(*ana.records, "from-bo"); }));
    EXPECT_EQ(ana.records->document().to_json(), bo.records->document().to_json());

    auto direct = persist::PostgresBackend::open(server->url("ana"), "ws");
    ASSERT_TRUE(direct);
    const std::vector<std::uint8_t> too_big(static_cast<std::size_t>(persist::kMaxBlobBytes) + 1, 0);
    auto refused = (*direct)->put_blob(std::string(64, '0'), too_big);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, base::ErrorKind::Refused);
}

TEST(TeamRoom, AServerThatDiesLosesNothingAndTheRoomRecoversByItself) {
    PV_REQUIRE_PG(server);
    set_up_members(*server);
    Machine machine;
    auto room = machine.open(server->url("ana"));
    ASSERT_EQ(room.records->connection(), persist::RoomConnection::Online);
    const auto doc = review_record("/docs/shared.pdf");
    ASSERT_TRUE(room.records->switch_to(doc));
    int written = 0;
    auto write = [&](int count) {
        for (int i = 0; i < count; ++i, ++written) {
            ASSERT_TRUE(room.records->document().put(crdt::kRoot, "k" + std::to_string(written), std::int64_t{written}));
            room.records->push();
        }
        // Acknowledged: written to this computer.
        ASSERT_TRUE(room.autosave->flush());
    };
    write(50);
    server->kill();
    write(50);
    ASSERT_TRUE(eventually([&] { return room.records->connection() == persist::RoomConnection::Offline; }));
    EXPECT_TRUE(room.records->take_room_change()) << "the window is woken to show the indicator";
    write(50);
    ASSERT_TRUE(server->restart());
    ASSERT_TRUE(eventually([&] { return room.records->connection() == persist::RoomConnection::Online; }));
    write(10);

    // Another machine that opens the room now finds every change.
    Machine other;
    auto late = other.open(server->url("bo"));
    ASSERT_TRUE(late.records->switch_to(doc));
    ASSERT_TRUE(eventually([&] { return has_key(*late.records, "k" + std::to_string(written - 1)); }));
    EXPECT_EQ(late.records->document().keys(crdt::kRoot).size(), static_cast<std::size_t>(written));
}

TEST(TeamRoom, OnlyMembersOfARoomOpenOrReadIt) {
    PV_REQUIRE_PG(server);
    set_up_members(*server);
    {
        Machine machine;
        auto ana = machine.open(server->url("ana"));
        ASSERT_TRUE(ana.records->switch_to(review_record("/docs/secret.pdf")));
        ASSERT_TRUE(ana.records->document().put(crdt::kRoot, "secret", true));
        ana.records->push();
    }
    struct Case {
        const char* role;
        const char* workspace;
        const char* refusal;
    };
    const Case cases[] = {
        {"eve", "ws", "role eve has no access to review room \"ws\""},
        {"mallory", "ws", "role mallory has no access to the review rooms"},
        {"ana", "other", "role ana has no access to review room \"other\""},
    };
    for (const auto& c : cases) {
        Machine machine;
        auto room = machine.open(server->url(c.role), c.workspace);
        const auto reason = room.records->degraded_reason().value_or("");
        EXPECT_NE(reason.find(c.refusal), std::string::npos) << c.role << ": " << reason;
        EXPECT_EQ(room.location, "memory") << c.role;
    }
    // Reading the tables directly shows a stranger nothing.
    auto eve = persist::PgConnection::open(server->url("eve"));
    ASSERT_TRUE(eve);
    auto rows = eve->query("SELECT count(*) FROM pdf_viewer.changes");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->integer(0, 0), 0);
    auto bo = persist::PgConnection::open(server->url("bo"));
    ASSERT_TRUE(bo);
    EXPECT_GT(bo->query("SELECT count(*) FROM pdf_viewer.changes")->integer(0, 0), 0);
    EXPECT_FALSE(eve->exec("INSERT INTO pdf_viewer.members (room, member) VALUES ('ws', 'eve')"));

    ASSERT_TRUE(server->sql("UPDATE pdf_viewer.meta SET value = '99' WHERE key = 'schema'"));
    Machine machine;
    auto newer = machine.open(server->url("ana"));
    EXPECT_NE(newer.records->degraded_reason().value_or("").find("newer version"), std::string::npos);
}

// A member who numbers a row near the top of the range, or holds a row
// uncommitted while others write, must not make anyone skip later rows.
TEST(TeamRoom, AMemberCannotNumberRowsOrHideOneBehindOthers) {
    PV_REQUIRE_PG(server);
    set_up_members(*server);
    Machine first, second;
    auto ana = first.open(server->url("ana"));
    auto bo = second.open(server->url("bo"));
    ASSERT_EQ(ana.records->connection(), persist::RoomConnection::Online);
    const auto doc = review_record("/docs/shared.pdf");
    ASSERT_TRUE(ana.records->switch_to(doc));
    ASSERT_TRUE(bo.records->switch_to(doc));

    auto hostile = persist::PgConnection::open(server->url("bo"));
    ASSERT_TRUE(hostile);
    const std::int64_t near_the_top = std::numeric_limits<std::int64_t>::max() - 10;
    auto numbered = insert_by_hand(*hostile, doc.id, forged_change("numbered"), near_the_top);
    EXPECT_FALSE(numbered) << "a member named a row id";
    auto blob = hostile->exec(fmt::format("INSERT INTO pdf_viewer.blobs (row_id, room, hash, bytes, created) "
                                          "VALUES ({}, 'ws', encode(sha256('x'), 'hex'), 'x', 0)",
                                          near_the_top));
    EXPECT_FALSE(blob) << "a member named a blob row id";

    // A row inserted and held uncommitted while Ana writes.
    ASSERT_TRUE(hostile->exec("BEGIN"));
    ASSERT_TRUE(insert_by_hand(*hostile, doc.id, forged_change("held")));
    ASSERT_TRUE(ana.records->document().put(crdt::kRoot, "after-held", true));
    ana.records->push();
    ASSERT_TRUE(ana.autosave->flush());
    std::this_thread::sleep_for(1s);  // Ana's copy tries to send meanwhile
    ASSERT_TRUE(hostile->exec("COMMIT"));

    for (auto* room : {&ana, &bo}) {
        EXPECT_TRUE(eventually([&] { return has_key(*room->records, "held") && has_key(*room->records, "after-held"); }))
            << room->location << ": " << room->records->document().to_json();
    }
    ASSERT_TRUE(bo.records->document().put(crdt::kRoot, "later", true));
    bo.records->push();
    EXPECT_TRUE(eventually([&] { return has_key(*ana.records, "later"); }));
}

// A server set up by an earlier version let members number rows: the
// administrator's next open upgrades it in place, numbering such rows anew,
// and members whose copies had jumped past them receive changes again.
TEST(TeamRoom, AnOlderServerIsUpgradedInPlaceAndMisledCopiesCatchUp) {
    PV_REQUIRE_PG(server);
    set_up_members(*server);
    // The earlier layout: row ids drawn by the inserting member's own default.
    ASSERT_TRUE(server->sql(R"sql(
        DROP TRIGGER number_row ON pdf_viewer.changes;
        DROP TRIGGER number_row ON pdf_viewer.blobs;
        ALTER TABLE pdf_viewer.blobs DROP CONSTRAINT blob_hash;
        ALTER TABLE pdf_viewer.changes ALTER COLUMN row_id SET DEFAULT nextval('pdf_viewer.changes_row_id_seq');
        ALTER TABLE pdf_viewer.blobs ALTER COLUMN row_id SET DEFAULT nextval('pdf_viewer.blobs_row_id_seq');
        GRANT INSERT ON pdf_viewer.changes, pdf_viewer.blobs TO pdf_viewer_member;
        GRANT USAGE ON SEQUENCE pdf_viewer.changes_row_id_seq, pdf_viewer.blobs_row_id_seq TO pdf_viewer_member;
        DELETE FROM pdf_viewer.meta WHERE key = 'revision';)sql"));
    Machine first, second;
    auto ana = first.open(server->url("ana"));
    ASSERT_EQ(ana.records->degraded_reason(), std::nullopt) << "members work on an older layout";
    ASSERT_EQ(ana.records->connection(), persist::RoomConnection::Online);
    const auto doc = review_record("/docs/shared.pdf");
    ASSERT_TRUE(ana.records->switch_to(doc));
    ASSERT_TRUE(ana.records->document().put(crdt::kRoot, "before", true));
    ana.records->push();

    auto hostile = persist::PgConnection::open(server->url("bo"));
    ASSERT_TRUE(hostile);
    const std::int64_t near_the_top = std::numeric_limits<std::int64_t>::max() - 10;
    ASSERT_TRUE(insert_by_hand(*hostile, doc.id, forged_change("numbered"), near_the_top));
    ASSERT_TRUE(eventually([&] { return has_key(*ana.records, "numbered"); }));

    ASSERT_TRUE(persist::PostgresBackend::open(server->url("postgres"), "ws")) << "the administrator's open upgrades";
    auto top = hostile->query("SELECT max(row_id) FROM pdf_viewer.changes");
    ASSERT_TRUE(top);
    EXPECT_LT(top->integer(0, 0), 1000);
    EXPECT_FALSE(insert_by_hand(*hostile, doc.id, forged_change("numbered-again"), near_the_top));

    auto bo = second.open(server->url("bo"));
    ASSERT_TRUE(bo.records->switch_to(doc));
    EXPECT_TRUE(eventually([&] { return has_key(*bo.records, "before") && has_key(*bo.records, "numbered"); }));
    ASSERT_TRUE(bo.records->document().put(crdt::kRoot, "after-upgrade", true));
    bo.records->push();
    EXPECT_TRUE(eventually([&] { return has_key(*ana.records, "after-upgrade"); }))
        << ana.records->document().to_json();
}

// A member can claim a blob's hash for other bytes only if the server lets
// them; and a copy that holds such bytes (from an earlier version) must take
// the right ones when they arrive, not refuse the content for ever.
TEST(TeamRoom, BytesUnderAnotherHashAreRefusedAndAPoisonedCopyIsMended) {
    PV_REQUIRE_PG(server);
    set_up_members(*server);
    const std::vector<std::uint8_t> right{'%', 'P', 'D', 'F', '-', '1'};
    const std::vector<std::uint8_t> wrong{'n', 'o', 'i', 's', 'e'};
    const std::string hash = persist::sha256_hex(right);

    auto hostile = persist::PgConnection::open(server->url("bo"));
    ASSERT_TRUE(hostile);
    auto poisoned = hostile->exec("INSERT INTO pdf_viewer.blobs (room, hash, bytes, created) VALUES ('ws', $1, $2, 0)",
                                  {persist::PgParam::text(hash), persist::PgParam::bytes(wrong)});
    EXPECT_FALSE(poisoned) << "the server stored bytes under another hash";
    ASSERT_TRUE(server->sql("DELETE FROM pdf_viewer.blobs"));

    // Ana's copy already holds the wrong bytes under the hash.
    Machine first, second;
    {
        auto ana = first.open(server->url("ana"));
        ASSERT_EQ(ana.records->connection(), persist::RoomConnection::Online);
    }
    {
        ScopedEnv data("XDG_DATA_HOME", first.home.path().string());
        auto copy_path = persist::team_copy_path(server->url("ana"), "ws");
        ASSERT_TRUE(copy_path);
        auto copy = persist::SqliteBackend::open(*copy_path, persist::CreateFile::No);
        ASSERT_TRUE(copy);
        ASSERT_TRUE((*copy)->put_blob(hash, wrong));
    }
    auto ana = first.open(server->url("ana"));
    ASSERT_EQ(ana.blobs->get(hash), wrong);
    // A server blob that does not match (stored before the server checked)
    // is not taken into the copy.
    const std::vector<std::uint8_t> other{'o', 't', 'h', 'e', 'r'};
    const std::string other_hash = persist::sha256_hex(other);
    ASSERT_TRUE(server->sql(fmt::format(
        "ALTER TABLE pdf_viewer.blobs DROP CONSTRAINT blob_hash; "
        "INSERT INTO pdf_viewer.blobs (room, hash, bytes, created) VALUES ('ws', '{}', 'bad', 0); "
        "DELETE FROM pdf_viewer.meta WHERE key = 'revision'",
        other_hash)));

    auto bo = second.open(server->url("bo"));
    ASSERT_TRUE(bo.blobs->put(right));
    EXPECT_TRUE(eventually([&] { return ana.blobs->get(hash) == right; })) << "the copy was mended";
    EXPECT_EQ(ana.records->connection(), persist::RoomConnection::Online);
    EXPECT_EQ(ana.blobs->get(other_hash), std::nullopt);
    // The administrator's next open removes the mismatched blob, so the right
    // bytes can be stored under the hash.
    ASSERT_TRUE(persist::PostgresBackend::open(server->url("postgres"), "ws"));
    ASSERT_TRUE(bo.blobs->put(other));
    EXPECT_TRUE(eventually([&] { return ana.blobs->get(other_hash) == other; }));
}

// A server that stops answering (its processes stopped, connections still
// open) must turn the room Offline soon, and closing the room must not wait
// for it; what was written meanwhile is sent once it answers again.
TEST(TeamRoom, AServerThatStopsAnsweringTurnsTheRoomOfflineAndClosingDoesNotWait) {
    PV_REQUIRE_PG(server);
    set_up_members(*server);
    struct ResumeAtEnd {
        store_test::PgServer& server;
        ~ResumeAtEnd() { server.resume(); }
    } resume_at_end{*server};
    Machine machine;
    auto room = std::make_unique<persist::OpenedRoom>(machine.open(server->url("ana")));
    ASSERT_EQ(room->records->connection(), persist::RoomConnection::Online);
    const auto doc = review_record("/docs/shared.pdf");
    ASSERT_TRUE(room->records->switch_to(doc));

    server->pause();
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(room->records->document().put(crdt::kRoot, "while-stopped", true));
    room->records->push();
    ASSERT_TRUE(room->autosave->flush()) << "kept on this computer";
    const bool offline =
        eventually([&] { return room->records->connection() == persist::RoomConnection::Offline; }, 60s);
    const std::chrono::duration<double> to_offline = std::chrono::steady_clock::now() - stopped;
    EXPECT_TRUE(offline) << "still Online " << to_offline.count() << " s after the server stopped answering";

    const auto closing = std::chrono::steady_clock::now();
    auto closed = std::async(std::launch::async, [&] { room.reset(); });
    const bool returned = closed.wait_for(30s) == std::future_status::ready;
    const std::chrono::duration<double> to_close = std::chrono::steady_clock::now() - closing;
    server->resume();
    closed.wait();
    EXPECT_TRUE(returned) << "closing the room waited " << to_close.count() << " s for the server";
    std::printf("server stopped: Offline after %.1f s, room closed in %.1f s\n", to_offline.count(),
                to_close.count());
    RecordProperty("seconds_to_offline", std::to_string(to_offline.count()));
    RecordProperty("seconds_to_close", std::to_string(to_close.count()));

    auto again = machine.open(server->url("ana"));
    Machine other;
    auto bo = other.open(server->url("bo"));
    ASSERT_TRUE(bo.records->switch_to(doc));
    EXPECT_TRUE(eventually([&] { return has_key(*bo.records, "while-stopped"); }));
}

// At exit the PDF worker may still hold the blob store (and through it the
// room) after the window released the rest: the last exchange with the
// server happens when the autosave is released, and the replica thread is
// gone then, not whenever and on whichever thread the last reference goes.
TEST(TeamRoom, ReleasingTheRoomSendsTheLastChangesAndStopsItsThread) {
    PV_REQUIRE_PG(server);
    set_up_members(*server);
    const int before = threads_named("room-replica");
    Machine machine;
    const auto doc = review_record("/docs/shared.pdf");
    std::shared_ptr<vdoc::blobstore::BlobStore> held_by_worker;
    {
        auto room = machine.open(server->url("ana"));
        ASSERT_EQ(room.records->connection(), persist::RoomConnection::Online);
        ASSERT_TRUE(room.records->switch_to(doc));
        ASSERT_TRUE(room.records->document().put(crdt::kRoot, "last", true));
        held_by_worker = room.blobs;
    }
    EXPECT_EQ(threads_named("room-replica"), before) << "the replica thread outlived its room";
    auto direct = persist::PostgresBackend::open(server->url("bo"), "ws");
    ASSERT_TRUE(direct);
    auto tail = (*direct)->read_log(doc.id, 0);
    ASSERT_TRUE(tail);
    EXPECT_FALSE(tail->rows.empty()) << "the last change was not sent when the room was released";
    held_by_worker.reset();
}

// Any role may LISTEN on any channel: one named after the room would tell a
// stranger when the room is busy. Members still hear of every change.
TEST(TeamRoom, AStrangerCannotHearWhenARoomIsBusy) {
    PV_REQUIRE_PG(server);
    set_up_members(*server);
    Machine machine;
    auto ana = machine.open(server->url("ana"));
    ASSERT_EQ(ana.records->connection(), persist::RoomConnection::Online);
    const auto doc = review_record("/docs/shared.pdf");
    ASSERT_TRUE(ana.records->switch_to(doc));

    auto eve = persist::PgConnection::open(server->url("eve"));
    ASSERT_TRUE(eve);
    const std::string by_name = "pdf_viewer_" + persist::sha256_hex(std::string_view("ws")).substr(0, 32);
    ASSERT_TRUE(eve->exec_script(("LISTEN " + by_name).c_str()));
    auto visible = eve->query("SELECT count(*) FROM pdf_viewer.channels");
    EXPECT_TRUE(!visible || visible->integer(0, 0) == 0) << "a stranger reads the room's channel";
    EXPECT_FALSE(eve->query("SELECT pdf_viewer.channel_of('ws')")) << "a stranger asks for the room's channel";

    auto bo = persist::PgConnection::open(server->url("bo"));
    ASSERT_TRUE(bo);
    auto channel = bo->query("SELECT channel FROM pdf_viewer.channels WHERE room = 'ws'");
    ASSERT_TRUE(channel);
    ASSERT_EQ(channel->rows(), 1) << "a member reads the room's channel";
    ASSERT_TRUE(bo->exec_script(("LISTEN \"" + channel->text(0, 0) + "\"").c_str()));

    ASSERT_TRUE(ana.records->document().put(crdt::kRoot, "busy", true));
    ana.records->push();
    auto heard = [](persist::PgConnection& db) {
        pollfd ready{db.socket(), POLLIN, 0};
        if (::poll(&ready, 1, 200) != 1) return false;
        auto any = db.take_notifications();
        return any && *any;
    };
    EXPECT_TRUE(eventually([&] { return heard(*bo); })) << "the member hears of the change";
    EXPECT_FALSE(heard(*eve)) << "the stranger heard of the change";
}

}  // namespace
