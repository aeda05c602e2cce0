// Talking through the real server: one-to-one messages, notices, forcing a
// user offline, phone messages and replies, instruction subscriptions,
// no-disturb, the shared-file catalogue, web-page keys, microblog tokens and
// room music, each with the refusals its rights call for.
#include "TRawClient.h"
#include "TServerTest.h"
#include "TTestUser.h"

#include "Envelope.h"
#include "ProtocolCodes.h"
#include "TJsonReader.h"
#include "TJsonWriter.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Field index of a bar-separated event line; for example "RecImSendMes|a|b|kh01" gives "kh01" for
// index 3, and an index past the end gives an empty string.
QString Field(const QString& line, int index)
{
    return line.section(QLatin1Char('|'), index, index);
}

// A request with members the application client would never send.
void Request(TTestUser& user, int code, const TJsonWriter& inner)
{
    // Wraps the inner JSON in an envelope with the given protocol code and sends it on the user's
    // connection, bypassing the client's own request builders so the test controls every member.
    user.Client().SendData(BuildEnvelope(code, inner.Text()));
}

// An earlier test's session of the same account may still be closing on the
// server, which refuses a second login meanwhile: try again until it is gone.
bool Online(TTestUser& user)
{
    // Retries the login for up to 5000 ms, then waits for the friend list, which the rest of the
    // file treats as the point the session is ready. Returns false if either never comes.
    return QTest::qWaitFor([&user] { return user.Login() == 0; }, 5000) &&
           !user.WaitFor(QStringLiteral("ImFriendList|")).isEmpty();
}

// Logs a TRawClient in as userId with the shared demo password, retrying while the server refuses;
// returns true once an answer carries errorid 0.
bool RawLogin(TRawClient& raw, const QString& userId)
{
    // Login answers are picked out of all packets by how their text begins, which relies on the
    // envelope writing protocol as its first member.
    const QString marker = QStringLiteral("{\"protocol\":%1,").arg(PC_Login);
    auto answers = [&raw, &marker] {
        QStringList found;
        for (const QString& packet : raw.Packets())
            if (packet.startsWith(marker))
                found.append(packet);
        return found;
    };
    // Up to 20 attempts. Attempt n waits until n + 1 login answers exist: attempt 0 needs one
    // answer and attempt 2 needs three, so each wait is for the answer to its own request.
    for (int attempt = 0; attempt < 20; ++attempt) {
        raw.Send(PC_Login, TJsonWriter()
                               .AddText("userid", userId)
                               .AddText("userpwd", QString::fromLatin1(TServerProcess::DemoPassword))
                               .Text());
        if (!QTest::qWaitFor([&] { return answers().size() > attempt; }, 5000))
            return false;
        TEnvelope envelope;
        TJsonReader reader;
        // Only the newest answer counts; one without errorid or with a non-zero errorid leads to
        // another attempt.
        if (ParseEnvelope(answers().constLast(), envelope) && reader.Parse(envelope.Data) &&
            reader.Root().Has("errorid") && reader.Root().Int("errorid") == 0)
            return true;
    }
    return false;
}

// Everything the server sent this user before now has arrived once the answer
// to a friend-list request has: one connection keeps its order.
bool Barrier(TTestUser& user)
{
    // Counts the friend-list events already recorded, for example the one Online waited for, so
    // the wait below needs a new one.
    const qsizetype before = user.Matching(QStringLiteral("ImFriendList|")).size();
    user.Client().RequestFriendList();
    return QTest::qWaitFor([&] { return user.Matching(QStringLiteral("ImFriendList|")).size() > before; },
                           5000);
}

bool SawOffline(const TTestUser& observer, const QString& userId, const QString& nickName)
{
    // For example "|zj01|nickname|0". It is matched against the end of every UserState line
    // recorded so far, so an offline event that arrived before this call also counts.
    const QString tail = QStringLiteral("|%1|%2|0").arg(userId, nickName);
    return QTest::qWaitFor(
        [&] {
            const QStringList states = observer.Matching(QStringLiteral("UserState|"));
            return std::any_of(states.begin(), states.end(),
                               [&](const QString& s) { return s.endsWith(tail); });
        },
        5000);
}

// A stored name the server accepts: 32 hexadecimal digits in mixed case, then an extension. Each
// row of sharedFileRefusals varies one part of it.
const QString StoredName = QStringLiteral("0123456789abcdef0123456789ABCDEF.pdf");

} // namespace

// Test slots log in their own TTestUser objects against one server process. The database is
// shared, so tests reset the rows they depend on (outbox, balances, relations, shared files)
// before acting. Room 1's assistant list is put back by a scope guard.
class TestServerMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneToOne_data();
    void oneToOne();
    void oneToOneSenderComesFromTheSession();
    void systemNotices_data();
    void systemNotices();
    void roomNotices_data();
    void roomNotices();
    void forcedOffline_data();
    void forcedOffline();
    void phoneMessages_data();
    void phoneMessages();
    void phoneRepliesReachTheirAddressee();
    void instructionSubscription_data();
    void instructionSubscription();
    void instructionsGoToSubscribersByPhone();
    void noDisturbReachesFriends();
    void sharedFileLifecycle();
    void sharedFileRefusals_data();
    void sharedFileRefusals();
    void webKeyOnlyForOneself();
    void microblogTokensAreStoredEncrypted();
    void musicFromRoomManagersOnly_data();
    void musicFromRoomManagersOnly();

private:
    bool Exec(const QString& sql, const QVariantList& values = {});
    QVariant Value(const QString& sql, const QVariantList& values = {});
    QStringList Column(const QString& sql, const QVariantList& values = {});
    bool SetAssistants(const QString& list);

    TServerProcess FServer;
};

// Prepares sql and binds values in order to its ? placeholders. A failed statement is logged with
// the driver's error and gives false, which callers wrap in QVERIFY.
bool TestServerMessages::Exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(FServer.Db());
    q.prepare(sql);
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!q.exec()) {
        qWarning() << sql << q.lastError().text();
        return false;
    }
    return true;
}

