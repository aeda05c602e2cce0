/*
 * Tests how settings and remembered logins keep secrets out of plain files. TServiceSettings reads
 * plain values from Service.ini, but reads passwords only from environment variables or a
 * credential store, with the environment taking priority. TRememberedPassword puts the password in
 * the store and keeps only the account and a marker in Local.ini. An in-memory store serves as the
 * keyring and TNoStore reports a missing one. init gives every test a new temporary program folder
 * and store and clears the secret variables, and cleanup clears them again.
 */
#include "AnsiCodec.h"
#include "EnvTestFiles.h"
#include "TLocalOptions.h"
#include "TMemoryCredentialStore.h"
#include "TRememberedPassword.h"
#include "TServiceSettings.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace EnvTestFiles;

using TSecretGetter = std::function<QString(const TServiceSettings&)>;
Q_DECLARE_METATYPE(TSecretGetter)

namespace {

// A desktop without a running keyring: every call says so.
class TNoStore : public TCredentialStore
{
public:
    // Every call answers NoStore, so callers must handle a store that is absent rather than empty.
    TReadResult Read(const QString&) override { return {TStatus::NoStore, QString()}; }
    TStatus Write(const QString&, const QString&) override { return TStatus::NoStore; }
    TStatus Remove(const QString&) override { return TStatus::NoStore; }
};

// The variables that override stored secrets. They are cleared around each test so a value set in
// the shell or by a failed test cannot leak into another test.
const char* const SecretVariables[] = {"KV_CRM_PASSWORD", "KV_FTP_PASSWORD", "KV_RESET_PASSWORD"};

} // namespace

// Each test starts with an empty program folder, an empty store and no secret variables.
class TestSecrets : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init before and cleanup after every test function, and once per data row for
    // data-driven ones.
    void init();
    void cleanup();

    void serviceValuesFromServiceIni();
    void secretsNeverFromServiceIni_data();
    void secretsNeverFromServiceIni();
    void storeSecretByName_data();
    void storeSecretByName();

    void rememberedPasswordSurvivesRestart();
    void passwordNeverInLocalIni();
    void notRemembered_data();
    void notRemembered();
    void switchingAccountDropsTheOldSecret();
    void withoutStoreNothingIsRemembered();
    void foreignPwdValueGivesNoPassword();

private:
    // Valid only after init has created FBin for the current test.
    QString LocalIni() const { return FBin->path() + QLatin1String("/Local.ini"); }

    // Held by pointer so init can replace the folder, paths and store with fresh ones for each
    // test.
    std::unique_ptr<QTemporaryDir> FBin;
    std::unique_ptr<TPathInfo> FPaths;
    std::unique_ptr<TMemoryCredentialStore> FStore;
};

void TestSecrets::init()
{
    // Assigning a new QTemporaryDir deletes the previous test's folder.
    FBin = std::make_unique<QTemporaryDir>();
    QVERIFY(FBin->isValid());
    FPaths = std::make_unique<TPathInfo>(FBin->path());
    FStore = std::make_unique<TMemoryCredentialStore>();
    for (const char* name : SecretVariables)
        qunsetenv(name);
}

void TestSecrets::cleanup()
{
    for (const char* name : SecretVariables)
        qunsetenv(name);
}

