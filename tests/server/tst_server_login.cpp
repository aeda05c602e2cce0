// Logging in to the real server: refusals, the answer, friend lists per user
// type, presence, the login log, replacing a dead session, idle time-out and
// a restart that loses nothing.
#include "TRawClient.h"
#include "TServerTest.h"
#include "TTestUser.h"

#include "TJsonReader.h"
#include "TJsonWriter.h"
#include "TVrxClient.h"

#include <QSqlQuery>

// Test slots log in their own users against one server process started in initTestCase. The
// accounts, departments and relations they check (kh01, zj01, kf01 and so on) come from the
// database that process serves. Rows one test changes, such as kh03's UseFlag, stay changed for
// the tests after it.
class TestServerLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusals_data();
    void refusals();
    void tooOldClientIsRefused();
    void loginAnswerCarriesAccountAndSettings();
    void friendListsFollowWhoSeesWhom_data();
    void friendListsFollowWhoSeesWhom();
    void presenceReachesFriendsOnly();
    void secondLoginIsRefusedUntilTheFirstFallsSilent();
    void loginLogIsWritten();
    void silentConnectionsAreClosed();
    void restartKeepsEverything();

private:
    QStringList FriendIds(TTestUser& user);

    // The one server under test, shared by every slot; restartKeepsEverything restarts it in place
    // rather than making a new one.
    TServerProcess FServer;
};

void TestServerLogin::initTestCase()
{
    KV_REQUIRE_DATABASE();
    // ReplaceSilentSeconds=1 lets secondLoginIsRefusedUntilTheFirstFallsSilent take over a dead
    // session after a 1500 ms wait. IdleSeconds=8 keeps silentConnectionsAreClosed inside its
    // 15000 ms wait. The [Login] values are the ones loginAnswerCarriesAccountAndSettings reads
    // back from the answer.
    const QString error =
        FServer.Start(QStringLiteral("[Login]\nFtpHost=127.0.0.1\nFtpPort=2121\nFtpUser=kvftp\n"
                                     "ImageWebRoot=http://127.0.0.1/chat/images/\n"
                                     "[Limits]\nReplaceSilentSeconds=1\nIdleSeconds=8\n"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Every credential failure gives errorid 5, so the answer does not tell a wrong password from an
// unknown or empty account. 6 marks a barred account, and the last row expects success because the
// account name is matched regardless of case.
void TestServerLogin::refusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("errorid");
    QTest::newRow("wrong password") << QStringLiteral("kh01") << QStringLiteral("wrong") << 5;
    QTest::newRow("unknown account") << QStringLiteral("nobody") << QString() << 5;
    QTest::newRow("empty account") << QString() << QString() << 5;
    QTest::newRow("empty password") << QStringLiteral("kh01") << QStringLiteral("") << 5;
    QTest::newRow("barred account") << QStringLiteral("kh03") << QString() << 6;
    QTest::newRow("other case of the name") << QStringLiteral("KH02") << QString() << 0;
}

void TestServerLogin::refusals()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, errorid);
    // Bars kh03 before every row, so the "barred account" row does not depend on the database's
    // starting state; nothing here clears the flag again.
    QSqlQuery(FServer.Db()).exec(QStringLiteral("update t_operator set UseFlag = 0 where OperID = 'kh03'"));
    TTestUser client(FServer, user, password);
    QCOMPARE(client.Login(), errorid);
}

void TestServerLogin::tooOldClientIsRefused()
{
    // A login sent by hand with the extra argument 49. silentConnectionsAreClosed sends the same
    // login without it and is accepted, so the refusal here follows from that argument alone.
    TRawClient raw(FServer.Port());
    raw.Send(10018, TJsonWriter().AddText("userid", u"kh01").AddText("userpwd", u"demo-pass-1").Text(), 49);
    // The inner text is compared exactly, so any further member in the refusal besides errorid 4
    // fails the test.
    QCOMPARE(raw.WaitForCode(10018), QStringLiteral("{\"errorid\":4}"));
}

