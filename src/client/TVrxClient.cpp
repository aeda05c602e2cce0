/*
 * Carries text packets over one QTcpSocket. SendData writes a packet at once when connected, and
 * otherwise queues it in FSendDataList until SocketConnect flushes the queue. Each packet is
 * encoded by FCodec and ended with a 0 byte. Incoming bytes go through FFramer, which splits them
 * into packets that are decoded into FReceiveDataList and handed to OnReceiveDataSuccess by a
 * queued call, never inside readyRead itself. FConnected gates both sending and reading, while
 * FEstablished makes the disconnect event fire at most once per established connection, whether
 * the peer or DisConnect closes it.
 */
#include "TVrxClient.h"

#include <QLoggingCategory>

// Only warnings and above are enabled by default, so the qCDebug traces below stay silent unless
// logging rules turn the category on.
Q_LOGGING_CATEGORY(lcTransport, "kv.client.transport", QtWarningMsg)

TVrxClient::TVrxClient(QObject* parent) : QObject(parent) {}

TVrxClient::~TVrxClient()
{
    // The owner is going away: nobody is left to hear about it.
    FOnDisConnectEvent = nullptr;
    // Both handlers are cleared before DisConnect, so destruction never calls back into an owner
    // that may already be half destroyed.
    FOnConnectEvent = nullptr;
    DisConnect();
    ClearAllData();
}

void TVrxClient::CreateSocket()
{
    // At most one socket exists at a time; it is parented to this object and replaced only after
    // FreeSocket clears FSocketClient.
    if (FSocketClient)
        return;
    auto* socket = new QTcpSocket(this);
    // Turns off send coalescing so each small packet leaves promptly.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::connected, this, &TVrxClient::SocketConnect);
    connect(socket, &QTcpSocket::disconnected, this, &TVrxClient::SocketDisconnect);
    connect(socket, &QTcpSocket::errorOccurred, this, &TVrxClient::SocketError);
    connect(socket, &QTcpSocket::readyRead, this, &TVrxClient::SocketRead);
    FSocketClient = socket;
}

void TVrxClient::FreeSocket()
{
    if (QTcpSocket* socket = FSocketClient) {
        FSocketClient = nullptr;
        // Detaching this object's slots first keeps abort() from re-entering SocketDisconnect or
        // SocketError during teardown.
        socket->disconnect(this);
        socket->abort();
        // We may be inside one of this socket's own notifications.
        socket->deleteLater();
    }
    // Leftover partial-packet bytes and unsent packets of the old connection are dropped, so none
    // of them leak into the next one.
    FFramer.Clear();
    FSendDataList.clear();
}

void TVrxClient::Connect()
{
    // A call while connecting or connected is ignored; an unconnected socket left from an earlier
    // attempt is reused.
    if (FSocketClient && FSocketClient->state() != QAbstractSocket::UnconnectedState)
        return;
    CreateSocket();
    FFramer.Clear();
    qCDebug(lcTransport) << "[TVrxClient.Connect]" << FHost << FPort;
    FSocketClient->connectToHost(FHost, quint16(FPort));
}

void TVrxClient::DisConnect()
{
    FConnected = false;
    const bool wasEstablished = FEstablished;
    FEstablished = false;
    FreeSocket();
    // The disconnect event fires only if SocketConnect had run for this socket; a connection that
    // never came up reports nothing here.
    if (wasEstablished && FOnDisConnectEvent)
        FOnDisConnectEvent();
}

void TVrxClient::ClearAllData()
{
    FSendDataList.clear();
    FReceiveDataList.clear();
}

void TVrxClient::SendData(const QString& text)
{
    // The queue is flushed first so packets leave in the order SendData received them.
    if (FConnected && FSocketClient) {
        FlushSendQueue();
        WritePacket(text);
    } else {
        FSendDataList.push_back(text);
    }
}

void TVrxClient::WritePacket(const QString& text)
{
    QByteArray bytes = FCodec.Encode(text);
    // The 0 byte is the packet terminator that the receiving side splits on.
    bytes.append('\0');
    FSocketClient->write(bytes);
}

void TVrxClient::FlushSendQueue()
{
    while (FConnected && FSocketClient && !FSendDataList.empty()) {
        const QString text = std::move(FSendDataList.front());
        FSendDataList.pop_front();
        WritePacket(text);
    }
}

void TVrxClient::SocketConnect()
{
    FConnected = true;
    FEstablished = true;
    FlushSendQueue();
}

void TVrxClient::SocketDisconnect()
{
    FConnected = false;
    // A close before the connection was established raises no disconnect event; the failure
    // reaches the owner through SocketError instead.
    if (!FEstablished)
        return;
    FEstablished = false;
    if (FOnDisConnectEvent)
        FOnDisConnectEvent();
}

void TVrxClient::SocketError(QAbstractSocket::SocketError error)
{
    // A peer closing the connection is a disconnect, reported as such.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    qCDebug(lcTransport) << "[TVrxClient.SocketError]" << error;
    // Any other error, even on an established link, is reported as OnConnectEvent(false) rather
    // than as a disconnect.
    FConnected = false;
    if (FOnConnectEvent)
        FOnConnectEvent(false);
}

void TVrxClient::SocketRead()
{
    if (!FSocketClient)
        return;
    const QByteArray bytes = FSocketClient->readAll();
    // The socket buffer is drained even when not connected, but those bytes are discarded.
    if (!FConnected || bytes.isEmpty())
        return;
    QByteArrayList packets;
    // Complete packets found before an oversized one are still decoded and delivered; only then is
    // the connection closed.
    const bool fits = FFramer.Feed(bytes, packets);
    for (const QByteArray& packet : packets)
        FReceiveDataList.push_back(FCodec.Decode(packet));
    if (!packets.isEmpty())
        ScheduleDelivery();
    if (!fits) {
        qCWarning(lcTransport) << "[TVrxClient.SocketRead] packet over" << FFramer.MaxPacketSize()
                               << "bytes; closing";
        DisConnect();
        if (FOnReceiveDataErrorEvent)
            FOnReceiveDataErrorEvent();
    }
}

void TVrxClient::ScheduleDelivery()
{
    // Many reads before the event loop turns lead to a single delivery pass.
    if (FDeliveryScheduled)
        return;
    FDeliveryScheduled = true;
    QMetaObject::invokeMethod(this, &TVrxClient::DeliverReceivedData, Qt::QueuedConnection);
}

void TVrxClient::DeliverReceivedData()
{
    // The flag is cleared before any handler runs, so data arriving during a handler schedules a
    // fresh pass.
    FDeliveryScheduled = false;
    while (!FReceiveDataList.empty()) {
        const QString text = std::move(FReceiveDataList.front());
        FReceiveDataList.pop_front();
        try {
            if (FOnReceiveDataSuccessEvent)
                FOnReceiveDataSuccessEvent(text);
        } catch (...) {
            // The failing packet is dropped; the rest follow on the next turn
            // of the event loop instead of waiting for more traffic.
            if (FOnReceiveDataErrorEvent)
                FOnReceiveDataErrorEvent();
            if (!FReceiveDataList.empty())
                ScheduleDelivery();
            return;
        }
    }
}
