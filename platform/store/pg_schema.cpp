/*
 * Creates and upgrades the pdf_viewer schema on the server and checks whether the current role may
 * use a room. ensure_pg_schema reads the recorded version and revision from the meta table and
 * returns at once when both are current; otherwise it opens a transaction, takes an advisory lock,
 * rereads them, runs kCreateSchema when the layout is missing or older, then each later revision
 * script in turn, and records the new revision. All of it runs in one transaction, so a failing
 * script leaves the layout as it was, and a role that may not upgrade an existing layout keeps
 * working with it. legacy_room_channel computes the channel name that the first layout's trigger
 * uses.
 */
#include "platform/store/pg_schema.h"

#include <spdlog/spdlog.h>

#include "platform/store/pg_connection.h"
#include "platform/store/sha256_hex.h"

namespace persist {

namespace {

// Serialises schema changes between openers.
constexpr std::int64_t kSchemaLock = 0x7064665f76696577;  // "pdf_view"

// Each statement tolerates tables that already exist: IF NOT EXISTS on tables and indexes, a
// guarded role creation, policies and triggers dropped before being created, and an upsert of the
// version. Row level security lets the member role read and add rows only for rooms it is listed
// in under members, and read only its own membership rows; the grants give it no UPDATE or DELETE.
// The script records the schema version but no revision, which read_revision then reads as 1.
constexpr const char* kCreateSchema = R"sql(
CREATE SCHEMA IF NOT EXISTS pdf_viewer;
CREATE TABLE IF NOT EXISTS pdf_viewer.meta (
  key text PRIMARY KEY,
  value text NOT NULL);
CREATE TABLE IF NOT EXISTS pdf_viewer.members (
  room text NOT NULL,
  member name NOT NULL,
  PRIMARY KEY (room, member));
CREATE TABLE IF NOT EXISTS pdf_viewer.records (
  room text NOT NULL,
  identity text NOT NULL,
  kind text NOT NULL,
  key text NOT NULL,
  created bigint NOT NULL,
  PRIMARY KEY (room, identity));
CREATE TABLE IF NOT EXISTS pdf_viewer.relations (
  room text NOT NULL,
  from_record text NOT NULL,
  relation text NOT NULL,
  to_record text NOT NULL,
  PRIMARY KEY (room, from_record, relation, to_record));
CREATE TABLE IF NOT EXISTS pdf_viewer.changes (
  row_id bigserial PRIMARY KEY,
  room text NOT NULL,
  record text NOT NULL,
  hash bytea NOT NULL,
  actor bytea NOT NULL,
  seq bigint NOT NULL,
  bytes bytea NOT NULL,
  UNIQUE (room, record, hash));
CREATE INDEX IF NOT EXISTS changes_by_room ON pdf_viewer.changes (room, row_id);
CREATE TABLE IF NOT EXISTS pdf_viewer.blobs (
  row_id bigserial NOT NULL,
  room text NOT NULL,
  hash text NOT NULL,
  bytes bytea NOT NULL CHECK (octet_length(bytes) <= 67108864),
  created bigint NOT NULL,
  PRIMARY KEY (room, hash));
CREATE INDEX IF NOT EXISTS blobs_by_room ON pdf_viewer.blobs (room, row_id);

DO $$ BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'pdf_viewer_member') THEN
    CREATE ROLE pdf_viewer_member NOLOGIN;
  END IF;
END $$;
GRANT USAGE ON SCHEMA pdf_viewer TO pdf_viewer_member;
GRANT SELECT ON pdf_viewer.meta, pdf_viewer.members TO pdf_viewer_member;
GRANT SELECT, INSERT ON pdf_viewer.records, pdf_viewer.relations, pdf_viewer.changes, pdf_viewer.blobs
  TO pdf_viewer_member;
GRANT USAGE ON SEQUENCE pdf_viewer.changes_row_id_seq, pdf_viewer.blobs_row_id_seq TO pdf_viewer_member;

ALTER TABLE pdf_viewer.members ENABLE ROW LEVEL SECURITY;
ALTER TABLE pdf_viewer.records ENABLE ROW LEVEL SECURITY;
ALTER TABLE pdf_viewer.relations ENABLE ROW LEVEL SECURITY;
ALTER TABLE pdf_viewer.changes ENABLE ROW LEVEL SECURITY;
ALTER TABLE pdf_viewer.blobs ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS own_grants ON pdf_viewer.members;
CREATE POLICY own_grants ON pdf_viewer.members FOR SELECT USING (member = current_user);
DROP POLICY IF EXISTS room_members ON pdf_viewer.records;
CREATE POLICY room_members ON pdf_viewer.records
  USING (room IN (SELECT m.room FROM pdf_viewer.members m WHERE m.member = current_user))
  WITH CHECK (room IN (SELECT m.room FROM pdf_viewer.members m WHERE m.member = current_user));
DROP POLICY IF EXISTS room_members ON pdf_viewer.relations;
CREATE POLICY room_members ON pdf_viewer.relations
  USING (room IN (SELECT m.room FROM pdf_viewer.members m WHERE m.member = current_user))
  WITH CHECK (room IN (SELECT m.room FROM pdf_viewer.members m WHERE m.member = current_user));
DROP POLICY IF EXISTS room_members ON pdf_viewer.changes;
CREATE POLICY room_members ON pdf_viewer.changes
  USING (room IN (SELECT m.room FROM pdf_viewer.members m WHERE m.member = current_user))
  WITH CHECK (room IN (SELECT m.room FROM pdf_viewer.members m WHERE m.member = current_user));
DROP POLICY IF EXISTS room_members ON pdf_viewer.blobs;
CREATE POLICY room_members ON pdf_viewer.blobs
  USING (room IN (SELECT m.room FROM pdf_viewer.members m WHERE m.member = current_user))
  WITH CHECK (room IN (SELECT m.room FROM pdf_viewer.members m WHERE m.member = current_user));

CREATE OR REPLACE FUNCTION pdf_viewer.announce() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_notify('pdf_viewer_' || substr(encode(sha256(convert_to(NEW.room, 'UTF8')), 'hex'), 1, 32), '');
  RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS announce ON pdf_viewer.changes;
CREATE TRIGGER announce AFTER INSERT ON pdf_viewer.changes FOR EACH ROW EXECUTE FUNCTION pdf_viewer.announce();
DROP TRIGGER IF EXISTS announce ON pdf_viewer.blobs;
CREATE TRIGGER announce AFTER INSERT ON pdf_viewer.blobs FOR EACH ROW EXECUTE FUNCTION pdf_viewer.announce();
INSERT INTO pdf_viewer.meta (key, value) VALUES ('schema', '1')
  ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value;
)sql";

