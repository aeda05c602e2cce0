#include "EnvTestFiles.h"
#include "TDataManage.h"
#include "THistoryPage.h"
#include "TPathInfo.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

using namespace EnvTestFiles;
using namespace Qt::StringLiterals;

namespace {

// The template the build made from data/archive/archive.sql.
const QString BuiltTemplate = QString::fromUtf8(KV_ARCHIVE_TEMPLATE);

const QString Alice = QStringLiteral("alice");
const QString Bob = QStringLiteral("bob");

// A program folder whose name needs escaping in every form a path can take.
QString ProgramFolderPattern()
{
    return QDir::tempPath() + QStringLiteral("/kv archive 档案 #1%41-XXXXXX");
}

bool InstallTemplate(const TPathInfo& Paths)
{
    return QFile::copy(BuiltTemplate, Paths.RecordDataFile());
}

// Reads an archive through a connection of its own, never through the code under test.
class TReader
{
public:
    explicit TReader(const QString& File) : FName(QStringLiteral("reader_%1").arg(++Counter))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        // Opening a missing file would create it.
        if (QFileInfo(File).isFile()) {
            db.setDatabaseName(File);
            db.open();
        }
    }
    ~TReader()
    {
        QSqlDatabase::database(FName, false).close();
        QSqlDatabase::removeDatabase(FName);
    }
    TReader(const TReader&) = delete;
    TReader& operator=(const TReader&) = delete;

    bool IsOpen() const { return QSqlDatabase::database(FName, false).isOpen(); }

    QList<QVariantList> Rows(const QString& Sql, const QVariantList& Values = {}) const
    {
        QList<QVariantList> rows;
        QSqlQuery query(QSqlDatabase::database(FName, false));
        query.prepare(Sql);
        for (int i = 0; i < Values.size(); ++i)
            query.bindValue(i, Values.at(i));
        if (!query.exec())
            qWarning() << Sql << query.lastError().text();
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            rows << row;
        }
        return rows;
    }

    QVariant Value(const QString& Sql, const QVariantList& Values = {}) const
    {
        const QList<QVariantList> rows = Rows(Sql, Values);
        return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
    }

    qint64 Count(const QString& Table) const
    {
        return Value(QStringLiteral("SELECT count(*) FROM ") + Table).toLongLong();
    }

private:
    static inline int Counter = 0;
    QString FName;
};

// The viewer's definition of each mode, written here independently.
struct TDesignMode
{
    QString Table;
    QString Where;
    QVariantList Values;
};

TDesignMode DesignMode(THistoryType Mode, const THistoryParams& P)
{
    switch (Mode) {
    case HT_PubMes:
        return {QStringLiteral("T_RoomMessages"),
                QStringLiteral("ToUser = '' AND RoomID = ? AND DeptID = ?"),
                {P.RoomID, P.DeptID}};
    case HT_AloneMes:
        return {QStringLiteral("T_RoomMessages"),
                QStringLiteral("(FromUser = ? AND ToUser <> '' OR ToUser = ?) AND RoomID = ? AND DeptID = ?"),
                {P.FromUser, P.FromUser, P.RoomID, P.DeptID}};
    case HT_ZhiLin:
        return {QStringLiteral("T_OrderHistory"),
                QStringLiteral("RoomID = ? AND DeptID = ?"),
                {P.RoomID, P.DeptID}};
    case HT_ImMes:
        return {QStringLiteral("T_ImMessages"),
                QStringLiteral("(FromUser = ? AND ToUser = ?) OR (FromUser = ? AND ToUser = ?)"),
                {P.FromUser, P.ToUser, P.ToUser, P.FromUser}};
    }
    return {};
}

qint64 DesignCount(const TReader& Reader, THistoryType Mode, const THistoryParams& P)
{
    const TDesignMode m = DesignMode(Mode, P);
    return Reader.Value(QStringLiteral("SELECT count(ID) FROM %1 WHERE %2").arg(m.Table, m.Where), m.Values)
        .toLongLong();
}

// "select TOP 10 * from (base) WHERE ID NOT IN (SELECT TOP (n-1)*10 ID FROM (base))", base
// newest first, with ID breaking ties in CreateTime; read from the last row to the first.
QList<QVariantList> DesignPage(const TReader& Reader, THistoryType Mode, const THistoryParams& P,
                               int PageIndex)
{
    const TDesignMode m = DesignMode(Mode, P);
    const QString order = QStringLiteral(" ORDER BY CreateTime DESC, ID DESC");
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE (%2) AND ID NOT IN "
                                       "(SELECT ID FROM %1 WHERE %2%3 LIMIT %4)%3 LIMIT 10")
                            .arg(m.Table, m.Where, order)
                            .arg((PageIndex - 1) * 10);
    QList<QVariantList> rows = Reader.Rows(sql, m.Values + m.Values);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

