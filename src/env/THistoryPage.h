#pragma once

#include "THistoryType.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

#include <array>
#include <vector>

class TDataManage;

// What the history modes are filtered on; each mode reads the fields
// its condition names: HT_PubMes and HT_ZhiLin room and department, HT_AloneMes
// those and FromUser, HT_ImMes FromUser and ToUser.
struct THistoryParams
{
    QString DeptID;
    qint32 RoomID = 0;
    QString FromUser;
    QString ToUser;
};

// The history viewer's reads and deletes on the archive's connection. Order is
// newest first by CreateTime, then by ID; page n holds rows (n - 1) * 10 ...
// n * 10 - 1 of that order, which is what the design's "TOP 10 ... ID NOT IN
// (TOP (n - 1) * 10 ...)" query gives, without its quadratic cost.
//
// Pages after the first are read from a key: the (CreateTime, ID) of every
// tenth row counted from the oldest, found in one pass over the mode's index.
// Counted from the oldest, the keys stay right when messages newer than all
// others arrive; those are added, rows of other rooms or modes are ignored, and
// anything else (a deletion, an older message, a change by another connection)
// makes the next page read take the pass again. Must not outlive the archive.
class THistoryPage
{
public:
    static constexpr int PageSize = 10;

    explicit THistoryPage(TDataManage& Archive);

    // Archived rows of the mode; 0 without an archive.
    int Count(THistoryType Mode, const THistoryParams& Params);
    int PageCount(THistoryType Mode, const THistoryParams& Params);
    // The page's rows (all columns of the mode's table), oldest first. Empty for a
    // page before the first or after the last, and without an archive.
    QList<QSqlRecord> Page(THistoryType Mode, const THistoryParams& Params, int PageIndex);
    // Deletes every row the mode covers; false when that could not be done.
    bool Clear(THistoryType Mode, const THistoryParams& Params);

private:
    struct TKey
    {
        QString CreateTime;
        qint64 ID = 0;
    };
    // Where the archive stood when the keys were last brought up to date.
    struct TMark
    {
        qint64 OwnChanges = -1;          // rows this connection inserted, updated or deleted
        qint64 OtherChanges = -1;        // moves with every commit of another connection
        std::array<qint64, 3> LastIDs{}; // per table: IDs above are rows added since
    };

    bool HasKeysFor(THistoryType Mode, const THistoryParams& Params) const;
    // Makes the keys those of this mode at the archive's current state.
    bool SyncKeys(THistoryType Mode, const THistoryParams& Params);
    bool ReadMark(TMark& Mark);
    bool RebuildKeys(THistoryType Mode, const THistoryParams& Params);
    // Only rows newer than all others were added to this mode since Mark: adds them.
    bool AddNewestRows(THistoryType Mode, const THistoryParams& Params, const TMark& Now);
    void Append(const QString& CreateTime, qint64 ID);

    TDataManage& FArchive;
    bool FKeysValid = false;
    THistoryType FKeysMode = HT_PubMes;
    THistoryParams FKeysParams;
    TMark FMark;
    int FCount = 0;
    TKey FNewest;
    // The key of rows 0, 10, 20, ... counted from the oldest.
    std::vector<TKey> FKeys;
};
