/*
 * Checks TPathInfo against a temporary program folder. Each getter must return that folder plus a
 * fixed relative name and, in doing so, create exactly the listed subfolders, creating them again
 * if they are removed. Other cases check four things: the default base is the application
 * directory rather than the working directory, account IDs map to their own folders, refused IDs
 * give empty paths so TUserOptions writes nothing, and a blocked folder still gives a path. Each
 * data-driven case pairs a _data slot, which fills the rows, with a slot that fetches them through
 * QFETCH.
 */
#include "EnvTestFiles.h"
#include "TPathInfo.h"
#include "TUserOptions.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace EnvTestFiles;

using TPathGetter = std::function<QString(const TPathInfo&)>;
// Registers the getter type so QTest::addColumn and QFETCH can carry one callable per row. Member
// pointers such as &TPathInfo::FacePath convert to it implicitly, and lambdas cover the getters
// that take arguments.
Q_DECLARE_METATYPE(TPathGetter)

class TestPaths : public QObject
{
    Q_OBJECT

private slots:
    void pathsAndTheFoldersTheyCreate_data();
    void pathsAndTheFoldersTheyCreate();
    void binPathIsTheProgramFolderNotTheCurrentOne();
    void accountsGetTheirOwnFolders();
    void accountIDs_data();
    void accountIDs();
    void folderThatCannotBeCreated();
};

void TestPaths::pathsAndTheFoldersTheyCreate_data()
{
    QTest::addColumn<TPathGetter>("path");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("created");

    const QStringList images{QStringLiteral("images")};
    const QStringList face{QStringLiteral("images"), QStringLiteral("images/face")};
    const QStringList sound{QStringLiteral("Sound")};
    const QStringList none;
    // A row holds the getter, the path expected relative to the program folder, and the entries
    // Entries should list afterwards. The entries are compared as a whole QStringList, so their
    // order matters too.
    auto row = [](const char* name, TPathGetter path, const char* expected, const QStringList& created) {
        QTest::newRow(name) << path << QString::fromUtf8(expected) << created;
    };
    // Reading a folder creates it and its parents; the file names are those older installations ship.
    row("FacePath", &TPathInfo::FacePath, "images/face/", face);
    row("ImagesPath", &TPathInfo::ImagesPath, "images/", images);
    row("CutScreenPath", &TPathInfo::CutScreenPath, "images/CutScreen/",
        {QStringLiteral("images"), QStringLiteral("images/CutScreen")});
    row("SoundPath", &TPathInfo::SoundPath, "Sound/", sound);
    row("DataPath", &TPathInfo::DataPath, "Data/", {QStringLiteral("Data")});
    row("MusicPath", &TPathInfo::MusicPath, "Musics/", {QStringLiteral("Musics")});
    row("RecordDataFile", &TPathInfo::RecordDataFile, "Data/Data.mdb", {QStringLiteral("Data")});
    row("FaceHtmlFile", &TPathInfo::FaceHtmlFile, "images/face/Face.html", face);
    row("MessageSoundFile", &TPathInfo::MessageSoundFile, "Sound/RoomMes.wav", sound);
    row("PubMessageSoundFile", &TPathInfo::PubMessageSoundFile, "Sound/PubMes.wav", sound);
    row("CmdSoundFile", &TPathInfo::CmdSoundFile, "Sound/CmdMes.wav", sound);
    row("IMMessageSoundFile", &TPathInfo::IMMessageSoundFile, "Sound/IMMes.wav", sound);
    row("WaitImgFile", &TPathInfo::WaitImgFile, "images/WaitImg.gif", images);
    row("CollapseFile", &TPathInfo::CollapseFile, "images/Collapse.bmp", images);
    row(
        "woman online", [](const TPathInfo& p) { return p.GetWomanHeadFile(true); }, "images/WoMan.Png",
        images);
    row(
        "woman offline", [](const TPathInfo& p) { return p.GetWomanHeadFile(false); }, "images/WoMan_.Png",
        images);
    row(
        "man online", [](const TPathInfo& p) { return p.GetManHeadFile(true); }, "images/Man.Png", images);
    row(
        "man offline", [](const TPathInfo& p) { return p.GetManHeadFile(false); }, "images/Man_.Png", images);
    // Files beside the program create nothing.
    row("ConfigFile", &TPathInfo::ConfigFile, "KVOption.ini", none);
    row("KVOptionFile", &TPathInfo::KVOptionFile, "KVOption.ini", none);
    row("LocalConfigFile", &TPathInfo::LocalConfigFile, "Local.ini", none);
    row("ServiceConfigFile", &TPathInfo::ServiceConfigFile, "Service.ini", none);
    // Shared by every per-account getter: reading any of them creates the Users parent and the
    // account's own folder.
    const QStringList user{QStringLiteral("Users"), QStringLiteral("Users/alice")};
    row(
        "GetUserPath", [](const TPathInfo& p) { return p.GetUserPath(QStringLiteral("alice")); },
        "Users/alice/", user);
    row(
        "GetUserDataFile", [](const TPathInfo& p) { return p.GetUserDataFile(QStringLiteral("alice")); },
        "Users/alice/Data.mdb", user);
    row(
        "GetUserConfigFile", [](const TPathInfo& p) { return p.GetUserConfigFile(QStringLiteral("alice")); },
        "Users/alice/user.db", user);
    row(
        "GetSysNoticeFile", [](const TPathInfo& p) { return p.GetSysNoticeFile(QStringLiteral("alice")); },
        "Users/alice/SysNotice.html", user);
    row(
        "GetDeptNoticeFile", [](const TPathInfo& p) { return p.GetDeptNoticeFile(QStringLiteral("alice")); },
        "Users/alice/DeptNotice.html", user);
    row(
        "GetRoomNoticeFile", [](const TPathInfo& p) { return p.GetRoomNoticeFile(QStringLiteral("alice")); },
        "Users/alice/RoomNotice.html", user);
}