void TestServerLogin::loginAnswerCarriesAccountAndSettings()
{
    TTestUser kh01(FServer, QStringLiteral("kh01"));
    QCOMPARE(kh01.Login(), 0);
    // A reference into the client, so it reads what the login answer filled in for this session.
    const TMeInfo& me = kh01.Client().MeInfo;
    QCOMPARE(me.UserType, 1);
    QCOMPARE(me.Deptid, QStringLiteral("0001"));
    QCOMPARE(me.DeptName, QStringLiteral("青禾远帆营业一部"));
    QCOMPARE(me.NickName, QStringLiteral("张伟"));
    QCOMPARE(me.OperName, QStringLiteral("张伟"));
    QCOMPARE(me.PhoneNum, QStringLiteral("13900000011"));
    QCOMPARE(me.Belong, QStringLiteral("0301"));
    QVERIFY(me.IBTeach);
    QVERIFY(me.IfOpen);
    QVERIFY(!me.Vipedate.isEmpty());
    QCOMPARE(me.OnlineTime, 3.0); // 60 + 120 minutes in the login log
    QCOMPARE(me.EnumModule, QStringLiteral("0"));
    const TServerSettings& s = kh01.Client().Settings();
    QCOMPARE(s.FtpHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(s.FtpPort, 2121);
    QCOMPARE(s.FtpUser, QStringLiteral("kvftp"));
    QCOMPARE(s.FtpPwd, QStringLiteral("ftp-secret")); // from the environment, never a file
    QCOMPARE(s.ImageWebRoot, QStringLiteral("http://127.0.0.1/chat/images/"));
    // Only the format yyyy-MM-dd HH:mm:ss is checked, not how close the server's time is to the
    // local clock.
    QVERIFY(QDateTime::fromString(s.SysTime, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    // The login answer's list and the one asked for afterwards agree.
    QVERIFY(!kh01.WaitFor(QStringLiteral("ImFriendList|")).isEmpty());
    // Read after the friend-list event has arrived, so the check covers the list held by then.
    QVERIFY(me.UserList.contains(QLatin1String("\"userid\":\"zj01\"")));
}

// Friend ids from the list held in MeInfo.UserList, sorted so the server's order does not matter.
// A list that fails to parse gives an empty result, which no data row expects, so the comparison
// fails instead of passing.
QStringList TestServerLogin::FriendIds(TTestUser& user)
{
    TJsonReader reader;
    if (!reader.Parse(user.Client().MeInfo.UserList))
        return {};
    const TJsonArray list = reader.Root().Array("userlist");
    QStringList ids;
    for (qsizetype i = 0; i < list.Count(); ++i)
        ids.append(list.Object(i).Text("userid"));
    ids.sort();
    return ids;
}

// Expected lists are written in sorted order because FriendIds sorts. kh04, a customer of the
// other department, sees only zj02, and admin sees all nine other accounts.
void TestServerLogin::friendListsFollowWhoSeesWhom_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("friends");
    // Customer: staff of the department, its adviser, its experts.
    QTest::newRow("customer") << QStringLiteral("kh01")
                              << QStringList{QStringLiteral("gw01"), QStringLiteral("kf01"),
                                             QStringLiteral("zj01")};
    // Expert: related customers and advisers, department staff.
    QTest::newRow("expert") << QStringLiteral("zj01")
                            << QStringList{QStringLiteral("gw01"), QStringLiteral("kf01"),
                                           QStringLiteral("kh01"), QStringLiteral("kh02")};
    // Adviser: its customers, its experts, department staff.
    QTest::newRow("adviser") << QStringLiteral("gw01")
                             << QStringList{QStringLiteral("kf01"), QStringLiteral("kh01"),
                                            QStringLiteral("kh02"), QStringLiteral("kh03"),
                                            QStringLiteral("zj01")};
    // Staff: every account of the department.
    QTest::newRow("staff") << QStringLiteral("kf01")
                           << QStringList{QStringLiteral("gw01"), QStringLiteral("kh01"),
                                          QStringLiteral("kh02"), QStringLiteral("kh03"),
                                          QStringLiteral("zj01")};
    QTest::newRow("customer of the other department")
        << QStringLiteral("kh04") << QStringList{QStringLiteral("zj02")};
    QTest::newRow("administrator") << QStringLiteral("admin")
                                   << QStringList{QStringLiteral("gw01"), QStringLiteral("kf01"),
                                                  QStringLiteral("kh01"), QStringLiteral("kh02"),
                                                  QStringLiteral("kh03"), QStringLiteral("kh04"),
                                                  QStringLiteral("kh05"), QStringLiteral("zj01"),
                                                  QStringLiteral("zj02")};
}

void TestServerLogin::friendListsFollowWhoSeesWhom()
{
    QFETCH(QString, user);
    QFETCH(QStringList, friends);
    TTestUser client(FServer, user);
    QCOMPARE(client.Login(), 0);
    // Waits for the friend-list event so FriendIds reads the list the server sent for this
    // session.
    QVERIFY(!client.WaitFor(QStringLiteral("ImFriendList|")).isEmpty());
    QCOMPARE(FriendIds(client), friends);
}

void TestServerLogin::presenceReachesFriendsOnly()
{
    // kf01 is staff of kh02's department and zj02 belongs to the other one, so only kf01 should
    // hear kh02 come and go.
    TTestUser kf01(FServer, QStringLiteral("kf01"));
    TTestUser zj02(FServer, QStringLiteral("zj02"));
    QCOMPARE(kf01.Login(), 0);
    QCOMPARE(zj02.Login(), 0);
    {
        TTestUser kh02(FServer, QStringLiteral("kh02"));
        QCOMPARE(kh02.Login(), 0);
        const QString online = kf01.WaitFor(QStringLiteral("UserState|1|"));
        // A presence line reads UserState|1|count|userid|nickname|state; section 3 onward is the
        // account, its nickname and 1 for online.
        QCOMPARE(online.section(QLatin1Char('|'), 3), QStringLiteral("kh02|李娜|1"));
        QCOMPARE(online.section(QLatin1Char('|'), 2, 2).toInt(), 3); // three online now
        // Clears the online event so the next WaitFor cannot return it instead of the offline one.
        kf01.ClearEvents();
    }
    // kh02's TTestUser has gone out of scope; the test expects that to end its session and report
    // state 0 to kf01.
    const QString offline = kf01.WaitFor(QStringLiteral("UserState|1|"));
    QCOMPARE(offline.section(QLatin1Char('|'), 3), QStringLiteral("kh02|李娜|0"));
    // By the time kf01 has the offline line, zj02 has been online through both changes, so an
    // empty match means it was told of neither.
    QVERIFY(zj02.Matching(QStringLiteral("UserState|")).isEmpty());
}

void TestServerLogin::secondLoginIsRefusedUntilTheFirstFallsSilent()
{
    TTestUser first(FServer, QStringLiteral("gw01"));
    QCOMPARE(first.Login(), 0);
    // Detaches the first client's receive handler; the test relies on this to make the first
    // session fall silent.
    first.Client().Transport().SetOnReceiveDataSuccessEvent(nullptr);
    TTestUser second(FServer, QStringLiteral("gw01"));
    // A second login of gw01 gets 1 while the first session is still counted as live.
    QCOMPARE(second.Login(), 1);
    // Once the first session has said nothing for longer than allowed, it gives way.
    QTest::qWait(1500);
    QCOMPARE(second.Login(), 0);
    // The replaced session is told it was disconnected.
    QVERIFY(!first.WaitFor(QStringLiteral("DisConnect")).isEmpty());
}

void TestServerLogin::loginLogIsWritten()
{
    QSqlQuery before(FServer.Db());
    QVERIFY(before.exec(QStringLiteral("select logintimes from t_operator where OperID = 'zj02'")) &&
            before.next());
    const int times = before.value(0).toInt();
    before.finish(); // an open statement would keep reading the old snapshot
    {
        TTestUser zj02(FServer, QStringLiteral("zj02"));
        QCOMPARE(zj02.Login(), 0);
        zj02.Client().DisConnect();
    }
    // The lambda runs again until a closed login row for zj02 exists or 5000 ms pass, as the row
    // may be written after the disconnect returns.
    QTRY_VERIFY_WITH_TIMEOUT(
        [this] {
            QSqlQuery q(FServer.Db());
            return q.exec(QStringLiteral("select count(*) from t_login_log where OperID = 'zj02' and "
                                         "DownLoginDate is not null")) &&
                   q.next() && q.value(0).toInt() >= 1;
        }(),
        5000);
    QSqlQuery after(FServer.Db());
    QVERIFY(
        after.exec(QStringLiteral("select logintimes, LoginDate from t_operator where OperID = 'zj02'")) &&
        after.next());
    // logintimes grows with each login; comparing against the value read before avoids assuming a
    // fixed count.
    QVERIFY(after.value(0).toInt() > times);
    QVERIFY(!after.value(1).isNull());
}

void TestServerLogin::silentConnectionsAreClosed()
{
    TTestUser kf01(FServer, QStringLiteral("kf01"));
    QCOMPARE(kf01.Login(), 0);
    TRawClient silent(FServer.Port());
    // The same login as in tooOldClientIsRefused without the extra argument; after it the raw
    // client sends nothing more.
    silent.Send(10018, TJsonWriter().AddText("userid", u"kh01").AddText("userpwd", u"demo-pass-1").Text());
    QVERIFY(!silent.WaitForCode(10018).isNull());
    // kh01 coming online reaches kf01, staff of its department, which proves the session exists
    // before it is left idle.
    QVERIFY(!kf01.WaitFor(QStringLiteral("UserState|1|")).isEmpty());
    kf01.ClearEvents();
    // Nothing more is sent: the server closes it and tells its friends.
    QVERIFY(silent.WaitForClose(15000));
    const QString offline = kf01.WaitFor(QStringLiteral("UserState|1|"), 5000);
    // On failure the message lists every event kf01 recorded, showing what arrived instead.
    QVERIFY2(offline.endsWith(QStringLiteral("|kh01|张伟|0")),
             qPrintable(kf01.Recorder().Events.join(QLatin1Char('\n'))));
}

void TestServerLogin::restartKeepsEverything()
{
    {
        // The message and the new room are made before the restart and must come back from storage
        // afterwards.
        TTestUser zj01(FServer, QStringLiteral("zj01"));
        QVERIFY(zj01.LoginAndConnect());
        QVERIFY(zj01.EnterRoom(1));
        TMessageItem item;
        item.RoomID = 1;
        item.Content = QStringLiteral("重启之前的消息");
        zj01.Client().SendMes(item);
        QVERIFY(!zj01.WaitFor(QStringLiteral("RecMes|1|")).isEmpty());
        zj01.Client().CreateRoom(QStringLiteral("重启测试课堂"), QString(), QString(), QString(),
                                 QStringLiteral("zj01"), QStringLiteral("0001"), QString(),
                                 QStringLiteral("1"));
        QVERIFY(!zj01.WaitFor(QStringLiteral("CreateRoom|")).isEmpty());
    }
    const QString error = FServer.Restart();
    // As with Start, an empty text means the restart succeeded.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    TTestUser kh01(FServer, QStringLiteral("kh01"));
    QVERIFY(kh01.LoginAndConnect());
    QVERIFY(!kh01.WaitFor(QStringLiteral("AddRoomItem|")).isEmpty());
    // Rooms may arrive as several AddRoomItem lines, so the check is retried until one of them
    // names the room created before the restart.
    QTRY_VERIFY(
        !kh01.Matching(QStringLiteral("AddRoomItem|")).filter(QStringLiteral("重启测试课堂")).isEmpty());
    QVERIFY(kh01.EnterRoom(1));
    // Entering room 1 replays its history, which must include the message sent before the restart.
    const QString replay = kh01.WaitFor(QStringLiteral("RecMes|1|"));
    QVERIFY(replay.contains(QStringLiteral("重启之前的消息")));
    QVERIFY(replay.endsWith(QLatin1String("|0|1"))); // public, replayed as history
}

QTEST_MAIN(TestServerLogin)
#include "tst_server_login.moc"