// Revision 2 of the layout, applied in place over revision 1: row ids are the
// server's alone. A member may not name one (column grants) nor draw from the
// sequences; a trigger numbers each new row while holding the room's lock
// until the transaction ends, so the row ids of a room follow commit order
// and a reader that remembers the last row it read never passes a row that
// commits later. Rows that a member numbered before this (above what the
// sequence handed out) are numbered anew after every other.
constexpr const char* kServerRowIds = R"sql(
ALTER TABLE pdf_viewer.changes ALTER COLUMN row_id DROP DEFAULT;
ALTER TABLE pdf_viewer.blobs ALTER COLUMN row_id DROP DEFAULT;
REVOKE INSERT ON pdf_viewer.changes, pdf_viewer.blobs FROM pdf_viewer_member;
GRANT INSERT (room, record, hash, actor, seq, bytes) ON pdf_viewer.changes TO pdf_viewer_member;
GRANT INSERT (room, hash, bytes, created) ON pdf_viewer.blobs TO pdf_viewer_member;
REVOKE USAGE ON SEQUENCE pdf_viewer.changes_row_id_seq, pdf_viewer.blobs_row_id_seq FROM pdf_viewer_member;

CREATE OR REPLACE FUNCTION pdf_viewer.number_row() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
  SET search_path = pg_catalog, pdf_viewer AS $$