void TestPaths::pathsAndTheFoldersTheyCreate()
{
    QFETCH(TPathGetter, path);
    QFETCH(QString, expected);
    QFETCH(QStringList, created);

    // A fresh temporary folder for each row, so folders made by earlier rows cannot satisfy later
    // expectations.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const TPathInfo paths(bin.path());
    // Proves that constructing TPathInfo creates nothing; only the getter call below may do so.
    QCOMPARE(Entries(bin.path()), QStringList());

    // The expected name is relative, so it is joined to the folder with one '/'. For FacePath this
    // gives "<tmp>/images/face/".
    QCOMPARE(path(paths), bin.path() + u'/' + expected);
    QCOMPARE(Entries(bin.path()), created);
    // Computed again on every read: a folder removed meanwhile comes back.
    if (!created.isEmpty()) {
        // Removing the first listed entry removes its children too. For FacePath, deleting images
        // also deletes images/face, so the second read must rebuild the whole chain.
        QVERIFY(QDir(bin.path() + u'/' + created.first()).removeRecursively());
        QCOMPARE(path(paths), bin.path() + u'/' + expected);
        QCOMPARE(Entries(bin.path()), created);
    }
}

void TestPaths::binPathIsTheProgramFolderNotTheCurrentOne()
{
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString before = QDir::currentPath();
    // Moves the working directory to an unrelated folder, so a base taken from the current
    // directory would show up as a mismatch.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const QString programFolder = QCoreApplication::applicationDirPath() + u'/';
    // Both values are captured while the working directory is still elsewhere, because that is the
    // condition under test.
    const QString shared = PathInfo().BinPath();
    const QString config = PathInfo().ConfigFile();
    // Restored before any QCOMPARE. A failing compare returns early, which would otherwise leave
    // the process inside a folder that is deleted when elsewhere goes out of scope.
    QDir::setCurrent(before);

    QCOMPARE(shared, programFolder);
    QCOMPARE(config, programFolder + QLatin1String("KVOption.ini"));
    // A default-constructed TPathInfo must also take the application directory.
    QCOMPARE(TPathInfo().BinPath(), programFolder);
    // An explicit folder gets its trailing separator.
    QCOMPARE(TPathInfo(elsewhere.path()).BinPath(), elsewhere.path() + u'/');
    // A folder that already ends in '/' must not get a second separator.
    QCOMPARE(TPathInfo(elsewhere.path() + u'/').BinPath(), elsewhere.path() + u'/');
}

void TestPaths::accountsGetTheirOwnFolders()
{
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const TPathInfo paths(bin.path());

    const QString alice = paths.GetUserConfigFile(QStringLiteral("alice"));
    // A non-ASCII ID is used verbatim as the folder name, as the compare two lines below requires.
    const QString zhang = paths.GetUserConfigFile(QStringLiteral("张三"));
    QVERIFY(alice != zhang);
    QCOMPARE(alice, bin.path() + QLatin1String("/Users/alice/user.db"));
    QCOMPARE(zhang, bin.path() + QStringLiteral("/Users/张三/user.db"));
    // IDs differing only in case are different accounts on a case-sensitive disk.
    QVERIFY(paths.GetUserPath(QStringLiteral("Alice")) != paths.GetUserPath(QStringLiteral("alice")));
}

