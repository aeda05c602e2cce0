// Local message archive: 100,000 room messages saved one by one (each its own
// transaction, as live messages arrive) and again in transactions of 1,000; then
// the history viewer's public-talk pages 1, middle and last of those 100,000
// rows, against the LIMIT/OFFSET form and the design's NOT IN form measured on
// the same file in the same run.
#include "TDataManage.h"
#include "THistoryPage.h"
#include "TPathInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int MessageCount = 100000;
// Rows per explicit transaction in the batched run; with 100,000 rows this makes 100 commits.
constexpr int Batch = 1000;
// Odd, so index size/2 of the sorted times is the true middle (21 / 2 = 10, the 11th of 21). It is
// also the number of insert-then-read rounds at the end.
constexpr int PageRuns = 21;
// Five runs give index 2, the middle of five.
constexpr int BaselineRuns = 5;

// Its first two values match the Deptid "0001" and RoomID 1 that every Message carries, and the
// WHERE clause TBaseline hard-codes, so all three read the same 100,000 rows.
const THistoryParams Room{QStringLiteral("0001"), 1, QString(), QString()};

// A typical stored message: about 200 characters of HTML with a face.
TMessageItem Message(int I)
{
    TMessageItem item;
    item.RoomID = 1;
    item.Deptid = QStringLiteral("0001");
    // Cycles over seven senders by I % 7, padded to two digits; for example I = 15 gives 15 % 7 =
    // 1, so "zj01".
    item.FromUser = QStringLiteral("zj%1").arg(I % 7, 2, 10, QLatin1Char('0'));
    item.FromNickName = QStringLiteral("王老师");
    item.FontString = QStringLiteral("{\"name\":\"宋体\",\"size\":12,\"color\":8388736,\"bold\":false}");
    // Five messages a second: equal send times are ordered by ID.
    const int second = I / 5;
    // Every field is zero-padded, so the strings sort in time order. The last stored message, I =
    // 99,999, gives second 19,999, which is less than one day, so every message falls on month 01,
    // day 01, between 00:00:00 and 05:33:19.
    item.CreateDate = QStringLiteral("2026-%1-%2 %3:%4:%5")
                          .arg(1 + second / 86400 / 28, 2, 10, QLatin1Char('0'))
                          .arg(1 + second / 86400 % 28, 2, 10, QLatin1Char('0'))
                          .arg(second / 3600 % 24, 2, 10, QLatin1Char('0'))
                          .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                          .arg(second % 60, 2, 10, QLatin1Char('0'));
    item.Content =
        QStringLiteral(
            "<span style=\"font-family:宋体;font-size:12pt;color:#800080\">螺纹钢今日震荡偏强，"
            "关注3850一线支撑，回调可轻仓试多，止损设在3820下方。仅供参考，不构成投资建议。第%1条</span><br>"
            "<img src=\"http://web.example/face/12.gif\" alt=\"[微笑]\" border=\"0\">")
            .arg(I);
    return item;
}

double Seconds(const std::function<void()>& Work)
{
    QElapsedTimer timer;
    timer.start();
    Work();
    // Wall-clock nanoseconds converted to seconds.
    return timer.nsecsElapsed() / 1e9;
}

double Median(int Runs, const std::function<void()>& Work)
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i)
        times.push_back(Seconds(Work));
    std::sort(times.begin(), times.end());
    // For an even run count this takes the upper of the two middle values.
    return times[times.size() / 2];
}

