/*
 * Splits a byte stream into packets ended by a NUL byte. An unterminated tail is kept in FPending
 * across calls. Any packet that would exceed FMaxPacketSize makes Feed return false and discards
 * the pending bytes, but packets appended before that point stay in the list. For example, feeding
 * "ab\0c" yields "ab" and keeps "c", then feeding "d\0" yields "cd".
 */
#include "TPacketFramer.h"

bool TPacketFramer::Feed(QByteArrayView bytes, QByteArrayList& packets)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            break;
        // With nothing pending, a complete packet is copied straight out of the view.
        if (FPending.isEmpty()) {
            if (end - start > FMaxPacketSize) {
                FPending = QByteArray();
                return false;
            }
            packets.append(bytes.mid(start, end - start).toByteArray());
        } else {
            // The limit covers the pending bytes plus this piece together.
            if (FPending.size() + (end - start) > FMaxPacketSize) {
                FPending = QByteArray();
                return false;
            }
            FPending.append(bytes.mid(start, end - start));
            packets.append(std::move(FPending));
            FPending = QByteArray();
        }
        start = end + 1;
    }
    // Bytes after the last NUL are an unfinished packet, so they wait for the next Feed.
    if (start < bytes.size()) {
        if (FPending.size() + (bytes.size() - start) > FMaxPacketSize) {
            FPending = QByteArray();
            return false;
        }
        FPending.append(bytes.mid(start));
    }
    return true;
}