// Accepted IDs may contain inner dots and '@'. Refused ones include empty IDs, dot segments,
// either platform's separators, a drive prefix, control characters and a trailing dot or blank.
void TestPaths::accountIDs_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain") << QStringLiteral("alice") << true;
    QTest::newRow("chinese") << QStringLiteral("张三") << true;
    QTest::newRow("inner dot") << QStringLiteral("a.b") << true;
    QTest::newRow("mail-like") << QStringLiteral("li@qh") << true;

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("parent") << QStringLiteral("..") << false;
    QTest::newRow("parent path") << QStringLiteral("../../etc") << false;
    QTest::newRow("inner parent") << QStringLiteral("a..b") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("absolute") << QStringLiteral("/tmp") << false;
    QTest::newRow("backslash") << QStringLiteral("..\\..\\Windows") << false;
    QTest::newRow("single backslash") << QStringLiteral("a\\b") << false;
    QTest::newRow("drive") << QStringLiteral("C:x") << false;
    QTest::newRow("line break") << QStringLiteral("a\nb") << false;
    // Built by concatenation so the NUL character sits inside the string rather than ending a C
    // literal.
    QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
    QTest::newRow("trailing dot") << QStringLiteral("alice.") << false;
    QTest::newRow("trailing blank") << QStringLiteral("alice ") << false;
}

void TestPaths::accountIDs()
{
    QFETCH(QString, id);
    QFETCH(bool, accepted);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The program folder is a child of root, so any path escaping upward, such as "../../etc",
    // would leave an entry beside bin that the final Entries check catches.
    const QString binFolder = root.path() + QLatin1String("/bin");
    QVERIFY(QDir().mkpath(binFolder));
    const TPathInfo paths(binFolder);

    // Collects every per-account getter so each one is checked for the same ID.
    const QStringList userPaths{paths.GetUserPath(id),       paths.GetUserDataFile(id),
                                paths.GetUserConfigFile(id), paths.GetSysNoticeFile(id),
                                paths.GetDeptNoticeFile(id), paths.GetRoomNoticeFile(id)};
    TUserOptions options(id, paths);
    // Writes an option through TUserOptions. For accepted IDs this creates user.db, and the return
    // value reports whether the write happened.
    const bool written = options.SetIsOpenMessage(false);

    if (!accepted) {
        // No path at all, so no file operation can land anywhere.
        for (const QString& path : userPaths)
            QVERIFY2(path.isEmpty(), qPrintable(path));
        QVERIFY(!written);
        // On refusal the option keeps its default of true, because nothing was stored.
        QVERIFY(options.IsOpenMessage());
        // Only bin exists under root: no folder or file was created anywhere for a refused ID.
        QCOMPARE(Entries(root.path()), QStringList{QStringLiteral("bin")});
        return;
    }
    // For "alice" this is "<root>/bin/Users/alice/", which GetUserPath must return exactly and
    // every other path must start with.
    const QString folder = binFolder + QLatin1String("/Users/") + id + u'/';
    QCOMPARE(userPaths.first(), folder);
    for (const QString& path : userPaths)
        QVERIFY2(path.startsWith(folder), qPrintable(path));
    QVERIFY(written);
    QVERIFY(!options.IsOpenMessage());
    // The folder chain plus user.db, and nothing else. The notice and data files were only named,
    // never created.
    QCOMPARE(
        Entries(root.path()),
        (QStringList{QStringLiteral("bin"), QStringLiteral("bin/Users"), QStringLiteral("bin/Users/") + id,
                     QStringLiteral("bin/Users/") + id + QLatin1String("/user.db")}));
}

void TestPaths::folderThatCannotBeCreated()
{
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    // A file where the folder should be: the path is still given, the write after it fails.
    QVERIFY(WriteBytes(bin.path() + QLatin1String("/images"), "not a folder"));
    const TPathInfo paths(bin.path());

    const QString face = paths.FaceHtmlFile();
    QCOMPARE(face, bin.path() + QLatin1String("/images/face/Face.html"));
    QFile file(face);
    // Opening fails because the parent path is a file, not a folder.
    QVERIFY(!file.open(QIODevice::WriteOnly));
    // The blocking file keeps its bytes, so no getter deleted or replaced it.
    QCOMPARE(ReadBytes(bin.path() + QLatin1String("/images")), QByteArray("not a folder"));
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_env_paths.moc"
