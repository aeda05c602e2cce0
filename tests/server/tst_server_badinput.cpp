// Whatever arrives, the server keeps serving: malformed packets, wrong or
// missing members for every code, requests before login, huge and oversized
// packets, broken code-page bytes, floods, a client that stops reading and
// connections dropped by the hundred. After every test a fresh client logs in
// and exchanges messages with one that has been online all along.
#include "TRawClient.h"
#include "TServerTest.h"
#include "TTestUser.h"

#include "Envelope.h"
#include "ProtocolCodes.h"
#include "TJsonReader.h"
#include "TJsonWriter.h"

#include <QSqlQuery>
#include <QTimer>

#include <numeric>

namespace {

// Each retry calls Login, which clears the recorder and waits up to ten seconds by itself. The
// five-second limit therefore only bounds when a new attempt may start.
bool Online(TTestUser& user)
{
    // A session of the same account from an earlier test may still be closing.
    return QTest::qWaitFor([&user] { return user.Login() == 0; }, 5000) &&
           !user.WaitFor(QStringLiteral("ImFriendList|")).isEmpty();
}

// Matches on the envelope's leading text, so it relies on protocol being the first member, written
// with no space after the colon. All received packets are scanned on every call.
QStringList PacketsWithCode(const TRawClient& raw, int code)
{
    const QString marker = QStringLiteral("{\"protocol\":%1,").arg(code);
    QStringList found;
    for (const QString& packet : raw.Packets())
        if (packet.startsWith(marker))
            found.append(packet);
    return found;
}

// Makes up to 20 attempts. attempt equals the number of login answers already received, so each
// round waits for one more answer and judges only the newest.
bool RawLogin(TRawClient& raw, const QString& userId)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        raw.Send(PC_Login, TJsonWriter()
                               .AddText("userid", userId)
                               .AddText("userpwd", QString::fromLatin1(TServerProcess::DemoPassword))
                               .Text());
        if (!QTest::qWaitFor([&] { return PacketsWithCode(raw, PC_Login).size() > attempt; }, 5000))
            return false;
        TEnvelope envelope;
        TJsonReader reader;
        // Success needs a parseable envelope whose data holds errorid 0. Any other answer leads to
        // another attempt.
        if (ParseEnvelope(PacketsWithCode(raw, PC_Login).constLast(), envelope) &&
            reader.Parse(envelope.Data) && reader.Root().Has("errorid") && reader.Root().Int("errorid") == 0)
            return true;
    }
    return false;
}

// True once the connection has answered a heartbeat sent now: everything sent
// on it before has been handled.
bool Answers(TRawClient& raw)
{
    // Counts the earlier heartbeat answers first, so only the reply to this heartbeat ends the
    // wait.
    const qsizetype before = PacketsWithCode(raw, PC_Heartbeat).size();
    raw.Send(PC_Heartbeat, QStringLiteral("{}"));
    return QTest::qWaitFor([&] { return PacketsWithCode(raw, PC_Heartbeat).size() > before; }, 5000);
}

QByteArray Packet(const QByteArray& text)
{
    // A NUL ends each packet on the wire, as in TRawClient::Send.
    return text + '\0';
}

QByteArray Envelope(int code, const QString& inner)
{
    // Unlike TRawClient::Send, this encodes as UTF-8 instead of through AnsiCodec and keeps the
    // version that BuildEnvelope writes.
    return Packet(BuildEnvelope(code, inner).toUtf8());
}

// Every code a client may send, the unused one and some that do not exist.
QList<int> AllCodes()
{
    QList<int> codes;
    for (int code = PC_Heartbeat; code <= PC_GetSeconds; ++code)
        codes.append(code);
    codes << 99999 << -1 << 0;
    return codes;
}

} // namespace

class TestServerBadInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void malformedPackets_data();
    void malformedPackets();
    void badMembersForEveryCode_data();
    void badMembersForEveryCode();
    void requestsBeforeLoginAreIgnored();
    void hugeLegalPacketArrivesWhole();
    void oversizedPacketClosesOnlyItsConnection();
    void invalidCodePageBytes();
    void floodIsThrottled();
    void sustainedFloodIsDropped();
    void stalledReaderIsDroppedWithoutLossForOthers();
    void manyAbruptConnections();

