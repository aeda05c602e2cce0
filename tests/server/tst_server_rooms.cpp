// Rooms on the real server: lists per department, entry rules, fan-out,
// private messages, history replay, and every right a room change needs.
#include "TServerTest.h"
#include "TTestUser.h"

#include <QRegularExpression>
#include <QSqlQuery>

class TestServerRooms : public QObject
{
    Q_OBJECT

private slots:
    // Starts one server for every slot, with HistoryCount set to 5 so the replay test below can
    // count exactly how many items come back on entry.
    void initTestCase();
    void roomListsFollowTheDepartment_data();
    void roomListsFollowTheDepartment();
    void passwordsGoOnlyToThoseWhoMayEdit();
    void entryRules_data();
    void entryRules();
    void publicMessagesReachEveryMemberAndPrivateOnesTwo();
    void enteringReplaysHistory();
    void instructionsNeedARoomRight();
    void creatingRooms();
    void editingAndDeletingRooms();
    void assistantsKicksAndTheBlacklist();
    void leavingUpdatesTheOthers();
    void boxAndVisits();

private:
    // Reads the room ids from the AddRoomItem lines the client has received so far, kept in
    // arrival order.
    static QStringList RoomIds(const TTestUser& user);
    // Builds a chat message for the given room. A non-empty `to` makes it private to that user; an
    // empty one makes it public.
    static TMessageItem Message(int room, const QString& text, const QString& to = QString());

    // One server process is shared by all slots, so rooms, messages, lists and visit counts
    // written by an earlier slot are still there in later ones.
    TServerProcess FServer;
};

void TestServerRooms::initTestCase()
{
    KV_REQUIRE_DATABASE();
    // Start returns an error text: empty means the server is up, and otherwise the text is printed
    // when the check fails.
    const QString error = FServer.Start(QStringLiteral("[Limits]\nHistoryCount=5\n"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QStringList TestServerRooms::RoomIds(const TTestUser& user)
{
    QStringList ids;
    // Each line is '|'-separated, and section(1, 1) takes the field right after the command name.
    // For example, "AddRoomItem|2|..." yields "2".
    for (const QString& line : user.Matching(QStringLiteral("AddRoomItem|")))
        ids.append(line.section(QLatin1Char('|'), 1, 1));
    return ids;
}

TMessageItem TestServerRooms::Message(int room, const QString& text, const QString& to)
{
    TMessageItem item;
    item.RoomID = room;
    item.Content = text;
    item.ToUser = to;
    // The private flag follows the recipient field alone, so a caller never sets the two out of
    // step.
    item.IsAlone = !to.isEmpty();
    item.FromUser = QStringLiteral("somebody-else"); // the server names the real sender
    return item;
}

// Each row pairs a login with the room ids it must be sent, in the order the server sends them.
void TestServerRooms::roomListsFollowTheDepartment_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("rooms");
    QTest::newRow("customer of 0001")
        << QStringLiteral("kh01") << QStringList{QStringLiteral("1"), QStringLiteral("2")};
    QTest::newRow("expert of 0002") << QStringLiteral("zj02") << QStringList{QStringLiteral("3")};
    QTest::newRow("administrator") << QStringLiteral("admin")
                                   << QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                                  QStringLiteral("3")};
}

void TestServerRooms::roomListsFollowTheDepartment()
{
    QFETCH(QString, user);
    QFETCH(QStringList, rooms);
    TTestUser client(FServer, user);
    QVERIFY(client.LoginAndConnect());
    // QTRY_COMPARE polls until enough ids have arrived. The short wait then lets any further items
    // land before the first rooms.size() ids are compared in order.
    QTRY_COMPARE(RoomIds(client).size(), rooms.size());
    QTest::qWait(100);
    QCOMPARE(RoomIds(client).mid(0, rooms.size()), rooms);
}

void TestServerRooms::passwordsGoOnlyToThoseWhoMayEdit()
{
    TTestUser kh01(FServer, QStringLiteral("kh01"));
    TTestUser zj01(FServer, QStringLiteral("zj01"));
    QVERIFY(kh01.LoginAndConnect());
    QVERIFY(zj01.LoginAndConnect());
    // Fields: 9 RoomPwd, 10 NeedPwd.
    const QString seenByCustomer = kh01.WaitFor(QStringLiteral("AddRoomItem|2|"));
    const QString seenByCreator = zj01.WaitFor(QStringLiteral("AddRoomItem|2|"));
    // section(10, 11) joins two fields with '|'. A customer gets "|1": a blank password, with a
    // password still required. The creator zj01 gets "8888|1", the actual password.
    QCOMPARE(seenByCustomer.section(QLatin1Char('|'), 10, 11), QStringLiteral("|1"));
    QCOMPARE(seenByCreator.section(QLatin1Char('|'), 10, 11), QStringLiteral("8888|1"));
}

void TestServerRooms::entryRules_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal"); // empty: enters
    // For room 2, the missing and wrong password rows are refused. The VIP, creator and staff rows
    // enter without any password, and kh02 enters only with "8888".
    QTest::newRow("no password needed") << QStringLiteral("kh02") << 1 << QString() << QString();
    QTest::newRow("password missing")
        << QStringLiteral("kh02") << 2 << QString() << QStringLiteral("专家课堂密码错误！");
    QTest::newRow("wrong password") << QStringLiteral("kh02") << 2 << QStringLiteral("1234")
                                    << QStringLiteral("专家课堂密码错误！");
    QTest::newRow("right password") << QStringLiteral("kh02") << 2 << QStringLiteral("8888") << QString();
    QTest::newRow("VIP of the room's organisation") << QStringLiteral("kh01") << 2 << QString() << QString();
    QTest::newRow("creator") << QStringLiteral("zj01") << 2 << QString() << QString();
    QTest::newRow("staff") << QStringLiteral("kf01") << 2 << QString() << QString();
    // Another department's room and an id that does not exist get the same refusal text, so a
    // caller cannot tell them apart.
    QTest::newRow("other department")
        << QStringLiteral("kh04") << 1 << QString() << QStringLiteral("该专家课堂不存在！");
    QTest::newRow("no such room") << QStringLiteral("kh01") << 999 << QString()
                                  << QStringLiteral("该专家课堂不存在！");
}

