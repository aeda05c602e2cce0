// Record behaviour: the live-course window, type names, and the ANSI code page.
#include "AnsiCodec.h"
#include "TRoomItem.h"
#include "UserTypes.h"

#include <QtTest>

// Qt Test fixture with data-driven slots covering course timing on rooms, type and group captions,
// and the text codec driven by a code-page setting.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void courseWindow_data();
    void courseWindow();
    void userTypeNames_data();
    void userTypeNames();
    void contactGroupCaptions();
    void gbkRoundTrip();
    void unrepresentableCharactersBecomeQuestionMarks();
    void codePageSettings_data();
    void codePageSettings();
};

namespace {

// Local wall-clock seconds since 1970-01-01 for a local date-time.
quint32 WallSeconds(const QDateTime& local)
{
    // Rebuilding the QDateTime from only the date and time removes any zone offset, so secsTo
    // counts plain wall-clock seconds.
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0));
    return quint32(epoch.secsTo(QDateTime(local.date(), local.time())));
}

} // namespace

// Offsets are in seconds from the tested moment. The window includes its begin second and excludes
// its end second: 0..60 is running and -60..0 is not.
void TestRecords::courseWindow_data()
{
    QTest::addColumn<qint64>("beginOffset");
    QTest::addColumn<qint64>("endOffset");
    QTest::addColumn<bool>("running");
    QTest::newRow("begins this second") << qint64(0) << qint64(60) << true;
    QTest::newRow("ends this second") << qint64(-60) << qint64(0) << false;
    QTest::newRow("inside") << qint64(-60) << qint64(60) << true;
    QTest::newRow("not yet") << qint64(1) << qint64(60) << false;
    QTest::newRow("over") << qint64(-60) << qint64(-1) << false;
}

void TestRecords::courseWindow()
{
    QFETCH(qint64, beginOffset);
    QFETCH(qint64, endOffset);
    QFETCH(bool, running);
    const QDateTime now(QDate(2026, 12, 15), QTime(20, 30, 0));
    const quint32 nowSeconds = WallSeconds(now);
    TRoomItem room;
    // The offset is added in qint64 before the cast, so a negative offset such as -60 yields
    // nowSeconds minus 60.
    room.SVBeginTime = quint32(nowSeconds + beginOffset);
    room.SVEndTime = quint32(nowSeconds + endOffset);
    QCOMPARE(room.IsHaveCourseAt(now), running);
}

// Listed codes map to fixed names, while codes outside that set, such as 5 and 0, give an empty
// string.
void TestRecords::userTypeNames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("customer") << 1 << QStringLiteral("客户");
    QTest::newRow("expert") << 2 << QStringLiteral("专家");
    QTest::newRow("staff") << 3 << QStringLiteral("远帆客服");
    QTest::newRow("adviser") << 4 << QStringLiteral("财富顾问");
    QTest::newRow("admin") << 99 << QStringLiteral("超级管理员");
    QTest::newRow("five") << 5 << QString();
    QTest::newRow("zero") << 0 << QString();
}

void TestRecords::userTypeNames()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(UserTypeName(code), name);
}

// Indices 0, 3 and 7 have captions, while 8 and -1 fall outside the table and return empty.
void TestRecords::contactGroupCaptions()
{
    QCOMPARE(ContactGroupCaption(0), QStringLiteral("远帆客服"));
    QCOMPARE(ContactGroupCaption(3), QStringLiteral("我的客户"));
    QCOMPARE(ContactGroupCaption(7), QStringLiteral("我的同行"));
    QCOMPARE(ContactGroupCaption(8), QString());
    QCOMPARE(ContactGroupCaption(-1), QString());
    // A new room has no course.
    QVERIFY(!TRoomItem().IsHaveCourse());
}

// Text encoded with the default codec must decode back to the same QString.
void TestRecords::gbkRoundTrip()
{
    AnsiCodec codec;
    const QString text = QStringLiteral("青禾远帆 砺锋一号: ok");
    const QByteArray bytes = codec.Encode(text);
    // Worked count: 8 Chinese characters at 2 bytes each is 16, plus the space, colon, space, o
    // and k, which is 21 bytes.
    QCOMPARE(bytes.size(), 8 * 2 + 5); // eight Chinese characters of two bytes
    // Pins the two leading bytes so that the exact encoding of the first character is checked, not
    // just the length.
    QCOMPARE(bytes.left(2), QByteArray("\xC7\xE0"));
    QCOMPARE(codec.Decode(bytes), text);
    // Plain ASCII bytes decode to themselves.
    QCOMPARE(codec.Decode(QByteArray("plain")), QStringLiteral("plain"));
}

void TestRecords::unrepresentableCharactersBecomeQuestionMarks()
{
    AnsiCodec codec;
    // A character the code page cannot hold must not turn into a zero byte; after decoding,
    // removing every '?' leaves only "ab".
    const QByteArray bytes = codec.Encode(QStringLiteral("a😀b"));
    QVERIFY(!bytes.contains('\0'));
    QCOMPARE(codec.Decode(bytes).remove(QLatin1Char('?')), QStringLiteral("ab"));
}

// A setting may be a bare code-page number, a CP-prefixed number or an encoding name, and anything
// unrecognised gives an empty name.
void TestRecords::codePageSettings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("encoding");
    QTest::newRow("936") << QStringLiteral("936") << QStringLiteral("GBK");
    QTest::newRow("cp936") << QStringLiteral("CP936") << QStringLiteral("GBK");
    QTest::newRow("name") << QStringLiteral("GB18030") << QStringLiteral("GB18030");
    QTest::newRow("utf8") << QStringLiteral("65001") << QStringLiteral("UTF-8");
    QTest::newRow("unknown number") << QStringLiteral("12345") << QString();
    QTest::newRow("unknown name") << QStringLiteral("klingon") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestRecords::codePageSettings()
{
    QFETCH(QString, setting);
    QFETCH(QString, encoding);
    QCOMPARE(AnsiCodec::EncodingNameFor(setting), encoding);
    // An unusable setting falls back to GBK instead of corrupting text.
    const AnsiCodec codec(setting);
    QCOMPARE(codec.Name(), encoding.isEmpty() ? QStringLiteral("GBK") : encoding);
}

QTEST_APPLESS_MAIN(TestRecords)
#include "tst_records.moc"
