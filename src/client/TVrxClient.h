#pragma once

#include "AnsiCodec.h"
#include "TPacketFramer.h"

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>

#include <deque>
#include <functional>

// Carries text packets over one TCP connection to the chat server: each packet
// is the text in the ANSI code page followed by one 0 byte. Knows nothing of
// JSON or protocol codes. Lives on the UI thread; every event runs there.
class TVrxClient : public QObject
{
    Q_OBJECT

public:
    using TOnConnectEvent = std::function<void(bool connected)>;
    using TOnReceiveDataSuccess = std::function<void(const QString& data)>;
    using TNotifyEvent = std::function<void()>;

    static constexpr qsizetype DefaultMaxPacketSize = 16 * 1024 * 1024;

    explicit TVrxClient(QObject* parent = nullptr);
    ~TVrxClient() override;

    // Opens the connection asynchronously; the outcome arrives as traffic or
    // as OnConnectEvent(false).
    void Connect();
    // Closes the connection (OnDisConnectEvent fires once if it was
    // established) and drops the socket and the unsent packets.
    void DisConnect();
    // Forgets every unsent and every undelivered packet.
    void ClearAllData();
    // Sends at once when connected; otherwise keeps the packet until the
    // connection is established.
    void SendData(const QString& text);

    QString Host() const { return FHost; }
    void SetHost(const QString& host) { FHost = host; }
    int Port() const { return FPort; }
    void SetPort(int port) { FPort = port; }
    bool Connected() const { return FConnected; }

    void SetCodePage(const QString& codePage) { FCodec = AnsiCodec(codePage); }
    QString CodePage() const { return FCodec.Name(); }
    void SetMaxPacketSize(qsizetype size) { FFramer.SetMaxPacketSize(size); }
    qsizetype MaxPacketSize() const { return FFramer.MaxPacketSize(); }
    qsizetype PendingSendCount() const { return qsizetype(FSendDataList.size()); }

    void SetOnConnectEvent(TOnConnectEvent handler) { FOnConnectEvent = std::move(handler); }
    void SetOnReceiveDataSuccessEvent(TOnReceiveDataSuccess handler)
    {
        FOnReceiveDataSuccessEvent = std::move(handler);
    }
    void SetOnDisConnectEvent(TNotifyEvent handler) { FOnDisConnectEvent = std::move(handler); }
    void SetOnReceiveDataErrorEvent(TNotifyEvent handler) { FOnReceiveDataErrorEvent = std::move(handler); }

private:
    void CreateSocket();
    void FreeSocket();
    void WritePacket(const QString& text);
    void FlushSendQueue();

    void SocketConnect();
    void SocketDisconnect();
    void SocketError(QAbstractSocket::SocketError error);
    void SocketRead();

    void ScheduleDelivery();
    void DeliverReceivedData();

    QString FHost;
    int FPort = 0;
    bool FConnected = false;
    bool FEstablished = false; // a disconnect event is still owed for this socket
    std::deque<QString> FSendDataList;
    std::deque<QString> FReceiveDataList;
    TPacketFramer FFramer{DefaultMaxPacketSize};
    QPointer<QTcpSocket> FSocketClient;
    AnsiCodec FCodec;
    bool FDeliveryScheduled = false;

    TOnConnectEvent FOnConnectEvent;
    TOnReceiveDataSuccess FOnReceiveDataSuccessEvent;
    TNotifyEvent FOnDisConnectEvent;
    TNotifyEvent FOnReceiveDataErrorEvent;
};