BEGIN
  PERFORM pg_advisory_xact_lock(hashtextextended('pdf_viewer.room:' || NEW.room, 0));
  NEW.row_id := nextval(TG_ARGV[0]::regclass);
  RETURN NEW;
END $$;
REVOKE ALL ON FUNCTION pdf_viewer.number_row() FROM PUBLIC;
DROP TRIGGER IF EXISTS number_row ON pdf_viewer.changes;
CREATE TRIGGER number_row BEFORE INSERT ON pdf_viewer.changes
  FOR EACH ROW EXECUTE FUNCTION pdf_viewer.number_row('pdf_viewer.changes_row_id_seq');
DROP TRIGGER IF EXISTS number_row ON pdf_viewer.blobs;
CREATE TRIGGER number_row BEFORE INSERT ON pdf_viewer.blobs
  FOR EACH ROW EXECUTE FUNCTION pdf_viewer.number_row('pdf_viewer.blobs_row_id_seq');

DO $$
DECLARE
  handed_out bigint;
  bad record;
BEGIN
  SELECT CASE WHEN is_called THEN last_value ELSE 0 END INTO handed_out FROM pdf_viewer.changes_row_id_seq;
  FOR bad IN SELECT row_id FROM pdf_viewer.changes WHERE row_id > handed_out ORDER BY row_id LOOP
    UPDATE pdf_viewer.changes SET row_id = nextval('pdf_viewer.changes_row_id_seq') WHERE row_id = bad.row_id;
  END LOOP;
  SELECT CASE WHEN is_called THEN last_value ELSE 0 END INTO handed_out FROM pdf_viewer.blobs_row_id_seq;
  FOR bad IN SELECT room, hash FROM pdf_viewer.blobs WHERE row_id > handed_out ORDER BY row_id LOOP
    UPDATE pdf_viewer.blobs SET row_id = nextval('pdf_viewer.blobs_row_id_seq')
      WHERE room = bad.room AND hash = bad.hash;
  END LOOP;
END $$;
)sql";

// Revision 3: a blob is stored only under the hash of its bytes, so no member
// can claim a hash for other bytes. Blobs stored so before are removed, which
// lets the right bytes be stored under their hash.
constexpr const char* kBlobHashes = R"sql(
DELETE FROM pdf_viewer.blobs WHERE hash <> encode(sha256(bytes), 'hex');
ALTER TABLE pdf_viewer.blobs DROP CONSTRAINT IF EXISTS blob_hash;
ALTER TABLE pdf_viewer.blobs ADD CONSTRAINT blob_hash CHECK (hash = encode(sha256(bytes), 'hex'));
)sql";

// Revision 4: any role may LISTEN on any channel, so a channel named after
// its room told strangers when the room was busy. Each room now announces on
// a channel named by a random secret that only its members can read; the
// room gets it with its first member.
constexpr const char* kSecretChannels = R"sql(
CREATE TABLE IF NOT EXISTS pdf_viewer.channels (
  room text PRIMARY KEY,
  channel text NOT NULL);
ALTER TABLE pdf_viewer.channels ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON pdf_viewer.channels TO pdf_viewer_member;
DROP POLICY IF EXISTS room_members ON pdf_viewer.channels;
CREATE POLICY room_members ON pdf_viewer.channels FOR SELECT
  USING (room IN (SELECT m.room FROM pdf_viewer.members m WHERE m.member = current_user));

CREATE OR REPLACE FUNCTION pdf_viewer.channel_of(r text) RETURNS text LANGUAGE plpgsql SECURITY DEFINER
  SET search_path = pg_catalog, pdf_viewer AS $$
DECLARE
  found text;
