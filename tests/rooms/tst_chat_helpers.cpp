/*
 * Tests the Chat helper functions with Qt Test. The functions cover membership in bar-separated
 * lists, yes/no text, weekday names, GUID text, file sizes, clearing a folder tree, listing files
 * by extension and playing a sound. Each data-driven slot pairs a _data method, which declares
 * typed columns and adds named rows, with a test method that fetches the same columns by name. The
 * two must agree on each column's name and type. File-system tests build their trees inside
 * QTemporaryDir objects, which remove themselves when the slot returns. WriteFile is the one way
 * the tests create files.
 */
#include "ChatFiles.h"
#include "ChatHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Chat;

namespace {
// Creates any missing parent folders first, because QFile cannot open a path whose folder does not
// exist. The default content of one byte keeps the file non-empty. When the open fails, QVERIFY
// records the failure and returns from this helper only, so the calling test goes on running but
// is already marked as failed.
void WriteFile(const QString& path, const QByteArray& data = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}
} // namespace

class TestChatHelpers : public QObject
{
    Q_OBJECT

private slots:
    void memberLists_data();
    void memberLists();
    void yesNo();
    void weekdayName_data();
    void weekdayName();
    void newGuidText();
    void fileSizeOf();
    void deleteDirTree();
    void deleteDirTreeRefusesRoots_data();
    void deleteDirTreeRefusesRoots();
    void listFiles();
    void playSoundFile();
};

// Each row checks one item against both IsInList and IsInMemberList. The last two columns show
// where they differ: IsInList ignores case, so 'U1' is found in '|u1|', and it also accepts a list
// without a leading bar. The 'prefix only' row shows that both need the whole item, not a
// substring. The 'empty item' row shows that an empty item never matches, even next to '||'.
void TestChatHelpers::memberLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("inList");
    QTest::addColumn<bool>("inMemberList");
    QTest::newRow("member") << QStringLiteral("|u1|u2|") << QStringLiteral("u1") << true << true;
    QTest::newRow("last member") << QStringLiteral("|u1|u2|") << QStringLiteral("u2") << true << true;
    QTest::newRow("other case") << QStringLiteral("|u1|") << QStringLiteral("U1") << true << false;
    QTest::newRow("prefix only") << QStringLiteral("|u10|") << QStringLiteral("u1") << false << false;
    // Both functions treat a blank inside the list as a separator, so 'u2' is found in '|u1 u2|'.
    QTest::newRow("blank separates") << QStringLiteral("|u1 u2|") << QStringLiteral("u2") << true << true;
    QTest::newRow("creator before the list")
        << QStringLiteral("|boss|u1|") << QStringLiteral("boss") << true << true;
    QTest::newRow("empty list") << QString() << QStringLiteral("u1") << false << false;
    QTest::newRow("empty item") << QStringLiteral("|u1||u2|") << QString() << false << false;
    // The member list's first character is dropped whatever it is.
    QTest::newRow("no leading bar") << QStringLiteral("u1|u2|") << QStringLiteral("u1") << true << false;
    QTest::newRow("Chinese ID") << QStringLiteral("|王五|") << QStringLiteral("王五") << true << true;
}

void TestChatHelpers::memberLists()
{
    QFETCH(QString, list);
    QFETCH(QString, item);
    QFETCH(bool, inList);
    QFETCH(bool, inMemberList);
    QCOMPARE(IsInList(list, item), inList);
    // IsInMemberList takes the item first and the list second, the reverse of IsInList's argument
    // order.
    QCOMPARE(Chat::IsInMemberList(item, list), inMemberList);
}

// Reading text back as a bool needs exactly the Chinese yes text: a trailing blank, English 'yes'
// or a null string all give false.
void TestChatHelpers::yesNo()
{
    QCOMPARE(BoolToYesNo(true), QStringLiteral("是"));
    QCOMPARE(BoolToYesNo(false), QStringLiteral("否"));
    QVERIFY(YesNoToBool(QStringLiteral("是")));
    QVERIFY(!YesNoToBool(QStringLiteral("否")));
    QVERIFY(!YesNoToBool(QStringLiteral("是 ")));
    QVERIFY(!YesNoToBool(QStringLiteral("yes")));
    QVERIFY(!YesNoToBool(QString()));
}

// WeekdayName counts a day offset from a base date. Rows +0 to +7 walk one full week from the
// Tuesday base, so +6 is Monday and +7 wraps back to Tuesday. The -2 row checks that a negative
// offset counts backwards, to Sunday.
void TestChatHelpers::weekdayName_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("name");
    // 2012-05-01 was a Tuesday.
    const char* const names[] = {"星期二", "星期三", "星期四", "星期五",
                                 "星期六", "星期日", "星期一", "星期二"};
    for (int days = 0; days < 8; ++days)
        QTest::addRow("+%d", days) << days << QString::fromUtf8(names[days]);
    QTest::newRow("-2") << -2 << QStringLiteral("星期日");
}

void TestChatHelpers::weekdayName()
{
    QFETCH(int, days);
    QFETCH(QString, name);
    QCOMPARE(WeekdayName(days, QDate(2012, 5, 1)), name);
}