QList<QVariantList> Values(const QList<QSqlRecord>& Records)
{
    QList<QVariantList> rows;
    for (const QSqlRecord& record : Records) {
        QVariantList row;
        for (int i = 0; i < record.count(); ++i)
            row << record.value(i);
        rows << row;
    }
    return rows;
}

TMessageItem RoomMessage(qint32 RoomID, const QString& DeptID, const QString& From, const QString& To,
                         const QString& Time, const QString& Content)
{
    TMessageItem item;
    item.RoomID = RoomID;
    item.Deptid = DeptID;
    item.FromUser = From;
    item.ToUser = To;
    item.CreateDate = Time;
    item.Content = Content;
    item.FromNickName = From + QStringLiteral("的昵称");
    item.FontString = QStringLiteral("{\"name\":\"宋体\",\"size\":12,\"color\":8388736}");
    return item;
}

TOrderItem Order(qint32 RoomID, const QString& DeptID, const QString& From, const QString& Time,
                 const QString& Content)
{
    TOrderItem item;
    item.RoomID = RoomID;
    item.Deptid = DeptID;
    item.FromUser = From;
    item.CreateDate = Time;
    item.Content = Content;
    item.HideString = QStringLiteral("RB2505 buy");
    item.FromNickName = QStringLiteral("王老师");
    return item;
}

QString TimeText(int Second)
{
    return QDateTime(QDate(2026, 12, 15), QTime(10, 0)).addSecs(Second).toString(u"yyyy-MM-dd hh:mm:ss"_s);
}

// A program folder with the template installed and an archive for alice.
struct TProgram
{
    TProgram() : Paths(Dir.path())
    {
        Ok = Dir.isValid() && InstallTemplate(Paths) && TDataManage::EnsureUserDataFile(Paths, Alice);
        Archive = std::make_unique<TDataManage>(Paths);
        Archive->SetUserID(Alice);
    }
    QString File() const { return Paths.GetUserDataFile(Alice); }

    QTemporaryDir Dir{ProgramFolderPattern()};
    TPathInfo Paths;
    bool Ok = false;
    std::unique_ptr<TDataManage> Archive;
};

const THistoryParams RoomParams{QStringLiteral("D1"), 7, Alice, QString()};
const THistoryParams ImParams{QString(), 0, Alice, Bob};

// Count rows of every mode of RoomParams / ImParams and Count rows of none (another
// room, department or pair), saved in a random order across the tables, with many
// equal send times in no relation to the order of arrival.
void FillArchive(TDataManage& Archive, int Count)
{
    QRandomGenerator random(Count);
    const int seconds = std::max(5, Count / 16);
    const QString others[] = {QStringLiteral("carol"), QStringLiteral("dave"), QStringLiteral("ALICE")};
    auto time = [&] { return TimeText(int(random.bounded(seconds))); };
    auto other = [&] { return others[random.bounded(2)]; };
    QList<std::function<void(int)>> kinds{
        [&](int i) {
            Archive.SaveRoomMessage(RoomMessage(7, QStringLiteral("D1"), other(), QString(), time(),
                                                QStringLiteral("公开 %1").arg(i)));
        },
        [&](int i) {
            // Private in the room: sent by alice (any case), to her, or both.
            const QString from = i % 3 == 0 ? others[2] : (i % 3 == 1 ? other() : Alice);
            const QString to = i % 3 == 1 ? Alice : (i % 3 == 0 ? other() : Alice);
            Archive.SaveRoomMessage(
                RoomMessage(7, QStringLiteral("d1"), from, to, time(), QStringLiteral("私聊 %1").arg(i)));
        },
        [&](int i) {
            Archive.SaveRoomOrder(
                Order(7, QStringLiteral("D1"), other(), time(), QStringLiteral("指令 %1").arg(i)));
        },
        [&](int i) {
            const bool fromAlice = i % 2 == 0;
            Archive.SaveIMMessage(RoomMessage(0, QString(), fromAlice ? Alice : Bob, fromAlice ? Bob : Alice,
                                              time(), QStringLiteral("对话 %1").arg(i)));
        },
        [&](int i) {
            // Noise: other rooms and departments, other people's private talk, other conversations.
            const QString t = time();
            switch (i % 6) {
            case 0:
                Archive.SaveRoomMessage(RoomMessage(8, QStringLiteral("D1"), other(), QString(), t, u"x"_s));
                break;
            case 1:
                Archive.SaveRoomMessage(RoomMessage(7, QStringLiteral("D2"), Alice, Bob, t, u"x"_s));
                break;
            case 2:
                Archive.SaveRoomMessage(RoomMessage(7, QStringLiteral("D1"), other(), Bob, t, u"x"_s));
                break;
            case 3:
                Archive.SaveRoomOrder(Order(7, QStringLiteral("D2"), other(), t, u"x"_s));
                break;
            case 4:
                Archive.SaveIMMessage(RoomMessage(0, QString(), Alice, other(), t, u"x"_s));
                break;
            default:
                Archive.SaveIMMessage(RoomMessage(0, QString(), Bob, other(), t, u"x"_s));
                break;
            }
        }};
    QList<int> left(kinds.size(), Count);
    QSqlDatabase db = Archive.GetAdoCon();
    db.transaction();
    for (int done = 0; done < Count * int(kinds.size());) {
        const int kind = int(random.bounded(kinds.size()));
        if (left[kind] == 0)
            continue;
        kinds[kind](Count - left[kind]--);
        ++done;
    }
    db.commit();
}

