// Inbound packets through the application client's router: records, events,
// state changes, the handler rules, login, heartbeat and time-out.
#include "Envelope.h"
#include "TEventRecorder.h"
#include "TInboundCase.h"
#include "TIniFile.h"
#include "TPathInfo.h"
#include "TTestPeer.h"
#include "TVrxAppClient.h"
#include "TVrxClient.h"

#include <QtTest>

// Each test gets a fresh temporary directory, a listening peer and a client, built in init and
// destroyed in cleanup. Tests either feed envelopes straight into HandleReceivedData through
// Deliver, or send them over the socket after ConnectToPeer.
class TestAppClientInbound : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void inboundCodes_data();
    void inboundCodes();
    void loginAnswerFillsAccountAndSettings();
    void refusedLoginChangesNothing();
    void lateAnswersAfterTimeOutAreIgnored();
    void heartbeatReportsSilenceOverSixtySeconds();
    void stateChangesNeedAHandler();
    void alwaysAppliedCodes();
    void phoneCountMayGoBelowZero();
    void addedFriendIsInTheListWhenTheHandlerRuns();
    void friendLookups();
    void garbageIsDroppedAndTheConnectionStays();
    void refusedAnnouncementDisconnects_data();
    void refusedAnnouncementDisconnects();
    void handlerMayRemoveItself();

private:
    // Calls the router directly, with no socket or connection, so results can be checked on the
    // next line without waiting.
    void Deliver(int code, const QString& inner) { FClient->HandleReceivedData(BuildEnvelope(code, inner)); }
    void ConnectToPeer();

    // Held by unique_ptr so that init can rebuild each object for every test and cleanup can
    // destroy them in a set order.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TPathInfo> FPaths;
    std::unique_ptr<TTestPeer> FPeer;
    std::unique_ptr<TVrxAppClient> FClient;
    // The time the client reads through SetClock; tests move it by hand to drive the heartbeat.
    QDateTime FNow;
};

void TestAppClientInbound::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    FPaths = std::make_unique<TPathInfo>(FDir->path());
    FPeer = std::make_unique<TTestPeer>();
    // Written before the client is built, so the client finds this peer's port when it connects.
    TIniFile(FPaths->ConfigFile())
        .WriteInteger(QStringLiteral("Server"), QStringLiteral("Port"), FPeer->Port());
    FClient = std::make_unique<TVrxAppClient>(*FPaths);
    FNow = QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0));
    // The lambda reads FNow each time it is called, so the client sees later changes to FNow.
    FClient->SetClock([this] { return FNow; });
    // Set here rather than by a login answer; the login test checks that both survive an answer
    // carrying other values.
    FClient->MeInfo.UserId = QStringLiteral("u1");
    FClient->MeInfo.UserPwd = QStringLiteral("secret");
}

void TestAppClientInbound::cleanup()
{
    // The client goes first, while the peer it may be connected to still exists; the directory
    // goes last, after everything that uses its paths.
    FClient.reset();
    FPeer.reset();
    FPaths.reset();
    FDir.reset();
}

void TestAppClientInbound::ConnectToPeer()
{
    FClient->Login();
    QVERIFY(FPeer->WaitForClient());
    QVERIFY(FPeer->WaitForPackets(1)); // the login request
    // Drops the peer's copy of the login request, so later packet checks see only what the test
    // itself causes.
    FPeer->ClearPackets();
    // The client's side of the connection may lag behind the peer's accept, so this waits for it.
    QTRY_VERIFY(FClient->Transport().Connected());
}

// Row names come from the case names; each row stores only the case's index in the table.
void TestAppClientInbound::inboundCodes_data()
{
    QTest::addColumn<int>("index");
    const auto cases = InboundCases();
    for (size_t i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name) << int(i);
}

void TestAppClientInbound::inboundCodes()
{
    QFETCH(int, index);
    // A fresh copy of the table; the index stays valid because each call builds the same cases in
    // the same order.
    const TInboundCase inbound = InboundCases()[size_t(index)];
    // The recorder installs its handlers before the delivery, so codes that need a handler take
    // effect and raise their events.
    TEventRecorder recorder(*FClient);
    Deliver(inbound.code, inbound.inner);
    QCOMPARE(recorder.Events, inbound.events);
}