void TestServerRooms::entryRules()
{
    QFETCH(QString, user);
    QFETCH(int, room);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    TTestUser client(FServer, user);
    QVERIFY(client.LoginAndConnect());
    // Only the room id and the password are filled in; the other request fields are left empty.
    client.Client().EnterRoom(QString(), room, QString(), password, QString(), QString());
    const QString answer = client.WaitFor(QStringLiteral("EnterRoom|"));
    if (refusal.isEmpty()) {
        // On success the answer starts with the entering user's id, and a member-list item for
        // that room must follow.
        QVERIFY2(answer.startsWith(QStringLiteral("EnterRoom|") + user + QLatin1Char('|')),
                 qPrintable(answer));
        QVERIFY(!client.WaitFor(QStringLiteral("AddRoomUserItem|%1|1|").arg(room)).isEmpty());
    } else {
        // A refusal puts "null" where the user id would be, keeps the room id, and ends with the
        // refusal text.
        QVERIFY2(answer.startsWith(QStringLiteral("EnterRoom|null|%1|").arg(room)), qPrintable(answer));
        QVERIFY(answer.endsWith(QLatin1Char('|') + refusal));
    }
}

void TestServerRooms::publicMessagesReachEveryMemberAndPrivateOnesTwo()
{
    TTestUser zj01(FServer, QStringLiteral("zj01"));
    TTestUser kh01(FServer, QStringLiteral("kh01"));
    TTestUser kh02(FServer, QStringLiteral("kh02"));
    // Events from login and entry are cleared so that each WaitFor below sees only the messages
    // sent afterwards.
    for (TTestUser* u : {&zj01, &kh01, &kh02}) {
        QVERIFY(u->LoginAndConnect());
        QVERIFY(u->EnterRoom(1));
        u->ClearEvents();
    }
    // The text holds quotes, a backslash and a slash, to check that they reach every member
    // unchanged.
    zj01.Client().SendMes(Message(1, QStringLiteral("大家好 \"引号\" \\ / 斜杠")));
    for (TTestUser* u : {&zj01, &kh01, &kh02}) {
        const QString got = u->WaitFor(QStringLiteral("RecMes|1|"));
        // Sender, its type and teacher flag come from the session, not the request.
        QVERIFY2(got.startsWith(QStringLiteral("RecMes|1|0001|zj01||2|")), qPrintable(got));
        QVERIFY(got.contains(QStringLiteral("|陈立峰老师|")));
        QVERIFY(got.contains(QStringLiteral("|大家好 \"引号\" \\ / 斜杠|")));
        // Live public copies end "|0|0". The private copy below ends "|1|0", and history replays
        // in enteringReplaysHistory end "|0|1".
        QVERIFY(got.endsWith(QLatin1String("|0|0")));
        u->ClearEvents();
    }

    zj01.Client().SendMes(Message(1, QStringLiteral("只对你说"), QStringLiteral("kh01")));
    // The sender gets its own copy of the private message and the named recipient gets one. kh02,
    // also in the room, must still have none after 200 ms.
    QVERIFY(zj01.WaitFor(QStringLiteral("RecMes|1|")).endsWith(QLatin1String("|1|0")));
    QVERIFY(kh01.WaitFor(QStringLiteral("RecMes|1|")).contains(QStringLiteral("|zj01|kh01|")));
    QTest::qWait(200);
    QVERIFY(kh02.Matching(QStringLiteral("RecMes|")).isEmpty());

    // A private message to someone outside the room goes nowhere.
    zj01.ClearEvents();
    // kh03 is not in room 1, so not even the sender receives an echo.
    zj01.Client().SendMes(Message(1, QStringLiteral("不在房间"), QStringLiteral("kh03")));
    QTest::qWait(200);
    QVERIFY(zj01.Matching(QStringLiteral("RecMes|")).isEmpty());
}