// The same page by OFFSET and by the design's NOT IN, on a connection of its own.
class TBaseline
{
public:
    // Opens a separate named connection to the same file, so the SQL forms are timed apart from
    // TDataManage's own connection.
    explicit TBaseline(const QString& File)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name());
        db.setDatabaseName(File);
        db.open();
    }
    ~TBaseline()
    {
        // Passing false fetches the connection without reopening it, so it can be closed before
        // removeDatabase drops the name.
        QSqlDatabase::database(Name(), false).close();
        QSqlDatabase::removeDatabase(Name());
    }

    // Page 1 gives OFFSET 0 and page 5,000 gives OFFSET 49,990; the skipped rows are still
    // produced and thrown away, so later pages cost more.
    int Offset(int Page) const
    {
        return Rows(
            QStringLiteral("SELECT * FROM T_RoomMessages WHERE ToUser = '' AND RoomID = 1 AND DeptID = "
                           "'0001' ORDER BY CreateTime DESC, ID DESC LIMIT 10 OFFSET %1")
                .arg((Page - 1) * 10));
    }
    // The two-argument arg fills both %1 markers with base and both %2 with order, and the next
    // arg fills %3. For page 3 the subquery selects the 20 newest IDs, and the outer query returns
    // the next 10. On page 1 it is LIMIT 0, so nothing is excluded.
    int NotIn(int Page) const
    {
        const QString base =
            QStringLiteral("FROM T_RoomMessages WHERE ToUser = '' AND RoomID = 1 AND DeptID = '0001'");
        const QString order = QStringLiteral(" ORDER BY CreateTime DESC, ID DESC");
        return Rows(QStringLiteral("SELECT * %1 AND ID NOT IN (SELECT ID %1%2 LIMIT %3)%2 LIMIT 10")
                        .arg(base, order)
                        .arg((Page - 1) * 10));
    }

