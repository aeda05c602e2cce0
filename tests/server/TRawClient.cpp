/*
 * Drives a loopback TCP connection to the server at the byte level. The constructor wires
 * readyRead to Read, which feeds the arriving bytes through the framer and appends each decoded
 * packet text to FPackets. Send builds a NUL-terminated envelope. WaitForCode scans FPackets while
 * QTest runs the event loop, so replies are only collected during such waits.
 */
#include "TRawClient.h"

#include "AnsiCodec.h"
#include "Envelope.h"
#include "TJsonWriter.h"

#include <QtTest>

TRawClient::TRawClient(quint16 port)
{
    QObject::connect(&FSocket, &QTcpSocket::readyRead, [this] { Read(); });
    FSocket.connectToHost(QHostAddress::LocalHost, port);
    FSocket.waitForConnected(5000);
}

void TRawClient::Read()
{
    QByteArrayList packets;
    FFramer.Feed(FSocket.readAll(), packets);
    AnsiCodec codec;
    for (const QByteArray& packet : packets)
        FPackets.append(codec.Decode(packet));
}

bool TRawClient::WaitForClose(int timeoutMs)
{
    return QTest::qWaitFor([this] { return FSocket.state() == QAbstractSocket::UnconnectedState; },
                           timeoutMs);
}

void TRawClient::SendRaw(const QByteArray& bytes)
{
    FSocket.write(bytes);
    FSocket.flush();
}

void TRawClient::Send(int code, const QString& inner, int version)
{
    QString envelope = BuildEnvelope(code, inner);
    // BuildEnvelope writes version 50, so any other version is patched into the text: for example,
    // 49 turns "version":50 into "version":49.
    if (version != 50)
        envelope.replace(QLatin1String("\"version\":50"), QStringLiteral("\"version\":%1").arg(version));
    QByteArray bytes = AnsiCodec().Encode(envelope);
    bytes.append('\0');
    SendRaw(bytes);
}

QString TRawClient::WaitForCode(int code, int timeoutMs)
{
    const QString marker = QStringLiteral("{\"protocol\":%1,").arg(code);
    QString found;
    (void)QTest::qWaitFor(
        [&] {
            // Scans every packet received so far, including ones that arrived before the call, and
            // takes the first match. On timeout, found stays a null string.
            for (const QString& packet : std::as_const(FPackets)) {
                if (packet.startsWith(marker)) {
                    TEnvelope envelope;
                    ParseEnvelope(packet, envelope);
                    found = envelope.Data;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}
