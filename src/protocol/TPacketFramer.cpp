/*
 * Splits each read at 0 bytes. The first piece is joined to bytes held from earlier reads, and any
 * unterminated tail is kept in FPending for the next call.
 */
#include "TPacketFramer.h"

#include <cstring>

bool TPacketFramer::Feed(QByteArrayView bytes, QByteArrayList& packets)
{
    const char* const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    while (start < size) {
        const void* zero = std::memchr(data + start, 0, size_t(size - start));
        const qsizetype end = zero ? static_cast<const char*>(zero) - data : size;
        // The cap counts held plus new bytes. With a cap of 10, 8 held bytes and 3 more make 11,
        // so the partial packet is dropped and the rest of this read is not scanned.
        if (FPending.size() + (end - start) > FMaxPacketSize) {
            FPending = QByteArray();
            return false;
        }
        if (!zero) {
            FPending.append(data + start, end - start);
            break;
        }
        if (FPending.isEmpty()) {
            packets.append(QByteArray(data + start, end - start));
        } else {
            FPending.append(data + start, end - start);
            packets.append(std::move(FPending));
            FPending = QByteArray();
        }
        start = end + 1;
    }
    return true;
}
