#pragma once

#include <QByteArray>
#include <QByteArrayList>

// Splits the received byte stream into packets at each 0 byte. Several packets
// in one read, or one packet over many reads, come out whole and in order.
class TPacketFramer
{
public:
    explicit TPacketFramer(qsizetype maxPacketSize) : FMaxPacketSize(maxPacketSize) {}

    // Appends bytes and moves every completed packet (without its 0) into
    // packets. False when the packet being collected grew past the cap; the
    // partial packet is then discarded.
    bool Feed(QByteArrayView bytes, QByteArrayList& packets);

    void Clear() { FPending.clear(); }
    qsizetype PendingSize() const { return FPending.size(); }
    qsizetype MaxPacketSize() const { return FMaxPacketSize; }
    void SetMaxPacketSize(qsizetype size) { FMaxPacketSize = size; }

private:
    QByteArray FPending;
    qsizetype FMaxPacketSize;
};
