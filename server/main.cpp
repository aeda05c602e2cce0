// kestrovan-server: the chat server, and the commands that prepare its database.
#include "TChatServer.h"
#include "TDatabaseUrl.h"
#include "TDemoData.h"
#include "TPasswordHash.h"
#include "TSchema.h"
#include "TServerConfig.h"
#include "TServerStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The name of the Qt SQL connection. OpenDatabase opens it, and Init, Passwd and Serve fetch it by
// this name. TServerStore receives the name as well.
const QString Connection = QStringLiteral("kestrovan");

// Returning exit status 1 lets callers write `return Fail(...)`.
int Fail(const QString& message)
{
    std::fprintf(stderr, "kestrovan-server: %s\n", qPrintable(message));
    return 1;
}

QString Usage()
{
    return QStringLiteral(
        "usage:\n"
        "  kestrovan-server init   --database URL [--demo] [--demo-password PW]\n"
        "                          [--bench-accounts N --bench-password PW]\n"
        "  kestrovan-server passwd --database URL ACCOUNT     (new password on standard input)\n"
        "  kestrovan-server serve  [--listen HOST:PORT] [--database URL] [--config FILE] [--secrets FILE]\n"
        "URL: sqlite:PATH | postgresql://USER@HOST:PORT/DB | odbc:CONNECTION (password: KV_DB_PASSWORD)\n"
        "defaults: --listen 127.0.0.1:8821 --database sqlite:kestrovan.db\n");
}

// "--name value" pairs and bare words after the command.
struct TArguments
{
    QHash<QString, QString> Options;
    QStringList Flags;
    QStringList Words;
    QString Error;

    // A word without a leading "--" goes to Words, and a name in flagNames becomes a flag with no
    // value. Any other "--name" takes the next argument as its value, even one that starts with
    // "--". A later repeat replaces the earlier value. A trailing option with no value sets Error.
    // For example, ["--database", "sqlite:a.db", "bob"] gives Options {--database: sqlite:a.db}
    // and Words [bob].
    TArguments(const QStringList& args, const QStringList& flagNames)
    {
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            if (!a.startsWith(QLatin1String("--"))) {
                Words.append(a);
            } else if (flagNames.contains(a)) {
                Flags.append(a);
            } else if (i + 1 < args.size()) {
                Options.insert(a, args[++i]);
            } else {
                Error = QStringLiteral("%1 needs a value").arg(a);
            }
        }
    }
    // The fallback is used only when the option is absent. An option given as an empty string
    // returns empty.
    QString Value(const char* name, const QString& fallback = QString()) const
    {
        return Options.value(QLatin1String(name), fallback);
    }
};

// Parsing and opening happen in one step, and the error text from either stage is passed through.
// The parsed URL is returned so callers can use Engine() and Redacted().
std::optional<TDatabaseUrl> OpenDatabase(const QString& url, QString* error)
{
    std::optional<TDatabaseUrl> parsed = TDatabaseUrl::Parse(url, error);
    if (!parsed)
        return std::nullopt;
    if (!parsed->Open(Connection, error))
        return std::nullopt;
    return parsed;
}

// Builds 12 characters from the 55-character alphabet. Subtracting 1 from sizeof keeps the
// terminating null from being picked.
QString RandomPassword()
{
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < 12; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return password;
}

