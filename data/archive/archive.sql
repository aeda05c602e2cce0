-- The per-user message archive. SQLite, although the file keeps its
-- historic name "Data.mdb". The build turns this file into the template
-- Data/Data.mdb beside the program; a user's first login copies the template
-- to Users/<id>/Data.mdb. The build tool splits statements at ';', so no
-- statement may contain one.

-- Persistent in the file: every copy of the template is in WAL mode.
PRAGMA journal_mode = WAL;
PRAGMA user_version = 1;

-- User and department IDs compare without case, as the server compares accounts.
-- Texts are never NULL: the viewer's public condition is ToUser = ''.
CREATE TABLE T_RoomMessages (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  FromUser TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  ToUser TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  CreateTime TEXT NOT NULL DEFAULT '',
  Content TEXT NOT NULL DEFAULT '',
  RoomID INTEGER NOT NULL DEFAULT 0,
  DeptID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  font TEXT NOT NULL DEFAULT '',
  FromNickName TEXT NOT NULL DEFAULT ''
);

CREATE TABLE T_OrderHistory (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  RoomID INTEGER NOT NULL DEFAULT 0,
  UserID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  DeptID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  CreateTime TEXT NOT NULL DEFAULT '',
  Content TEXT NOT NULL DEFAULT '',
  ContentCode TEXT NOT NULL DEFAULT '',
  font TEXT NOT NULL DEFAULT '',
  FromNickName TEXT NOT NULL DEFAULT ''
);

CREATE TABLE T_ImMessages (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  FromUser TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  ToUser TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  CreateTime TEXT NOT NULL DEFAULT '',
  Content TEXT NOT NULL DEFAULT '',
  font TEXT NOT NULL DEFAULT '',
  FromNickName TEXT NOT NULL DEFAULT ''
);

-- The history viewer's queries, each read newest first by
-- (CreateTime, ID); ID is the row ID, the last key of every index.
-- Public talk of a room, and messages addressed to a user in a room.
CREATE INDEX IX_RoomMessages_Room ON T_RoomMessages(RoomID, DeptID, ToUser, CreateTime);
-- Private messages a user sent in a room: only private rows are indexed.
CREATE INDEX IX_RoomMessages_Sent ON T_RoomMessages(FromUser, RoomID, DeptID, CreateTime)
  WHERE ToUser <> '';
CREATE INDEX IX_OrderHistory_Room ON T_OrderHistory(RoomID, DeptID, CreateTime);
-- Both directions of a conversation.
CREATE INDEX IX_ImMessages_Users ON T_ImMessages(FromUser, ToUser, CreateTime);