void TestServerRooms::enteringReplaysHistory()
{
    TTestUser zj01(FServer, QStringLiteral("zj01"));
    QVERIFY(zj01.LoginAndConnect());
    QVERIFY(zj01.EnterRoom(1));
    // Seven messages and then one instruction make eight items, more than the HistoryCount of 5.
    for (int i = 1; i <= 7; ++i)
        zj01.Client().SendMes(Message(1, QStringLiteral("第%1条").arg(i)));
    TOrderItem order;
    order.RoomID = 1;
    order.Content = QStringLiteral("买入螺纹钢");
    order.HideString = QStringLiteral("rb2605");
    zj01.Client().SendCmd(order);
    // Only the live ones: entering replayed earlier tests' messages as history.
    QTRY_COMPARE(
        zj01.Matching(QStringLiteral("RecMes|1|")).filter(QRegularExpression(QStringLiteral("\\|0$"))).size(),
        7);
    QVERIFY(!zj01.WaitFor(QStringLiteral("RecCmd|1|")).isEmpty());

    TTestUser gw01(FServer, QStringLiteral("gw01"));
    QVERIFY(gw01.LoginAndConnect());
    QVERIFY(gw01.EnterRoom(1));
    // The last five (HistoryCount) of messages and instructions, oldest first, flagged as history.
    QTRY_COMPARE(gw01.Matching(QStringLiteral("RecMes|1|")).size() +
                     gw01.Matching(QStringLiteral("RecCmd|1|")).size(),
                 5);
    // Worked count: the last five items are messages 4 to 7 plus the instruction sent after them,
    // so 4 RecMes and 1 RecCmd add up to 5.
    const QStringList replayed = gw01.Matching(QStringLiteral("RecMes|1|"));
    QVERIFY(replayed.first().contains(QStringLiteral("|第4条|")));
    QVERIFY(replayed.last().contains(QStringLiteral("|第7条|")));
    for (const QString& line : replayed)
        QVERIFY(line.endsWith(QLatin1String("|0|1")));
    const QString command = gw01.Matching(QStringLiteral("RecCmd|1|")).first();
    QVERIFY(command.contains(QStringLiteral("|买入螺纹钢|")));
    // In the replayed instruction, the field after the hidden string is 1, marking it as history.
    QVERIFY(command.contains(QStringLiteral("|rb2605|1|")));
}