private:
    // One server is shared by every test in the suite and is started in initTestCase. Only
    // stalledReaderIsDroppedWithoutLossForOthers starts another one, with its own limits.
    TServerProcess FServer;
    // Online from the first test to the last.
    std::unique_ptr<TTestUser> FWatcher;
    // Incremented in each cleanup, so every probe message is unique and a message from an earlier
    // test cannot satisfy the wait.
    int FProbe = 0;
};

void TestServerBadInput::initTestCase()
{
    // A skip here, in initTestCase, skips the whole suite before any server starts.
    KV_REQUIRE_DATABASE();
    const QString error = FServer.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    FWatcher = std::make_unique<TTestUser>(FServer, QStringLiteral("zj01"));
    QVERIFY(Online(*FWatcher));
}

void TestServerBadInput::cleanup()
{
    // Runs after every test function and every data row. A DisConnect event recorded since the
    // last clear fails the test.
    QVERIFY2(!FWatcher->Recorder().Events.contains(QStringLiteral("DisConnect")),
             "the watcher lost its connection");
    // A brand-new client in each cleanup shows that logins still work after whatever the test
    // sent.
    TTestUser probe(FServer, QStringLiteral("kh02"));
    QVERIFY2(Online(probe), "a new client cannot log in");
    FWatcher->ClearEvents();
    TMessageItem item;
    item.ToUser = QStringLiteral("zj01");
    item.Content = QStringLiteral("老师，服务器还在吗？%1").arg(++FProbe);
    probe.Client().SendIMMessage(item);
    // The prefix fixes sender and recipient, so only the probe's message matches; the contains
    // check then confirms its numbered content.
    const QString received = FWatcher->WaitFor(QStringLiteral("RecImSendMes|0||kh02|zj01|"));
    QVERIFY2(received.contains(item.Content), "the watcher got nothing");
    item.ToUser = QStringLiteral("kh02");
    item.Content = QStringLiteral("在的。%1").arg(FProbe);
    FWatcher->Client().SendIMMessage(item);
    // The reverse direction is checked too, so both the long-lived and the new connection deliver.
    QVERIFY(probe.WaitFor(QStringLiteral("RecImSendMes|0||zj01|kh02|")).contains(item.Content));
}

// --- malformed packets --------------------------------------------------------------

void TestServerBadInput::malformedPackets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray noise;
    // (i*37)%255+1 stays between 1 and 255, so these 255 bytes hold no NUL and arrive as one
    // packet; for example, i=7 gives 259%255+1=5.
    for (int i = 1; i < 256; ++i)
        noise.append(char((i * 37) % 255 + 1));
    QTest::newRow("random bytes") << Packet(noise);
    QTest::newRow("empty packet") << Packet(QByteArray());
    QTest::newRow("text") << Packet("hello, server");
    QTest::newRow("cut-off JSON") << Packet(R"({"protocol":10019,"data":"{\"touser)");
    QTest::newRow("JSON array") << Packet(R"([10019,"{}",50])");
    QTest::newRow("JSON number") << Packet("10019");
    QTest::newRow("JSON null") << Packet("null");
    QTest::newRow("JSON text") << Packet(R"("protocol")");
    QTest::newRow("deep nesting") << Packet(QByteArray(100000, '['));
    QTest::newRow("deep nesting inside data")
        << Packet(R"({"protocol":10019,"data":")" + QByteArray(100000, '[') + R"(","version":50})");
    QTest::newRow("no data") << Packet(R"({"protocol":10019,"version":50})");
    QTest::newRow("no code") << Packet(R"({"data":"{}","version":50})");
    QTest::newRow("no version") << Packet(R"({"protocol":10021,"data":"{}"})");
    QTest::newRow("data is an object")
        << Packet(R"({"protocol":10019,"data":{"touser":"zj01","content":"x"},"version":50})");
    QTest::newRow("data is not JSON") << Packet(R"({"protocol":10019,"data":"touser=zj01","version":50})");
    QTest::newRow("data is an array") << Packet(R"({"protocol":10005,"data":"[1,2,3]","version":50})");
    QTest::newRow("data is a number") << Packet(R"({"protocol":10005,"data":1,"version":50})");
    QTest::newRow("code is text") << Packet(R"({"protocol":"10019","data":"{}","version":50})");
    QTest::newRow("code is fractional") << Packet(R"({"protocol":10019.5,"data":"{}","version":50})");
    // This code value does not fit in 32 bits.
    QTest::newRow("code beyond 32 bits") << Packet(R"({"protocol":4294977315,"data":"{}","version":50})");
    QTest::newRow("version is text") << Packet(R"({"protocol":10018,"data":"{}","version":"50"})");
    // protocol and data each appear twice with different values. Whichever value the parser keeps,
    // the packet must cost nothing beyond itself.
    QTest::newRow("duplicate members") << Packet(
        R"({"protocol":10019,"protocol":10008,"data":"{}","data":"{\"noticetype\":99}","version":50})");
    QTest::newRow("control characters") << Envelope(
        PC_ImMessage, QStringLiteral("{\"touser\":\"zj01\",\"content\":\"\x01\x02\x1b[31m\x7f\"}"));
    QTest::newRow("escapes that are not JSON") << Packet(
        R"({"protocol":10019,"data":"{\"touser\":\"zj01\",\"content\":\"\\x41\\ud800\\u12\"}","version":50})");
    // Fifty NUL bytes frame fifty empty packets in one write.
    QTest::newRow("many empty packets") << QByteArray(50, '\0');
}

