// The CRM data module against a real service database made by the real
// server's "init --demo": configuration, connecting on demand, password
// changes the server accepts at login, the adviser of a customer and the
// network warning.
#include "TMessageBoxCatcher.h"
#include "TServerTest.h"
#include "TTestUser.h"

#include "TDatabaseUrl.h"
#include "TIniFile.h"
#include "TMemoryCredentialStore.h"
#include "TPasswordHash.h"
#include "TdmMain.h"

#include <QSqlQuery>
#include <QTcpServer>

#include <memory>

class TestCrmConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void neverConnectsAtCreation();
    void opensAndClosesTheConfiguredDatabase();
    void crmUserReachesTheConnection();
    void credentialsGivenExplicitly_data();
    void credentialsGivenExplicitly();
    void changePasswordStoresASaltedHash();
    void changePasswordReportsFailures();
    void newPasswordLogsInThroughTheServer();
    void adviserOf_data();
    void adviserOf();
    void adviserOfAMissingRecord();
    void ensureCrmConnectionWhenConnected();
    void ensureCrmConnectionWarnsWhenUnreachable_data();
    void ensureCrmConnectionWarnsWhenUnreachable();

private:
    // A data module configured by a Service.ini of its own.
    std::unique_ptr<TdmMain> Dm(const QString& url, const QString& user = QString());
    std::unique_ptr<TdmMain> ServiceDm();
    QString StoredPassword(const QString& operId);

    // One server process is started in initTestCase and shared by every test. FDir holds the
    // Service.ini that each Dm call rewrites, and FStore is passed to every data module.
    TServerProcess FServer;
    QTemporaryDir FDir;
    TMemoryCredentialStore FStore;
};

namespace {

// Listens on an ephemeral localhost port only to learn a free port number, then closes it. A
// PostgreSQL URL on that port should then be refused.
QString RefusedUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("postgresql://kv@127.0.0.1:%1/kv").arg(port);
}

} // namespace

