#pragma once
// The team room's tables on a PostgreSQL server, in the schema "pdf_viewer":
// records, relations, change logs and blobs of every room (a room is one
// workspace), the members granted on each room, and a schema version. Rows
// are visible only to the members of their room (row-level security); a
// trigger notifies the room's channel, whose name only members can read, on
// every new change or blob.
//
// Adding a member takes two statements by an administrator:
//   CREATE ROLE ana LOGIN IN ROLE pdf_viewer_member;
//   INSERT INTO pdf_viewer.members (room, member) VALUES ('<workspace>', 'ana');
// Thread: the caller's.

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace persist {

class PgConnection;

// The layout's version: a client refuses a newer one. Revisions are changes
// within a version that clients of every revision work with (meta key
// "revision"; 1 when missing).
inline constexpr int kPgSchemaVersion = 1;
inline constexpr int kPgSchemaRevision = 4;
inline constexpr std::string_view kPgMemberRole = "pdf_viewer_member";
// Blobs larger than this are refused by the server as by the import path.
inline constexpr std::int64_t kMaxBlobBytes = 64ll << 20;

// Creates the schema when the server has none, or migrates an older one, in
// one transaction that concurrent openers wait for. Fails with Unsupported
// for a newer schema, and with Refused when the schema is missing and the
// role may not create it. An older revision that the role may not upgrade is
// used as it is (logged).
base::Status ensure_pg_schema(PgConnection& db);

// The layout's revision on the server (1 when it records none).
base::Result<int> pg_schema_revision(PgConnection& db);
// The first revision in which the server numbers rows itself, under the
// room's lock (see PostgresBackend).
inline constexpr int kPgRevisionServerRowIds = 2;

// Fails with Refused, naming the role and the room, unless the connected
// role is a member of `room` (or may see every room: a superuser, or the
// schema's owner).
base::Status check_room_access(PgConnection& db, std::string_view room);

// The channel on which a server whose layout predates secret channels
// (revision 4) announces a room's changes: named after the room, so anyone
// may listen. A member's copy reads its room's secret channel from the
// server (PostgresBackend::listen).
std::string legacy_room_channel(std::string_view room);

}  // namespace persist