// The text must be a braced GUID with upper-case hex in the 8-4-4-4-12 grouping, and two calls in
// a row must give different values.
void TestChatHelpers::newGuidText()
{
    const QString a = NewGuidText();
    static const QRegularExpression form(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"));
    QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
    QVERIFY(a != NewGuidText());
}

// FileSizeOf returns -1 both for a missing path and for a folder, so a caller cannot tell those
// two apart. An existing empty file gives 0, not -1.
void TestChatHelpers::fileSizeOf()
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    WriteFile(big, QByteArray(5000, 'a'));
    const QString empty = dir.filePath(QStringLiteral("empty.bin"));
    WriteFile(empty, QByteArray());
    QCOMPARE(FileSizeOf(big), qint64(5000));
    QCOMPARE(FileSizeOf(empty), qint64(0));
    QCOMPARE(FileSizeOf(dir.filePath(QStringLiteral("missing"))), qint64(-1));
    QCOMPARE(FileSizeOf(dir.path()), qint64(-1));
}

// DeleteDirTree must empty the folder but keep the folder itself. What it removes includes hidden
// files, a read-only file, nested subfolders and a symbolic link.
void TestChatHelpers::deleteDirTree()
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString kept = outside.filePath(QStringLiteral("kept.txt"));
    WriteFile(kept);
    const QString root = dir.filePath(QStringLiteral("CutScreen"));
    WriteFile(root + QStringLiteral("/a.jpg"));
    WriteFile(root + QStringLiteral("/.hidden"));
    WriteFile(root + QStringLiteral("/sub/deeper/b.jpg"));
    const QString readOnly = root + QStringLiteral("/sub/readonly.jpg");
    WriteFile(readOnly);
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    // On POSIX systems an entry can only be unlinked from a folder that has write permission.
    // Leaving 'deeper' without write permission therefore checks that DeleteDirTree still manages
    // to remove b.jpg and the folder.
    QFile::setPermissions(root + QStringLiteral("/sub/deeper"), QFile::ReadOwner | QFile::ExeOwner);
    // A link to another folder goes; what it points to stays.
    QVERIFY(QFile::link(outside.path(), root + QStringLiteral("/link")));

    QVERIFY(DeleteDirTree(root));

    // The entryList filter includes hidden and system entries, so nothing left behind can hide
    // from the check. kept.txt surviving shows that the link was removed rather than followed.
    QVERIFY(QFileInfo(root).isDir());
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
    QVERIFY(QFileInfo::exists(kept));
}

// Each of these must be refused: empty, blank-only, a lone backslash between blanks, the
// file-system root and a path that does not exist.
void TestChatHelpers::deleteDirTreeRefusesRoots_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral("  ");
    QTest::newRow("backslash") << QStringLiteral(" \\ ");
    QTest::newRow("root") << QStringLiteral("/");
    QTest::newRow("missing") << QStringLiteral("/no/such/folder/kv");
}

void TestChatHelpers::deleteDirTreeRefusesRoots()
{
    QFETCH(QString, folder);
    // The current folder stands for an empty text in Qt: it must survive.
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("keep.txt")));
    const QString previous = QDir::currentPath();
    // Switching into the temporary folder means any argument that resolves to the current folder
    // would hit keep.txt. The old folder is restored before any QVERIFY, because a failed QVERIFY
    // returns at once and would otherwise leave the process in a deleted folder.
    QDir::setCurrent(dir.path());
    const bool deleted = DeleteDirTree(folder);
    QDir::setCurrent(previous);
    QVERIFY(!deleted);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("keep.txt"))));
}

// ListFiles searches subfolders too and returns one full path per line. The extension match
// ignores case, so b.MP3 is listed, and it only matches at the end of the name, so e.mp3.txt is
// not. '.*' matches all six files, including noext. A missing folder and an empty path both give
// an empty string.
void TestChatHelpers::listFiles()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    WriteFile(root + QStringLiteral("/a.mp3"));
    WriteFile(root + QStringLiteral("/b.MP3"));
    WriteFile(root + QStringLiteral("/c.wma"));
    WriteFile(root + QStringLiteral("/noext"));
    WriteFile(root + QStringLiteral("/sub/d.mp3"));
    WriteFile(root + QStringLiteral("/sub/e.mp3.txt"));

    // File-system order is not fixed, so the result is split on line feeds, empty lines are
    // dropped and the rest is sorted before comparing.
    const auto sorted = [](const QString& text) {
        QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    };
    QCOMPARE(sorted(ListFiles(root, QStringLiteral(".mp3"))),
             (QStringList{root + QStringLiteral("/a.mp3"), root + QStringLiteral("/b.MP3"),
                          root + QStringLiteral("/sub/d.mp3")}));
    QCOMPARE(sorted(ListFiles(root, QStringLiteral(".*"))).size(), 6);
    QCOMPARE(ListFiles(root + QStringLiteral("/missing"), QStringLiteral(".*")), QString());
    QCOMPARE(ListFiles(QString(), QStringLiteral(".*")), QString());
}

// Only players that are children of the application object are counted. A missing file must create
// no player at all.
void TestChatHelpers::playSoundFile()
{
    const auto players = [] { return qApp->findChildren<QMediaPlayer*>().size(); };
    QTemporaryDir dir;
    PlaySoundFile(dir.filePath(QStringLiteral("missing.wav")));
    QCOMPARE(players(), 0);

    // Not a sound at all: the player goes away by itself, nothing crashes.
    const QString bad = dir.filePath(QStringLiteral("bad.wav"));
    WriteFile(bad, QByteArray("not a wave file"));
    PlaySoundFile(bad);
    // An unreadable file may create a player, but the count must drop back to zero within 20
    // seconds. QTRY_COMPARE_WITH_TIMEOUT keeps the event loop running meanwhile, so deferred
    // deletions can take place.
    QTRY_COMPARE_WITH_TIMEOUT(players(), 0, 20000);
}

// QTEST_MAIN creates an application object, which the qApp lookup and media playback need. The
// other test files use the app-less macro.
QTEST_MAIN(TestChatHelpers)
#include "tst_chat_helpers.moc"