QString ModeName(int Mode)
{
    const char* names[] = {"HT_PubMes", "HT_AloneMes", "HT_ZhiLin", "HT_ImMes"};
    return QString::fromLatin1(names[Mode]);
}

} // namespace

using TSave = std::function<void(TDataManage&)>;
Q_DECLARE_METATYPE(TSave)

class TestArchive : public QObject
{
    Q_OBJECT

private slots:
    void templateHasTheDesignTables();
    void savesStoreExactlyTheMappedColumns_data();
    void savesStoreExactlyTheMappedColumns();
    void missingTextsAreStoredEmpty();
    void valuesAreBoundVerbatim_data();
    void valuesAreBoundVerbatim();
    void missingTemplateArchivesNothing();
    void twoUsersKeepTheirOwnArchives();
    void changingTheUserKeepsTheOpenArchive();
    void copyIsWritableByTheUser();
    void staleLogOfADeletedArchiveIsNotReplayed();
    void fileThatIsNoArchiveIsLeftAlone();
    void twentyFiveMessagesMakeThreePages();
    void privateModeHoldsBothDirectionsOnly();
    void pageQueryEqualsTheDesign_data();
    void pageQueryEqualsTheDesign();
    void pagesFollowChangesToTheArchive_data();
    void pagesFollowChangesToTheArchive();
    void clearRemovesWhatTheModeCovers_data();
    void clearRemovesWhatTheModeCovers();

private:
    TProgram& Filled(int Count);

    std::map<int, std::unique_ptr<TProgram>> FFilled;
};

TProgram& TestArchive::Filled(int Count)
{
    std::unique_ptr<TProgram>& program = FFilled[Count];
    if (!program) {
        program = std::make_unique<TProgram>();
        FillArchive(*program->Archive, Count);
    }
    return *program;
}

void TestArchive::templateHasTheDesignTables()
{
    TProgram program;
    QVERIFY(program.Ok);
    TReader reader(program.File());
    QVERIFY(reader.IsOpen());
    auto columns = [&](const char* table) {
        QStringList names;
        for (const QVariantList& row : reader.Rows(
                 QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(QLatin1String(table))))
            names << row.first().toString();
        return names.join(u',');
    };
    QCOMPARE(columns("T_RoomMessages"),
             u"ID,FromUser,ToUser,CreateTime,Content,RoomID,DeptID,font,FromNickName"_s);
    QCOMPARE(columns("T_OrderHistory"),
             u"ID,RoomID,UserID,DeptID,CreateTime,Content,ContentCode,font,FromNickName"_s);
    QCOMPARE(columns("T_ImMessages"), u"ID,FromUser,ToUser,CreateTime,Content,font,FromNickName"_s);
    QCOMPARE(reader.Value(u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
    // Every table is empty and numbers its rows without reusing a number.
    for (const char* table : {"T_RoomMessages", "T_OrderHistory", "T_ImMessages"}) {
        QCOMPARE(reader.Count(QLatin1String(table)), 0);
        QVERIFY(reader.Value(u"SELECT sql FROM sqlite_master WHERE name = ?"_s, {QLatin1String(table)})
                    .toString()
                    .contains(QLatin1String("ID INTEGER PRIMARY KEY AUTOINCREMENT")));
    }
}

void TestArchive::savesStoreExactlyTheMappedColumns_data()
{
    QTest::addColumn<TSave>("save");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QVariantList>("row");

    // Every field distinct; fields the archive has no column for must not show up anywhere.
    TMessageItem message;
    message.RoomID = 12;
    message.Deptid = u"0001"_s;
    message.FromUser = u"zj01"_s;
    message.FromUserType = 2;
    message.FromNickName = u"王老师"_s;
    message.FromUserIBTeach = true;
    message.Content = u"<span>螺纹钢</span>"_s;
    message.FontString = u"{\"name\":\"宋体\"}"_s;
    message.ToUser = QString();
    message.CreateDate = u"2026-12-15 10:00:00"_s;
    message.IsHistory = true; // skipping history is the caller's business
    message.Kuaixun = u"kuaixun-not-archived"_s;
    message.GoodsType = u"goods-not-archived"_s;
    message.ImgData = u"imgdata-not-archived"_s;
    TMessageItem toLi = message;
    toLi.ToUser = u"li"_s;
    TOrderItem order;
    static_cast<TBaseInfoItem&>(order) = message;
    order.HideString = u"RB2505 买入 3850"_s;
    order.Flag = 3;

    QTest::newRow("public room message")
        << TSave([=](TDataManage& a) { a.SaveRoomMessage(message); }) << u"T_RoomMessages"_s
        << QVariantList{u"zj01"_s, u""_s,     u"2026-12-15 10:00:00"_s, u"<span>螺纹钢</span>"_s,
                        12,        u"0001"_s, message.FontString,       u"王老师"_s};
    QTest::newRow("private room message")
        << TSave([=](TDataManage& a) { a.SaveRoomMessage(toLi); }) << u"T_RoomMessages"_s
        << QVariantList{u"zj01"_s, u"li"_s,   u"2026-12-15 10:00:00"_s, u"<span>螺纹钢</span>"_s,
                        12,        u"0001"_s, message.FontString,       u"王老师"_s};
    QTest::newRow("instruction") << TSave([=](TDataManage& a) { a.SaveRoomOrder(order); })
                                 << u"T_OrderHistory"_s
                                 << QVariantList{12,
                                                 u"zj01"_s,
                                                 u"0001"_s,
                                                 u"2026-12-15 10:00:00"_s,
                                                 u"<span>螺纹钢</span>"_s,
                                                 u"RB2505 买入 3850"_s,
                                                 message.FontString,
                                                 u"王老师"_s};
    QTest::newRow("one-to-one message")
        << TSave([=](TDataManage& a) { a.SaveIMMessage(toLi); }) << u"T_ImMessages"_s
        << QVariantList{u"zj01"_s,          u"li"_s,    u"2026-12-15 10:00:00"_s, u"<span>螺纹钢</span>"_s,
                        message.FontString, u"王老师"_s};
}

void TestArchive::savesStoreExactlyTheMappedColumns()
{
    QFETCH(TSave, save);
    QFETCH(QString, table);
    QFETCH(QVariantList, row);

    TProgram program;
    QVERIFY(program.Ok);
    save(*program.Archive);
    save(*program.Archive);

    TReader reader(program.File());
    const QList<QVariantList> rows = reader.Rows(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table));
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[1][0].toLongLong() > rows[0][0].toLongLong());
    for (const QVariantList& stored : rows) {
        QCOMPARE(stored.mid(1), row);
        for (const QVariant& value : stored)
            QVERIFY(!value.toString().contains(QLatin1String("not-archived")));
    }
    for (const char* other : {"T_RoomMessages", "T_OrderHistory", "T_ImMessages"}) {
        if (table != QLatin1String(other))
            QCOMPARE(reader.Count(QLatin1String(other)), 0);
    }
}

