// Inbound hot path: framing, code page, envelope, inner object, record and a
// no-op handler, for 200,000 room messages arriving many to a read. The
// baseline is parsing the same inner JSON texts with QJsonDocument alone.
// Also prints the heap taken by a friend list of 10,000 entries.
#include "AnsiCodec.h"
#include "Envelope.h"
#include "TJsonReader.h"
#include "TJsonWriter.h"
#include "TPacketFramer.h"
#include "TPathInfo.h"
#include "TVrxAppClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>

namespace {

constexpr int PacketCount = 200000;
// A slice boundary can fall inside a packet, which the framer must keep until the next Feed.
constexpr int ReadSize = 64 * 1024;
// The best (lowest) time of three rounds is kept, not the median.
constexpr int Rounds = 3;

QString InnerMessage(int i)
{
    return TJsonWriter()
        .AddInt("roomid", 1 + i % 8)
        .AddText("deptid", u"0001")
        .AddText("fromuser", u"zj01")
        .AddText("touser", u"")
        .AddInt("fromusertype", 2)
        .AddBool("fromuseribteach", true)
        .AddText("fromnickname", u"王老师")
        .AddText("createdate", u"2026-12-15 10:00:00")
        .AddText(
            "content",
            QStringLiteral("螺纹钢今日震荡偏强，关注3850一线支撑，回调可轻仓试多，止损设在3820下方。第%1条")
                .arg(i))
        .AddText("font", u"{\"name\":\"宋体\",\"size\":12,\"color\":8388736,\"bold\":false}")
        .AddText("imgdata", u"")
        .AddBool("isalone", false)
        .AddBool("Ishistory", false)
        .Text();
}

size_t HeapInUse()
{
    // glibc's count of bytes in allocated chunks; only its difference around the friend-list load
    // is used.
    return mallinfo2().uordblks;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TPathInfo paths(dir.path());

    // Pre-built wire bytes and the baseline's inner texts.
    AnsiCodec codec;
    QByteArray wire;
    QList<QByteArray> innerUtf8;
    innerUtf8.reserve(PacketCount);
    for (int i = 0; i < PacketCount; ++i) {
        const QString inner = InnerMessage(i);
        innerUtf8.append(inner.toUtf8());
        // Each packet is encoded once, before timing starts, and ends in a zero byte appended
        // after it.
        wire += codec.Encode(BuildEnvelope(10006, inner));
        wire += '\0';
    }

    TVrxAppClient client(paths);
    qint64 delivered = 0;
    qint64 contentChars = 0;
    client.SetOnRecMes([&](const TMessageItem& item) {
        ++delivered;
        contentChars += item.Content.size();
    });

    double bestOurs = 1e300;
    double bestBaseline = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        delivered = 0;
        QElapsedTimer timer;
        timer.start();
        // A new framer and decoder each round, so no partial packet or decoder state carries over
        // between rounds.
        TPacketFramer framer(16 * 1024 * 1024);
        AnsiCodec decoder;
        QByteArrayList packets;
        for (qsizetype at = 0; at < wire.size(); at += ReadSize) {
            // Emptied before each Feed, so only this read's packets are handled.
            packets.clear();
            // The final slice is shorter; for example, 100,000 bytes are fed as 65,536 and then
            // 34,464.
            framer.Feed(QByteArrayView(wire).sliced(at, qMin<qsizetype>(ReadSize, wire.size() - at)),
                        packets);
            for (const QByteArray& packet : packets)
                client.HandleReceivedData(decoder.Decode(packet));
        }
        bestOurs = qMin(bestOurs, timer.nsecsElapsed() / 1e9);
        if (delivered != PacketCount) {
            std::fprintf(stderr, "delivered %lld of %d packets\n", static_cast<long long>(delivered),
                         PacketCount);
            return 1;
        }

        timer.restart();
        qint64 members = 0;
        // Parses each inner text and counts the top-level object's members.
        for (const QByteArray& inner : innerUtf8)
            members += QJsonDocument::fromJson(inner).object().size();
        bestBaseline = qMin(bestBaseline, timer.nsecsElapsed() / 1e9);
        // Anything other than 13 members per packet ends the run with exit status 1.
        if (members != qint64(PacketCount) * 13)
            return 1;
    }

    const double ours = PacketCount / bestOurs;
    const double baseline = PacketCount / bestBaseline;
    std::printf("inbound 10006 pipeline      : %10.0f packets/s  (%d packets, %lld wire bytes, best of %d)\n",
                ours, PacketCount, static_cast<long long>(wire.size()), Rounds);
    std::printf("baseline QJsonDocument inner: %10.0f packets/s\n", baseline);
    std::printf("ratio pipeline/baseline     : %10.2f   (goal >= 0.5; rate goal >= 150000/s)\n",
                ours / baseline);

    // Friend list of 10,000 entries, built the way the main window builds it.
    QString friendList = QStringLiteral("{\"userlist\":[");
    for (int i = 0; i < 10000; ++i) {
        if (i)
            friendList += QLatin1Char(',');
        friendList += TJsonWriter()
                          .AddText("deptid", u"0001")
                          .AddText("userid", QStringLiteral("kh%1").arg(i, 5, 10, QLatin1Char('0')))
                          .AddInt("usertype", 1)
                          .AddInt("sex", i % 2)
                          .AddText("nickname", QStringLiteral("客户%1").arg(i))
                          .AddText("phonenum", QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')))
                          .AddBool("isonline", i % 3 == 0)
                          .AddBool("getcms", false)
                          .Text();
    }
    friendList += QLatin1String("]}");
    // Measured after the JSON text is built, so the text itself is not counted.
    const size_t before = HeapInUse();
    {
        // Scoped so the reader's parse result is released before the second measurement, leaving
        // mainly what the client keeps.
        TJsonReader reader;
        reader.Parse(friendList);
        const TJsonArray users = reader.Root().Array("userlist");
        for (qsizetype i = 0; i < users.Count(); ++i) {
            // Each array object is converted to a friend entry and stored in the client, which is
            // the growth being measured.
            client.AddFriendInfo(TVrxAppClient::ReadFriendEntry(users.Object(i)));
        }
    }
    const double grownMb = double(HeapInUse() - before) / (1024.0 * 1024.0);
    std::printf("friend list of %d entries   : %10.2f MB heap  (goal < 20 MB)\n", client.GetFriendCount(),
                grownMb);
    return contentChars > 0 ? 0 : 1;
}
