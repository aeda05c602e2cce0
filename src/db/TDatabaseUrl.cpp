#include "TDatabaseUrl.h"

#include "TSqliteTradeGoods.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUrl>

namespace {

const QLatin1String PasswordVariable("KV_DB_PASSWORD");
const QLatin1String Hidden("***");
// Long enough for a busy server's write to finish, short enough to report a stuck lock.
const QLatin1String SqliteOptions("QSQLITE_BUSY_TIMEOUT=5000");

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString Decoded(const QString& percentEncoded)
{
    return QUrl::fromPercentEncoding(percentEncoded.toUtf8());
}

QString PasswordOrEnvironment(const QString& given)
{
    return given.isEmpty() ? qEnvironmentVariable(PasswordVariable.data()) : given;
}

// One "key=value" entry of an ODBC connection string; Raw is the value as written (braces kept).
struct TOdbcPair
{
    QString Key;
    QString Raw;
    QString Value;
};

bool IsPasswordKey(const QString& key)
{
    return key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

// Splits at ';' outside braces; "{...}" values may hold ';' and write '}' as "}}".
std::optional<QList<TOdbcPair>> SplitOdbc(const QString& text)
{
    QList<TOdbcPair> pairs;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int equals = text.indexOf(QLatin1Char('='), i);
        const int semicolon = text.indexOf(QLatin1Char(';'), i);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            const QString stray = text.mid(i, semicolon < 0 ? -1 : semicolon - i).trimmed();
            if (!stray.isEmpty())
                return std::nullopt;
            if (semicolon < 0)
                break;
            i = semicolon + 1;
            continue;
        }
        TOdbcPair pair;
        pair.Key = text.mid(i, equals - i).trimmed();
        if (pair.Key.isEmpty())
            return std::nullopt;
        int j = equals + 1;
        while (j < n && text.at(j) == QLatin1Char(' '))
            ++j;
        if (j < n && text.at(j) == QLatin1Char('{')) {
            int k = j + 1;
            QString value;
            for (;; ++k) {
                if (k >= n)
                    return std::nullopt;
                if (text.at(k) == QLatin1Char('}')) {
                    if (k + 1 < n && text.at(k + 1) == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        ++k;
                        continue;
                    }
                    break;
                }
                value += text.at(k);
            }
            pair.Raw = text.mid(j, k + 1 - j);
            pair.Value = value;
            i = k + 1;
            while (i < n && text.at(i) == QLatin1Char(' '))
                ++i;
            if (i < n && text.at(i) != QLatin1Char(';'))
                return std::nullopt;
            ++i;
        } else {
            const int end = semicolon < 0 ? n : semicolon;
            pair.Raw = text.mid(j, end - j).trimmed();
            pair.Value = pair.Raw;
            i = end + 1;
        }
        pairs.append(pair);
    }
    return pairs;
}

QString Braced(const QString& value)
{
    QString escaped = value;
    escaped.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

bool PrepareSqlite(QSqlDatabase& db, QString* error)
{
    QSqlQuery query(db);
    // With a WAL journal, NORMAL syncs at checkpoints only: a crash of the
    // program loses nothing, a power cut at most the last transactions.
    for (const QLatin1String pragma :
         {QLatin1String("PRAGMA foreign_keys = ON"), QLatin1String("PRAGMA journal_mode = WAL"),
          QLatin1String("PRAGMA synchronous = NORMAL")}) {
        if (!query.exec(pragma)) {
            SetError(error, query.lastError().text());
            return false;
        }
    }
    return TSqliteTradeGoods::Register(db, error);
}

// LOCALTIMESTAMP follows the session's time zone, which defaults to the server's; use ours so
// Now() and the local times the program binds agree. A zone PostgreSQL does not know keeps the
// server's, which only matters when the two machines differ.
void UseLocalTimeZone(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)"));
    query.addBindValue(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    query.exec();
}

} // namespace

std::optional<TDatabaseUrl> TDatabaseUrl::Parse(const QString& url, QString* error)
{
    const QString text = url.trimmed();
    const auto startsWith = [&text](QLatin1String prefix) {
        return text.startsWith(prefix, Qt::CaseInsensitive);
    };
    std::optional<TDatabaseUrl> parsed;
    QString reason;
    if (startsWith(QLatin1String("sqlite:")))
        parsed = ParseSqlite(text.mid(7), &reason);
    else if (startsWith(QLatin1String("postgresql://")))
        parsed = ParsePostgres(text, text.mid(13), &reason);
    else if (startsWith(QLatin1String("postgres://")))
        parsed = ParsePostgres(text, text.mid(11), &reason);
    else if (startsWith(QLatin1String("odbc:")))
        parsed = ParseOdbc(text.mid(5), &reason);
    else
        reason = QStringLiteral("unknown kind of database; use sqlite:, postgresql:// or odbc:");
    if (!parsed) {
        // The URL itself may hold a password, so the message never repeats it.
        SetError(error, QStringLiteral("bad database URL: ") + reason);
    }
    return parsed;
}