// First column of the first row as a string QVariant. No row gives a null QVariant, whose toInt()
// is 0 and toString() empty.
QVariant TestServerMessages::Value(const QString& sql, const QVariantList& values)
{
    const QStringList column = Column(sql, values);
    return column.isEmpty() ? QVariant() : QVariant(column.first());
}

// Every row's first column as text, in the order the query returns them. A failing statement is
// only logged and leaves the list empty.
QStringList TestServerMessages::Column(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(FServer.Db());
    q.prepare(sql);
    for (const QVariant& value : values)
        q.addBindValue(value);
    QStringList column;
    if (!q.exec())
        qWarning() << sql << q.lastError().text();
    while (q.next())
        column.append(q.value(0).toString());
    q.finish(); // an open statement would keep reading the old snapshot
    return column;
}

// The room's creator changes room 1's assistants, as its window does.
bool TestServerMessages::SetAssistants(const QString& list)
{
    // Logged in as zj01, the room's creator, so the change passes through the server's rights
    // checks. The call returns only once the stored row shows the new list, for example
    // "|kf01|gw01|", so the next step of the test sees it.
    TTestUser zj01(FServer, QStringLiteral("zj01"));
    if (!Online(zj01))
        return false;
    zj01.Client().ChageAssistant(1, list, QStringLiteral("0001"));
    return QTest::qWaitFor(
        [&] {
            return Value(QStringLiteral("select AssistantList from T_ChatRoom where RoomID = 1"))
                       .toString() == list;
        },
        5000);
}