void TestServerBadInput::malformedPackets()
{
    QFETCH(QByteArray, bytes);
    // Each data row opens a new connection and logs in, so the bad bytes arrive on a logged-in
    // connection.
    TRawClient raw(FServer.Port());
    QVERIFY(RawLogin(raw, QStringLiteral("kh01")));
    // The heartbeat afterwards is answered only if the connection survived and framing resumed
    // after the bad bytes.
    raw.SendRaw(bytes);
    // One bad packet costs that packet only.
    QVERIFY(Answers(raw));
}

void TestServerBadInput::badMembersForEveryCode_data()
{
    // Each row is sent as the data of every code in AllCodes, so each mismatch of member types
    // reaches every handler.
    QTest::addColumn<QString>("inner");
    QTest::newRow("no members") << QStringLiteral("{}");
    QTest::newRow("texts where numbers go") << QStringLiteral(
        "{\"roomid\":\"一号\",\"fileid\":\"abc\",\"noticetype\":\"系统\",\"usertype\":\"专家\","
        "\"fromusertype\":\"x\",\"tousertype\":\"\",\"filesize\":\"大\",\"musicplaytype\":\"play\","
        "\"postion\":\"p\",\"ctype\":\"c\",\"sex\":\"男\",\"isalone\":\"yes\",\"isgetcms\":\"no\"}");
    QTest::newRow("numbers where texts go") << QStringLiteral(
        "{\"roomid\":1,\"userid\":1,\"userpwd\":2,\"touser\":3,\"content\":4,\"roomname\":5,"
        "\"roompwd\":6,\"savename\":7,\"filename\":8,\"expertid\":9,\"operid\":10,"
        "\"touserlist\":11,\"reason\":12,\"deptid\":13,\"md5filename\":14,\"musicfilename\":15,"
        "\"oauth_token\":16,\"assistant\":17,\"backlist\":18,\"touserid\":19,\"createuser\":20}");
    QTest::newRow("nulls, booleans, arrays and objects")
        << QStringLiteral("{\"roomid\":null,\"userid\":true,\"touser\":[],\"content\":{\"a\":[1,{}]},"
                          "\"fileid\":{},\"noticetype\":[99],\"allowdisturb\":\"\",\"isgetcms\":null,"
                          "\"touserlist\":[\"13900000011\"],\"expertid\":false}");
    // Values lie beyond the 32- and 64-bit integer ranges, include a fraction where an integer
    // goes, and include NaN, which standard JSON does not allow.
    QTest::newRow("numbers out of range") << QStringLiteral(
        "{\"roomid\":1e308,\"fileid\":-9223372036854775809,\"filesize\":99999999999999999999999,"
        "\"noticetype\":-1,\"musicplaytype\":2147483648,\"postion\":-2147483649,"
        "\"ctype\":NaN,\"usertype\":-0.5}");
    // Fills in 5000-character texts, a 100000-character content, one entry repeated 2000 times as
    // a list, and a file name made of 2000 parent-directory steps.
    QTest::newRow("long texts")
        << QStringLiteral(
               "{\"roomid\":1,\"userid\":\"%1\",\"roomname\":\"%2\",\"content\":\"%3\",\"touserlist\":\"%4\","
               "\"filename\":\"%5\",\"savename\":\"%1\",\"expertid\":\"%1\",\"operid\":\"%1\"}")
               .arg(QString(5000, QLatin1Char('x')), QString(5000, QChar(0x8BFE)),
                    QString(100000, QChar(0x91D1)), QStringLiteral("13900000011,").repeated(2000),
                    QStringLiteral("..\\").repeated(2000));
}

