// Every request of the application client, read as bytes at a loopback peer:
// the code and the exact inner members (names, order, types, escaping).
#include "Envelope.h"
#include "TIniFile.h"
#include "TPathInfo.h"
#include "TRequestCase.h"
#include "TTestPeer.h"
#include "TVrxAppClient.h"
#include "TVrxClient.h"

#include <QtTest>

class TestAppClientOutbound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void requestMembers_data();
    void requestMembers();
    void oauthTokensAreKeptLocally();
    void shareFileListIsSentLaterWithoutBlocking();
    void loginWhileConnectedEmptiesQueuesAndSendsAtOnce();
    void loginWithoutServerSectionUsesTheDefaults();

private:
    void ExpectPacket(int code, const QString& inner);

    QTemporaryDir FDir;
    std::unique_ptr<TPathInfo> FPaths;
    std::unique_ptr<TTestPeer> FPeer;
    std::unique_ptr<TVrxAppClient> FClient;
};

// Runs once for the whole file. The peer's port goes into the Server section of the config file
// before the client is built, so the client reaches the loopback peer. The clock is pinned so any
// time a request carries is repeatable. The login (code 10018) must be the first packet the peer
// sees.
void TestAppClientOutbound::initTestCase()
{
    QVERIFY(FDir.isValid());
    FPaths = std::make_unique<TPathInfo>(FDir.path());
    FPeer = std::make_unique<TTestPeer>();
    TIniFile(FPaths->ConfigFile())
        .WriteInteger(QStringLiteral("Server"), QStringLiteral("Port"), FPeer->Port());

    FClient = std::make_unique<TVrxAppClient>(*FPaths);
    FClient->SetClock([] { return QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)); });
    FClient->MeInfo.UserId = QStringLiteral("u1");
    // The double quote checks escaping: p"w must appear in the login packet as "p\"w".
    FClient->MeInfo.UserPwd = QStringLiteral("p\"w");
    FClient->MeInfo.NickName = QStringLiteral("张三");
    FClient->MeInfo.UserType = 3;
    FClient->MeInfo.Sex = 1;
    FClient->MeInfo.Deptid = QStringLiteral("0001");
    FClient->MeInfo.IBTeach = true;
    FClient->Login();
    QVERIFY(FPeer->WaitForClient());
    ExpectPacket(10018, QStringLiteral("{\"userid\":\"u1\",\"userpwd\":\"p\\\"w\"}"));
}

void TestAppClientOutbound::cleanupTestCase()
{
    FClient.reset();
    FPeer.reset();
}

// The whole packet text must equal BuildEnvelope(code, inner), so member order, spacing and
// escaping all count. Parsing it again then checks that the envelope version is 50.
void TestAppClientOutbound::ExpectPacket(int code, const QString& inner)
{
    QVERIFY(FPeer->WaitForPackets(1));
    const QString packet = FPeer->TakePacket();
    QCOMPARE(packet, BuildEnvelope(code, inner));
    TEnvelope envelope;
    QVERIFY(ParseEnvelope(packet, envelope));
    QCOMPARE(envelope.Version, 50);
}

// There is one row per request case, carried by its index; the test fetches the list again and
// picks the case by that index.
void TestAppClientOutbound::requestMembers_data()
{
    QTest::addColumn<int>("index");
    const auto cases = RequestCases();
    for (size_t i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name) << int(i);
}

void TestAppClientOutbound::requestMembers()
{
    QFETCH(int, index);
    const TRequestCase request = RequestCases()[size_t(index)];
    request.send(*FClient);
    ExpectPacket(request.code, request.inner);
}

// Updateoauth_token also makes the client send one packet. It is dropped so that the next test
// starts with an empty peer queue.
void TestAppClientOutbound::oauthTokensAreKeptLocally()
{
    FClient->Updateoauth_token(QStringLiteral("tok"), QStringLiteral("sec"));
    QCOMPARE(FClient->MeInfo.oauth_token, QStringLiteral("tok"));
    QCOMPARE(FClient->MeInfo.oauth_token_secret, QStringLiteral("sec"));
    QVERIFY(FPeer->WaitForPackets(1));
    FPeer->ClearPackets();
}

// GetShareFileList must return in under 500 ms. The FileUpEnd request made after it reaches the
// peer first. The list request (10031) follows no sooner than ShareFileListDelay, less 50 ms of
// slack.
void TestAppClientOutbound::shareFileListIsSentLaterWithoutBlocking()
{
    QElapsedTimer timer;
    timer.start();
    FClient->GetShareFileList(QStringLiteral("k1"));
    QVERIFY(timer.elapsed() < 500); // the caller is not held up
    FClient->FileUpEnd(1);          // sent before the list request
    ExpectPacket(10030, QStringLiteral("{\"userid\":\"u1\",\"fileid\":1}"));
    QVERIFY(FPeer->WaitForPackets(1, 5000));
    QVERIFY(timer.elapsed() >= TVrxAppClient::ShareFileListDelay - 50);
    ExpectPacket(10031, QStringLiteral("{\"userid\":\"k1\"}"));
}

void TestAppClientOutbound::loginWhileConnectedEmptiesQueuesAndSendsAtOnce()
{
    QVERIFY(FClient->Transport().Connected());
    // Setting the flag first shows that Login clears it.
    FClient->SetIsTimeOut(true);
    FClient->Login();
    QVERIFY(!FClient->IsTimeOut());
    ExpectPacket(10018, QStringLiteral("{\"userid\":\"u1\",\"userpwd\":\"p\\\"w\"}"));
    QCOMPARE(FClient->Transport().PendingSendCount(), 0);
}

void TestAppClientOutbound::loginWithoutServerSectionUsesTheDefaults()
{
    QTemporaryDir emptyDir;
    TPathInfo paths(emptyDir.path());
    TVrxAppClient client(paths);
    QCOMPARE(client.GetHost(), QStringLiteral("127.0.0.1"));
    QCOMPARE(client.GetPort(), 8821);
    client.Login();
    QCOMPARE(client.Transport().Host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(client.Transport().Port(), 8821);
    QCOMPARE(client.Transport().CodePage(), QStringLiteral("GBK"));
    client.DisConnect();
}

QTEST_MAIN(TestAppClientOutbound)
#include "tst_appclient_outbound.moc"
