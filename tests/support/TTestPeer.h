#pragma once

#include "AnsiCodec.h"
#include "TPacketFramer.h"

#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// The server side of a loopback connection: accepts one client, collects the
// packets it sends (split at 0, converted from GBK) and sends packets back.
class TTestPeer : public QObject
{
    Q_OBJECT

public:
    TTestPeer();

    quint16 Port() const { return FServer.serverPort(); }
    bool WaitForClient(int timeoutMs = 5000);
    bool WaitForPackets(int count, int timeoutMs = 5000);
    bool WaitForClose(int timeoutMs = 5000);

    // Packets received so far, oldest first.
    QStringList Packets() const { return FPackets; }
    QString TakePacket();
    void ClearPackets() { FPackets.clear(); }

    void SendPacket(const QString& text);
    void SendRaw(const QByteArray& bytes);
    void Close();
    QTcpSocket* Socket() const { return FSocket; }

private:
    void Accept();
    void Read();

    QTcpServer FServer;
    QPointer<QTcpSocket> FSocket;
    TPacketFramer FFramer{64 * 1024 * 1024};
    AnsiCodec FCodec;
    QStringList FPackets;
    bool FClosed = false;
};
