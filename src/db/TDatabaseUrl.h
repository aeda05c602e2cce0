#pragma once

#include "TDbEngine.h"

#include <QString>

#include <optional>

class QSqlDatabase;

// Where the service database is, as one text:
//   "sqlite:PATH" (relative to the working folder; "sqlite::memory:" for a private in-memory database),
//   "postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME[?host=/socket/dir]" (user, password and name
//   percent-encoded where needed),
//   "odbc:CONNECTION STRING" (SQL Server through FreeTDS).
// The password need not be in the text: when absent it is taken from KV_DB_PASSWORD at parse time,
// so configuration files never have to hold it.
class TDatabaseUrl
{
public:
    static std::optional<TDatabaseUrl> Parse(const QString& url, QString* error = nullptr);

    TDbEngine Engine() const { return FEngine; }
    // The URL as given with any password replaced by "***" (for messages).
    QString Redacted() const { return FRedacted; }
    // The Qt driver: QSQLITE, QPSQL or QODBC.
    QString DriverName() const;
    // Gives the account explicitly (a CRM login kept apart from the URL): a non-empty userName replaces
    // the PostgreSQL user or the ODBC UID, a non-empty password replaces the one of the URL or of
    // KV_DB_PASSWORD. SQLite has no account and ignores both.
    void SetCredentials(const QString& userName, const QString& password);
    // Puts every connection value into db without opening it.
    void Configure(QSqlDatabase& db) const;
    // Adds and opens a connection under connectionName. On SQLite also turns foreign keys on, uses a
    // WAL journal and a busy timeout, and registers ufn_GetTradeGoods. On failure the connection
    // name is free again.
    bool Open(const QString& connectionName, QString* error = nullptr) const;

private:
    TDatabaseUrl() = default;

    static std::optional<TDatabaseUrl> ParseSqlite(const QString& rest, QString* error);
    static std::optional<TDatabaseUrl> ParsePostgres(const QString& url, const QString& rest, QString* error);
    static std::optional<TDatabaseUrl> ParseOdbc(const QString& rest, QString* error);

    TDbEngine FEngine = TDbEngine::Sqlite;
    QString FRedacted;
    QString FDatabaseName; // file, database or ODBC connection string without the password
    QString FHostName;
    int FPort = -1;
    QString FUserName;
    QString FPassword;
};