// Sends a full successful login answer over the socket and checks each account and settings field
// it fills.
void TestAppClientInbound::loginAnswerFillsAccountAndSettings()
{
    ConnectToPeer();
    TEventRecorder recorder(*FClient);
    FPeer->SendPacket(BuildEnvelope(
        10018,
        QStringLiteral(
            R"({"errorid":0,"deptid":"0001","belong":"B","ifopen":true,"usertype":"2","fromuseribteach":true,)"
            R"("iboperid":"op9","vipsdate":"2026-01-01","vipedate":"2027-01-01","logindate":"2026-12-14 08:00",)"
            R"("OnlineTime":12.5,"sex":1,"nickname":"专家甲","opername":"王五","deptname":"一部",)"
            R"("enummodule":"0,21","phonenum":"13800000000","userlist":"{\"userlist\":[]}",)"
            R"("phonemescount":30,"oauth_token":"ot","oauth_token_secret":"os","jifen":100,"money":"7",)"
            R"("role":"金牌","systemappkey":"ak","systemappsecret":"as","systemoauth_token":"st",)"
            R"("systemoauth_token_secret":"ss","systemnotice":"系统","deptnotice":"部门","fnotice":"通知",)"
            R"("stockurl":"http:\/\/s","futuresurl":"http:\/\/f","globalurl":"http:\/\/g",)"
            R"("waihuiurl":"http:\/\/w","systime":"2026-12-15 09:00:00","ftphost":"127.0.0.1",)"
            R"("ftpport":2121,"ftpuser":"ftp","ftppwd":"fp","ftprootdir":"\/root\/",)"
            R"("imagewebroot":"http:\/\/img\/","filewebroot":"http:\/\/files\/","friendlistwebroot":"fl",)"
            R"("userid":"SPOOF","userpwd":"SPOOF"})")));
    // QTRY, because the answer comes over the socket and is handled in the event loop. errorid 0
    // is reported as Login|0.
    QTRY_COMPARE(recorder.Events, QStringList{QStringLiteral("Login|0")});
    const TMeInfo& me = FClient->MeInfo;
    QCOMPARE(me.UserId, QStringLiteral("u1")); // never taken from the answer
    QCOMPARE(me.UserPwd, QStringLiteral("secret"));
    QCOMPARE(me.Deptid, QStringLiteral("0001"));
    QCOMPARE(me.Belong, QStringLiteral("B"));
    QVERIFY(me.IfOpen);
    QCOMPARE(me.UserType, 2);
    QVERIFY(me.IBTeach);
    QCOMPARE(me.IBOperID, QStringLiteral("op9"));
    QCOMPARE(me.Vipsdate, QStringLiteral("2026-01-01"));
    QCOMPARE(me.Vipedate, QStringLiteral("2027-01-01"));
    QCOMPARE(me.Logindate, QStringLiteral("2026-12-14 08:00"));
    QCOMPARE(me.OnlineTime, 12.5);
    QCOMPARE(me.Sex, 1);
    QCOMPARE(me.NickName, QStringLiteral("专家甲"));
    QCOMPARE(me.OperName, QStringLiteral("王五"));
    QCOMPARE(me.DeptName, QStringLiteral("一部"));
    QCOMPARE(me.EnumModule, QStringLiteral("0,21"));
    QCOMPARE(me.PhoneNum, QStringLiteral("13800000000"));
    QCOMPARE(me.UserList, QStringLiteral("{\"userlist\":[]}"));
    QCOMPARE(me.PhoneMesCount, 30);
    QCOMPARE(me.oauth_token, QStringLiteral("ot"));
    QCOMPARE(me.oauth_token_secret, QStringLiteral("os"));
    QCOMPARE(me.Jifen, 100);
    // Money arrives as the text "7" and is read as 7; usertype "2" likewise gives 2.
    QCOMPARE(me.Money, 7);
    QCOMPARE(me.Role, QStringLiteral("金牌"));
    const TServerSettings& s = FClient->Settings();
    QCOMPARE(s.systemappkey, QStringLiteral("ak"));
    QCOMPARE(s.systemappsecret, QStringLiteral("as"));
    QCOMPARE(s.systemoauth_token, QStringLiteral("st"));
    QCOMPARE(s.systemoauth_token_secret, QStringLiteral("ss"));
    QCOMPARE(s.systemnotice, QStringLiteral("系统"));
    QCOMPARE(s.deptnotice, QStringLiteral("部门"));
    // The answer's fnotice fills the field named notice.
    QCOMPARE(s.notice, QStringLiteral("通知"));
    // The escaped slashes in the answer's addresses arrive unescaped.
    QCOMPARE(s.StockUrl, QStringLiteral("http://s"));
    QCOMPARE(s.FuturesUrl, QStringLiteral("http://f"));
    QCOMPARE(s.GlobalUrl, QStringLiteral("http://g"));
    QCOMPARE(s.WaihuiUrl, QStringLiteral("http://w"));
    QCOMPARE(s.SysTime, QStringLiteral("2026-12-15 09:00:00"));
    QCOMPARE(s.FtpHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(s.FtpPort, 2121);
    QCOMPARE(s.FtpUser, QStringLiteral("ftp"));
    QCOMPARE(s.FtpPwd, QStringLiteral("fp"));
    QCOMPARE(s.FtpRootDir, QStringLiteral("/root/"));
    QCOMPARE(s.ImageWebRoot, QStringLiteral("http://img/"));
    QCOMPARE(s.FileWebRoot, QStringLiteral("http://files/"));
    QCOMPARE(s.friendlistwebroot, QStringLiteral("fl"));
    // A successful login starts the heartbeat and sets HeartbeatDate to the clock's current time.
    QVERIFY(FClient->IsHeartbeatRunning());
    QCOMPARE(me.HeartbeatDate, FNow);
    // The friend list is asked for right after a successful login.
    QVERIFY(FPeer->WaitForPackets(1));
    QCOMPARE(FPeer->TakePacket(), BuildEnvelope(10021, QStringLiteral("{\"userid\":\"u1\"}")));
}

// A refused answer (errorid 5) is reported but fills nothing: the nickname keeps its value and
// UserType keeps its default of 0.
void TestAppClientInbound::refusedLoginChangesNothing()
{
    ConnectToPeer();
    TEventRecorder recorder(*FClient);
    FClient->MeInfo.NickName = QStringLiteral("before");
    FPeer->SendPacket(
        BuildEnvelope(10018, QStringLiteral(R"({"errorid":5,"nickname":"after","usertype":2})")));
    QTRY_COMPARE(recorder.Events, QStringList{QStringLiteral("Login|5")});
    QCOMPARE(FClient->MeInfo.NickName, QStringLiteral("before"));
    QCOMPARE(FClient->MeInfo.UserType, 0);
    // The heartbeat runs even after a refusal.
    QVERIFY(FClient->IsHeartbeatRunning());
    // Gives the client 50 ms in which a friend-list request would have arrived; none may arrive.
    QTest::qWait(50);
    QVERIFY(FPeer->Packets().isEmpty()); // no friend-list request
}

// No connection is made. With the time-out flag set, a login answer and a heartbeat answer fed to
// the router raise no event, leave HeartbeatDate invalid, start no heartbeat and fill no field.
void TestAppClientInbound::lateAnswersAfterTimeOutAreIgnored()
{
    TEventRecorder recorder(*FClient);
    FClient->SetIsTimeOut(true);
    Deliver(10018, QStringLiteral(R"({"errorid":0,"nickname":"late"})"));
    Deliver(10000, QStringLiteral("{}"));
    QVERIFY(recorder.Events.isEmpty());
    QVERIFY(!FClient->MeInfo.HeartbeatDate.isValid());
    QVERIFY(!FClient->IsHeartbeatRunning());
    QVERIFY(FClient->MeInfo.NickName.isEmpty());
}

void TestAppClientInbound::heartbeatReportsSilenceOverSixtySeconds()
{
    ConnectToPeer();
    TEventRecorder recorder(*FClient);
    // The heartbeat answer sets HeartbeatDate to the clock's time, 09:00:00.
    FPeer->SendPacket(BuildEnvelope(10000, QStringLiteral("{}")));
    QTRY_COMPARE(FClient->MeInfo.HeartbeatDate, FNow);

    // Exactly 60 seconds of silence still reports Heartbeat|1, while 61 seconds reports
    // Heartbeat|0, so the limit is strictly more than 60 seconds.
    FNow = FNow.addSecs(60);
    FClient->HeartbeatTimerTick();
    FNow = FNow.addSecs(1);
    FClient->HeartbeatTimerTick();
    QCOMPARE(recorder.Events, (QStringList{QStringLiteral("Heartbeat|1"), QStringLiteral("Heartbeat|0")}));
    QVERIFY(FClient->Transport().Connected()); // silent, yet still connected
    QVERIFY(FClient->IsHeartbeatRunning());
    // Each tick sends a heartbeat, whatever the outcome.
    QVERIFY(FPeer->WaitForPackets(2));
    // The first tick's request, stamped 09:01:00, which is 09:00:00 plus 60 s. deptid is empty
    // because no login answer filled it.
    QCOMPARE(FPeer->Packets().first(),
             BuildEnvelope(
                 10000, QStringLiteral(R"({"deptid":"","userid":"u1","datetime":"2026-12-15 09:01:00"})")));

    // Any packet counts as a sign of life.
    FPeer->SendPacket(BuildEnvelope(10008, QStringLiteral("{}")));
    // The notice sets HeartbeatDate to 09:01:01, so the next tick sees no silence.
    QTRY_COMPARE(FClient->MeInfo.HeartbeatDate, FNow);
    FClient->HeartbeatTimerTick();
    QCOMPARE(recorder.Events.last(), QStringLiteral("Heartbeat|1"));
}

// Before any handler is installed, an SMS count, a friend list, a count decrease and an added user
// change nothing. Once the recorder installs its handlers, the same codes apply: 9 is stored,
// 10033 lowers it to 8, and the list is replaced.
void TestAppClientInbound::stateChangesNeedAHandler()
{
    FClient->MeInfo.PhoneMesCount = 5;
    FClient->MeInfo.UserList = QStringLiteral("old");
    Deliver(10020, QStringLiteral(R"({"smscount":9,"ok":true})"));
    Deliver(10021, QStringLiteral(R"({"friendlist":"new"})"));
    Deliver(10033, QStringLiteral("{}"));
    Deliver(10034, QStringLiteral(R"({"userid":"k9"})"));
    QCOMPARE(FClient->MeInfo.PhoneMesCount, 5);
    QCOMPARE(FClient->MeInfo.UserList, QStringLiteral("old"));
    // Without its handler, 10034 added no friend.
    QCOMPARE(FClient->GetFriendCount(), 0);

    TEventRecorder recorder(*FClient);
    Deliver(10020, QStringLiteral(R"({"smscount":9,"ok":true})"));
    QCOMPARE(FClient->MeInfo.PhoneMesCount, 9);
    Deliver(10033, QStringLiteral("{}"));
    QCOMPARE(FClient->MeInfo.PhoneMesCount, 8);
    Deliver(10021, QStringLiteral(R"({"friendlist":"new"})"));
    QCOMPARE(FClient->MeInfo.UserList, QStringLiteral("new"));
}

void TestAppClientInbound::alwaysAppliedCodes()
{
    auto expert = std::make_unique<TMeInfo>();
    expert->UserId = QStringLiteral("zj01");
    expert->IsWaitGetCms = true;
    FClient->AddFriendInfo(std::move(expert));

    // No handler is installed: these still change the friend entry.
    Deliver(10026, QStringLiteral(R"({"userid":"ZJ01","allowdisturb":true})"));
    QVERIFY(FClient->GetFriendInfo(0).NoDisturb);
    // An accepted answer sets IsGetCms and clears the waiting flag.
    Deliver(10032, QStringLiteral(R"({"ok":true,"expertid":"zj01","isgetcms":true})"));
    QVERIFY(FClient->GetFriendInfo(0).IsGetCms);
    QVERIFY(!FClient->GetFriendInfo(0).IsWaitGetCms);

    // A refusal leaves the request waiting; unknown users change nothing.
    FClient->GetFriendInfo(0).IsWaitGetCms = true;
    // A refusal changes neither flag: IsWaitGetCms stays set and IsGetCms keeps its earlier true.
    Deliver(10032, QStringLiteral(R"({"ok":false,"expertid":"zj01","isgetcms":false})"));
    QVERIFY(FClient->GetFriendInfo(0).IsWaitGetCms);
    QVERIFY(FClient->GetFriendInfo(0).IsGetCms);
    // An unknown id leaves NoDisturb true.
    Deliver(10026, QStringLiteral(R"({"userid":"nobody","allowdisturb":false})"));
    QVERIFY(FClient->GetFriendInfo(0).NoDisturb);
}

void TestAppClientInbound::phoneCountMayGoBelowZero()
{
    TEventRecorder recorder(*FClient);
    FClient->MeInfo.PhoneMesCount = 0;
    // An empty inner text still lowers the count, because 10033 reads nothing; 0 becomes -1 with
    // no lower limit.
    Deliver(10033, QString());
    QCOMPARE(FClient->MeInfo.PhoneMesCount, -1);
}

void TestAppClientInbound::addedFriendIsInTheListWhenTheHandlerRuns()
{
    TEventRecorder recorder(*FClient);
    Deliver(10034, QStringLiteral(R"({"userid":"k9","isonline":true,"usertype":1})"));
    // The handler saw one friend, so the entry is added before the handler is called.
    QCOMPARE(recorder.FriendCountInHandler, 1);
    QCOMPARE(FClient->GetFriendCount(), 1);
    QCOMPARE(FClient->FindFriendInfoByID(QStringLiteral("k9"))->IsOnline, true);
}

void TestAppClientInbound::friendLookups()
{
    // Adds an entry and returns a pointer to it, which is the last entry in the list.
    auto add = [this](const char* id, const char* phone, int type, bool online) {
        auto info = std::make_unique<TMeInfo>();
        info->UserId = QString::fromLatin1(id);
        info->PhoneNum = QString::fromLatin1(phone);
        info->UserType = type;
        info->IsOnline = online;
        FClient->AddFriendInfo(std::move(info));
        return &FClient->GetFriendInfo(FClient->GetFriendCount() - 1);
    };
    add("kh01", "138", 1, true);
    TMeInfo* newer = add("kh01", "139", 1, false);
    TMeInfo* expert = add("zj01", "137", 2, true);
    add("kh02", "136", 1, true);

    // Two entries share kh01, and the lookup returns the one added later.
    QCOMPARE(FClient->FindFriendInfoByID(QStringLiteral("kh01")), newer);
    QCOMPARE(FClient->FindFriendInfoByID(QStringLiteral("ZJ01")), expert);
    QCOMPARE(FClient->FindFriendInfoByID(QStringLiteral("nobody")), nullptr);
    QCOMPARE(FClient->FindFriendInfoByNum(QStringLiteral("137")), expert);
    // For type 1 the first kh01 and kh02 are online and the second kh01 is offline, which gives 2;
    // entries with the same id count separately.
    QCOMPARE(FClient->GetOnlieUserCountByType(1), 2);
    QCOMPARE(FClient->GetOnlieUserCountByType(2), 1);
    QCOMPARE(FClient->GetOnlieUserCountByType(3), 0);
    FClient->ClearFriendList();
    QCOMPARE(FClient->GetFriendCount(), 0);
}

void TestAppClientInbound::garbageIsDroppedAndTheConnectionStays()
{
    ConnectToPeer();
    TEventRecorder recorder(*FClient);
    FPeer->SendPacket(QStringLiteral("garbage"));
    FPeer->SendPacket(QStringLiteral("[10008]"));
    FPeer->SendPacket(QStringLiteral("{\"protocol\":10008,\"data\":\"{broken\"}"));
    FPeer->SendPacket(QStringLiteral("{\"protocol\":10008,\"data\":42}"));
    FPeer->SendRaw(QByteArray("\xff\xfe\x80\x00", 4)); // bytes that are not GBK text
    FPeer->SendPacket(BuildEnvelope(10008, QStringLiteral(R"({"noticetype":2,"content":"ok","roomid":1})")));
    // Each malformed packet is dropped: plain text, a JSON array, inner text that does not parse,
    // inner data that is a number, and the raw bytes. Only the last, well-formed notice raises an
    // event.
    QTRY_COMPARE(recorder.Events, QStringList{QStringLiteral("RecNotice|1|2|ok")});
    QVERIFY(FClient->Transport().Connected());
}

void TestAppClientInbound::refusedAnnouncementDisconnects_data()
{
    QTest::addColumn<bool>("withHandler");
    QTest::newRow("handler installed") << true;
    QTest::newRow("no handler") << false;
}

// A refused announcement (10001 with ok false) closes the connection whether or not an OnConnect
// handler is set; a handler that is set receives false once.
void TestAppClientInbound::refusedAnnouncementDisconnects()
{
    QFETCH(bool, withHandler);
    ConnectToPeer();
    QStringList events;
    if (withHandler)
        FClient->SetOnConnect(
            [&events](bool ok) { events << (ok ? QStringLiteral("ok") : QStringLiteral("no")); });
    FPeer->SendPacket(BuildEnvelope(10001, QStringLiteral(R"({"ok":false})")));
    QVERIFY(FPeer->WaitForClose());
    QVERIFY(!FClient->Transport().Connected());
    QCOMPARE(events, withHandler ? QStringList{QStringLiteral("no")} : QStringList());
}

void TestAppClientInbound::handlerMayRemoveItself()
{
    QStringList seen;
    const QString tag = QStringLiteral("captured text that must outlive the reset");
    // The handler clears itself before it reads its captured tag, so the test passes only if the
    // client keeps the running handler alive until it returns.
    FClient->SetOnRecNotice([this, &seen, tag](int, int, const QString& content) {
        FClient->SetOnRecNotice(nullptr);
        seen << tag + content;
    });
    Deliver(10008, QStringLiteral(R"({"content":"!"})"));
    Deliver(10008, QStringLiteral(R"({"content":"?"})"));
    // Only the first notice reaches the handler; the second finds none installed.
    QCOMPARE(seen, QStringList{tag + QStringLiteral("!")});
}

QTEST_MAIN(TestAppClientInbound)
#include "tst_appclient_inbound.moc"
