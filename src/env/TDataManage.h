#pragma once

#include "TMessageItem.h"
#include "TOrderItem.h"
#include "TPathInfo.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>

// The logged-in user's local message archive: an SQLite file,
// Users/<id>/Data.mdb, despite its historic name. One connection per instance,
// opened on first use for the user set at that moment and kept open; it is only
// ever opened on an existing file, so a missing archive is never created here.
// Every failure is swallowed: live display does not depend on the archive.
// UI thread only.
class TDataManage
{
public:
    explicit TDataManage(const TPathInfo& Paths = PathInfo());
    ~TDataManage();
    TDataManage(const TDataManage&) = delete;
    TDataManage& operator=(const TDataManage&) = delete;

    QString UserID() const { return FUserID; }
    // Only stores the value: an open connection stays on its file.
    void SetUserID(const QString& UserID) { FUserID = UserID; }

    // The connection, opened on the current user's archive when not open yet; it
    // comes back closed when that file is missing or cannot be opened. Copies of
    // it must not outlive this object.
    QSqlDatabase GetAdoCon();

    void SaveRoomMessage(const TMessageItem& Item);
    void SaveRoomOrder(const TOrderItem& Item);
    void SaveIMMessage(const TMessageItem& Item);

    // After a login: copies the installed template (RecordDataFile) to the user's
    // archive when he has none yet; an existing archive is never touched. False
    // when the user has no archive afterwards (no template, bad ID, copy failed).
    static bool EnsureUserDataFile(const TPathInfo& Paths, const QString& UserID);

private:
    // The save's statement, prepared once per connection; null when the archive
    // is not open or lacks the table.
    QSqlQuery* Statement(std::optional<QSqlQuery>& Query, const QString& Text);
    void Execute(QSqlQuery& Query);

    TPathInfo FPaths;
    QString FUserID;
    QString FConnectionName;
    QSqlDatabase FAdoCon;
    std::optional<QSqlQuery> FRoomMessageInsert;
    std::optional<QSqlQuery> FRoomOrderInsert;
    std::optional<QSqlQuery> FImMessageInsert;
};