void TestArchive::missingTextsAreStoredEmpty()
{
    TProgram program;
    QVERIFY(program.Ok);
    program.Archive->SaveRoomMessage(TMessageItem());
    program.Archive->SaveRoomOrder(TOrderItem());
    program.Archive->SaveIMMessage(TMessageItem());

    TReader reader(program.File());
    QCOMPARE(
        reader.Value(u"SELECT count(*) FROM T_RoomMessages WHERE ToUser = '' AND typeof(ToUser) = 'text'"_s)
            .toInt(),
        1);
    for (const char* table : {"T_RoomMessages", "T_OrderHistory", "T_ImMessages"})
        QCOMPARE(reader.Count(QLatin1String(table)), 1);
    // A message without addressee is public talk of its room.
    THistoryPage history(*program.Archive);
    QCOMPARE(history.Count(HT_PubMes, {QString(), 0, QString(), QString()}), 1);
}

void TestArchive::valuesAreBoundVerbatim_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("quotes") << u"it's \"quoted\" ''"_s;
    QTest::newRow("statement") << u"x'); DROP TABLE T_RoomMessages; --"_s;
    QTest::newRow("placeholders") << u":a ? @b $c :h"_s;
    QTest::newRow("chinese") << u"螺纹钢今日震荡偏强，关注3850一线支撑"_s;
    QTest::newRow("html") << u"<div style=\"color:#800080\">a &amp; b<br/><img src='f/1.gif' "
                             u"onerror=\"this.src='x.gif'\"></div>"_s;
    QTest::newRow("escapes") << u"C:\\Users\\li\\% _ \\n\t\r\n"_s;
    QTest::newRow("outside the BMP") << u"📈 𠀀"_s;
    QTest::newRow("long") << QString(100000, u'长');
}

void TestArchive::valuesAreBoundVerbatim()
{
    QFETCH(QString, value);

    TProgram program;
    QVERIFY(program.Ok);
    TMessageItem message = RoomMessage(1, value, value, value, value, value);
    message.FromNickName = value;
    message.FontString = value;
    TOrderItem order = Order(1, value, value, value, value);
    order.HideString = value;
    order.FromNickName = value;
    order.FontString = value;
    program.Archive->SaveRoomMessage(message);
    program.Archive->SaveRoomOrder(order);
    program.Archive->SaveIMMessage(message);

    TReader reader(program.File());
    for (const char* table : {"T_RoomMessages", "T_OrderHistory", "T_ImMessages"}) {
        const QList<QVariantList> rows = reader.Rows(QStringLiteral("SELECT * FROM ") + QLatin1String(table));
        QCOMPARE(rows.size(), 1);
        for (const QVariant& stored : rows.first()) {
            if (stored.typeId() == QMetaType::QString)
                QCOMPARE(stored.toString(), value);
        }
    }
}