// Everything runs in one transaction, so a failure leaves no partial set of accounts. Init caps
// count at 9999, so IDs run from b0001 to b9999 in the four-digit zero-padded form. The room is
// always owned by b0001.
bool CreateBenchAccounts(QSqlDatabase& db, int count, const QString& password, QString* error)
{
    // Benchmark accounts measure the protocol, not the key derivation: one
    // iteration, and they are marked in their remark.
    const QString hash = TPasswordHash::Hash(password, 1);
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // Prepares, binds values by position and executes on the one shared query, so q.lastError
    // reflects the last failure.
    auto run = [&q](const QString& sql, const QVariantList& values) {
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        return q.exec();
    };
    bool ok = true;
    // The department is inserted only when it is missing. If the count query itself fails, ok
    // stays true and the insert is skipped.
    q.prepare(QStringLiteral("select count(*) from T_Dept where DeptID = '0001'"));
    if (q.exec() && q.next() && q.value(0).toInt() == 0)
        ok = run(
            QStringLiteral("insert into T_Dept (DeptID, DeptName, DeptEnumModule, ChatRoomNums, ChatManNums, "
                           "Notes, SmsNum) values ('0001', ?, '0', 10, 2000, '', 0)"),
            {QStringLiteral("压力测试部")});
    // The loop stops at the first failed insert because ok is in its condition.
    for (int i = 1; ok && i <= count; ++i) {
        // For example, i = 7 gives "b0007".
        const QString id = QStringLiteral("b%1").arg(i, 4, 10, QLatin1Char('0'));
        ok = run(QStringLiteral(
                     "insert into t_operator (OperID, OperName, Password, OperSex, Type, EnumModule, DeptID, "
                     "Notes, UseFlag, IBTeach, SmsNum, logintimes, Money) "
                     "values (?, ?, ?, 1, 1, '0', '0001', 'bench', 1, 0, 0, 1, 0)"),
                 {id, id, hash});
    }
    ok = ok &&
         run(QStringLiteral("insert into T_ChatRoom (RoomName, UserID, DeptID, CreateTime, Belong, RoomPwd, "
                            "RoomMark, AssistantList, BackList, Notice, PVisits, CType) "
                            "values (?, 'b0001', '0001', ?, '', '', '', '', '', '', 0, 1)"),
             {QStringLiteral("压力测试课堂"), TServerStore::NowText()});
    // A failed insert or commit rolls everything back. The error text comes from the shared query.
    if (!ok || !db.commit()) {
        *error = q.lastError().text();
        db.rollback();
        return false;
    }
    // The largest RoomID is taken as the room just created and printed.
    q.prepare(QStringLiteral("select max(RoomID) from T_ChatRoom"));
    if (q.exec() && q.next())
        std::printf("bench room: %d\n", q.value(0).toInt());
    return true;
}

// Opens the database and creates the schema. After that it optionally seeds the demo accounts and
// then the bench accounts, stopping at the first failure.
int Init(const TArguments& args)
{
    QString error;
    const std::optional<TDatabaseUrl> url = OpenDatabase(args.Value("--database"), &error);
    if (!url)
        return Fail(error);
    QSqlDatabase db = QSqlDatabase::database(Connection);
    if (!TSchema::Create(db, url->Engine(), &error))
        return Fail(QStringLiteral("cannot create the schema: ") + error);
    std::printf("schema ready in %s\n", qPrintable(url->Redacted()));
    if (args.Flags.contains(QLatin1String("--demo"))) {
        QString password = args.Value("--demo-password");
        // With no --demo-password, a random password is generated and printed once, because it is
        // not shown anywhere else.
        const bool generated = password.isEmpty();
        if (generated)
            password = RandomPassword();
        if (!TDemoData::Seed(db, url->Engine(), password, &error) ||
            !TDemoData::SeedCustomers(db, url->Engine(), &error))
            return Fail(QStringLiteral("cannot add the demo data: ") + error);
        std::printf("demo accounts added: admin kf01 gw01 zj01 kh01 kh02 kh03 zj02 kh04 kh05\n");
        if (generated)
            std::printf("their password (shown once): %s\n", qPrintable(password));
    }
    // A missing or non-numeric value converts to 0, which skips the bench accounts. Larger
    // requests are capped at 9999.
    const int bench = args.Value("--bench-accounts").toInt();
    if (bench > 0) {
        const QString password = args.Value("--bench-password");
        if (password.isEmpty())
            return Fail(QStringLiteral("--bench-accounts needs --bench-password"));
        if (!CreateBenchAccounts(db, qMin(bench, 9999), password, &error))
            return Fail(QStringLiteral("cannot add the bench accounts: ") + error);
    }
    return 0;
}