BEGIN
  SELECT channel INTO found FROM pdf_viewer.channels WHERE room = r;
  IF found IS NULL THEN
    INSERT INTO pdf_viewer.channels (room, channel)
      VALUES (r, 'pdf_viewer_' || replace(gen_random_uuid()::text, '-', ''))
      ON CONFLICT (room) DO NOTHING;
    SELECT channel INTO found FROM pdf_viewer.channels WHERE room = r;
  END IF;
  RETURN found;
END $$;
REVOKE ALL ON FUNCTION pdf_viewer.channel_of(text) FROM PUBLIC;

CREATE OR REPLACE FUNCTION pdf_viewer.announce() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
  SET search_path = pg_catalog, pdf_viewer AS $$
BEGIN
  PERFORM pg_notify(pdf_viewer.channel_of(NEW.room), '');
  RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION pdf_viewer.give_channel() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
  SET search_path = pg_catalog, pdf_viewer AS $$
BEGIN
  PERFORM pdf_viewer.channel_of(NEW.room);
  RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS give_channel ON pdf_viewer.members;
CREATE TRIGGER give_channel AFTER INSERT ON pdf_viewer.members
  FOR EACH ROW EXECUTE FUNCTION pdf_viewer.give_channel();
SELECT pdf_viewer.channel_of(room) FROM (SELECT DISTINCT room FROM pdf_viewer.members) AS rooms;
)sql";

// The revisions of layout 1 after the first, each a script that upgrades the
// one before it in place. Clients of any revision work with every other.
constexpr const char* kRevisions[] = {kServerRowIds, kBlobHashes, kSecretChannels};

// Returns 0 when the meta table does not exist or holds no schema key; to_regclass gives NULL
// rather than an error for a missing table, and the boolean comes back in binary form as the
// single byte 1 for true.
base::Result<int> read_version(PgConnection& db) {
    auto exists = TRY(db.query("SELECT to_regclass('pdf_viewer.meta') IS NOT NULL"));
    if (exists.bytes(0, 0) != std::vector<std::uint8_t>{1}) return 0;
    auto version = TRY(db.query("SELECT value FROM pdf_viewer.meta WHERE key = 'schema'"));
    if (version.rows() == 0) return 0;
    // A value that is not a number reads as 0 through atoi.
    return std::atoi(version.text(0, 0).c_str());
}

// A layout without a revision key is taken as revision 1, the state kCreateSchema alone leaves.
base::Result<int> read_revision(PgConnection& db) {
    auto revision = TRY(db.query("SELECT value FROM pdf_viewer.meta WHERE key = 'revision'"));
    if (revision.rows() == 0) return 1;
    return std::atoi(revision.text(0, 0).c_str());
}

// Brings the layout to kPgSchemaRevision; the caller holds the schema lock
// in a transaction.
base::Status upgrade_revision(PgConnection& db, int revision) {
    // kRevisions starts at revision 2, so revision next sits at index next - 2; from revision 2,
    // for example, next starts at 3 and runs kRevisions[1] first, then the rest in order up to
    // kPgSchemaRevision.
    for (int next = revision + 1; next <= kPgSchemaRevision; ++next)
        TRY_STATUS(db.exec_script(kRevisions[next - 2]));
    // Records the target revision only after every script succeeded; inside the caller's
    // transaction a failure rolls back the scripts and this row together.
    return db.exec("INSERT INTO pdf_viewer.meta (key, value) VALUES ('revision', $1) "
                   "ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value",
                   {PgParam::text(std::to_string(kPgSchemaRevision))});
}

}  // namespace

// Builds the same name as kCreateSchema's announce trigger: the fixed prefix and the first 32 hex
// digits of the SHA-256 of the room name's bytes. The revision-4 script replaces that trigger with
// per-room channels from pdf_viewer.channels.
std::string legacy_room_channel(std::string_view room) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(room.data()), room.size());
    return "pdf_viewer_" + sha256_hex(bytes).substr(0, 32);
}

