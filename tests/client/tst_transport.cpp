// The socket transport against a real loopback peer: framing, ordering,
// the packet cap, disconnect reporting and the code page.
#include "TTestPeer.h"
#include "TVrxClient.h"

#include <QtTest>

class TestTransport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void packetsAreSplitAtZeroBytes_data();
    void packetsAreSplitAtZeroBytes();
    void oneMegabytePacketArrivesWhole();
    void packetOverTheCapClosesTheConnection();
    void disconnectIsReportedOnce_data();
    void disconnectIsReportedOnce();
    void packetsQueuedBeforeConnectGoOutInOrder();
    void clearedQueueSendsNothing();
    void chineseSurvivesTheGbkRoundTrip();
    void failedConnectIsReported();
    void raisingHandlerDoesNotStallLaterPackets();

private:
    void ConnectClient();

    // These are filled by the callbacks set in init and cleared before every test: received
    // packets, disconnect and error counts, and each connect result.
    std::unique_ptr<TTestPeer> FPeer;
    std::unique_ptr<TVrxClient> FClient;
    QStringList FReceived;
    int FDisconnects = 0;
    int FErrors = 0;
    QList<bool> FConnectEvents;
};

// Runs before each test: a new peer on its own port and a new client pointed at it, with every
// callback recording into the fields.
void TestTransport::init()
{
    FPeer = std::make_unique<TTestPeer>();
    FClient = std::make_unique<TVrxClient>();
    FReceived.clear();
    FDisconnects = FErrors = 0;
    FConnectEvents.clear();
    FClient->SetHost(QStringLiteral("127.0.0.1"));
    FClient->SetPort(FPeer->Port());
    FClient->SetOnReceiveDataSuccessEvent([this](const QString& text) { FReceived.append(text); });
    FClient->SetOnDisConnectEvent([this] { ++FDisconnects; });
    FClient->SetOnReceiveDataErrorEvent([this] { ++FErrors; });
    FClient->SetOnConnectEvent([this](bool ok) { FConnectEvents.append(ok); });
}

void TestTransport::cleanup()
{
    FClient.reset();
    FPeer.reset();
}

// Waits for both sides: the peer has accepted and the client reports Connected. QTRY_VERIFY keeps
// the event loop running while it polls.
void TestTransport::ConnectClient()
{
    FClient->Connect();
    QVERIFY(FPeer->WaitForClient());
    QTRY_VERIFY(FClient->Connected());
}

// Each row gives the raw segments the peer writes and the packets expected. "boundary inside a
// segment" traces as "one" + "\0tw" + "o\0thr" + "ee\0" → one, two, three. "empty packets" shows
// that "\0\0x\0" yields two empty strings before "x", so adjacent zero bytes are not merged.
void TestTransport::packetsAreSplitAtZeroBytes_data()
{
    QTest::addColumn<QByteArrayList>("segments");
    QTest::addColumn<QStringList>("packets");
    QTest::newRow("two in one segment") << QByteArrayList{QByteArray("first\0second\0", 13)}
                                        << QStringList{QStringLiteral("first"), QStringLiteral("second")};
    QTest::newRow("one over many segments")
        << QByteArrayList{"ab", "cd", "ef", QByteArray("g\0", 2)} << QStringList{QStringLiteral("abcdefg")};
    QTest::newRow("boundary inside a segment")
        << QByteArrayList{"one", QByteArray("\0tw", 3), QByteArray("o\0thr", 5), QByteArray("ee\0", 3)}
        << QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    QTest::newRow("empty packets") << QByteArrayList{QByteArray("\0\0x\0", 4)}
                                   << QStringList{QString(), QString(), QStringLiteral("x")};
}

void TestTransport::packetsAreSplitAtZeroBytes()
{
    QFETCH(QByteArrayList, segments);
    QFETCH(QStringList, packets);
    ConnectClient();
    for (const QByteArray& segment : segments) {
        FPeer->SendRaw(segment);
        // Let each segment arrive on its own.
        QTest::qWait(5);
    }
    QTRY_COMPARE(FReceived, packets);
    // Framing alone must never close the connection.
    QVERIFY(FClient->Connected());
}

void TestTransport::oneMegabytePacketArrivesWhole()
{
    ConnectClient();
    QString big;
    // 131072 entries of seven digits and a semicolon take 8 characters each, 1048576 in all. The
    // short packet after it shows that framing resumes right after the big one.
    for (int i = 0; i < 1024 * 1024 / 8; ++i)
        big += QStringLiteral("%1;").arg(i % 10000000, 7, 10, QLatin1Char('0'));
    FPeer->SendPacket(big);
    FPeer->SendPacket(QStringLiteral("after"));
    QTRY_COMPARE_WITH_TIMEOUT(FReceived.size(), 2, 10000);
    QCOMPARE(FReceived[0], big);
    QCOMPARE(FReceived[1], QStringLiteral("after"));
}