int Passwd(const TArguments& args)
{
    // Exactly one bare word is expected: the account ID.
    if (args.Words.size() != 1)
        return Fail(Usage());
    QString error;
    if (!OpenDatabase(args.Value("--database"), &error))
        return Fail(error);
    QTextStream in(stdin);
    // Only the first line of standard input is read, and it is trimmed, so leading and trailing
    // spaces never become part of the password.
    const QString password = in.readLine().trimmed();
    if (password.isEmpty())
        return Fail(QStringLiteral("no password on standard input"));
    QSqlQuery q(QSqlDatabase::database(Connection));
    q.prepare(QStringLiteral("update t_operator set Password = ? where OperID = ?"));
    q.addBindValue(TPasswordHash::Hash(password));
    q.addBindValue(args.Words.first());
    if (!q.exec())
        return Fail(q.lastError().text());
    // Zero affected rows means no account has that ID.
    if (q.numRowsAffected() != 1)
        return Fail(QStringLiteral("no account %1").arg(args.Words.first()));
    std::printf("password of %s changed\n", qPrintable(args.Words.first()));
    return 0;
}

// The signal handler writes one byte into end 1. A QSocketNotifier on end 0 then quits the event
// loop from normal code, because a handler may only make calls such as write.
int SignalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    // The result is ignored because nothing useful can be done about a failed write inside a
    // handler.
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
}

int Serve(QCoreApplication& app, const TArguments& args)
{
    const QString listen = args.Value("--listen", QStringLiteral("127.0.0.1:8821"));
    const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const quint16 port = colon > 0 ? listen.mid(colon + 1).toUShort(&portOk) : 0;
    const QHostAddress host(colon > 0 ? listen.left(colon) : QString());
    if (!portOk || host.isNull())
        return Fail(QStringLiteral("--listen takes HOST:PORT with a numeric address, not %1").arg(listen));

    // Configuration is loaded first, then the database is opened, then the schema is created, so
    // each failure is reported before the server starts listening.
    TServerConfig config;
    QString error;
    if (!config.Load(args.Value("--config"), args.Value("--secrets"), &error))
        return Fail(error);
    const std::optional<TDatabaseUrl> url = OpenDatabase(args.Value("--database"), &error);
    if (!url)
        return Fail(error);
    QSqlDatabase db = QSqlDatabase::database(Connection);
    if (!TSchema::Create(db, url->Engine(), &error))
        return Fail(QStringLiteral("the database is not usable: ") + error);

    TServerStore store(Connection, url->Engine());
    TChatServer server(config, store);
    if (!server.Start(host, port, &error))
        return Fail(QStringLiteral("cannot listen on %1: %2").arg(listen, error));

    // Signal handlers are installed only when the socket pair was created.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) == 0) {
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
    }
    // With SIGPIPE ignored, writing to a socket the peer has closed returns an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    QSocketNotifier stop(SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    std::printf("kestrovan-server listening on %s:%u, database %s\n", qPrintable(host.toString()),
                unsigned(server.serverPort()), qPrintable(url->Redacted()));
    // The flush makes the listening line visible at once, even when standard output is a pipe and
    // buffered.
    std::fflush(stdout);
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::fputs(qPrintable(Usage()), args.isEmpty() ? stderr : stdout);
        // No arguments prints usage to stderr and exits with 2. An explicit help request prints to
        // stdout and exits with 0.
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    // Only --demo is a bare flag. Every other "--name" expects a value.
    TArguments parsed(args, {QStringLiteral("--demo")});
    if (!parsed.Error.isEmpty())
        return Fail(parsed.Error);
    // The default database is inserted here, so all three commands see the same default.
    if (!parsed.Options.contains(QStringLiteral("--database")))
        parsed.Options.insert(QStringLiteral("--database"), QStringLiteral("sqlite:kestrovan.db"));
    if (command == QLatin1String("init"))
        return Init(parsed);
    if (command == QLatin1String("passwd"))
        return Passwd(parsed);
    if (command == QLatin1String("serve"))
        return Serve(app, parsed);
    return Fail(Usage());
}