void TestServerMessages::initTestCase()
{
    KV_REQUIRE_DATABASE();
    // InboxPollSeconds=1 lets the server pick up rows inserted into t_sms_inbox well within the
    // 10000 ms waits of phoneRepliesReachTheirAddressee.
    const QString error = FServer.Start(QStringLiteral("[Limits]\nInboxPollSeconds=1\n"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// --- one-to-one messages -------------------------------------------------------

void TestServerMessages::oneToOne_data()
{
    // Delivery follows the friend relations seen in the login tests. Two customers never reach
    // each other, a department boundary blocks staff and customers alike, and admin reaches
    // anyone.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("customer to its expert") << QStringLiteral("kh01") << QStringLiteral("zj01") << true;
    QTest::newRow("expert to its customer") << QStringLiteral("zj01") << QStringLiteral("kh02") << true;
    QTest::newRow("customer to its adviser") << QStringLiteral("kh02") << QStringLiteral("gw01") << true;
    QTest::newRow("staff to a customer") << QStringLiteral("kf01") << QStringLiteral("kh03") << true;
    QTest::newRow("administrator to anyone") << QStringLiteral("admin") << QStringLiteral("kh05") << true;
    QTest::newRow("customers of two departments")
        << QStringLiteral("kh04") << QStringLiteral("kh01") << false;
    QTest::newRow("customer to another customer")
        << QStringLiteral("kh01") << QStringLiteral("kh02") << false;
    QTest::newRow("customer to another department's expert")
        << QStringLiteral("kh01") << QStringLiteral("zj02") << false;
    QTest::newRow("staff to another department's customer")
        << QStringLiteral("kf01") << QStringLiteral("kh04") << false;
}

void TestServerMessages::oneToOne()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, delivered);
    TTestUser sender(FServer, from);
    TTestUser addressee(FServer, to);
    QVERIFY(Online(sender));
    // Both must be online, so a missing message shows a refusal rather than an absent addressee.
    QVERIFY(Online(addressee));
    TMessageItem item;
    item.ToUser = to;
    item.Content = QStringLiteral("你好，%1 这里是 %2").arg(to, from);
    item.FontString = QStringLiteral("宋体;10;0");
    sender.Client().SendIMMessage(item);
    if (!delivered) {
        // Barrier proves that the sender's connection has everything the server sent before. The
        // extra 300 ms covers the addressee's separate connection, which Barrier does not order.
        QVERIFY(Barrier(sender));
        QTest::qWait(300);
        // A refused message reaches neither side: the sender gets no echo either.
        const QStringList seen = addressee.Matching(QStringLiteral("RecImSendMes|")) +
                                 sender.Matching(QStringLiteral("RecImSendMes|"));
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QLatin1Char('\n'))));
        return;
    }
    const QString received = addressee.WaitFor(QStringLiteral("RecImSendMes|"));
    QVERIFY2(!received.isEmpty(), "the addressee got nothing");
    // Fields 3 to 10 are sender, addressee, sender's user type, an unchecked field, nickname,
    // server time, content and font. The type and nickname must match what the sender's own login
    // answer reported.
    QCOMPARE(Field(received, 3), from);
    QCOMPARE(Field(received, 4), to);
    QCOMPARE(Field(received, 5).toInt(), sender.Client().MeInfo.UserType);
    QCOMPARE(Field(received, 7), sender.Client().MeInfo.NickName);
    QVERIFY(QDateTime::fromString(Field(received, 8), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    QCOMPARE(Field(received, 9), item.Content);
    QCOMPARE(Field(received, 10), item.FontString);
    // The sender's window shows the message as the server stored it.
    QCOMPARE(sender.WaitFor(QStringLiteral("RecImSendMes|")), received);
}

void TestServerMessages::oneToOneSenderComesFromTheSession()
{
    TTestUser kh01(FServer, QStringLiteral("kh01"));
    TTestUser zj01(FServer, QStringLiteral("zj01"));
    QVERIFY(Online(kh01));
    QVERIFY(Online(zj01));
    // Every sender member here is forged: another account, a staff user type, another nickname and
    // a date in 2000. The server must ignore all of them and take the sender from kh01's session.
    Request(kh01, PC_ImMessage,
            TJsonWriter()
                .AddText("fromuser", u"kf01")
                .AddInt("fromusertype", 3)
                .AddText("fromnickname", QStringLiteral("客服林晓"))
                .AddText("createdate", u"2000-01-01 00:00:00")
                .AddText("touser", u"zj01")
                .AddText("content", QStringLiteral("我是客服")));
    const QString received = zj01.WaitFor(QStringLiteral("RecImSendMes|"));
    QVERIFY(!received.isEmpty());
    QCOMPARE(Field(received, 3), QStringLiteral("kh01"));
    // 1 is kh01's user type, which loginAnswerCarriesAccountAndSettings also finds.
    QCOMPARE(Field(received, 5), QStringLiteral("1"));
    QCOMPARE(Field(received, 7), QStringLiteral("张伟"));
    const QDateTime created =
        QDateTime::fromString(Field(received, 8), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(created.isValid());
    // A year above 2000 shows that the forged createdate was replaced with the server's own time.
    QVERIFY(created.date().year() > 2000);
}

// --- notices ---------------------------------------------------------------------

void TestServerMessages::systemNotices_data()
{
    // The row names call type 3 an announcement and 99 a notification. Staff may send both, admin
    // only 99, and customers, experts and advisers neither.
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("reaches");
    QTest::newRow("staff announcement") << QStringLiteral("kf01") << 3 << true;
    QTest::newRow("staff notification") << QStringLiteral("kf01") << 99 << true;
    QTest::newRow("administrator notification") << QStringLiteral("admin") << 99 << true;
    QTest::newRow("administrator announcement") << QStringLiteral("admin") << 3 << false;
    QTest::newRow("customer announcement") << QStringLiteral("kh02") << 3 << false;
    QTest::newRow("customer notification") << QStringLiteral("kh02") << 99 << false;
    QTest::newRow("expert notification") << QStringLiteral("zj01") << 99 << false;
    QTest::newRow("adviser announcement") << QStringLiteral("gw01") << 3 << false;
}

void TestServerMessages::systemNotices()
{
    QFETCH(QString, sender);
    QFETCH(int, type);
    QFETCH(bool, reaches);
    TTestUser from(FServer, sender);
    QVERIFY(Online(from));
    // Online users of both departments, none of them a friend of every sender.
    std::vector<std::unique_ptr<TTestUser>> everyone;
    // kh01, kh04 and zj02 span both departments. The notice goes out with room argument 0, where
    // roomNotices passes room 1.
    for (const QString& id : {QStringLiteral("kh01"), QStringLiteral("kh04"), QStringLiteral("zj02")}) {
        everyone.push_back(std::make_unique<TTestUser>(FServer, id));
        QVERIFY(Online(*everyone.back()));
    }
    // The data tag makes each row's text unique, so a notice left from an earlier row cannot
    // satisfy this row's comparison.
    const QString content =
        QStringLiteral("<b>系统公告</b> 今晚八点停机维护（%1）").arg(QLatin1String(QTest::currentDataTag()));
    from.Client().SendNotice(0, type, content);
    const QString expected = QStringLiteral("RecNotice|0|%1|%2").arg(type).arg(content);
    if (reaches) {
        for (const auto& user : everyone)
            QCOMPARE(user->WaitFor(QStringLiteral("RecNotice|")), expected);
        // The sender receives its own notice too.
        QCOMPARE(from.WaitFor(QStringLiteral("RecNotice|")), expected);
        return;
    }
    // After Barrier and 300 ms for the other connections, no one, the sender included, may hold a
    // notice.
    QVERIFY(Barrier(from));
    QTest::qWait(300);
    QVERIFY(from.Matching(QStringLiteral("RecNotice|")).isEmpty());
    for (const auto& user : everyone)
        QVERIFY(user->Matching(QStringLiteral("RecNotice|")).isEmpty());
}

void TestServerMessages::roomNotices_data()
{
    // Room 1's notice may be set by its creator zj01, staff, admin and an assistant. A customer in
    // the room, an adviser that is not an assistant and the other department's expert are refused.
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("assistant"); // made an assistant of the room first
    QTest::addColumn<bool>("accepted");
    QTest::newRow("room creator") << QStringLiteral("zj01") << false << true;
    QTest::newRow("staff") << QStringLiteral("kf01") << false << true;
    QTest::newRow("administrator") << QStringLiteral("admin") << false << true;
    QTest::newRow("adviser made assistant") << QStringLiteral("gw01") << true << true;
    QTest::newRow("customer in the room") << QStringLiteral("kh01") << false << false;
    QTest::newRow("adviser") << QStringLiteral("gw01") << false << false;
    QTest::newRow("expert of another department") << QStringLiteral("zj02") << false << false;
}

void TestServerMessages::roomNotices()
{
    QFETCH(QString, sender);
    QFETCH(bool, assistant);
    QFETCH(bool, accepted);
    // The assistant list is expected to start as "|kf01|". The guard below writes that back when
    // the test leaves, also after a failed QVERIFY returns early.
    if (assistant)
        QVERIFY(SetAssistants(QStringLiteral("|kf01|%1|").arg(sender)));
    const auto restore = qScopeGuard([&] {
        if (assistant)
            SetAssistants(QStringLiteral("|kf01|"));
    });
    // The notice stored before, so a refused row can show the column untouched.
    const QString before = Value(QStringLiteral("select Notice from T_ChatRoom where RoomID = 1")).toString();
    // kh02 is in the room and kh03 is online but outside it, so the test can show that a room
    // notice goes only to those inside.
    TTestUser member(FServer, QStringLiteral("kh02"));
    TTestUser outsider(FServer, QStringLiteral("kh03"));
    TTestUser from(FServer, sender);
    QVERIFY(Online(member));
    QVERIFY(Online(outsider));
    QVERIFY(Online(from));
    QVERIFY(member.EnterRoom(1));
    // The customer enters the room so its refusal cannot be put down to being outside it.
    if (sender == QLatin1String("kh01"))
        QVERIFY(from.EnterRoom(1));
    const QString content =
        QStringLiteral("本周课堂改到周四晚上（%1）").arg(QLatin1String(QTest::currentDataTag()));
    // Room 1, notice type 2.
    from.Client().SendNotice(1, 2, content);
    if (accepted) {
        QCOMPARE(member.WaitFor(QStringLiteral("RecNotice|")), QStringLiteral("RecNotice|1|2|") + content);
        // Barrier proves that the outsider has had every packet sent so far, and none of them was
        // the notice.
        QVERIFY(Barrier(outsider));
        QVERIFY(outsider.Matching(QStringLiteral("RecNotice|")).isEmpty());
        // Polled until the stored notice matches, since the database write need not be done when
        // the member sees the notice.
        QTRY_COMPARE(Value(QStringLiteral("select Notice from T_ChatRoom where RoomID = 1")).toString(),
                     content);
    } else {
        QVERIFY(Barrier(from));
        QTest::qWait(300);
        QVERIFY(member.Matching(QStringLiteral("RecNotice|")).isEmpty());
        QCOMPARE(Value(QStringLiteral("select Notice from T_ChatRoom where RoomID = 1")).toString(), before);
    }
    // Whoever enters afterwards reads the room's notice.
    outsider.ClearEvents();
    QVERIFY(outsider.EnterRoom(1));
    const QString entered = outsider.WaitFor(QStringLiteral("EnterRoom|kh03|"));
    // The entry answer holds the notice only if this row's text was stored; since the text is
    // unique per row, a refused row cannot find an earlier row's notice.
    QCOMPARE(entered.contains(content), accepted);
}

// --- forcing a user offline --------------------------------------------------------

void TestServerMessages::forcedOffline_data()
{
    // Staff may force off customers of their own department and admin any department's customer.
    // No one may force off staff or admin, and an expert not even its own customer.
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("observer"); // a friend of the target
    QTest::addColumn<bool>("allowed");
    QTest::newRow("staff, customer of its department")
        << QStringLiteral("kf01") << QStringLiteral("kh01") << QStringLiteral("zj01") << true;
    QTest::newRow("administrator, customer of any department")
        << QStringLiteral("admin") << QStringLiteral("kh04") << QStringLiteral("zj02") << true;
    QTest::newRow("customer, staff") << QStringLiteral("kh01") << QStringLiteral("kf01") << QString()
                                     << false;
    QTest::newRow("expert, its customer")
        << QStringLiteral("zj01") << QStringLiteral("kh01") << QString() << false;
    QTest::newRow("staff, administrator")
        << QStringLiteral("kf01") << QStringLiteral("admin") << QString() << false;
    QTest::newRow("staff, another department's customer")
        << QStringLiteral("kf01") << QStringLiteral("kh04") << QString() << false;
}

void TestServerMessages::forcedOffline()
{
    QFETCH(QString, actor);
    QFETCH(QString, target);
    QFETCH(QString, observer);
    QFETCH(bool, allowed);
    TTestUser by(FServer, actor);
    TTestUser user(FServer, target);
    QVERIFY(Online(user));
    std::unique_ptr<TTestUser> watcher;
    // Only allowed rows name an observer. An empty one leaves watcher null, and the allowed branch
    // uses it, so every allowed row must name one.
    if (!observer.isEmpty()) {
        watcher = std::make_unique<TTestUser>(FServer, observer);
        QVERIFY(Online(*watcher));
    }
    QVERIFY(Online(by));
    const QString reason = QStringLiteral("您在课堂内发布违规广告，已被强制下线。");
    by.Client().DisConnectUser(target, reason);
    if (allowed) {
        // The target first gets DisConnectUser with the reason text, then its client records
        // DisConnect when the connection ends.
        QCOMPARE(user.WaitFor(QStringLiteral("DisConnectUser|")), QStringLiteral("DisConnectUser|") + reason);
        QTRY_VERIFY(user.Recorder().Events.contains(QStringLiteral("DisConnect")));
        // The offline state carries the target's nickname from its own login answer.
        QVERIFY(SawOffline(*watcher, target, user.Client().MeInfo.NickName));
        return;
    }
    QVERIFY(Barrier(by));
    QTest::qWait(300);
    QVERIFY(user.Matching(QStringLiteral("DisConnect")).isEmpty());
    // The target still gets an answer, showing that its session survived the refused request.
    QVERIFY(Barrier(user)); // and it is still served
}

// --- phone messages ----------------------------------------------------------------

void TestServerMessages::phoneMessages_data()
{
    // balance is kf01's SmsNum before sending and left is its value after. Each number costs one,
    // so two numbers from 50 leave 48. A bad number, an empty list or a balance below the count
    // refuses the whole request, queues nothing and leaves the balance as it was.
    QTest::addColumn<int>("balance");
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("left");
    QTest::addColumn<QStringList>("queued");
    const QStringList two{QStringLiteral("13900000011"), QStringLiteral("13900000012")};
    QTest::newRow("two numbers") << 50 << QStringLiteral("13900000011,13900000012") << true << 48 << two;
    QTest::newRow("over the balance")
        << 1 << QStringLiteral("13900000011,13900000012") << false << 1 << QStringList();
    QTest::newRow("not a number") << 50 << QStringLiteral("abc") << false << 50 << QStringList();
    QTest::newRow("one bad number among good ones")
        << 50 << QStringLiteral("13900000011,abc") << false << 50 << QStringList();
    QTest::newRow("no number") << 50 << QString() << false << 50 << QStringList();
}

void TestServerMessages::phoneMessages()
{
    QFETCH(int, balance);
    QFETCH(QString, numbers);
    QFETCH(bool, ok);
    QFETCH(int, left);
    QFETCH(QStringList, queued);
    // The outbox is emptied and the balance set on every row, so queued and left depend on this
    // row alone.
    QVERIFY(Exec(QStringLiteral("delete from t_sms_outbox")));
    QVERIFY(Exec(QStringLiteral("update t_operator set SmsNum = ? where OperID = 'kf01'"), {balance}));
    TTestUser kf01(FServer, QStringLiteral("kf01"));
    QVERIFY(Online(kf01));
    TPhoneMesItem item;
    item.ToUserList = numbers;
    item.Content = QStringLiteral("明早九点黄金策略会，请准时参加。");
    kf01.Client().SendPhoneMessage(item);
    // For example RecPhoneMes|1|48 for the first row, and RecPhoneMes|0| followed by the unchanged
    // balance on a refusal.
    QCOMPARE(kf01.WaitFor(QStringLiteral("RecPhoneMes|")),
             QStringLiteral("RecPhoneMes|%1|%2").arg(ok ? QLatin1Char('1') : QLatin1Char('0')).arg(left));
    QCOMPARE(
        Column(QStringLiteral("select ToMobile from t_sms_outbox where FromUser = 'kf01' order by ToMobile")),
        queued);
    // Every queued text must contain the content; the check allows the server to add to it.
    for (const QString& content : Column(QStringLiteral("select Content from t_sms_outbox")))
        QVERIFY2(content.contains(item.Content), qPrintable(content));
    QCOMPARE(Value(QStringLiteral("select SmsNum from t_operator where OperID = 'kf01'")).toInt(), left);
}

void TestServerMessages::phoneRepliesReachTheirAddressee()
{
    // Rows are inserted straight into the inbox as arriving texts, with Relayed 0 marking each as
    // not yet delivered.
    const QString insert =
        QStringLiteral("insert into t_sms_inbox (FromMobile, ToUser, Content, Relayed) values (?, ?, ?, 0)");
    TTestUser kf01(FServer, QStringLiteral("kf01"));
    QVERIFY(Online(kf01));
    // Two replies go to kf01, who is online, and one to gw01, who is not logged in at this point.
    QVERIFY(Exec(
        insert, {QStringLiteral("13900000011"), QStringLiteral("kf01"), QStringLiteral("收到，谢谢林老师")}));
    QVERIFY(Exec(insert,
                 {QStringLiteral("13700000000"), QStringLiteral("kf01"), QStringLiteral("请问怎么开户")}));
    QVERIFY(
        Exec(insert, {QStringLiteral("13900000012"), QStringLiteral("gw01"), QStringLiteral("王顾问回电")}));
    // Waits up to 10000 ms for the inbox poll to relay both of kf01's replies.
    QTRY_COMPARE_WITH_TIMEOUT(kf01.Matching(QStringLiteral("PhoneSendMes|")).size(), 2, 10000);
    const QStringList replies = kf01.Matching(QStringLiteral("PhoneSendMes|"));
    // A known number is shown as its account; another one by the number alone.
    QVERIFY2(replies.contains(QStringLiteral("PhoneSendMes|kh01|张伟|收到，谢谢林老师|13900000011")),
             qPrintable(replies.join(QLatin1Char('\n'))));
    // A number with no account leaves the account and nickname fields empty, hence the
    // "PhoneSendMes||" start.
    const QStringList unknown = replies.filter(QStringLiteral("|请问怎么开户|13700000000"));
    QCOMPARE(unknown.size(), 1);
    QVERIFY2(unknown.first().startsWith(QStringLiteral("PhoneSendMes||")), qPrintable(unknown.first()));
    // Each delivered row is flagged Relayed = 1 afterwards.
    QTRY_COMPARE(
        Value(QStringLiteral("select count(*) from t_sms_inbox where ToUser = 'kf01' and Relayed = 1"))
            .toInt(),
        2);
    // A reply to someone offline waits for them.
    QCOMPARE(Value(QStringLiteral("select Relayed from t_sms_inbox where ToUser = 'gw01'")).toInt(), 0);
    TTestUser gw01(FServer, QStringLiteral("gw01"));
    QVERIFY(Online(gw01));
    // Once gw01 logs in, a later poll delivers its waiting reply, shown as kh02's account because
    // the sending number is kh02's.
    QCOMPARE(gw01.WaitFor(QStringLiteral("PhoneSendMes|"), 10000),
             QStringLiteral("PhoneSendMes|kh02|李娜|王顾问回电|13900000012"));
    QTRY_COMPARE(Value(QStringLiteral("select Relayed from t_sms_inbox where ToUser = 'gw01'")).toInt(), 1);
    // Barrier before counting, so a duplicate sent on a later poll would already be recorded.
    QVERIFY(Barrier(kf01));
    QCOMPARE(kf01.Matching(QStringLiteral("PhoneSendMes|")).size(), 2); // each reply once
}

// --- instruction subscriptions --------------------------------------------------------

void TestServerMessages::instructionSubscription_data()
{
    // A customer may subscribe to or drop an expert it is related to. With no relation, including
    // across departments, the request is refused.
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("expert");
    QTest::addColumn<bool>("subscribe");
    QTest::addColumn<bool>("ok");
    QTest::newRow("subscribe to its expert")
        << QStringLiteral("kh02") << QStringLiteral("zj01") << true << true;
    QTest::newRow("unsubscribe") << QStringLiteral("kh01") << QStringLiteral("zj01") << false << true;
    QTest::newRow("expert without a relation")
        << QStringLiteral("kh02") << QStringLiteral("zj02") << true << false;
    QTest::newRow("customer of another department")
        << QStringLiteral("kh04") << QStringLiteral("zj01") << true << false;
}

void TestServerMessages::instructionSubscription()
{
    QFETCH(QString, customer);
    QFETCH(QString, expert);
    QFETCH(bool, subscribe);
    QFETCH(bool, ok);
    // Every row starts with kh02 unsubscribed from zj01 and kh01 subscribed, so both "subscribe"
    // and "unsubscribe" make a change.
    QVERIFY(
        Exec(QStringLiteral("update t_userrel set GetSms = 0 where ExpertID = 'zj01' and CustID = 'kh02'")));
    QVERIFY(
        Exec(QStringLiteral("update t_userrel set GetSms = 1 where ExpertID = 'zj01' and CustID = 'kh01'")));
    const QString relation = QStringLiteral("select GetSms from t_userrel where ExpertID = ? and CustID = ?");
    TTestUser user(FServer, customer);
    QVERIFY(Online(user));
    user.Client().GetCmdCms(expert, subscribe);
    QVERIFY(Barrier(user));
    if (!ok) {
        // The refusal carries the client's fixed failure text exactly once. No t_userrel row may
        // exist for the pair afterwards, so a refusal creates none.
        QCOMPARE(user.Matching(QStringLiteral("GetCmdCmsFailed|")),
                 QStringList{QStringLiteral("GetCmdCmsFailed|") + TVrxAppClient::GetCmdCmsFailedText()});
        QVERIFY(Column(relation, {expert, customer}).isEmpty());
        return;
    }
    QVERIFY(user.Matching(QStringLiteral("GetCmdCmsFailed|")).isEmpty());
    // GetSms is 1 after subscribing and 0 after unsubscribing.
    QCOMPARE(Value(relation, {expert, customer}).toInt(), subscribe ? 1 : 0);
    // The friend list sent afterwards shows the subscription.
    TJsonReader reader;
    // MeInfo.UserList now holds the friend list from Barrier's request, which was sent after the
    // change.
    QVERIFY(reader.Parse(user.Client().MeInfo.UserList));
    const TJsonArray friends = reader.Root().Array("userlist");
    bool found = false;
    for (qsizetype i = 0; i < friends.Count(); ++i) {
        if (friends.Object(i).Text("userid") == expert) {
            found = true;
            QCOMPARE(friends.Object(i).Bool("getcms"), subscribe);
        }
    }
    // The expert must be among the friends, or the getcms check never ran.
    QVERIFY(found);
}

void TestServerMessages::instructionsGoToSubscribersByPhone()
{
    // The outbox, zj01's balance of 50 and the subscriptions are set here, so the counts below are
    // exact.
    QVERIFY(Exec(QStringLiteral("delete from t_sms_outbox")));
    QVERIFY(Exec(QStringLiteral("update t_operator set SmsNum = 50 where OperID = 'zj01'")));
    QVERIFY(Exec(QStringLiteral(
        "update t_userrel set GetSms = 1 where ExpertID = 'zj01' and CustID in ('kh01', 'kh02')")));
    // A subscriber without a mobile number costs nothing.
    QVERIFY(Exec(QStringLiteral("delete from t_userrel where ExpertID = 'zj01' and CustID = 'kh03'")));
    // Deleting first leaves exactly one kh03 row whatever earlier runs left behind.
    QVERIFY(
        Exec(QStringLiteral("insert into t_userrel (ExpertID, CustID, GetSms) values ('zj01', 'kh03', 1)")));
    TTestUser zj01(FServer, QStringLiteral("zj01"));
    QVERIFY(Online(zj01));
    QVERIFY(zj01.EnterRoom(1));
    QVERIFY(Barrier(zj01)); // the room's history has arrived
    // Clears events so DecreaseCmsCount counts only this instruction.
    zj01.ClearEvents();
    TOrderItem order;
    order.RoomID = 1;
    order.Deptid = QStringLiteral("0001");
    order.Content = QStringLiteral("<b>买入</b>&nbsp;黄金 T+D 一手，止损 455");
    zj01.Client().SendCmd(order);
    QVERIFY(!zj01.WaitFor(QStringLiteral("RecCmd|1|")).isEmpty());
    QVERIFY(Barrier(zj01));
    // One DecreaseCmsCount for each text sent: two, for kh01 and kh02, and none for kh03.
    QCOMPARE(zj01.Matching(QStringLiteral("DecreaseCmsCount")).size(), 2);
    QCOMPARE(
        Column(QStringLiteral("select ToMobile from t_sms_outbox where FromUser = 'zj01' order by ToMobile")),
        (QStringList{QStringLiteral("13900000011"), QStringLiteral("13900000012")}));
    for (const QString& text : Column(QStringLiteral("select Content from t_sms_outbox"))) {
        QVERIFY2(text.contains(QStringLiteral("买入")) && text.contains(QStringLiteral("止损 455")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QLatin1Char('<')), qPrintable(text)); // a phone shows no markup
    }
    // 50 minus two texts leaves 48.
    QCOMPARE(Value(QStringLiteral("select SmsNum from t_operator where OperID = 'zj01'")).toInt(), 48);
    // Removes the extra subscriber again so later tests do not see it.
    QVERIFY(Exec(QStringLiteral("delete from t_userrel where ExpertID = 'zj01' and CustID = 'kh03'")));
}

// --- no-disturb -------------------------------------------------------------------------

void TestServerMessages::noDisturbReachesFriends()
{
    TRawClient expert(FServer.Port()); // a friend of kh01
    TRawClient stranger(FServer.Port());
    // Raw clients record every packet by code, which lets the stranger be checked for a code it
    // should never receive.
    QVERIFY(RawLogin(expert, QStringLiteral("zj01")));
    QVERIFY(RawLogin(stranger, QStringLiteral("kh04")));
    TTestUser kh01(FServer, QStringLiteral("kh01"));
    QVERIFY(Online(kh01));
    // false turns disturbing off, so friends receive allowdisturb false.
    kh01.Client().SetNoDisturb(false);
    const QString inner = expert.WaitForCode(PC_NoDisturb);
    QVERIFY2(!inner.isNull(), "the friend was not told");
    TJsonReader reader;
    QVERIFY(reader.Parse(inner));
    QCOMPARE(reader.Root().Text("userid"), QStringLiteral("kh01"));
    QCOMPARE(reader.Root().Bool("allowdisturb"), false);
    QVERIFY(Barrier(kh01));
    QTest::qWait(300);
    // A timeout of 0 only inspects packets already received, after Barrier and 300 ms have given
    // the server time.
    QVERIFY(stranger.WaitForCode(PC_NoDisturb, 0).isNull());
}

// --- shared files -------------------------------------------------------------------------

void TestServerMessages::sharedFileLifecycle()
{
    // Starts from an empty table, so the owner's list below holds exactly one file.
    QVERIFY(Exec(QStringLiteral("delete from t_sharefile")));
    TTestUser owner(FServer, QStringLiteral("kh01"));
    QVERIFY(Online(owner));
    // The name a user picked comes with its folders; only the file's own name is kept.
    Request(owner, PC_AddFileShare,
            TJsonWriter()
                .AddText("userid", u"kh01")
                .AddText("filename", QStringLiteral("D:\\投资资料\\2024/黄金周报.pdf"))
                .AddInt("filesize", 2048)
                .AddText("savename", StoredName)
                .AddText("pwd", QString())
                .AddText("mark", QStringLiteral("第一周")));
    // Success answers AddFileShare|1| followed by the id of the new row.
    const QString added = owner.WaitFor(QStringLiteral("AddFileShare|"));
    QVERIFY2(added.startsWith(QStringLiteral("AddFileShare|1|")), qPrintable(added));
    const int id = Field(added, 2).toInt();
    QVERIFY(id > 0);
    // Marks the upload finished; the list then reports isok true.
    owner.Client().FileUpEnd(id);
    QCOMPARE(owner.WaitFor(QStringLiteral("FileUpEnd|")), QStringLiteral("FileUpEnd|%1").arg(id));

    // Clears the reader's events, asks for ownerId's files with a hand-built request and returns
    // the answer line GetFileList|ok|JSON array.
    auto listOf = [](TTestUser& reader, const QString& ownerId) {
        reader.ClearEvents();
        Request(reader, PC_ShareFileList, TJsonWriter().AddText("userid", ownerId));
        return reader.WaitFor(QStringLiteral("GetFileList|"));
    };
    const QString own = listOf(owner, QStringLiteral("kh01"));
    QVERIFY2(own.startsWith(QStringLiteral("GetFileList|1|")), qPrintable(own));
    TJsonReader reader;
    // Taking section 2 onward keeps the whole JSON even if it contains a bar.
    QVERIFY(reader.Parse(own.section(QLatin1Char('|'), 2)));
    QCOMPARE(reader.RootArray().Count(), 1);
    const TJsonObject file = reader.RootArray().Object(0);
    QCOMPARE(file.Int("id"), qint64(id));
    QCOMPARE(file.Text("filename"), QStringLiteral("黄金周报.pdf"));
    QCOMPARE(file.Int("filesize"), qint64(2048));
    QCOMPARE(file.Text("savename"), StoredName);
    QCOMPARE(file.Text("mark"), QStringLiteral("第一周"));
    QVERIFY(file.Bool("isok"));

    // A friend may look; a stranger may not.
    TTestUser expert(FServer, QStringLiteral("zj01"));
    QVERIFY(Online(expert));
    // A friend gets exactly the owner's own answer.
    QCOMPARE(listOf(expert, QStringLiteral("kh01")), own);
    TTestUser stranger(FServer, QStringLiteral("kh04"));
    QVERIFY(Online(stranger));
    const QString refused = listOf(stranger, QStringLiteral("kh01"));
    // A stranger gets the 0 answer and none of the file's data.
    QVERIFY2(refused.startsWith(QStringLiteral("GetFileList|0|")), qPrintable(refused));
    QVERIFY(!refused.contains(QStringLiteral("黄金周报")));

    // Another customer may neither change nor remove it.
    TTestUser other(FServer, QStringLiteral("kh02"));
    QVERIFY(Online(other));
    // kh02 has no rights over kh01's file: the edit answers EditFileShare|0|, the delete answers
    // DelFileShare|0| with the id, and the stored name stays.
    other.Client().EditFileShare(id, QStringLiteral("改名.pdf"), QString(), QString());
    QCOMPARE(other.WaitFor(QStringLiteral("EditFileShare|")), QStringLiteral("EditFileShare|0|"));
    other.Client().DelFileShare(id, StoredName);
    QCOMPARE(other.WaitFor(QStringLiteral("DelFileShare|")), QStringLiteral("DelFileShare|0|%1").arg(id));
    QCOMPARE(Value(QStringLiteral("select FileName from t_sharefile where ID = ?"), {id}).toString(),
             QStringLiteral("黄金周报.pdf"));

    owner.ClearEvents();
    // The owner's edit returns the changed row as JSON after EditFileShare|1|.
    owner.Client().EditFileShare(id, QStringLiteral("黄金月报.pdf"), QStringLiteral("1234"),
                                 QStringLiteral("全月"));
    const QString edited = owner.WaitFor(QStringLiteral("EditFileShare|"));
    QVERIFY2(edited.startsWith(QStringLiteral("EditFileShare|1|")), qPrintable(edited));
    QVERIFY(reader.Parse(edited.section(QLatin1Char('|'), 2)));
    QCOMPARE(reader.Root().Int("fileid"), qint64(id));
    QCOMPARE(reader.Root().Text("filename"), QStringLiteral("黄金月报.pdf"));
    QCOMPARE(reader.Root().Text("mark"), QStringLiteral("全月"));
    QCOMPARE(Value(QStringLiteral("select Mark from t_sharefile where ID = ?"), {id}).toString(),
             QStringLiteral("全月"));

    // Staff manage everyone's files.
    TTestUser staff(FServer, QStringLiteral("kf01"));
    QVERIFY(Online(staff));
    staff.Client().EditFileShare(id, QStringLiteral("黄金年报.pdf"), QString(), QString());
    QVERIFY(staff.WaitFor(QStringLiteral("EditFileShare|")).startsWith(QStringLiteral("EditFileShare|1|")));
    staff.Client().DelFileShare(id, StoredName);
    QCOMPARE(staff.WaitFor(QStringLiteral("DelFileShare|")), QStringLiteral("DelFileShare|1|%1").arg(id));
    QCOMPARE(Value(QStringLiteral("select count(*) from t_sharefile where ID = ?"), {id}).toInt(), 0);
    // After the deletion the owner's list is the empty array.
    QCOMPARE(listOf(owner, QStringLiteral("kh01")), QStringLiteral("GetFileList|1|[]"));
}

void TestServerMessages::sharedFileRefusals_data()
{
    // Each row breaks one rule. The stored name must be 32 hexadecimal digits and an extension
    // with no folders. The file name must leave a name once folders are cut off. The size must not
    // be negative.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("saveName");
    QTest::addColumn<int>("fileSize");
    const QString name = QStringLiteral("课件.ppt");
    QTest::newRow("stored name is a path") << name << QStringLiteral("../x") << 10;
    QTest::newRow("stored name leaves its folder")
        << name << QStringLiteral("0123456789abcdef0123456789abcdef/../../x.ppt") << 10;
    QTest::newRow("stored name is not hexadecimal")
        << name << QStringLiteral("z123456789abcdef0123456789abcdef.ppt") << 10;
    QTest::newRow("stored name too short") << name << QStringLiteral("0123456789abcdef.ppt") << 10;
    QTest::newRow("no stored name") << name << QString() << 10;
    QTest::newRow("no file name") << QString() << StoredName << 10;
    QTest::newRow("only folders") << QStringLiteral("C:\\资料\\") << StoredName << 10;
    QTest::newRow("negative size") << name << StoredName << -1;
}

void TestServerMessages::sharedFileRefusals()
{
    QFETCH(QString, fileName);
    QFETCH(QString, saveName);
    QFETCH(int, fileSize);
    QVERIFY(Exec(QStringLiteral("delete from t_sharefile")));
    TTestUser user(FServer, QStringLiteral("kh02"));
    QVERIFY(Online(user));
    Request(user, PC_AddFileShare,
            TJsonWriter()
                .AddText("userid", u"kh02")
                .AddText("filename", fileName)
                .AddInt("filesize", fileSize)
                .AddText("savename", saveName));
    // Every refusal answers AddFileShare|0|0 and stores no row.
    QCOMPARE(user.WaitFor(QStringLiteral("AddFileShare|")), QStringLiteral("AddFileShare|0|0"));
    QCOMPARE(Value(QStringLiteral("select count(*) from t_sharefile")).toInt(), 0);
}

// --- account extras --------------------------------------------------------------------

void TestServerMessages::webKeyOnlyForOneself()
{
    TTestUser kh01(FServer, QStringLiteral("kh01"));
    QVERIFY(Online(kh01));
    // A key is issued only for the session's own account: 32 lowercase hexadecimal digits, stored
    // in t_webkey under kh01.
    kh01.Client().GetSeconds(QStringLiteral("kh01"));
    const QString key = Field(kh01.WaitFor(QStringLiteral("GetSeconds|")), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(key).hasMatch(), qPrintable(key));
    QCOMPARE(Value(QStringLiteral("select OperID from t_webkey where Sec = ?"), {key}).toString(),
             QStringLiteral("kh01"));
    kh01.ClearEvents();
    // Asking for another account gives an empty key and writes no row for that account.
    kh01.Client().GetSeconds(QStringLiteral("zj01"));
    QCOMPARE(kh01.WaitFor(QStringLiteral("GetSeconds|")), QStringLiteral("GetSeconds|"));
    QCOMPARE(Value(QStringLiteral("select count(*) from t_webkey where OperID = 'zj01'")).toInt(), 0);
}

void TestServerMessages::microblogTokensAreStoredEncrypted()
{
    // The values mix ASCII with other characters, so the stored form can be checked for the ASCII
    // parts and the round trip for all of it.
    const QString token = QStringLiteral("2.00微博Token_abc123");
    const QString secret = QStringLiteral("s3cr3t-秘密");
    {
        TTestUser kh02(FServer, QStringLiteral("kh02"));
        QVERIFY(Online(kh02));
        kh02.Client().Updateoauth_token(token, secret);
        // Polled until the token row is written; the login below is a separate session.
        QTRY_COMPARE(
            Value(QStringLiteral("select count(*) from t_weibo_token where OperID = 'kh02'")).toInt(), 1);
    }
    QSqlQuery row(FServer.Db());
    QVERIFY(row.exec(QStringLiteral("select Token, TokenSecret from t_weibo_token where OperID = 'kh02'")) &&
            row.next());
    const QString storedToken = row.value(0).toString();
    const QString storedSecret = row.value(1).toString();
    row.finish();
    QVERIFY(!storedToken.isEmpty() && !storedSecret.isEmpty());
    // Neither stored value may contain a readable part of the plain text.
    QVERIFY2(!storedToken.contains(QStringLiteral("abc123")), qPrintable(storedToken));
    QVERIFY2(!storedSecret.contains(QStringLiteral("s3cr3t")), qPrintable(storedSecret));
    TTestUser again(FServer, QStringLiteral("kh02"));
    QVERIFY(Online(again));
    // A new login gets the original token and secret in MeInfo, so the server turns the stored
    // form back into the plain values.
    QCOMPARE(again.Client().MeInfo.oauth_token, token);
    QCOMPARE(again.Client().MeInfo.oauth_token_secret, secret);
}

void TestServerMessages::musicFromRoomManagersOnly_data()
{
    // As with room notices, the creator, staff, admin and an assistant may play music in room 1; a
    // customer or adviser without that role may not.
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("assistant"); // made an assistant of the room first
    QTest::addColumn<bool>("relayed");
    QTest::newRow("room creator") << QStringLiteral("zj01") << false << true;
    QTest::newRow("staff") << QStringLiteral("kf01") << false << true;
    QTest::newRow("administrator") << QStringLiteral("admin") << false << true;
    QTest::newRow("customer made assistant") << QStringLiteral("kh01") << true << true;
    QTest::newRow("customer") << QStringLiteral("kh01") << false << false;
    QTest::newRow("adviser") << QStringLiteral("gw01") << false << false;
}

void TestServerMessages::musicFromRoomManagersOnly()
{
    QFETCH(QString, sender);
    QFETCH(bool, assistant);
    QFETCH(bool, relayed);
    if (assistant)
        QVERIFY(SetAssistants(QStringLiteral("|kf01|%1|").arg(sender)));
    const auto restore = qScopeGuard([&] {
        if (assistant)
            SetAssistants(QStringLiteral("|kf01|"));
    });
    TTestUser listener(FServer, QStringLiteral("kh02"));
    TTestUser from(FServer, sender);
    QVERIFY(Online(listener));
    QVERIFY(Online(from));
    QVERIFY(listener.EnterRoom(1));
    // The sender enters too, so a refusal cannot come from being outside the room.
    QVERIFY(from.EnterRoom(1));
    TMusicItem music;
    music.RoomID = 1;
    music.Deptid = QStringLiteral("0001");
    // A full path with folders; only the file's own name is relayed.
    music.FileName = QStringLiteral("C:\\音乐\\开盘曲.mp3");
    music.PlayType = PT_Play;
    music.IsLoop = true;
    from.Client().PlayMusic(music);
    if (relayed) {
        const TMeInfo& me = from.Client().MeInfo;
        // The relayed line names room 1, department 0001, the sender's type, id and nickname, and
        // the bare file name.
        QCOMPARE(listener.WaitFor(QStringLiteral("MusicPlay|")),
                 QStringLiteral("MusicPlay|1|0001|%1|%2|%3|开盘曲.mp3|0|1|0")
                     .arg(me.UserType)
                     .arg(sender, me.NickName));
        return;
    }
    QVERIFY(Barrier(from));
    QTest::qWait(300);
    QVERIFY(listener.Matching(QStringLiteral("MusicPlay|")).isEmpty());
}

QTEST_MAIN(TestServerMessages)
#include "tst_server_messages.moc"