void TestTransport::packetOverTheCapClosesTheConnection()
{
    // 4096 is the cap. The 10000 bytes after "fits" carry no terminator, so they pass the cap
    // before any packet can end.
    FClient->SetMaxPacketSize(4096);
    ConnectClient();
    FPeer->SendPacket(QStringLiteral("fits"));
    FPeer->SendRaw(QByteArray(10000, 'x')); // no 0 byte, over the cap
    QVERIFY(FPeer->WaitForClose());
    // Going over the cap counts as one receive error and one disconnect. "fits", which ended
    // before it, is still delivered.
    QTRY_COMPARE(FErrors, 1);
    QCOMPARE(FDisconnects, 1);
    QVERIFY(!FClient->Connected());
    QTRY_COMPARE(FReceived, QStringList{QStringLiteral("fits")});

    // The transport can connect again afterwards.
    TTestPeer second;
    FClient->SetPort(second.Port());
    FClient->Connect();
    QVERIFY(second.WaitForClient());
    QTRY_VERIFY(FClient->Connected());
    second.SendPacket(QStringLiteral("again"));
    QTRY_COMPARE(FReceived.last(), QStringLiteral("again"));
}

void TestTransport::disconnectIsReportedOnce_data()
{
    QTest::addColumn<bool>("byPeer");
    QTest::newRow("DisConnect called") << false;
    QTest::newRow("peer closes") << true;
}

// DisConnect reports synchronously, while a peer close is reported only through the event loop. In
// both rows a later DisConnect adds no second report and no connect event is raised.
void TestTransport::disconnectIsReportedOnce()
{
    QFETCH(bool, byPeer);
    ConnectClient();
    if (byPeer) {
        FPeer->Close();
        QTRY_COMPARE(FDisconnects, 1);
    } else {
        FClient->DisConnect();
        QCOMPARE(FDisconnects, 1); // before DisConnect returns
    }
    FClient->DisConnect();
    QTest::qWait(50);
    QCOMPARE(FDisconnects, 1);
    QVERIFY(!FClient->Connected());
    // A closed connection is not an error.
    QVERIFY(FConnectEvents.isEmpty());
}

void TestTransport::packetsQueuedBeforeConnectGoOutInOrder()
{
    // Data sent with no connection waits in the queue. "three", sent while the socket opens, goes
    // out after the queued two.
    FClient->SendData(QStringLiteral("one"));
    FClient->SendData(QStringLiteral("two"));
    QCOMPARE(FClient->PendingSendCount(), 2);
    FClient->Connect();
    FClient->SendData(QStringLiteral("three")); // still opening
    QVERIFY(FPeer->WaitForPackets(3));
    QCOMPARE(FPeer->Packets(),
             (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    FClient->SendData(QStringLiteral("four"));
    QVERIFY(FPeer->WaitForPackets(4));
    QCOMPARE(FPeer->Packets().last(), QStringLiteral("four"));
    QCOMPARE(FClient->PendingSendCount(), 0);
}

void TestTransport::clearedQueueSendsNothing()
{
    FClient->SendData(QStringLiteral("stale"));
    // ClearAllData drops "stale"; the 50 ms wait gives any late packet time to appear at the peer.
    FClient->ClearAllData();
    FClient->Connect();
    FClient->SendData(QStringLiteral("fresh"));
    QVERIFY(FPeer->WaitForPackets(1));
    QTest::qWait(50);
    QCOMPARE(FPeer->Packets(), QStringList{QStringLiteral("fresh")});
}

void TestTransport::chineseSurvivesTheGbkRoundTrip()
{
    ConnectClient();
    const QString text = QStringLiteral("{\"content\":\"专家课堂：买入螺纹钢\"}");
    FClient->SendData(text);
    QVERIFY(FPeer->WaitForPackets(1));
    QCOMPARE(FPeer->Packets().first(), text);
    // On the wire the text is GBK, not UTF-8.
    const QByteArray gbk = AnsiCodec().Encode(text);
    QVERIFY(gbk != text.toUtf8());

    // The GBK bytes plus a zero terminator go back to the client, which must decode them to the
    // same text.
    FPeer->SendRaw(gbk + QByteArray(1, '\0'));
    QTRY_COMPARE(FReceived, QStringList{text});
}

void TestTransport::failedConnectIsReported()
{
    // Destroying the peer frees its port, so the connect attempt fails: one false connect event
    // and no disconnect report.
    const quint16 closedPort = FPeer->Port();
    FPeer.reset(); // nobody listens there any more
    FClient->SetPort(closedPort);
    FClient->Connect();
    QTRY_COMPARE(FConnectEvents, QList<bool>{false});
    QVERIFY(!FClient->Connected());
    QCOMPARE(FDisconnects, 0);
}

void TestTransport::raisingHandlerDoesNotStallLaterPackets()
{
    ConnectClient();
    // The replacement handler throws on "bad". The transport counts that as one receive error,
    // keeps the connection and still delivers "b" and "c" from the same segment.
    FClient->SetOnReceiveDataSuccessEvent([this](const QString& text) {
        if (text == QLatin1String("bad"))
            throw std::runtime_error("handler failed");
        FReceived.append(text);
    });
    FPeer->SendRaw(QByteArray("a\0bad\0b\0c\0", 10));
    // The rest arrive without any further traffic from the peer.
    QTRY_COMPARE(FReceived, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(FErrors, 1);
    QVERIFY(FClient->Connected());
}

QTEST_MAIN(TestTransport)
#include "tst_transport.moc"
