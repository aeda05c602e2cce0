/*
 * Runs the keychain-backed credential store, and the classes built on it, against a real keyring
 * reached over the session bus. initTestCase skips the whole class when no bus address is set.
 * Between a write and the read that checks it, each test uses a new store object, so the value
 * must come from the keyring rather than from the object.
 */
#include "EnvTestFiles.h"
#include "TKeychainCredentialStore.h"
#include "TLocalOptions.h"
#include "TRememberedPassword.h"
#include "TServiceSettings.h"

#include <QTemporaryDir>
#include <QTest>

using namespace EnvTestFiles;

// The real credential store against a throw-away, unlocked keyring (run by with_keyring.sh).
class TestKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writeReadRemove();
    void rememberedPasswordSurvivesRestart();
    void serviceSecretFromStore();
};

void TestKeyring::initTestCase()
{
    // A skip in initTestCase skips every test function in the class.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs a session bus with a keyring; run through with_keyring.sh");
    // Unset so this variable does not carry over from the environment into serviceSecretFromStore.
    qunsetenv("KV_FTP_PASSWORD");
}

void TestKeyring::writeReadRemove()
{
    // A non-ASCII key checks that the key name reaches the keyring intact.
    const QString key = QStringLiteral("Test/张三");
    TKeychainCredentialStore store;
    QCOMPARE(store.Read(key).Status, TCredentialStore::TStatus::NotFound);
    QCOMPARE(store.Write(key, QStringLiteral("密码 1")), TCredentialStore::TStatus::Ok);
    // Writing a key that already exists overwrites it and still returns Ok.
    QCOMPARE(store.Write(key, QStringLiteral("密码 2")), TCredentialStore::TStatus::Ok);

    // A second, temporary store object must read the value written by the first.
    const TCredentialStore::TReadResult read = TKeychainCredentialStore().Read(key);
    QCOMPARE(read.Status, TCredentialStore::TStatus::Ok);
    QCOMPARE(read.Secret, QStringLiteral("密码 2"));

    QCOMPARE(store.Remove(key), TCredentialStore::TStatus::Ok);
    QCOMPARE(store.Read(key).Status, TCredentialStore::TStatus::NotFound);
    // Removing a key that is already gone still reports Ok.
    QCOMPARE(store.Remove(key), TCredentialStore::TStatus::Ok);
}

void TestKeyring::rememberedPasswordSurvivesRestart()
{
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const TPathInfo paths(bin.path());
    {
        TKeychainCredentialStore store;
        // The store used for saving is destroyed at the end of this block, so Load below has to
        // read through a new one.
        QCOMPARE(TRememberedPassword(store, paths).Save(QStringLiteral("li"), QStringLiteral(" pw-9 "), true),
                 TRememberedPassword::TSaveStatus::Remembered);
    }
    TKeychainCredentialStore store;
    // The password was saved with blanks around it and loads back trimmed as "pw-9".
    QCOMPARE(TRememberedPassword(store, paths).Load().Password, QStringLiteral("pw-9"));
    QVERIFY(!ReadBytes(bin.path() + QLatin1String("/Local.ini")).contains("pw-9"));

    // Saving with the remember flag false returns Forgotten and deletes the entry under the key
    // "Login/li".
    QCOMPARE(TRememberedPassword(store, paths).Save(QStringLiteral("li"), QString(), false),
             TRememberedPassword::TSaveStatus::Forgotten);
    QCOMPARE(store.Read(QStringLiteral("Login/li")).Status, TCredentialStore::TStatus::NotFound);
}

void TestKeyring::serviceSecretFromStore()
{
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    TKeychainCredentialStore store;
    TServiceSettings settings(store, TPathInfo(bin.path()));
    QCOMPARE(settings.StoreSecret(QStringLiteral("FtpPassword"), QStringLiteral("ftp-secret")),
             TCredentialStore::TStatus::Ok);
    TKeychainCredentialStore again;
    // A new store and a new settings object must return the secret that StoreSecret put into the
    // keyring.
    QCOMPARE(TServiceSettings(again, TPathInfo(bin.path())).FtpPassword(), QStringLiteral("ftp-secret"));
}

QTEST_GUILESS_MAIN(TestKeyring)
#include "tst_env_keyring.moc"