void TestArchive::missingTemplateArchivesNothing()
{
    QTemporaryDir dir(ProgramFolderPattern());
    QVERIFY(dir.isValid());
    const TPathInfo paths(dir.path());

    QVERIFY(!TDataManage::EnsureUserDataFile(paths, Alice));
    TDataManage archive(paths);
    archive.SetUserID(Alice);
    archive.SaveRoomMessage(RoomMessage(7, u"D1"_s, Bob, QString(), TimeText(1), u"hi"_s));
    archive.SaveRoomOrder(Order(7, u"D1"_s, Bob, TimeText(1), u"buy"_s));
    archive.SaveIMMessage(RoomMessage(0, QString(), Bob, Alice, TimeText(1), u"hi"_s));
    QVERIFY(!archive.GetAdoCon().isOpen());
    THistoryPage history(archive);
    QCOMPARE(history.Count(HT_PubMes, RoomParams), 0);
    QCOMPARE(history.PageCount(HT_ImMes, ImParams), 0);
    QVERIFY(history.Page(HT_PubMes, RoomParams, 1).isEmpty());
    QVERIFY(history.Page(HT_PubMes, RoomParams, 2).isEmpty());
    QVERIFY(!history.Clear(HT_PubMes, RoomParams));
    // No database file of any kind was made, only the folders the paths name.
    QCOMPARE(Entries(dir.path()), (QStringList{u"Data"_s, u"Users"_s, u"Users/alice"_s}));

    // A template installed later serves the next login, and the same archive object then opens it.
    QVERIFY(InstallTemplate(paths));
    QVERIFY(TDataManage::EnsureUserDataFile(paths, Alice));
    archive.SaveRoomMessage(RoomMessage(7, u"D1"_s, Bob, QString(), TimeText(2), u"later"_s));
    QCOMPARE(history.Count(HT_PubMes, RoomParams), 1);
}

void TestArchive::twoUsersKeepTheirOwnArchives()
{
    QTemporaryDir dir(ProgramFolderPattern());
    QVERIFY(dir.isValid());
    const TPathInfo paths(dir.path());
    QVERIFY(InstallTemplate(paths));
    const QByteArray templateBytes = ReadBytes(paths.RecordDataFile());

    QVERIFY(TDataManage::EnsureUserDataFile(paths, Alice));
    QVERIFY(TDataManage::EnsureUserDataFile(paths, Bob));
    QVERIFY(paths.GetUserDataFile(Alice) != paths.GetUserDataFile(Bob));
    QCOMPARE(ReadBytes(paths.GetUserDataFile(Bob)), templateBytes);
    {
        // Both open at once, each with its own connection.
        TDataManage alice(paths);
        alice.SetUserID(Alice);
        TDataManage bob(paths);
        bob.SetUserID(Bob);
        for (int i = 0; i < 3; ++i)
            alice.SaveIMMessage(RoomMessage(0, QString(), Alice, Bob, TimeText(i), u"from alice"_s));
        bob.SaveIMMessage(RoomMessage(0, QString(), Bob, Alice, TimeText(9), u"from bob"_s));
    }
    TReader aliceReader(paths.GetUserDataFile(Alice));
    TReader bobReader(paths.GetUserDataFile(Bob));
    QCOMPARE(aliceReader.Value(u"SELECT group_concat(Content) FROM T_ImMessages"_s).toString(),
             u"from alice,from alice,from alice"_s);
    QCOMPARE(bobReader.Value(u"SELECT group_concat(Content) FROM T_ImMessages"_s).toString(), u"from bob"_s);
    // The template itself stays empty.
    QCOMPARE(ReadBytes(paths.RecordDataFile()), templateBytes);

    // Alice logs in again, even after the template changed: her grown archive is kept as it is.
    const QByteArray grown = ReadBytes(paths.GetUserDataFile(Alice));
    QVERIFY(grown != templateBytes);
    QVERIFY(WriteBytes(paths.RecordDataFile(), "not the archive alice has"));
    QVERIFY(TDataManage::EnsureUserDataFile(paths, Alice));
    QCOMPARE(ReadBytes(paths.GetUserDataFile(Alice)), grown);
    QCOMPARE(aliceReader.Count(u"T_ImMessages"_s), 3);
}

void TestArchive::changingTheUserKeepsTheOpenArchive()
{
    TProgram program;
    QVERIFY(program.Ok);
    QVERIFY(TDataManage::EnsureUserDataFile(program.Paths, Bob));
    program.Archive->SaveIMMessage(RoomMessage(0, QString(), Alice, Bob, TimeText(1), u"one"_s));
    program.Archive->SetUserID(Bob);
    QCOMPARE(program.Archive->UserID(), Bob);
    program.Archive->SaveIMMessage(RoomMessage(0, QString(), Alice, Bob, TimeText(2), u"two"_s));

    QCOMPARE(TReader(program.File()).Count(u"T_ImMessages"_s), 2);
    QCOMPARE(TReader(program.Paths.GetUserDataFile(Bob)).Count(u"T_ImMessages"_s), 0);
}

