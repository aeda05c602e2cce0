#pragma once

#include "TPacketFramer.h"

#include <QStringList>
#include <QTcpSocket>

// A bare socket to the server, for what the application client never sends:
// other protocol versions, garbage, floods, a reader that stops reading.
class TRawClient
{
public:
    explicit TRawClient(quint16 port);

    bool IsConnected() const { return FSocket.state() == QAbstractSocket::ConnectedState; }
    bool WaitForClose(int timeoutMs = 5000);
    void SendRaw(const QByteArray& bytes);
    // One packet: the envelope with the given code, inner text and version.
    void Send(int code, const QString& inner, int version = 50);
    // Waits for a packet with this code; its inner text, or a null string.
    QString WaitForCode(int code, int timeoutMs = 5000);
    QStringList Packets() const { return FPackets; }
    QTcpSocket& Socket() { return FSocket; }

private:
    void Read();

    QTcpSocket FSocket;
    TPacketFramer FFramer{64 * 1024 * 1024};
    QStringList FPackets;
};