private:
    static QString Name() { return QStringLiteral("baseline"); }
    // Steps through every returned row, so the timing includes fetching the whole page, not just
    // running exec.
    int Rows(const QString& Sql) const
    {
        QSqlQuery query(QSqlDatabase::database(Name(), false));
        query.setForwardOnly(true);
        query.exec(Sql);
        int rows = 0;
        while (query.next())
            ++rows;
        return rows;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const TPathInfo paths(dir.path());
    // Every file lives under the temporary directory and is deleted with it. Without the template
    // there is nothing to measure, so the program exits with 1.
    if (!QFile::copy(QString::fromUtf8(KV_ARCHIVE_TEMPLATE), paths.RecordDataFile())) {
        std::fprintf(stderr, "bench_archive: no archive template at %s\n", KV_ARCHIVE_TEMPLATE);
        return 1;
    }
    const QString single = QStringLiteral("single");
    const QString batched = QStringLiteral("batched");
    // One data file per user ID, so the batched run's rows never join the file that the counts and
    // pages read.
    if (!TDataManage::EnsureUserDataFile(paths, single) || !TDataManage::EnsureUserDataFile(paths, batched))
        return 1;

    // Built before any timer starts, so the insert rates exclude string formatting.
    std::vector<TMessageItem> messages;
    messages.reserve(MessageCount);
    qint64 contentChars = 0;
    for (int i = 0; i < MessageCount; ++i) {
        messages.push_back(Message(i));
        contentChars += messages.back().Content.size();
    }

    TDataManage archive(paths);
    archive.SetUserID(single);
    // No transaction is opened here, so each SaveRoomMessage commits on its own.
    const double singleSeconds = Seconds([&] {
        for (const TMessageItem& message : messages)
            archive.SaveRoomMessage(message);
    });

    double batchedSeconds = 0;
    {
        // Scoped so this second manager is destroyed before the history reads begin.
        TDataManage other(paths);
        other.SetUserID(batched);
        QSqlDatabase db = other.GetAdoCon();
        batchedSeconds = Seconds([&] {
            for (int i = 0; i < MessageCount; ++i) {
                if (i % Batch == 0)
                    db.transaction();
                other.SaveRoomMessage(messages[size_t(i)]);
                // Index 999 commits the first batch and 1000 opens the next. The second test
                // commits a final partial batch when MessageCount is not a multiple of Batch; here
                // both tests are true only at i = 99,999, so that commit runs once.
                if (i % Batch == Batch - 1 || i == MessageCount - 1)
                    db.commit();
            }
        });
    }

    THistoryPage history(archive);
    const int count = history.Count(HT_PubMes, Room);
    // A short count would mean the pages below are timed on a different row set, so the run stops.
    if (count != MessageCount) {
        std::fprintf(stderr, "bench_archive: %d of %d messages archived\n", count, MessageCount);
        return 1;
    }
    const int pages = history.PageCount(HT_PubMes, Room);
    // A new THistoryPage in each run, so nothing one object keeps can be reused by the next run.
    const double countSeconds = Median(BaselineRuns, [&] { THistoryPage(archive).Count(HT_PubMes, Room); });

    std::printf("archive, %d room messages of %lld characters on average (WAL, synchronous=NORMAL)\n",
                MessageCount, static_cast<long long>(contentChars / MessageCount));
    std::printf("insert, one transaction each  : %10.0f /s  (how live messages are saved)\n",
                MessageCount / singleSeconds);
    std::printf("insert, %d per transaction  : %10.0f /s  (goal >= 20000/s)\n", Batch,
                MessageCount / batchedSeconds);
    std::printf("count of the public talk      : %10.3f ms  (%d rows, %d pages, median of %d)\n",
                countSeconds * 1e3, count, pages, BaselineRuns);

    TBaseline baseline(paths.GetUserDataFile(single));
    // First, middle and last page; (pages + 1) / 2 picks the upper middle, for example 7 pages
    // gives page 4.
    const int shown[] = {1, (pages + 1) / 2, pages};
    double keyed[3] = {};
    double offset[3] = {};
    std::printf("%-9s %12s %12s %14s %14s\n", "page", "first ms", "median ms", "OFFSET ms", "NOT IN ms");
    for (int i = 0; i < 3; ++i) {
        const int page = shown[i];
        // The first read of a page after the archive changed: for pages after the
        // first it includes the pass that finds every page's first key.
        double cold = 0;
        {
            // A new object per page number, so its first Page call is the cold read, and the
            // median that follows reuses it warm.
            THistoryPage fresh(archive);
            int rows = 0;
            cold = Seconds([&] { rows = int(fresh.Page(HT_PubMes, Room, page).size()); });
            keyed[i] = Median(PageRuns, [&] { fresh.Page(HT_PubMes, Room, page); });
            if (rows != 10)
                std::fprintf(stderr, "bench_archive: page %d has %d rows\n", page, rows);
        }
        offset[i] = Median(BaselineRuns, [&] { baseline.Offset(page); });
        const double notIn = Median(BaselineRuns, [&] { baseline.NotIn(page); });
        std::printf("%-9d %12.3f %12.3f %14.3f %14.3f\n", page, cold * 1e3, keyed[i] * 1e3, offset[i] * 1e3,
                    notIn * 1e3);
    }
    // The keyed ratio is set against the same ratio for the OFFSET form.
    std::printf("ratio last/first page         : %10.2f   (goal < 2; OFFSET form: %.1f)\n",
                keyed[2] / keyed[0], offset[2] / offset[0]);
    std::printf("ratio middle/first page       : %10.2f\n", keyed[1] / keyed[0]);

    // The viewer stays open while messages arrive: the middle page read right
    // after one message of another room, and after one new message of this room.
    THistoryPage viewer(archive);
    // Read once first, so every timing in the loop measures the read after one insert, not the
    // object's first read.
    viewer.Page(HT_PubMes, Room, shown[1]);
    // RoomID 2 falls outside Room, so this row should not change the room's pages. The same item
    // is saved in every round.
    TMessageItem elsewhere = Message(MessageCount);
    elsewhere.RoomID = 2;
    std::vector<double> otherRoom;
    std::vector<double> thisRoom;
    for (int i = 0; i < PageRuns; ++i) {
        archive.SaveRoomMessage(elsewhere);
        otherRoom.push_back(Seconds([&] { viewer.Page(HT_PubMes, Room, shown[1]); }));
        // Index 100,000 + i gives second 20,000 + i/5, which is 05:33:20 for i = 0, later than
        // every stored row. Each new message is therefore the room's newest and shifts all later
        // rows down one place.
        archive.SaveRoomMessage(Message(MessageCount + i));
        thisRoom.push_back(Seconds([&] { viewer.Page(HT_PubMes, Room, shown[1]); }));
    }
    // Median cannot be used here because each timed read needs its own insert first, so the middle
    // value is taken by hand.
    std::sort(otherRoom.begin(), otherRoom.end());
    std::sort(thisRoom.begin(), thisRoom.end());
    std::printf("middle page after a message of another room : %8.3f ms  (median of %d)\n",
                otherRoom[otherRoom.size() / 2] * 1e3, PageRuns);
    std::printf("middle page after a newer message of the room: %8.3f ms\n",
                thisRoom[thisRoom.size() / 2] * 1e3);
    return 0;
}