void TestCrmConnection::initTestCase()
{
    // The server is started once, and its error text becomes the failure message.
    KV_REQUIRE_DATABASE();
    QVERIFY(FDir.isValid());
    const QString error = FServer.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Each call rewrites both keys of the one Service.ini, an empty user included, so no setting from
// an earlier test carries over. The data module reads its settings through TServiceSettings with
// the shared credential store.
std::unique_ptr<TdmMain> TestCrmConnection::Dm(const QString& url, const QString& user)
{
    const TPathInfo paths(FDir.path());
    TIniFile ini(paths.ServiceConfigFile());
    ini.WriteString(QStringLiteral("Service"), QStringLiteral("CrmDatabase"), url);
    ini.WriteString(QStringLiteral("Service"), QStringLiteral("CrmUser"), user);
    return std::make_unique<TdmMain>(TServiceSettings(FStore, paths));
}

std::unique_ptr<TdmMain> TestCrmConnection::ServiceDm()
{
    return Dm(FServer.DatabaseUrl());
}

// Reads through the server's own connection, not the data module's. It returns empty when the
// operator is missing or the query fails.
QString TestCrmConnection::StoredPassword(const QString& operId)
{
    QSqlQuery query(FServer.Db());
    query.prepare(QStringLiteral("select Password from t_operator where OperID = ?"));
    query.addBindValue(operId);
    if (!query.exec() || !query.next())
        return QString();
    return query.value(0).toString();
}

void TestCrmConnection::neverConnectsAtCreation()
{
    // Comparing the connection names before and after shows that building the data module adds
    // none. The engine still comes out right from the configuration alone.
    const QStringList before = QSqlDatabase::connectionNames();
    const auto dm = ServiceDm();
    QVERIFY(!dm->IsConnected());
    QVERIFY(!dm->Database().isValid());
    QCOMPARE(QSqlDatabase::connectionNames(), before);
    // Not even the engine needs a connection.
    QCOMPARE(dm->Dialect().Engine(),
             TServerProcess::WantsPostgres() ? TDbEngine::Postgres : TDbEngine::Sqlite);
}

void TestCrmConnection::opensAndClosesTheConfiguredDatabase()
{
    const auto dm = ServiceDm();
    QString error;
    QVERIFY2(dm->Open(&error), qPrintable(error));
    QVERIFY(dm->IsConnected());
    QCOMPARE(dm->Dialect().Engine(),
             TServerProcess::WantsPostgres() ? TDbEngine::Postgres : TDbEngine::Sqlite);
    QSqlQuery query(dm->Database());
    QVERIFY(query.exec(QStringLiteral("select count(*) from t_operator")) && query.next());
    // The demo database holds 10 operators.
    QCOMPARE(query.value(0).toInt(), 10);
    // finish() releases the result set before the connection is closed.
    query.finish();
    QVERIFY(dm->Open(&error)); // already open: nothing happens
    dm->Close();
    QVERIFY(!dm->IsConnected());
    QVERIFY(dm->Open(&error));
    QVERIFY(dm->IsConnected());
}

void TestCrmConnection::crmUserReachesTheConnection()
{
    // PostgreSQL refuses the unknown role and the error names it; SQLite opens anyway.
    const auto dm = Dm(FServer.DatabaseUrl(), QStringLiteral("no_such_crm_role"));
    QString error;
    if (TServerProcess::WantsPostgres()) {
        QVERIFY(!dm->Open(&error));
        QVERIFY(error.contains(QLatin1String("no_such_crm_role")));
    } else {
        // A SQLite file has no accounts.
        QVERIFY2(dm->Open(&error), qPrintable(error));
    }
}

// Rows are the URL, explicit user and password, then the user name, password and database name the
// QSqlDatabase must end up with. For PostgreSQL an explicit user replaces the URL's user, and
// empty values keep the URL's. For ODBC everything lands in the database name as a connection
// string, with UID in place of User ID and values in braces, so the semicolon in "new;one" stays
// inside the value. Only when neither the URL nor the caller gives a password does KV_DB_PASSWORD,
// if set, supply PWD.
void TestCrmConnection::credentialsGivenExplicitly_data()
{
    const QString environment = qEnvironmentVariable("KV_DB_PASSWORD");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("givenPassword");
    QTest::addColumn<QString>("databaseName");
    QTest::newRow("postgres, both given") << u"postgresql://urluser@db:5432/kv"_qs << u"crm"_qs
                                          << u"s3cret"_qs << u"crm"_qs << u"s3cret"_qs << u"kv"_qs;
    QTest::newRow("postgres, URL kept") << u"postgresql://urluser:urlpw@db/kv"_qs << QString() << QString()
                                        << u"urluser"_qs << u"urlpw"_qs << u"kv"_qs;
    QTest::newRow("postgres, password only")
        << u"postgresql://urluser@db/kv"_qs << QString() << u"pw"_qs << u"urluser"_qs << u"pw"_qs << u"kv"_qs;
    QTest::newRow("odbc, UID replaced")
        << u"odbc:DRIVER={FreeTDS};SERVER=db;UID=old;PWD=x"_qs << u"new;one"_qs << u"pw2"_qs << QString()
        << QString() << u"DRIVER={FreeTDS};SERVER=db;UID={new;one};PWD={pw2}"_qs;
    QTest::newRow("odbc, User ID replaced")
        << u"odbc:DSN=crm;User ID=old"_qs << u"kv"_qs << QString() << QString() << QString()
        << (environment.isEmpty() ? u"DSN=crm;UID={kv}"_qs
                                  : u"DSN=crm;UID={kv};PWD={"_qs + environment + u"}"_qs);
    QTest::newRow("odbc, kept") << u"odbc:DSN=crm;UID=old;PWD=x"_qs << QString() << QString() << QString()
                                << QString() << u"DSN=crm;UID=old;PWD={x}"_qs;
}

// A QSQLITE handle only carries the settings to compare. It lives in its own block so that no copy
// exists when removeDatabase runs.
void TestCrmConnection::credentialsGivenExplicitly()
{
    QFETCH(QString, url);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, userName);
    QFETCH(QString, givenPassword);
    QFETCH(QString, databaseName);
    auto parsed = TDatabaseUrl::Parse(url);
    QVERIFY(parsed);
    parsed->SetCredentials(user, password);
    const QString name = QStringLiteral("credentials-check");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        parsed->Configure(db);
        QCOMPARE(db.userName(), userName);
        QCOMPARE(db.password(), givenPassword);
        QCOMPARE(db.databaseName(), databaseName);
    }
    QSqlDatabase::removeDatabase(name);
}