void TestServerRooms::instructionsNeedARoomRight()
{
    TTestUser zj01(FServer, QStringLiteral("zj01"));
    TTestUser kh02(FServer, QStringLiteral("kh02"));
    for (TTestUser* u : {&zj01, &kh02}) {
        QVERIFY(u->LoginAndConnect());
        QVERIFY(u->EnterRoom(1));
        u->ClearEvents();
    }
    TOrderItem order;
    order.RoomID = 1;
    order.Content = QStringLiteral("客户冒充的指令");
    // A customer's instruction is dropped. After 200 ms neither the sender nor the expert has
    // received any RecCmd.
    kh02.Client().SendCmd(order);
    QTest::qWait(200);
    QVERIFY(zj01.Matching(QStringLiteral("RecCmd|")).isEmpty());
    QVERIFY(kh02.Matching(QStringLiteral("RecCmd|")).isEmpty());

    order.Content = QStringLiteral("专家的指令");
    zj01.Client().SendCmd(order);
    // The expert's instruction reaches the customer with department 0001 and sender zj01 at the
    // head of the line.
    QVERIFY(kh02.WaitFor(QStringLiteral("RecCmd|1|0001|zj01|")).contains(QStringLiteral("专家的指令")));
}

void TestServerRooms::creatingRooms()
{
    TTestUser kh01(FServer, QStringLiteral("kh01"));
    TTestUser zj01(FServer, QStringLiteral("zj01"));
    TTestUser kf01(FServer, QStringLiteral("kf01"));
    TTestUser zj02(FServer, QStringLiteral("zj02"));
    for (TTestUser* u : {&kh01, &zj01, &kf01, &zj02}) {
        QVERIFY(u->LoginAndConnect());
        u->ClearEvents();
    }
    // Wraps CreateRoom with a fixed topic, notice and department 0001. Only the sending client,
    // the room name and the named creator vary between calls.
    auto create = [](TTestUser& u, const QString& name, const QString& creator) {
        u.Client().CreateRoom(name, QString(), QStringLiteral("主题"), QStringLiteral("公告"), creator,
                              QStringLiteral("0001"), QStringLiteral("0000"), QStringLiteral("1"));
    };
    // A customer is refused even when naming itself as creator. An expert naming another expert as
    // creator is refused as well.
    create(kh01, QStringLiteral("客户的课堂"), QStringLiteral("kh01"));
    QCOMPARE(kh01.WaitFor(QStringLiteral("CreateRoom|")),
             QStringLiteral("CreateRoom|null|您没有创建专家课堂的权限！"));
    kh01.ClearEvents();
    create(zj01, QStringLiteral("替别人建"), QStringLiteral("zj02"));
    QCOMPARE(zj01.WaitFor(QStringLiteral("CreateRoom|")),
             QStringLiteral("CreateRoom|null|您没有创建专家课堂的权限！"));
    zj01.ClearEvents();

    // Creating a room for oneself succeeds. The reply carries the name, the creator and the
    // creator's display name.
    create(zj01, QStringLiteral("专家自己的课堂"), QStringLiteral("zj01"));
    const QString own = zj01.WaitFor(QStringLiteral("CreateRoom|"));
    QVERIFY2(own.contains(QStringLiteral("|专家自己的课堂|0|")) &&
                 own.contains(QStringLiteral("|zj01|陈立峰老师|")),
             qPrintable(own));
    QVERIFY(own.endsWith(QLatin1String("|zj01|0|0|0|0|1|"))); // WorkUser is the requester
    // Those who see the department hear of it; the other department does not.
    QVERIFY(kh01.WaitFor(QStringLiteral("CreateRoom|")).contains(QStringLiteral("专家自己的课堂")));
    QVERIFY(kf01.WaitFor(QStringLiteral("CreateRoom|")).contains(QStringLiteral("专家自己的课堂")));
    QTest::qWait(100);
    QVERIFY(zj02.Matching(QStringLiteral("CreateRoom|")).isEmpty());

    kf01.ClearEvents();
    // Staff may create a room for an expert. The creator stays zj01, while the trailing user field
    // names kf01, the requester.
    create(kf01, QStringLiteral("客服替专家建"), QStringLiteral("zj01"));
    const QString byStaff = kf01.WaitFor(QStringLiteral("CreateRoom|"));
    QVERIFY2(byStaff.contains(QStringLiteral("|zj01|陈立峰老师|")) &&
                 byStaff.endsWith(QLatin1String("|kf01|0|0|0|0|1|")),
             qPrintable(byStaff));
}