base::Status ensure_pg_schema(PgConnection& db) {
    auto read = read_version(db);
    // Refused here means the role may not read pdf_viewer.meta, so the error is reworded to tell
    // an administrator to grant access.
    if (!read && read.error().kind == base::ErrorKind::Refused)
        return base::fail(base::ErrorKind::Refused, "role {} has no access to the review rooms on {}; an administrator must grant it",
                          db.user(), db.server());
    int version = TRY(std::move(read));
    // A layout newer than this code knows is left untouched.
    if (version > kPgSchemaVersion)
        return base::fail(base::ErrorKind::Unsupported, "the team room was written by a newer version (schema {})", version);
    // The common case: everything current, checked without a transaction or lock.
    if (version == kPgSchemaVersion && TRY(read_revision(db)) >= kPgSchemaRevision) return {};
    // The advisory lock taken below lasts until COMMIT or ROLLBACK, so the schema changes and the
    // lock end together.
    TRY_STATUS(db.exec("BEGIN"));
    auto created = [&]() -> base::Status {
        // Two openers that both saw an old layout take turns here; the second waits until the
        // first commits and then rereads what it left.
        TRY_STATUS(db.exec("SELECT pg_advisory_xact_lock($1)", {PgParam::integer(kSchemaLock)}));
        version = TRY(read_version(db));  // another opener may have finished meanwhile
        if (version < kPgSchemaVersion) TRY_STATUS(db.exec_script(kCreateSchema));
        const int revision = TRY(read_revision(db));
        if (revision >= kPgSchemaRevision) return {};
        return upgrade_revision(db, revision);
    }();
    // Any failure rolls back the partial changes and releases the lock; the rollback's own result
    // is ignored, and the earlier error is the one returned.
    if (!created) {
        (void)db.exec("ROLLBACK");
        // version holds the value the lambda last read, so this branch covers a layout that exists
        // at the current version but whose revision the role may not raise.
        if (created.error().kind == base::ErrorKind::Refused && version == kPgSchemaVersion) {
            // A member may not alter the tables; the room works as before
            // until an administrator opens it once.
            spdlog::warn("the review rooms on {} use an older layout that role {} may not upgrade; "
                         "an administrator should open a room once",
                         db.server(), db.user());
            return {};
        }
        // Refused with a missing or older layout: the role cannot create the tables, so the room
        // cannot be used until a role with that right opens it.
        if (created.error().kind == base::ErrorKind::Refused)
            return base::fail(base::ErrorKind::Refused,
                              "the server has no review rooms yet and role {} may not create them; "
                              "an administrator opens it once first",
                              db.user());
        // Other failures keep their kind and gain context naming the step.
        return std::unexpected(base::prefixed(std::move(created.error()), "creating the team room's tables"));
    }
    // COMMIT makes the new layout visible to others and releases the lock.
    return db.exec("COMMIT");
}

// Reads the revision outside any upgrade, with the same default of 1 when none is recorded.
base::Result<int> pg_schema_revision(PgConnection& db) { return read_revision(db); }

base::Status check_room_access(PgConnection& db, std::string_view room) {
    // True when the role has a membership row for the room, is a superuser or may bypass row level
    // security, or is a member of the role that owns the pdf_viewer schema.
    auto allowed = TRY(db.query(R"sql(
        SELECT EXISTS (SELECT 1 FROM pdf_viewer.members WHERE room = $1 AND member = current_user)
            OR (SELECT rolsuper OR rolbypassrls FROM pg_roles WHERE rolname = current_user)
            OR pg_has_role(current_user, (SELECT nspowner FROM pg_namespace WHERE nspname = 'pdf_viewer'), 'MEMBER'))sql",
                                {PgParam::text(room)}));
    // As in read_version, the boolean arrives as one byte, 1 for true; anything else is refused.
    if (allowed.bytes(0, 0) == std::vector<std::uint8_t>{1}) return {};
    return base::fail(base::ErrorKind::Refused,
                      "role {} has no access to review room \"{}\" on {}; an administrator must grant it", db.user(), room,
                      db.server());
}

}  // namespace persist