void TestArchive::copyIsWritableByTheUser()
{
    QTemporaryDir dir(ProgramFolderPattern());
    QVERIFY(dir.isValid());
    const TPathInfo paths(dir.path());
    QVERIFY(InstallTemplate(paths));
    // Installed templates are often read-only.
    QVERIFY(QFile::setPermissions(paths.RecordDataFile(),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(TDataManage::EnsureUserDataFile(paths, Alice));
    QVERIFY(QFileInfo(paths.GetUserDataFile(Alice)).permissions() & QFile::WriteOwner);
}

void TestArchive::staleLogOfADeletedArchiveIsNotReplayed()
{
    QTemporaryDir dir(ProgramFolderPattern());
    QVERIFY(dir.isValid());
    const TPathInfo paths(dir.path());
    QVERIFY(InstallTemplate(paths));
    QVERIFY(TDataManage::EnsureUserDataFile(paths, Alice));
    const QString file = paths.GetUserDataFile(Alice);
    QByteArray log;
    {
        TDataManage archive(paths);
        archive.SetUserID(Alice);
        for (int i = 0; i < 5; ++i)
            archive.SaveRoomMessage(RoomMessage(7, u"D1"_s, Bob, QString(), TimeText(i), u"old"_s));
        // What a crash would leave: the log with the five rows, not yet checkpointed.
        log = ReadBytes(file + QLatin1String("-wal"));
    }
    QVERIFY(!log.isEmpty());
    // The user deletes his archive by hand; the log of the crashed run stays behind.
    QVERIFY(QFile::remove(file));
    QVERIFY(WriteBytes(file + QLatin1String("-wal"), log));

    QVERIFY(TDataManage::EnsureUserDataFile(paths, Alice));
    TDataManage archive(paths);
    archive.SetUserID(Alice);
    archive.SaveRoomMessage(RoomMessage(7, u"D1"_s, Bob, QString(), TimeText(9), u"new"_s));
    THistoryPage history(archive);
    QCOMPARE(history.Count(HT_PubMes, RoomParams), 1);
}

void TestArchive::fileThatIsNoArchiveIsLeftAlone()
{
    QTemporaryDir dir(ProgramFolderPattern());
    QVERIFY(dir.isValid());
    const TPathInfo paths(dir.path());
    const QByteArray bytes("This is not an SQLite database, and long enough to look like a header.");
    QVERIFY(WriteBytes(paths.GetUserDataFile(Alice), bytes));

    TDataManage archive(paths);
    archive.SetUserID(Alice);
    archive.SaveRoomMessage(RoomMessage(7, u"D1"_s, Bob, QString(), TimeText(1), u"hi"_s));
    archive.SaveIMMessage(RoomMessage(0, QString(), Bob, Alice, TimeText(1), u"hi"_s));
    QVERIFY(!archive.GetAdoCon().isOpen());
    QCOMPARE(THistoryPage(archive).Count(HT_PubMes, RoomParams), 0);
    QCOMPARE(ReadBytes(paths.GetUserDataFile(Alice)), bytes);
    QCOMPARE(Entries(paths.GetUserPath(Alice)), QStringList{u"Data.mdb"_s});
}

void TestArchive::twentyFiveMessagesMakeThreePages()
{
    TProgram program;
    QVERIFY(program.Ok);
    for (int i = 0; i < 25; ++i)
        program.Archive->SaveRoomMessage(
            RoomMessage(7, u"D1"_s, Bob, QString(), TimeText(i), QString::number(i)));
    THistoryPage history(*program.Archive);
    QCOMPARE(history.Count(HT_PubMes, RoomParams), 25);
    QCOMPARE(history.PageCount(HT_PubMes, RoomParams), 3);
    auto contents = [&](int page) {
        QStringList texts;
        for (const QSqlRecord& row : history.Page(HT_PubMes, RoomParams, page))
            texts << row.value(u"Content"_s).toString();
        return texts.join(u',');
    };
    // Newest ten first, each page read oldest to newest.
    QCOMPARE(contents(1), u"15,16,17,18,19,20,21,22,23,24"_s);
    QCOMPARE(contents(2), u"5,6,7,8,9,10,11,12,13,14"_s);
    QCOMPARE(contents(3), u"0,1,2,3,4"_s);
    QCOMPARE(contents(4), QString());
    QCOMPARE(contents(0), QString());
    // What the viewer shows of a row.
    const QSqlRecord row = history.Page(HT_PubMes, RoomParams, 3).first();
    QCOMPARE(row.value(u"FromNickName"_s).toString(), u"bob的昵称"_s);
    QCOMPARE(row.value(u"CreateTime"_s).toString(), TimeText(0));
    QVERIFY(row.value(u"font"_s).toString().contains(u"宋体"_s));
}

void TestArchive::privateModeHoldsBothDirectionsOnly()
{
    TProgram program;
    QVERIFY(program.Ok);
    TDataManage& a = *program.Archive;
    a.SaveRoomMessage(RoomMessage(7, u"D1"_s, Alice, Bob, TimeText(1), u"alice to bob"_s));
    a.SaveRoomMessage(RoomMessage(7, u"D1"_s, Bob, Alice, TimeText(2), u"bob to alice"_s));
    a.SaveRoomMessage(RoomMessage(7, u"D1"_s, Alice, QString(), TimeText(3), u"alice in public"_s));
    a.SaveRoomMessage(RoomMessage(7, u"D1"_s, Bob, u"carol"_s, TimeText(4), u"bob to carol"_s));
    a.SaveRoomMessage(RoomMessage(8, u"D1"_s, Bob, Alice, TimeText(5), u"other room"_s));
    THistoryPage history(*program.Archive);
    QStringList texts;
    for (const QSqlRecord& row : history.Page(HT_AloneMes, RoomParams, 1))
        texts << row.value(u"Content"_s).toString();
    QCOMPARE(texts, (QStringList{u"alice to bob"_s, u"bob to alice"_s}));
    QCOMPARE(history.Count(HT_AloneMes, RoomParams), 2);
}

void TestArchive::pageQueryEqualsTheDesign_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("mode");

    for (int rows : {25, 10000}) {
        for (int mode : {HT_PubMes, HT_AloneMes, HT_ZhiLin, HT_ImMes})
            QTest::addRow("%d rows, %s", rows, qPrintable(ModeName(mode))) << rows << mode;
    }
}

void TestArchive::pageQueryEqualsTheDesign()
{
    QFETCH(int, rows);
    QFETCH(int, mode);

    TProgram& program = Filled(rows);
    QVERIFY(program.Ok);
    const THistoryType type = THistoryType(mode);
    const THistoryParams params = type == HT_ImMes ? ImParams : RoomParams;
    TReader reader(program.File());
    THistoryPage history(*program.Archive);

    QCOMPARE(DesignCount(reader, type, params), rows);
    QCOMPARE(history.Count(type, params), rows);
    const int pages = (rows + 9) / 10;
    QCOMPARE(history.PageCount(type, params), pages);
    QList<int> checked{1, 2, (pages + 1) / 2, pages - 1, pages, pages + 1};
    if (rows <= 100) {
        checked.clear();
        for (int page = 1; page <= pages + 1; ++page)
            checked << page;
    }
    for (int page : checked) {
        const QList<QVariantList> design = DesignPage(reader, type, params, page);
        QCOMPARE(design.size(), page <= pages ? std::min(10, rows - (page - 1) * 10) : 0);
        QVERIFY2(Values(history.Page(type, params, page)) == design, qPrintable(QString::number(page)));
    }
    QVERIFY(history.Page(type, params, 0).isEmpty());
    QVERIFY(history.Page(type, params, -1).isEmpty());
}

void TestArchive::pagesFollowChangesToTheArchive_data()
{
    QTest::addColumn<int>("mode");
    for (int mode : {HT_PubMes, HT_AloneMes, HT_ZhiLin, HT_ImMes})
        QTest::newRow(qPrintable(ModeName(mode))) << mode;
}

// The viewer stays open while messages arrive and the archive changes in every
// other way; each page read afterwards still equals the design's query.
void TestArchive::pagesFollowChangesToTheArchive()
{
    QFETCH(int, mode);

    TProgram program;
    QVERIFY(program.Ok);
    FillArchive(*program.Archive, 25);
    TDataManage& archive = *program.Archive;
    const THistoryType type = THistoryType(mode);
    const THistoryParams params = type == HT_ImMes ? ImParams : RoomParams;
    const QString table = DesignMode(type, params).Table;
    TReader reader(program.File());
    THistoryPage history(archive);

    // A row of the mode at the given second.
    auto saveOwn = [&](TDataManage& to, int second, const QString& content) {
        const QString time = TimeText(second);
        switch (type) {
        case HT_PubMes:
            to.SaveRoomMessage(RoomMessage(7, u"D1"_s, Bob, QString(), time, content));
            break;
        case HT_AloneMes:
            to.SaveRoomMessage(RoomMessage(7, u"D1"_s, Bob, Alice, time, content));
            break;
        case HT_ZhiLin:
            to.SaveRoomOrder(Order(7, u"D1"_s, Bob, time, content));
            break;
        case HT_ImMes:
            to.SaveIMMessage(RoomMessage(0, QString(), Bob, Alice, time, content));
            break;
        }
    };
    auto execute = [&](const QString& sql) {
        QSqlQuery query(archive.GetAdoCon());
        return query.exec(sql);
    };
    const QList<QPair<QString, std::function<void()>>> steps{
        {u"nothing"_s, [] {}},
        {u"rows of no mode"_s,
         [&] {
             archive.SaveRoomMessage(RoomMessage(8, u"D1"_s, Bob, QString(), TimeText(99000), u"r8"_s));
             archive.SaveRoomOrder(Order(7, u"D2"_s, Bob, TimeText(99000), u"d2"_s));
             archive.SaveIMMessage(RoomMessage(0, QString(), Bob, u"carol"_s, TimeText(99000), u"c"_s));
         }},
        {u"one newer row"_s, [&] { saveOwn(archive, 99001, u"newest"_s); }},
        {u"newer rows over two pages"_s,
         [&] {
             for (int i = 0; i < 17; ++i)
                 saveOwn(archive, 99002 + i / 3, QStringLiteral("burst %1").arg(i));
         }},
        {u"an older row"_s, [&] { saveOwn(archive, 0, u"late"_s); }},
        {u"a row changed"_s,
         [&] {
             QVERIFY(execute(QStringLiteral("UPDATE %1 SET CreateTime = '2026-12-15 09:00:00' WHERE ID = "
                                            "(SELECT max(ID) FROM %1)")
                                 .arg(table)));
         }},
        {u"rows deleted"_s,
         [&] { QVERIFY(execute(QStringLiteral("DELETE FROM %1 WHERE ID % 7 = 3").arg(table))); }},
        {u"a newer row and a deletion"_s,
         [&] {
             saveOwn(archive, 99100, u"newer"_s);
             QVERIFY(execute(QStringLiteral("DELETE FROM %1 WHERE ID % 11 = 5").arg(table)));
         }},
        {u"another connection adds a newer row"_s,
         [&] {
             TDataManage other(program.Paths);
             other.SetUserID(Alice);
             saveOwn(other, 99150, u"from another client"_s);
         }},
        {u"another connection deletes rows"_s,
         [&] { reader.Rows(QStringLiteral("DELETE FROM %1 WHERE ID % 5 = 1").arg(table)); }},
        {u"the mode cleared"_s, [&] { QVERIFY(THistoryPage(archive).Clear(type, params)); }},
        {u"a first row again"_s, [&] { saveOwn(archive, 99200, u"first again"_s); }},
    };
    for (const auto& [name, change] : steps) {
        change();
        const qint64 count = DesignCount(reader, type, params);
        QVERIFY2(history.Count(type, params) == count, qPrintable(name));
        const int pages = int((count + 9) / 10);
        for (int page = 1; page <= pages + 1; ++page) {
            QVERIFY2(Values(history.Page(type, params, page)) == DesignPage(reader, type, params, page),
                     qPrintable(QStringLiteral("%1, page %2").arg(name).arg(page)));
        }
    }
}

void TestArchive::clearRemovesWhatTheModeCovers_data()
{
    QTest::addColumn<int>("mode");
    for (int mode : {HT_PubMes, HT_AloneMes, HT_ZhiLin, HT_ImMes})
        QTest::newRow(qPrintable(ModeName(mode))) << mode;
}

void TestArchive::clearRemovesWhatTheModeCovers()
{
    QFETCH(int, mode);

    TProgram program;
    QVERIFY(program.Ok);
    FillArchive(*program.Archive, 25);
    const THistoryType type = THistoryType(mode);
    const THistoryParams params = type == HT_ImMes ? ImParams : RoomParams;
    const TDesignMode design = DesignMode(type, params);
    TReader reader(program.File());
    THistoryPage history(*program.Archive);
    const qint64 before = reader.Count(design.Table);
    const qint64 lastID = reader.Value(QStringLiteral("SELECT max(ID) FROM ") + design.Table).toLongLong();
    QVERIFY(!history.Page(type, params, 3).isEmpty());

    QVERIFY(history.Clear(type, params));
    QCOMPARE(DesignCount(reader, type, params), 0);
    QCOMPARE(reader.Count(design.Table), before - 25);
    QCOMPARE(history.Count(type, params), 0);
    QVERIFY(history.Page(type, params, 1).isEmpty());
    QVERIFY(history.Page(type, params, 3).isEmpty());
    // Other modes of the same table keep their rows.
    if (type == HT_PubMes)
        QCOMPARE(history.Count(HT_AloneMes, params), 25);
    if (type == HT_AloneMes)
        QCOMPARE(history.Count(HT_PubMes, params), 25);

    // Numbers are never reused after a clear.
    program.Archive->SaveRoomMessage(RoomMessage(7, u"D1"_s, Alice, Bob, TimeText(1), u"after"_s));
    program.Archive->SaveRoomOrder(Order(7, u"D1"_s, Alice, TimeText(1), u"after"_s));
    program.Archive->SaveIMMessage(RoomMessage(0, QString(), Alice, Bob, TimeText(1), u"after"_s));
    QVERIFY(reader.Value(QStringLiteral("SELECT max(ID) FROM ") + design.Table).toLongLong() > lastID);
}

QTEST_GUILESS_MAIN(TestArchive)
#include "tst_env_archive.moc"