void TestServerRooms::editingAndDeletingRooms()
{
    TTestUser zj01(FServer, QStringLiteral("zj01"));
    TTestUser kh01(FServer, QStringLiteral("kh01"));
    TTestUser kf01(FServer, QStringLiteral("kf01"));
    for (TTestUser* u : {&zj01, &kh01, &kf01}) {
        QVERIFY(u->LoginAndConnect());
        u->ClearEvents();
    }
    // A customer may not edit room 1, and zj01 may not edit room 3, which belongs to zj02 in
    // department 0002. Both get the same refusal.
    kh01.Client().EditRoom(1, QStringLiteral("改名"), QString(), QString(), QString(), QStringLiteral("1"),
                           QStringLiteral("0001"), QStringLiteral("zj01"));
    QCOMPARE(kh01.WaitFor(QStringLiteral("EditRoom|")),
             QStringLiteral("EditRoom|null|您没有修改该专家课堂的权限！"));
    zj01.Client().EditRoom(3, QStringLiteral("别人的"), QString(), QString(), QString(), QStringLiteral("1"),
                           QStringLiteral("0002"), QStringLiteral("zj02"));
    QCOMPARE(zj01.WaitFor(QStringLiteral("EditRoom|")),
             QStringLiteral("EditRoom|null|您没有修改该专家课堂的权限！"));
    zj01.ClearEvents();

    // The creator's edit goes back to itself and out to kh01 in the same department, each carrying
    // the new topic.
    zj01.Client().EditRoom(1, QStringLiteral("黑色系实战课堂"), QString(), QStringLiteral("今日主题：铁矿石"),
                           QStringLiteral("0000"), QStringLiteral("1"), QStringLiteral("0001"),
                           QStringLiteral("zj01"));
    QVERIFY(zj01.WaitFor(QStringLiteral("EditRoom|1|")).contains(QStringLiteral("|今日主题：铁矿石|")));
    QVERIFY(kh01.WaitFor(QStringLiteral("EditRoom|1|")).contains(QStringLiteral("|今日主题：铁矿石|")));

    // Deleting is for staff and administrators only.
    kf01.Client().CreateRoom(QStringLiteral("待删除"), QString(), QString(), QString(),
                             QStringLiteral("zj01"), QStringLiteral("0001"), QString(), QStringLiteral("1"));
    // Field 1 of the CreateRoom reply is the new room's id. It must be above 3, the highest id
    // seen in the room-list rows.
    const int doomed = kf01.WaitFor(QStringLiteral("CreateRoom|")).section(QLatin1Char('|'), 1, 1).toInt();
    QVERIFY(doomed > 3);
    zj01.Client().DeleteRoom(doomed, QStringLiteral("zj01"));
    // The expert's attempt comes back only to itself, with 0 in its flag field. The staff delete
    // is announced to kh01 with 1 in that field.
    QCOMPARE(zj01.WaitFor(QStringLiteral("DeleteRoom|")), QStringLiteral("DeleteRoom|zj01|0|%1").arg(doomed));
    kf01.Client().DeleteRoom(doomed, QStringLiteral("zj01"));
    QCOMPARE(kh01.WaitFor(QStringLiteral("DeleteRoom|")), QStringLiteral("DeleteRoom|kf01|1|%1").arg(doomed));
    QSqlQuery q(FServer.Db());
    // The database check confirms that the deleted room's row is gone, not just hidden from the
    // clients.
    QVERIFY(q.exec(QStringLiteral("select count(*) from T_ChatRoom where RoomID = %1").arg(doomed)) &&
            q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void TestServerRooms::assistantsKicksAndTheBlacklist()
{
    TTestUser zj01(FServer, QStringLiteral("zj01"));
    TTestUser kh01(FServer, QStringLiteral("kh01"));
    TTestUser kh03(FServer, QStringLiteral("kh03"));
    // kh03's UseFlag is set to 1 in t_operator before it logs in.
    QSqlQuery(FServer.Db()).exec(QStringLiteral("update t_operator set UseFlag = 1 where OperID = 'kh03'"));
    for (TTestUser* u : {&zj01, &kh01, &kh03}) {
        QVERIFY(u->LoginAndConnect());
        QVERIFY(u->EnterRoom(1));
        u->ClearEvents();
    }
    // A customer can neither kick nor appoint.
    kh01.Client().KickUser(1, QStringLiteral("kh03"), QStringLiteral("0001"));
    kh01.Client().SetAssistant(1, QStringLiteral("kh01"), QStringLiteral("0001"));
    // Neither refused request produces any event within 200 ms, on the target or on the sender.
    QTest::qWait(200);
    QVERIFY(kh03.Matching(QStringLiteral("KickUser|")).isEmpty());
    QVERIFY(kh01.Matching(QStringLiteral("SetAssistant|")).isEmpty());

    zj01.Client().SetAssistant(1, QStringLiteral("kh01"), QStringLiteral("0001"));
    // The reply reads: room, appointed user, an empty field, then the department.
    QCOMPARE(kh01.WaitFor(QStringLiteral("SetAssistant|")), QStringLiteral("SetAssistant|1|kh01||0001"));
    // Now an assistant, kh01 may put kh03 out.
    kh01.Client().KickUser(1, QStringLiteral("kh03"), QStringLiteral("0001"));
    QCOMPARE(kh03.WaitFor(QStringLiteral("KickUser|")), QStringLiteral("KickUser|1|kh03||0001"));
    // zj01, still in the room, is sent an ExitRoom for room 1 when kh03 is put out.
    QVERIFY(!zj01.WaitFor(QStringLiteral("ExitRoom|1|1|")).isEmpty());
    // The blacklist keeps kh03 out, whatever it sends.
    kh03.ClearEvents();
    kh03.Client().EnterRoom(QStringLiteral("0001"), 1, QStringLiteral("zj01"), QString(), QString(),
                            QString());
    // The blacklist refusal text ends the EnterRoom answer.
    QVERIFY(kh03.WaitFor(QStringLiteral("EnterRoom|"))
                .endsWith(QStringLiteral("|您已经被加入该专家课堂的黑名单了！")));
    // The creator cannot be put out by an assistant.
    kh01.Client().KickUser(1, QStringLiteral("zj01"), QStringLiteral("0001"));
    QTest::qWait(200);
    // Only a KickUser naming zj01 would show a kick. Nothing must arrive within 200 ms.
    QVERIFY(zj01.Matching(QStringLiteral("KickUser|1|zj01")).isEmpty());
    // Lists replaced whole by the creator reach the members and the database.
    zj01.Client().ChageBackList(1, QStringLiteral("|"), QStringLiteral("0001"));
    // Worked format: the list "|" sits between the room and department fields, so "1", "|", "|",
    // "|", "0001" gives "ChageBackList|1|||0001".
    QCOMPARE(kh01.WaitFor(QStringLiteral("ChageBackList|")), QStringLiteral("ChageBackList|1|||0001"));
    zj01.Client().ChageAssistant(1, QStringLiteral("|kf01|"), QStringLiteral("0001"));
    // The new assistant list "|kf01|" is sent inside the line as it is. kh01 still receives it as
    // a member, even though it has just been dropped as assistant.
    QCOMPARE(kh01.WaitFor(QStringLiteral("ChageAssistant|")), QStringLiteral("ChageAssistant|1||kf01||0001"));
    QSqlQuery q(FServer.Db());
    QVERIFY(q.exec(QStringLiteral("select AssistantList, BackList from T_ChatRoom where RoomID = 1")) &&
            q.next());
    // The database holds exactly the strings that were sent, separators included.
    QCOMPARE(q.value(0).toString(), QStringLiteral("|kf01|"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("|"));
}

void TestServerRooms::leavingUpdatesTheOthers()
{
    TTestUser zj01(FServer, QStringLiteral("zj01"));
    TTestUser kh02(FServer, QStringLiteral("kh02"));
    for (TTestUser* u : {&zj01, &kh02}) {
        QVERIFY(u->LoginAndConnect());
        QVERIFY(u->EnterRoom(1));
        u->ClearEvents();
    }
    // kh02 leaves on its own request, and zj01 is sent the matching ExitRoom.
    kh02.Client().ExitRoom(1, QStringLiteral("zj01"), QStringLiteral("0001"));
    QCOMPARE(zj01.WaitFor(QStringLiteral("ExitRoom|")), QStringLiteral("ExitRoom|1|1|1|kh02|李娜"));
    // Messages no longer reach someone who left.
    zj01.Client().SendMes(Message(1, QStringLiteral("走了吗")));
    // Waiting for zj01's own copy first shows the message went out before kh02's silence is
    // checked.
    QVERIFY(!zj01.WaitFor(QStringLiteral("RecMes|1|")).isEmpty());
    QTest::qWait(100);
    QVERIFY(kh02.Matching(QStringLiteral("RecMes|")).isEmpty());
    // Dropping the connection leaves the room too.
    QVERIFY(kh02.EnterRoom(1));
    zj01.ClearEvents();
    kh02.Client().DisConnect();
    QCOMPARE(zj01.WaitFor(QStringLiteral("ExitRoom|")), QStringLiteral("ExitRoom|1|1|1|kh02|李娜"));
}

void TestServerRooms::boxAndVisits()
{
    QSqlQuery setup(FServer.Db());
    // A box row for kh01 in room 1 is inserted directly, with a validity window that spans the
    // present.
    QVERIFY(setup.exec(QStringLiteral("insert into t_roombox (OperID, RoomID, SDate, EDate) values "
                                      "('kh01', 1, '2020-01-01 00:00:00', '2099-12-31 00:00:00')")));
    QSqlQuery visits(FServer.Db());
    QVERIFY(visits.exec(QStringLiteral("select PVisits from T_ChatRoom where RoomID = 1")) && visits.next());
    const int before = visits.value(0).toInt();
    // finish() releases the read query before the clients start using the room.
    visits.finish();

    TTestUser kh01(FServer, QStringLiteral("kh01"));
    TTestUser kh02(FServer, QStringLiteral("kh02"));
    QVERIFY(kh01.LoginAndConnect());
    QVERIFY(kh02.LoginAndConnect());
    kh01.Client().GetBox(1, QStringLiteral("kh01"));
    // The owner gets room 1, the flag 1 and the end of its box window.
    QCOMPARE(kh01.WaitFor(QStringLiteral("GetBox|")), QStringLiteral("GetBox|1|1|2099-12-31 00:00:00"));
    // Asking about someone else's box answers for oneself.
    kh02.Client().GetBox(1, QStringLiteral("kh01"));
    // kh02 names kh01 but gets a 0 flag and an empty end time.
    QCOMPARE(kh02.WaitFor(QStringLiteral("GetBox|")), QStringLiteral("GetBox|1|0|"));

    // Two entries, one by a box holder and one by a plain customer, raise PVisits by exactly two:
    // one per entry.
    QVERIFY(kh01.EnterRoom(1));
    QVERIFY(kh02.EnterRoom(1));
    QSqlQuery after(FServer.Db());
    QVERIFY(after.exec(QStringLiteral("select PVisits from T_ChatRoom where RoomID = 1")) && after.next());
    QCOMPARE(after.value(0).toInt(), before + 2);
}

QTEST_MAIN(TestServerRooms)
#include "tst_server_rooms.moc"