void TestServerBadInput::badMembersForEveryCode()
{
    QFETCH(QString, inner);
    // As a customer the requests stop at the rights checks; as the
    // administrator they reach the handlers' work.
    for (const QString& account : {QStringLiteral("kh05"), QStringLiteral("admin")}) {
        TRawClient raw(FServer.Port());
        QVERIFY(RawLogin(raw, account));
        // Every code goes out back to back without waiting. Answers then shows that the connection
        // outlived all of them.
        for (int code : AllCodes())
            raw.Send(code, inner);
        QVERIFY2(Answers(raw), qPrintable(account));
    }
}

// --- before login ------------------------------------------------------------------

void TestServerBadInput::requestsBeforeLoginAreIgnored()
{
    // The outbox is emptied first, so any row counted later could only come from the phone message
    // sent before login.
    QSqlQuery(FServer.Db()).exec(QStringLiteral("delete from t_sms_outbox"));
    FWatcher->ClearEvents();
    TRawClient raw(FServer.Port());
    raw.Send(PC_ImMessage, TJsonWriter().AddText("touser", u"zj01").AddText("content", u"hi").Text());
    raw.Send(PC_Notice, TJsonWriter().AddInt("noticetype", 99).AddText("content", u"fake").Text());
    raw.Send(PC_DisConnectUser, TJsonWriter().AddText("userid", u"zj01").AddText("reason", u"bye").Text());
    raw.Send(PC_PhoneMessage,
             TJsonWriter().AddText("touserlist", u"13900000011").AddText("content", u"x").Text());
    // These requests name the watcher, so any that got through would show up among its recorded
    // events.
    for (int code : {PC_Connect, PC_FriendList, PC_GetSeconds, PC_ShareFileList})
        raw.Send(code, TJsonWriter().AddText("userid", u"zj01").AddText("operid", u"zj01").Text());
    raw.Send(PC_EnterRoom, TJsonWriter().AddInt("roomid", 1).Text());
    QVERIFY(Answers(raw));
    // A short extra wait lets any stray reply or forwarded event arrive before counting.
    QTest::qWait(300);
    QCOMPARE(raw.Packets().size(), 1); // the heartbeat's answer, nothing else
    QStringList reached = FWatcher->Recorder().Events;
    reached.removeIf(
        [](const QString& line) { return line.startsWith(QLatin1String("UserState|")); }); // others' presence
    QVERIFY2(reached.isEmpty(), qPrintable(reached.join(QLatin1Char('\n'))));
    QSqlQuery outbox(FServer.Db());
    QVERIFY(outbox.exec(QStringLiteral("select count(*) from t_sms_outbox")) && outbox.next());
    QCOMPARE(outbox.value(0).toInt(), 0);
    outbox.finish();
    // The connection itself is still good for a login.
    QVERIFY(RawLogin(raw, QStringLiteral("kh05")));
}

// --- sizes ---------------------------------------------------------------------------