// The stored value must not contain the clear text and must verify only against the new password.
// zj01 keeps the demo password. A second change to the same text stores a different value, which
// shows a fresh salt each time.
void TestCrmConnection::changePasswordStoresASaltedHash()
{
    const auto dm = ServiceDm();
    QVERIFY(dm->Open());
    const QString clear = QStringLiteral("zj02-Neu 7");
    QString error;
    QVERIFY2(dm->ChangePassword(QStringLiteral("zj02"), clear, &error), qPrintable(error));
    const QString stored = StoredPassword(QStringLiteral("zj02"));
    QVERIFY(!stored.contains(clear));
    QVERIFY(TPasswordHash::Verify(clear, stored));
    QVERIFY(!TPasswordHash::Verify(QString::fromLatin1(TServerProcess::DemoPassword), stored));
    // Another account is untouched.
    QVERIFY(TPasswordHash::Verify(QString::fromLatin1(TServerProcess::DemoPassword),
                                  StoredPassword(QStringLiteral("zj01"))));
    // The salt differs each time.
    QVERIFY(dm->ChangePassword(QStringLiteral("zj02"), clear, &error));
    QVERIFY(StoredPassword(QStringLiteral("zj02")) != stored);
}

// Before Open the change fails with an error and does not connect on demand. After Open an unknown
// account fails with an error naming it, and kh01 still verifies against the demo password.
void TestCrmConnection::changePasswordReportsFailures()
{
    const auto dm = ServiceDm();
    QString error;
    QVERIFY(!dm->ChangePassword(QStringLiteral("kh01"), QStringLiteral("x"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!dm->IsConnected());

    QVERIFY(dm->Open());
    error.clear();
    QVERIFY(!dm->ChangePassword(QStringLiteral("nobody"), QStringLiteral("x"), &error));
    QVERIFY2(error.contains(QLatin1String("nobody")), qPrintable(error));
    QVERIFY(TPasswordHash::Verify(QString::fromLatin1(TServerProcess::DemoPassword),
                                  StoredPassword(QStringLiteral("kh01"))));
}

// The server then gives kh02 5 without the new password and 0 with it. kh05 logs in with the
// password set through "KH05".
void TestCrmConnection::newPasswordLogsInThroughTheServer()
{
    const auto dm = ServiceDm();
    QVERIFY(dm->Open());
    QString error;
    QVERIFY2(dm->ChangePassword(QStringLiteral("kh02"), QStringLiteral("kh02 new"), &error),
             qPrintable(error));
    // The account named as the server compares names.
    QVERIFY2(dm->ChangePassword(QStringLiteral("KH05"), QStringLiteral("kh05-new"), &error),
             qPrintable(error));
    dm->Close();

    QCOMPARE(TTestUser(FServer, QStringLiteral("kh02")).Login(), 5);
    QCOMPARE(TTestUser(FServer, QStringLiteral("kh02"), QStringLiteral("kh02 new")).Login(), 0);
    QCOMPARE(TTestUser(FServer, QStringLiteral("kh05"), QStringLiteral("kh05-new")).Login(), 0);
}

// Rows are the customer, an optional SQL update run first, and the expected message. A NULL
// MarketType and one outside the list (7) both show empty brackets, and NULL Moneys shows 0.
void TestCrmConnection::adviserOf_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("update");
    QTest::addColumn<QString>("message");
    QTest::newRow("kh01") << u"kh01"_qs << QString()
                          << u"市场类型：【大鱼】  财富顾问：顾问王芳【gw01】  资金量【50】"_qs;
    QTest::newRow("kh05 of the staff")
        << u"kh05"_qs << QString() << u"市场类型：【小鱼】  财富顾问：客服林晓【kf01】  资金量【100】"_qs;
    QTest::newRow("kh03 service fish")
        << u"kh03"_qs << QString() << u"市场类型：【服务鱼】  财富顾问：顾问王芳【gw01】  资金量【300】"_qs;
    QTest::newRow("no grade, no money")
        << u"kh02"_qs << u"update t_customer set MarketType = null, Moneys = null where OperID = 'kh02'"_qs
        << u"市场类型：【】  财富顾问：顾问王芳【gw01】  资金量【0】"_qs;
    QTest::newRow("grade out of the list")
        << u"kh02"_qs << u"update t_customer set MarketType = 7, Moneys = 5 where OperID = 'kh02'"_qs
        << u"市场类型：【】  财富顾问：顾问王芳【gw01】  资金量【5】"_qs;
}

void TestCrmConnection::adviserOf()
{
    QFETCH(QString, customer);
    QFETCH(QString, update);
    QFETCH(QString, message);
    // The update goes through the server's connection before the data module opens, so the module
    // reads the changed row.
    if (!update.isEmpty())
        QVERIFY(QSqlQuery(FServer.Db()).exec(update));
    const auto dm = ServiceDm();
    QVERIFY(dm->Open());
    QString error;
    const std::optional<TAdviserInfo> info = dm->AdviserOf(customer, &error);
    QVERIFY2(info, qPrintable(error));
    QCOMPARE(info->MessageText(), message);
}

// Without a connection AdviserOf returns nothing and sets an error. Once open, an account whose
// record has no owner and an unknown account both fail with an error naming the account.
void TestCrmConnection::adviserOfAMissingRecord()
{
    const auto dm = ServiceDm();
    QString error;
    QVERIFY(!dm->AdviserOf(QStringLiteral("kh01"), &error)); // not connected
    QVERIFY(!error.isEmpty());
    QVERIFY(dm->Open());
    for (const QString& account : {QStringLiteral("kh04"), QStringLiteral("nobody")}) {
        error.clear();
        QVERIFY(!dm->AdviserOf(account, &error)); // kh04's record has no owner
        QVERIFY2(error.contains(account), qPrintable(error));
    }
}

// The first call connects on demand and the second finds the connection open. Neither may show a
// box within the 50 ms wait.
void TestCrmConnection::ensureCrmConnectionWhenConnected()
{
    TMessageBoxCatcher boxes;
    const auto dm = ServiceDm();
    QVERIFY(dm->EnsureCrmConnection(nullptr));
    QVERIFY(dm->IsConnected());
    QVERIFY(dm->EnsureCrmConnection(nullptr));
    QTest::qWait(50);
    QVERIFY(boxes.Boxes.isEmpty());
}

// There are four ways to be unreachable: a port nobody listens on, no URL, an unsupported scheme,
// and a SQLite file in a folder that does not exist.
void TestCrmConnection::ensureCrmConnectionWarnsWhenUnreachable_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("server refuses") << RefusedUrl();
    QTest::newRow("not configured") << QString();
    QTest::newRow("bad URL") << u"mysql://x"_qs;
    QTest::newRow("missing SQLite file") << u"sqlite:"_qs + FDir.filePath(u"missing/none.db"_qs);
}

// Every row must show exactly one warning box with this title, text and icon, leave the module
// unconnected, and not create the missing SQLite file.
void TestCrmConnection::ensureCrmConnectionWarnsWhenUnreachable()
{
    QFETCH(QString, url);
    TMessageBoxCatcher boxes;
    const auto dm = Dm(url);
    QVERIFY(!dm->EnsureCrmConnection(nullptr));
    QVERIFY(!dm->IsConnected());
    QCOMPARE(boxes.Boxes.size(), 1);
    QCOMPARE(boxes.Single().Title, u"警告"_qs);
    QCOMPARE(boxes.Single().Text, u"请检查网络是否连接正常！"_qs);
    QCOMPARE(boxes.Single().Icon, QMessageBox::Warning);
    QVERIFY(!QFile::exists(FDir.filePath(u"missing/none.db"_qs)));
}

QTEST_MAIN(TestCrmConnection)
#include "tst_crm_connection.moc"