std::optional<TDatabaseUrl> TDatabaseUrl::ParseSqlite(const QString& rest, QString* error)
{
    if (rest.isEmpty()) {
        SetError(error, QStringLiteral("the SQLite file is missing"));
        return std::nullopt;
    }
    TDatabaseUrl result;
    result.FEngine = TDbEngine::Sqlite;
    result.FRedacted = QLatin1String("sqlite:") + rest;
    result.FDatabaseName = rest == QLatin1String(":memory:") ? rest : QDir::current().absoluteFilePath(rest);
    return result;
}

std::optional<TDatabaseUrl> TDatabaseUrl::ParsePostgres(const QString& url, const QString& rest,
                                                        QString* error)
{
    const int slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        SetError(error, QStringLiteral("the database name is missing"));
        return std::nullopt;
    }
    const QString authority = rest.left(slash);
    const QString pathAndQuery = rest.mid(slash + 1);
    const int question = pathAndQuery.indexOf(QLatin1Char('?'));
    const QString databaseName = Decoded(pathAndQuery.left(question));
    const QString options = question < 0 ? QString() : pathAndQuery.mid(question + 1);

    const int at = authority.lastIndexOf(QLatin1Char('@'));
    if (at <= 0) {
        SetError(error, QStringLiteral("the user name is missing (USER@HOST)"));
        return std::nullopt;
    }
    const QString userInfo = authority.left(at);
    const QString hostPort = authority.mid(at + 1);
    const int colon = userInfo.indexOf(QLatin1Char(':'));
    TDatabaseUrl result;
    result.FEngine = TDbEngine::Postgres;
    result.FUserName = Decoded(userInfo.left(colon));
    const QString password = colon < 0 ? QString() : Decoded(userInfo.mid(colon + 1));
    if (result.FUserName.isEmpty()) {
        SetError(error, QStringLiteral("the user name is missing (USER@HOST)"));
        return std::nullopt;
    }
    if (databaseName.isEmpty() || databaseName.contains(QLatin1Char('/'))) {
        SetError(error, QStringLiteral("the database name is missing or holds '/'"));
        return std::nullopt;
    }
    result.FDatabaseName = databaseName;

    QString host = hostPort;
    QString port;
    bool hasPort = false;
    if (hostPort.startsWith(QLatin1Char('['))) {
        const int close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0) {
            SetError(error, QStringLiteral("unclosed '[' in the host"));
            return std::nullopt;
        }
        host = hostPort.mid(1, close - 1);
        const QString after = hostPort.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':'))) {
            SetError(error, QStringLiteral("unexpected text after the host"));
            return std::nullopt;
        }
        hasPort = !after.isEmpty();
        port = after.mid(1);
    } else if (const int portColon = hostPort.lastIndexOf(QLatin1Char(':')); portColon >= 0) {
        host = hostPort.left(portColon);
        port = hostPort.mid(portColon + 1);
        hasPort = true;
    }
    if (hasPort) {
        bool ok = false;
        const int number = port.toInt(&ok);
        if (!ok || number < 1 || number > 65535 || port.startsWith(QLatin1Char('+'))) {
            SetError(error, QStringLiteral("the port must be a number from 1 to 65535"));
            return std::nullopt;
        }
        result.FPort = number;
    }
    result.FHostName = Decoded(host);

    if (!options.isEmpty()) {
        for (const QString& option : options.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const int equals = option.indexOf(QLatin1Char('='));
            const QString key = option.left(equals);
            if (equals < 0 || key != QLatin1String("host")) {
                SetError(error, QStringLiteral("unsupported option \"%1\"; only host=/socket/dir is known")
                                    .arg(Decoded(key)));
                return std::nullopt;
            }
            result.FHostName = Decoded(option.mid(equals + 1));
        }
    }
    if (result.FHostName.isEmpty()) {
        SetError(error, QStringLiteral("the host is missing"));
        return std::nullopt;
    }

    result.FPassword = PasswordOrEnvironment(password);
    const int schemeLength = url.size() - rest.size();
    result.FRedacted =
        colon < 0 ? url
                  : url.left(schemeLength) + userInfo.left(colon) + QLatin1Char(':') + Hidden + rest.mid(at);
    return result;
}