void TestServerBadInput::hugeLegalPacketArrivesWhole()
{
    TTestUser kh01(FServer, QStringLiteral("kh01"));
    QVERIFY(Online(kh01));
    FWatcher->ClearEvents();
    TMessageItem item;
    item.ToUser = QStringLiteral("zj01");
    // The last character differs from the rest, so a truncated delivery fails the comparison
    // below.
    item.Content = QString(250000, QChar(0x9EC4)) + QStringLiteral("完"); // about 500 KB on the wire
    kh01.Client().SendIMMessage(item);
    const QString received = FWatcher->WaitFor(QStringLiteral("RecImSendMes|0||kh01|zj01|"), 10000);
    QVERIFY(!received.isEmpty());
    // Field 9 of the recorded event is the content, and the whole text must arrive unchanged.
    QCOMPARE(received.section(QLatin1Char('|'), 9, 9), item.Content);
    // kh01 records a RecImSendMes event of its own, showing its connection still works after the
    // large send.
    QVERIFY(!kh01.WaitFor(QStringLiteral("RecImSendMes|"), 10000).isEmpty());
}

void TestServerBadInput::oversizedPacketClosesOnlyItsConnection()
{
    TTestUser kh01(FServer, QStringLiteral("kh01"));
    QVERIFY(Online(kh01));
    TRawClient raw(FServer.Port());
    QVERIFY(RawLogin(raw, QStringLiteral("kh05")));
    QByteArray endless = R"({"protocol":10019,"data":"{\"touser\":\"zj01\",\"content\":\")";
    // Just over 1 MiB (1048576 + 4096 bytes) with no NUL, so the packet never completes. The test
    // expects a close based on size alone, which puts the limit between the roughly 500 KB packet
    // above and this one.
    endless.append(QByteArray(1024 * 1024 + 4096, 'a'));
    raw.SendRaw(endless);
    QVERIFY(raw.WaitForClose(10000));
    // Someone connected all along is not affected.
    FWatcher->ClearEvents();
    TMessageItem item;
    item.ToUser = QStringLiteral("zj01");
    item.Content = QStringLiteral("大包之后");
    kh01.Client().SendIMMessage(item);
    QVERIFY(FWatcher->WaitFor(QStringLiteral("RecImSendMes|0||kh01|zj01|")).contains(item.Content));
}

void TestServerBadInput::invalidCodePageBytes()
{
    TRawClient raw(FServer.Port());
    QVERIFY(RawLogin(raw, QStringLiteral("kh01")));
    // Lead bytes without their trail, bytes no GBK text contains, a lead byte before the end.
    const QByteArray broken("A\x81\x20"
                            "B\xff\xfe"
                            "C\x80"
                            "D\x81");
    // The broken bytes sit inside the message content and are followed by Z, so the rest of the
    // packet is well formed.
    raw.SendRaw(Packet(R"({"protocol":10019,"data":"{\"touser\":\"zj01\",\"content\":\")" + broken +
                       R"(Z\"}","version":50})"));
    // A packet made only of broken bytes.
    raw.SendRaw(Packet("\x81\xff\x81\xff\xa1"));
    // The lone byte also leaves the JSON cut off, so decoding and parsing both meet bad input in
    // one packet.
    raw.SendRaw(
        Packet(R"({"protocol":10019,"data":"{\"touser\":\"zj01\",\"content\":\"tail)" + QByteArray("\x81")));
    raw.SendRaw(Packet(R"({"protocol":10019,"data":"{\"to)"
                       "\xd5\xc5"
                       R"(user\":\"zj01\"}","version":50})"));
    QVERIFY(Answers(raw));
}

// --- floods ---------------------------------------------------------------------------

void TestServerBadInput::floodIsThrottled()
{
    TTestUser kh01(FServer, QStringLiteral("kh01"));
    QVERIFY(Online(kh01));
    TRawClient raw(FServer.Port());
    // Two thousand heartbeats in a single write, on a connection that never logged in.
    const int sent = 2000;
    QByteArray flood;
    for (int i = 0; i < sent; ++i)
        flood += Envelope(PC_Heartbeat, QStringLiteral("{}"));
    raw.SendRaw(flood);
    // Others are answered meanwhile.
    FWatcher->ClearEvents();
    TMessageItem item;
    item.ToUser = QStringLiteral("zj01");
    item.Content = QStringLiteral("洪水期间");
    kh01.Client().SendIMMessage(item);
    // Another client's message still gets through while the flood is queued.
    QVERIFY(FWatcher->WaitFor(QStringLiteral("RecImSendMes|0||kh01|zj01|")).contains(item.Content));
    (void)raw.WaitForClose(1000);
    const qsizetype answered = PacketsWithCode(raw, PC_Heartbeat).size();
    QVERIFY2(answered > 0, "not throttled but cut off");
    // Throttled means some answers, but fewer than a quarter: under 500 of the 2000.
    QVERIFY2(answered < sent / 4, qPrintable(QString::number(answered)));
}

void TestServerBadInput::sustainedFloodIsDropped()
{
    // Fifty heartbeats every 20 ms for up to five seconds: over a hundred
    // times the allowed rate, kept up long after the first refusals.
    TRawClient raw(FServer.Port());
    QVERIFY(RawLogin(raw, QStringLiteral("kh05")));
    QByteArray burst;
    for (int i = 0; i < 50; ++i)
        burst += Envelope(PC_Heartbeat, QStringLiteral("{}"));
    QTimer pump;
    int ticks = 0;
    // ticks counts timer firings. Sending stops after 250, about five seconds at 20 ms, or as soon
    // as the server has closed the connection.
    QObject::connect(&pump, &QTimer::timeout, [&] {
        if (++ticks > 250 || !raw.IsConnected())
            pump.stop();
        else
            raw.SendRaw(burst);
    });
    pump.start(20);
    // Waits longer than the five seconds of sending, so a drop near the end is still seen.
    const bool dropped = raw.WaitForClose(8000);
    pump.stop();
    // The message reports answers against heartbeats sent: 100 ticks, for example, are reported as
    // 5000 sent.
    QVERIFY2(dropped, qPrintable(QStringLiteral("%1 heartbeats answered of %2 sent")
                                     .arg(PacketsWithCode(raw, PC_Heartbeat).size())
                                     .arg(qMin(ticks, 250) * 50)));
}

// --- a client that stops reading ------------------------------------------------------

void TestServerBadInput::stalledReaderIsDroppedWithoutLossForOthers()
{
    // A small output cap; no flood limit, since the sender's pace is set by
    // its own echoes.
    TServerProcess server;
    // A separate server instance with its own database, port and process, stopped when this test
    // ends.
    const QString error = server.Start(QStringLiteral("[Limits]\nMaxQueuedBytes=65536\nFloodRate=0\n"));
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // The stalled member enters first, so it is not the last one served.
    TRawClient stalled(server.Port());
    QVERIFY(RawLogin(stalled, QStringLiteral("kh01")));
    stalled.Send(PC_EnterRoom, TJsonWriter().AddInt("roomid", 1).Text());
    // The enter-room answer must arrive before reading stops, so the stalled client is a room
    // member.
    QVERIFY(!stalled.WaitForCode(PC_EnterRoom).isNull());
    // Disconnecting readyRead stops Read from draining the socket. The small buffers keep both Qt
    // and the kernel holding little, so the server's queue for this client fills.
    QObject::disconnect(&stalled.Socket(), &QTcpSocket::readyRead, nullptr, nullptr);
    stalled.Socket().setReadBufferSize(4096);
    stalled.Socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);

    TTestUser sender(server, QStringLiteral("zj01"));
    TTestUser member(server, QStringLiteral("kh02"));
    QVERIFY(Online(sender));
    QVERIFY(Online(member));
    QVERIFY(sender.EnterRoom(1));
    QVERIFY(member.EnterRoom(1));

    // With 16 KiB of padding per message, four messages fill the 65536-byte cap.
    const QString padding(16 * 1024, QLatin1Char('x'));
    // Collects the leading number of each live room message from zj01. Field 9 is the content, and
    // its first word is the message number.
    auto numbers = [](const TTestUser& user) {
        QList<int> seen;
        for (const QString& line : user.Matching(QStringLiteral("RecMes|1|0001|zj01|")))
            if (line.endsWith(QLatin1String("|0|0"))) // live, not history
                seen.append(line.section(QLatin1Char('|'), 9, 9).section(QLatin1Char(' '), 0, 0).toInt());
        return seen;
    };
    // Sends message number n, then waits until both sender and member hold more than n messages,
    // that is, this one as well.
    auto send = [&](int number) {
        TMessageItem item;
        item.RoomID = 1;
        item.Deptid = QStringLiteral("0001");
        item.Content = QStringLiteral("%1 第%1条 ").arg(number) + padding;
        sender.Client().SendMes(item);
        return QTest::qWaitFor(
            [&] { return numbers(sender).size() > number && numbers(member).size() > number; }, 5000);
    };
    // An ExitRoom event with this prefix, ending with kh01 as checked below, shows that the
    // stalled client was removed from the room.
    const QString gone = QStringLiteral("ExitRoom|1|1|");
    int count = 0;
    bool delivered = true;
    // Stops once the drop is seen, a message fails or 2000 have been sent; count ends one past the
    // last message sent.
    for (; count < 2000 && delivered && member.Matching(gone).isEmpty(); ++count)
        delivered = send(count);
    // If the loop stopped on a failure, count-1 is the message that failed.
    QVERIFY2(delivered, qPrintable(QStringLiteral("message %1 lost").arg(count - 1)));
    QVERIFY2(!member.Matching(gone).isEmpty(), "the stalled reader was never dropped");
    QVERIFY(member.Matching(gone).first().endsWith(QStringLiteral("|kh01|张伟")));
    // Ten more messages after the drop confirm that the room keeps working for the others.
    for (int i = 0; i < 10; ++i, ++count)
        QVERIFY2(send(count), qPrintable(QStringLiteral("message %1 lost").arg(count)));
    // Both live lists must be exactly 0 to count-1 in order: no loss, duplicate or reordering.
    QList<int> all(count);
    std::iota(all.begin(), all.end(), 0);
    QCOMPARE(numbers(sender), all);
    QCOMPARE(numbers(member), all);
}

// --- connections dropped by the hundred ---------------------------------------------------

void TestServerBadInput::manyAbruptConnections()
{
    // Two hundred connections, each following one of four behaviours by i % 4: nothing, half a
    // packet, a login or a heartbeat.
    std::vector<std::unique_ptr<TRawClient>> clients;
    for (int i = 0; i < 200; ++i) {
        auto raw = std::make_unique<TRawClient>(FServer.Port());
        QVERIFY(raw->IsConnected());
        switch (i % 4) {
        case 1:
            // There is no terminating NUL, so the server holds an incomplete packet when this
            // connection dies.
            raw->SendRaw(R"({"protocol":10018,"data":"{\"userid\":\"kh)"); // half a packet
            break;
        case 2:
            // Every login uses kh05, giving fifty sessions of one account.
            raw->Send(PC_Login, TJsonWriter()
                                    .AddText("userid", u"kh05")
                                    .AddText("userpwd", QString::fromLatin1(TServerProcess::DemoPassword))
                                    .Text());
            break;
        case 3:
            raw->Send(PC_Heartbeat, QStringLiteral("{}"));
            break;
        default:
            break;
        }
        clients.push_back(std::move(raw));
    }
    // The logins and heartbeats are answered before their connections vanish.
    for (int i = 2; i < 200; i += 4) {
        QVERIFY(!clients[size_t(i)]->WaitForCode(PC_Login).isNull());
        QVERIFY(!clients[size_t(i + 1)]->WaitForCode(PC_Heartbeat).isNull());
    }
    // abort resets the connection at once instead of closing it in an orderly way.
    for (auto& raw : clients)
        raw->Socket().abort();
    clients.clear();
    // None of the vanished logins holds the account.
    TTestUser kh05(FServer, QStringLiteral("kh05"));
    // Online retries for up to five seconds, so the server must release kh05 from the aborted
    // sessions within that time.
    QVERIFY(Online(kh05));
}

QTEST_MAIN(TestServerBadInput)
#include "tst_server_badinput.moc"
