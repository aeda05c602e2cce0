/*
 * Tests a room's course window against the current time, counted in local wall-clock seconds.
 */
#include "TRoomItem.h"

bool TRoomItem::IsHaveCourseAt(const QDateTime& localNow) const
{
    // Seconds since 1970-01-01 00:00 counted on the local wall clock.
    static const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0));
    const QDateTime wall(localNow.date(), localNow.time());
    const qint64 msecs = epoch.msecsTo(wall);
    // Rounds to the nearest second, with halves going away from zero: 1500 ms gives 2, and -1500
    // ms gives -2.
    const qint64 now = (msecs >= 0 ? msecs + 500 : msecs - 500) / 1000;
    return qint64(SVBeginTime) <= now && now < qint64(SVEndTime);
}