void TestSecrets::serviceValuesFromServiceIni()
{
    // Built before Service.ini exists. The values read after the file is written below show that
    // they are looked up on each call, not captured at construction.
    const TServiceSettings settings(*FStore, *FPaths);
    QCOMPARE(settings.WebHost(), QString());
    QCOMPARE(settings.CrmDatabase(), QString());

    // INI text with CRLF line ends. SchoolSites is kept as one ';'-separated string, as the
    // compare below shows.
    QVERIFY(WriteBytes(FBin->path() + QLatin1String("/Service.ini"),
                       "[Service]\r\nWebHost=web.example.cn\r\nPublicSite=https://www.example.cn/\r\n"
                       "SchoolSites=https://a.example.cn/;https://b.example.cn/\r\n"
                       "CrmDatabase=postgresql://crm@db.example.cn:5432/crm\r\nCrmUser=crm\r\n"
                       "FtpUser=pages\r\nFtpHost=ftp.example.cn\r\n"));
    QCOMPARE(settings.WebHost(), QStringLiteral("web.example.cn"));
    QCOMPARE(settings.PublicSite(), QStringLiteral("https://www.example.cn/"));
    QCOMPARE(settings.SchoolSites(), QStringLiteral("https://a.example.cn/;https://b.example.cn/"));
    QCOMPARE(settings.CrmDatabase(), QStringLiteral("postgresql://crm@db.example.cn:5432/crm"));
    QCOMPARE(settings.CrmUser(), QStringLiteral("crm"));
    QCOMPARE(settings.FtpUser(), QStringLiteral("pages"));
    QCOMPARE(settings.FtpHost(), QStringLiteral("ftp.example.cn"));
}

void TestSecrets::secretsNeverFromServiceIni_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<TSecretGetter>("secret");

    // Each row pairs the key name, used both in Service.ini and with StoreSecret, with its
    // environment variable and its getter.
    QTest::newRow("CrmPassword") << QStringLiteral("CrmPassword") << QByteArray("KV_CRM_PASSWORD")
                                 << TSecretGetter([](const TServiceSettings& s) { return s.CrmPassword(); });
    QTest::newRow("FtpPassword") << QStringLiteral("FtpPassword") << QByteArray("KV_FTP_PASSWORD")
                                 << TSecretGetter([](const TServiceSettings& s) { return s.FtpPassword(); });
    QTest::newRow("ResetPassword") << QStringLiteral("ResetPassword") << QByteArray("KV_RESET_PASSWORD")
                                   << TSecretGetter(
                                          [](const TServiceSettings& s) { return s.ResetPassword(); });
}

void TestSecrets::secretsNeverFromServiceIni()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, variable);
    QFETCH(TSecretGetter, secret);

    // A secret someone put into the plain file is ignored.
    QVERIFY(WriteBytes(FBin->path() + QLatin1String("/Service.ini"),
                       "[Service]\r\n" + name.toLatin1() + "=from-file\r\n"));
    TServiceSettings settings(*FStore, *FPaths);
    QCOMPARE(secret(settings), QString());

    // Stores the secret under the same name that was planted in the file. Only this value, not the
    // file's, may come back.
    QCOMPARE(settings.StoreSecret(name, QStringLiteral("从密钥环")), TCredentialStore::TStatus::Ok);
    QCOMPARE(secret(settings), QStringLiteral("从密钥环"));

    // The environment wins over the store; an empty variable counts as unset.
    qputenv(variable.constData(), "from-env");
    QCOMPARE(secret(settings), QStringLiteral("from-env"));
    // An empty value falls back to the store rather than yielding an empty password.
    qputenv(variable.constData(), "");
    QCOMPARE(secret(settings), QStringLiteral("从密钥环"));

    // Each secret is its own entry.
    for (const char* other : SecretVariables) {
        // Sets the other two variables, then clears this one. The getter must still come from the
        // store, which proves no secret reads another's variable.
        if (variable != other)
            qputenv(other, "someone-else");
    }
    qunsetenv(variable.constData());
    QCOMPARE(secret(settings), QStringLiteral("从密钥环"));
}

void TestSecrets::storeSecretByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<TCredentialStore::TStatus>("status");
    QTest::addColumn<QString>("crmPassword");

    // Names match without regard to case, but only secret names are accepted. A plain key like
    // CrmUser, or an empty name, gives Failed and stores nothing.
    QTest::newRow("exact") << QStringLiteral("CrmPassword") << TCredentialStore::TStatus::Ok
                           << QStringLiteral("s");
    QTest::newRow("any case") << QStringLiteral("crmpassword") << TCredentialStore::TStatus::Ok
                              << QStringLiteral("s");
    QTest::newRow("unknown") << QStringLiteral("CrmUser") << TCredentialStore::TStatus::Failed << QString();
    QTest::newRow("empty") << QString() << TCredentialStore::TStatus::Failed << QString();
}