std::optional<TDatabaseUrl> TDatabaseUrl::ParseOdbc(const QString& rest, QString* error)
{
    const std::optional<QList<TOdbcPair>> pairs = SplitOdbc(rest);
    if (!pairs) {
        SetError(error, QStringLiteral("the ODBC connection string is malformed (KEY=VALUE;...)"));
        return std::nullopt;
    }
    if (pairs->isEmpty()) {
        SetError(error, QStringLiteral("the ODBC connection string is empty"));
        return std::nullopt;
    }
    TDatabaseUrl result;
    result.FEngine = TDbEngine::SqlServer;
    QStringList kept;
    QStringList redacted;
    QString password;
    for (const TOdbcPair& pair : *pairs) {
        if (IsPasswordKey(pair.Key)) {
            password = pair.Value;
            redacted.append(pair.Key + QLatin1Char('=') + Hidden);
            continue;
        }
        kept.append(pair.Key + QLatin1Char('=') + pair.Raw);
        redacted.append(kept.constLast());
    }
    result.FDatabaseName = kept.join(QLatin1Char(';'));
    result.FPassword = PasswordOrEnvironment(password);
    result.FRedacted = QLatin1String("odbc:") + redacted.join(QLatin1Char(';'));
    return result;
}

void TDatabaseUrl::SetCredentials(const QString& userName, const QString& password)
{
    if (FEngine == TDbEngine::Sqlite)
        return;
    if (!password.isEmpty())
        FPassword = password;
    if (userName.isEmpty())
        return;
    if (FEngine == TDbEngine::Postgres) {
        FUserName = userName;
        return;
    }
    // The ODBC text was split once already, so it splits again.
    QStringList kept;
    for (const TOdbcPair& pair : SplitOdbc(FDatabaseName).value_or(QList<TOdbcPair>())) {
        if (pair.Key.compare(QLatin1String("UID"), Qt::CaseInsensitive) != 0 &&
            pair.Key.compare(QLatin1String("User ID"), Qt::CaseInsensitive) != 0)
            kept.append(pair.Key + QLatin1Char('=') + pair.Raw);
    }
    kept.append(QLatin1String("UID=") + Braced(userName));
    FDatabaseName = kept.join(QLatin1Char(';'));
}

QString TDatabaseUrl::DriverName() const
{
    switch (FEngine) {
    case TDbEngine::Sqlite:
        return QStringLiteral("QSQLITE");
    case TDbEngine::Postgres:
        return QStringLiteral("QPSQL");
    case TDbEngine::SqlServer:
        break;
    }
    return QStringLiteral("QODBC");
}

void TDatabaseUrl::Configure(QSqlDatabase& db) const
{
    switch (FEngine) {
    case TDbEngine::Sqlite:
        db.setDatabaseName(FDatabaseName);
        db.setConnectOptions(SqliteOptions);
        break;
    case TDbEngine::Postgres:
        db.setDatabaseName(FDatabaseName);
        db.setHostName(FHostName);
        db.setPort(FPort);
        db.setUserName(FUserName);
        db.setPassword(FPassword);
        break;
    case TDbEngine::SqlServer:
        // The driver would append a password unbraced, which breaks on ';'.
        db.setDatabaseName(FPassword.isEmpty() ? FDatabaseName
                                               : FDatabaseName + QLatin1String(";PWD=") + Braced(FPassword));
        break;
    }
}

bool TDatabaseUrl::Open(const QString& connectionName, QString* error) const
{
    if (QSqlDatabase::contains(connectionName)) {
        SetError(error, QStringLiteral("the connection name \"%1\" is already in use").arg(connectionName));
        return false;
    }
    QString reason;
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(DriverName(), connectionName);
        if (!db.isValid()) {
            reason = QStringLiteral("the Qt driver %1 is not installed").arg(DriverName());
        } else {
            Configure(db);
            if (!db.open())
                reason = db.lastError().text();
            else if (FEngine == TDbEngine::Sqlite)
                opened = PrepareSqlite(db, &reason);
            else
                opened = true;
            if (opened && FEngine == TDbEngine::Postgres)
                UseLocalTimeZone(db);
            if (!opened)
                db.close();
        }
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(connectionName);
        SetError(error, QStringLiteral("cannot open %1: %2").arg(FRedacted, reason));
    }
    return opened;
}
