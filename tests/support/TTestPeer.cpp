/*
 * Acts as the remote end of a loopback connection: Accept adopts the incoming socket, Read frames
 * and decodes its bytes into FPackets, and the Wait methods spin the event loop until their
 * condition holds.
 */
#include "TTestPeer.h"

#include <QtTest>

TTestPeer::TTestPeer()
{
    connect(&FServer, &QTcpServer::newConnection, this, &TTestPeer::Accept);
    // Port 0 lets the system pick a free port, which Port() reports.
    FServer.listen(QHostAddress::LocalHost, 0);
}

void TTestPeer::Accept()
{
    QTcpSocket* socket = FServer.nextPendingConnection();
    if (!socket)
        return;
    FSocket = socket;
    FClosed = false;
    connect(socket, &QTcpSocket::readyRead, this, &TTestPeer::Read);
    connect(socket, &QTcpSocket::disconnected, this, [this] { FClosed = true; });
}

void TTestPeer::Read()
{
    QByteArrayList packets;
    // The framer keeps a trailing partial packet between calls, so only whole packets are decoded.
    FFramer.Feed(FSocket->readAll(), packets);
    for (const QByteArray& packet : packets)
        FPackets.append(FCodec.Decode(packet));
}

bool TTestPeer::WaitForClient(int timeoutMs)
{
    return QTest::qWaitFor([this] { return !FSocket.isNull(); }, timeoutMs);
}

bool TTestPeer::WaitForPackets(int count, int timeoutMs)
{
    return QTest::qWaitFor([this, count] { return FPackets.size() >= count; }, timeoutMs);
}

bool TTestPeer::WaitForClose(int timeoutMs)
{
    return QTest::qWaitFor([this] { return FClosed; }, timeoutMs);
}

QString TTestPeer::TakePacket()
{
    return FPackets.isEmpty() ? QString() : FPackets.takeFirst();
}

void TTestPeer::SendPacket(const QString& text)
{
    QByteArray bytes = FCodec.Encode(text);
    // Ends the packet with the 0 byte that packets are split at.
    bytes.append('\0');
    SendRaw(bytes);
}

void TTestPeer::SendRaw(const QByteArray& bytes)
{
    // Does nothing before a client connects.
    if (FSocket) {
        FSocket->write(bytes);
        FSocket->flush();
    }
}

void TTestPeer::Close()
{
    if (FSocket)
        FSocket->disconnectFromHost();
}
