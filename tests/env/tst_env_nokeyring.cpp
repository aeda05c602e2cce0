#include "EnvTestFiles.h"
#include "TKeychainCredentialStore.h"
#include "TLocalOptions.h"
#include "TRememberedPassword.h"

#include <QTemporaryDir>
#include <QTest>

using namespace EnvTestFiles;

// The real credential store on a desktop session without any bus: it must
// answer "no store" at once instead of failing otherwise or hanging.
class TestNoKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storeReportsNoStore();
    void loginPasswordIsNotRemembered();
};

void TestNoKeyring::initTestCase()
{
    // Nothing may lead to a session bus: no address, no runtime folder socket, no X11 autolaunch.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("DISPLAY");
}

void TestNoKeyring::storeReportsNoStore()
{
    TKeychainCredentialStore store;
    QCOMPARE(store.Write(QStringLiteral("Login/li"), QStringLiteral("pw")),
             TCredentialStore::TStatus::NoStore);
    const TCredentialStore::TReadResult read = store.Read(QStringLiteral("Login/li"));
    QCOMPARE(read.Status, TCredentialStore::TStatus::NoStore);
    QCOMPARE(read.Secret, QString());
    QCOMPARE(store.Remove(QStringLiteral("Login/li")), TCredentialStore::TStatus::NoStore);
}

void TestNoKeyring::loginPasswordIsNotRemembered()
{
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const TPathInfo paths(bin.path());
    TKeychainCredentialStore store;

    QCOMPARE(TRememberedPassword(store, paths).Save(QStringLiteral("li"), QStringLiteral("pw-123"), true),
             TRememberedPassword::TSaveStatus::NoStore);
    QCOMPARE(TLocalOptions(paths).Pwd(), QString());
    QVERIFY(!ReadBytes(bin.path() + QLatin1String("/Local.ini")).contains("pw-123"));
    QCOMPARE(TRememberedPassword(store, paths).Load().Password, QString());
}

QTEST_GUILESS_MAIN(TestNoKeyring)
#include "tst_env_nokeyring.moc"