void TestSecrets::storeSecretByName()
{
    QFETCH(QString, name);
    QFETCH(TCredentialStore::TStatus, status);
    QFETCH(QString, crmPassword);

    TServiceSettings settings(*FStore, *FPaths);
    QCOMPARE(settings.StoreSecret(name, QStringLiteral("s")), status);
    QCOMPARE(settings.CrmPassword(), crmPassword);
    // Storing one secret must leave the others unset.
    QCOMPARE(settings.FtpPassword(), QString());
    // StoreSecret writes to the store only and never creates a file in the program folder.
    QCOMPARE(Entries(FBin->path()), QStringList());

    // Without a keyring the store's NoStore status is passed through unchanged.
    TNoStore noStore;
    QCOMPARE(
        TServiceSettings(noStore, *FPaths).StoreSecret(QStringLiteral("FtpPassword"), QStringLiteral("s")),
        TCredentialStore::TStatus::NoStore);
}

void TestSecrets::rememberedPasswordSurvivesRestart()
{
    {
        // The inner scope destroys this object, so the Load below cannot rely on anything held in
        // memory.
        TRememberedPassword remembered(*FStore, *FPaths);
        // Blanks around the account and password are trimmed, while the inner blank of the
        // password is kept.
        QCOMPARE(remembered.Save(QStringLiteral(" 张三 "), QStringLiteral("  密码 pw1  "), true),
                 TRememberedPassword::TSaveStatus::Remembered);
    }
    // A new start: new objects, the same store and folder.
    const TRememberedPassword::TLogin login = TRememberedPassword(*FStore, *FPaths).Load();
    QCOMPARE(login.Account, QStringLiteral("张三"));
    QCOMPARE(login.Password, QStringLiteral("密码 pw1"));
    QCOMPARE(login.Error, QString());
    // The trimmed account is what TLocalOptions reads back from Local.ini.
    QCOMPARE(TLocalOptions(*FPaths).User(), QStringLiteral("张三"));
}

void TestSecrets::passwordNeverInLocalIni()
{
    const QString password = QStringLiteral("Secret-密码-42");
    TRememberedPassword remembered(*FStore, *FPaths);
    QCOMPARE(remembered.Save(QStringLiteral("li"), password, true),
             TRememberedPassword::TSaveStatus::Remembered);
    QCOMPARE(remembered.Load().Password, password);

    // The file must exist and be non-empty, so the searches below inspect real content.
    const QByteArray onDisk = ReadBytes(LocalIni());
    QVERIFY(!onDisk.isEmpty());
    // Neither the text in any encoding nor a hex or Base64 form of it (hex compared in any case).
    for (const QByteArray& plain : {password.toUtf8(), AnsiCodec().Encode(password)}) {
        for (const QByteArray& form : {plain, plain.toHex(), plain.toBase64()})
            QVERIFY2(!onDisk.toLower().contains(form.toLower()), form.constData());
    }
    // Even the ASCII part of the password alone must not appear.
    QVERIFY(!onDisk.contains("Secret"));
    // Pwd holds only the literal marker "keyring", never the password.
    QCOMPARE(TLocalOptions(*FPaths).Pwd(), QStringLiteral("keyring"));
}

void TestSecrets::notRemembered_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("remember");

    // Two ways to forget a password: the box is unchecked, or the password trims to empty even
    // with remember set.
    QTest::newRow("unchecked") << QStringLiteral("li") << QStringLiteral("pw") << false;
    QTest::newRow("blank password") << QStringLiteral("li") << QStringLiteral("   ") << true;
}

void TestSecrets::notRemembered()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, remember);

    // Previously remembered; now the user asks otherwise.
    TRememberedPassword remembered(*FStore, *FPaths);
    // Stores "old" first, so the second Save has an entry to remove.
    QCOMPARE(remembered.Save(account, QStringLiteral("old"), true),
             TRememberedPassword::TSaveStatus::Remembered);
    QCOMPARE(remembered.Save(account, password, remember), TRememberedPassword::TSaveStatus::Forgotten);

    QCOMPARE(TLocalOptions(*FPaths).Pwd(), QString());
    // The Pwd key is written empty, not removed from the file.
    QVERIFY(ReadBytes(LocalIni()).contains("\r\nPwd=\r\n"));
    // Both rows use the account "li", so this is the store entry the first Save made, keyed
    // "Login/" plus the account.
    QCOMPARE(FStore->Read(QStringLiteral("Login/li")).Status, TCredentialStore::TStatus::NotFound);
    const TRememberedPassword::TLogin login = TRememberedPassword(*FStore, *FPaths).Load();
    QCOMPARE(login.Account, account);
    QCOMPARE(login.Password, QString());
}

void TestSecrets::switchingAccountDropsTheOldSecret()
{
    TRememberedPassword remembered(*FStore, *FPaths);
    QCOMPARE(remembered.Save(QStringLiteral("alice"), QStringLiteral("a-pw"), true),
             TRememberedPassword::TSaveStatus::Remembered);
    QCOMPARE(remembered.Save(QStringLiteral("bob"), QStringLiteral("b-pw"), true),
             TRememberedPassword::TSaveStatus::Remembered);

    QCOMPARE(remembered.Load().Account, QStringLiteral("bob"));
    QCOMPARE(remembered.Load().Password, QStringLiteral("b-pw"));
    // Local.ini names only bob now: alice's password must not linger in the store.
    QCOMPARE(FStore->Read(QStringLiteral("Login/alice")).Status, TCredentialStore::TStatus::NotFound);
}

void TestSecrets::withoutStoreNothingIsRemembered()
{
    TNoStore noStore;
    TRememberedPassword remembered(noStore, *FPaths);
    QCOMPARE(remembered.Save(QStringLiteral("li"), QStringLiteral("pw"), true),
             TRememberedPassword::TSaveStatus::NoStore);
    // The refusal text is a fixed constant.
    QCOMPARE(TRememberedPassword::NoStoreMessage, QStringView(u"系统密钥环不可用，密码不会被记住。"));

    const QByteArray onDisk = ReadBytes(LocalIni());
    // The exact file: the account is kept and Pwd is empty, with no other keys.
    QCOMPARE(onDisk, QByteArray("[Login]\r\nUser=li\r\nPwd=\r\n"));
    const TRememberedPassword::TLogin login = TRememberedPassword(noStore, *FPaths).Load();
    QCOMPARE(login.Account, QStringLiteral("li"));
    QCOMPARE(login.Password, QString());
    QCOMPARE(login.Error, QString());

    // A marker left from a time the store was running gives no password either, and no error.
    QVERIFY(TLocalOptions(*FPaths).SetPwd(QStringLiteral("keyring")));
    QCOMPARE(TRememberedPassword(noStore, *FPaths).Load().Password, QString());
}

void TestSecrets::foreignPwdValueGivesNoPassword()
{
    // A Local.ini carried over from Windows (protected hex) or edited by hand: never used as a password.
    QVERIFY(WriteBytes(LocalIni(), "[Login]\r\nUser=li\r\nPwd=01000000D08C9DDF0115D1118C7A00C04FC297EB\r\n"));
    // The store does hold a password for li. An empty result therefore proves that only the marker
    // in Pwd lets Load read the store.
    QVERIFY(FStore->Write(QStringLiteral("Login/li"), QStringLiteral("stored")) ==
            TCredentialStore::TStatus::Ok);
    const TRememberedPassword::TLogin login = TRememberedPassword(*FStore, *FPaths).Load();
    QCOMPARE(login.Account, QStringLiteral("li"));
    QCOMPARE(login.Password, QString());
}

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_env_secrets.moc"
