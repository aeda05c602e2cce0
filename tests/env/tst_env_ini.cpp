/*
 * Exercises TIniFile against real files in a fresh temporary folder for each test. Data functions
 * build rows of raw file bytes, section, key and expected result. Each test writes those bytes
 * with WriteBytes, makes one TIniFile call, and compares either the returned value or the bytes
 * read back with ReadBytes. Together the rows pin down how names and values are read, how numbers
 * are parsed, how a write edits the file in place, which text is refused, how text is encoded, and
 * that no state is kept between calls. After a write, Entries checks that the folder holds nothing
 * but the expected files.
 */
#include "EnvTestFiles.h"
#include "TIniFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace EnvTestFiles;

// Each test gets a fresh folder and "test.ini" inside it.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and again before every data row, so each row starts with a
    // new, empty folder. Reassigning FDir destroys the previous QTemporaryDir, which removes that
    // folder with its files.
    void init();

    void readsStrings_data();
    void readsStrings();
    void readsIntegersAndBooleans_data();
    void readsIntegersAndBooleans();
    void writesKeepingEveryOtherLine_data();
    void writesKeepingEveryOtherLine();
    void writesNumbersInDecimalAndBooleansAsDigits();
    void refusesWhatWouldBreakTheFile_data();
    void refusesWhatWouldBreakTheFile();
    void textIsInTheAnsiCodePage_data();
    void textIsInTheAnsiCodePage();
    void readsTheFileOnEveryCall();
    void failedWriteLeavesNothingBehind();

private:
    // Valid only after init has run, because it reads the path of FDir.
    QString FileName() const { return FDir->path() + QLatin1String("/test.ini"); }

    std::unique_ptr<QTemporaryDir> FDir;
};

void TestIniFile::init()
{
    // A new directory object is created for each row rather than reused, so files left by one row
    // can never affect the next.
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

void TestIniFile::readsStrings_data()
{
    QTest::addColumn<QByteArray>("content"); // a null array means no file at all
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Holds two sections with CRLF endings. Empty has nothing after '=', and Port exists only
    // under [Other], so looking Port up in [Server] must give the default.
    const QByteArray server("[Server]\r\nHost=10.0.0.5\r\nEmpty=\r\n[Other]\r\nPort=1\r\n");
    const QString def = QStringLiteral("default");
    // Converts the char* section and key to QString so that each row fits on one call.
    auto row = [&](const char* name, const QByteArray& content, const char* section, const char* key,
                   const QString& expected) {
        QTest::newRow(name) << content << QString::fromUtf8(section) << QString::fromUtf8(key) << expected;
    };
    // The null array tells readsStrings not to create the file at all. The next row passes a
    // non-null empty array, so a zero-byte file exists instead.
    row("no file", QByteArray(), "Server", "Host", def);
    row("empty file", QByteArray(""), "Server", "Host", def);
    row("no section", server, "Client", "Host", def);
    row("no key", server, "Server", "Port", def);
    row("found", server, "Server", "Host", QStringLiteral("10.0.0.5"));
    // The expected result is an empty string, not the default: a key that is present with no text
    // after '=' counts as found.
    row("empty value is a value", server, "Server", "Empty", QString());
    row("names ignore case", server, "sErVeR", "HOST", QStringLiteral("10.0.0.5"));
    // A key line that comes before any header belongs to no section, so it is not found under
    // [Server].
    row("key before any section", "Host=x\n[Server]\n", "Server", "Host", def);
    // Blanks inside the brackets and around '=' are trimmed, but the inner space of "a b" is kept.
    row("blanks around names and value", " [ Server ] \n  Host  =  a b  \n", "Server", "Host",
        QStringLiteral("a b"));
    // Matching quotes are removed only after trimming, and the blanks inside them survive, so the
    // result keeps both spaces.
    row("quotes dropped", "[S]\nK=\" spaced \"\n", "S", "K", QStringLiteral(" spaced "));
    row("single quotes dropped", "[S]\nK='x'\n", "S", "K", QStringLiteral("x"));
    // An opening quote with no closing partner stays part of the value.
    row("unpaired quote kept", "[S]\nK=\"x\n", "S", "K", QStringLiteral("\"x"));
    row("first of duplicate keys", "[S]\nK=1\nK=2\n", "S", "K", QStringLiteral("1"));
    // A later header whose name matches case-insensitively ([s]) is not merged with the first [S].
    // Only the first [S] is searched, it has no K, so the default is returned.
    row("only the first section of a name", "[S]\nA=1\n[T]\n[s]\nK=2\n", "S", "K", def);
    // Only the first '=' separates key from value, so "Url=a=b=c" gives "a=b=c".
    row("value holding '='", "[S]\nUrl=a=b=c\n", "S", "Url", QStringLiteral("a=b=c"));
    row("LF only, no final break", "[S]\nK=v", "S", "K", QStringLiteral("v"));
    // The mark at the start of the file must be skipped so that the first header is still
    // recognised.
    row("UTF-8 mark before first section", "\xEF\xBB\xBF[S]\r\nK=v\r\n", "S", "K", QStringLiteral("v"));
    // A line starting with ';' is a comment, even when the text after it looks like a key.
    row("comment is no key", "[S]\n;K=hidden\n", "S", "K", def);
}

void TestIniFile::readsStrings()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    if (!content.isNull())
        QVERIFY(WriteBytes(FileName(), content));
    // Every row reads with the default "default", the same string the data function holds in def.
    QCOMPARE(TIniFile(FileName()).ReadString(section, key, QStringLiteral("default")), expected);
}

void TestIniFile::readsIntegersAndBooleans_data()
{
    QTest::addColumn<QByteArray>("value"); // null: the key is missing
    QTest::addColumn<int>("integer");      // read with default -7
    QTest::addColumn<bool>("boolean");     // read with default true

    // An empty value gives both defaults. This differs from ReadString, which returns an empty
    // value as found.
    QTest::newRow("missing") << QByteArray() << -7 << true;
    QTest::newRow("empty") << QByteArray("") << -7 << true;
    QTest::newRow("decimal") << QByteArray("8821") << 8821 << true;
    // Only 0 reads as false. Every other integer read here, including -1, reads as true.
    QTest::newRow("zero") << QByteArray("0") << 0 << false;
    QTest::newRow("negative") << QByteArray("-1") << -1 << true;
    QTest::newRow("plus sign") << QByteArray("+5") << 5 << true;
    // Both the "0x" and "$" prefixes mean hexadecimal: 0x800080 is 8388736 and $FF is 255.
    QTest::newRow("hex 0x") << QByteArray("0x800080") << 0x800080 << true;
    QTest::newRow("hex $") << QByteArray("$FF") << 255 << true;
    // Anything that is not a whole integer falls back to both defaults. This covers trailing
    // letters, plain words (even "false" is not read as false), fractions and malformed hex.
    QTest::newRow("trailing text") << QByteArray("12abc") << -7 << true;
    QTest::newRow("word") << QByteArray("abc") << -7 << true;
    QTest::newRow("word false") << QByteArray("false") << -7 << true;
    QTest::newRow("fraction") << QByteArray("1.5") << -7 << true;
    // 99999999999 is above the int maximum of 2147483647, so it is refused rather than wrapped.
    QTest::newRow("too large") << QByteArray("99999999999") << -7 << true;
    QTest::newRow("bad hex") << QByteArray("0xZZ") << -7 << true;
}

void TestIniFile::readsIntegersAndBooleans()
{
    QFETCH(QByteArray, value);
    QFETCH(int, integer);
    QFETCH(bool, boolean);

    // The section header is always present, and only the key line depends on the row. A "missing"
    // row therefore tests a missing key, not a missing section.
    QByteArray content("[S]\r\n");
    if (!value.isNull())
        content += "K=" + value + "\r\n";
    QVERIFY(WriteBytes(FileName(), content));
    const TIniFile ini(FileName());
    QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), -7), integer);
    QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("K"), true), boolean);
    // A missing or unreadable value gives whichever default the caller passes.
    if (integer == -7)
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("K"), false), false);
}

void TestIniFile::writesKeepingEveryOtherLine_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file yet
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    // Comments, blank lines, a line that is not GBK and keys of other sections must survive byte for byte.
    const QByteArray file("; installation settings\r\n"
                          "[Server]\r\n"
                          "Host=1.2.3.4\r\n"
                          "; raw \xFF\xFE bytes\r\n"
                          "Port = 8821\r\n"
                          "\r\n"
                          "; login\r\n"
                          "[Login]\r\n"
                          "User=li\r\n");
    // With no file, the write creates one that holds just the section and the key, with CRLF
    // endings.
    QTest::newRow("new file") << QByteArray() << QStringLiteral("Login") << QStringLiteral("User")
                              << QByteArray("[Login]\r\nUser=new\r\n");
    // The lookup ignores case, but the rewritten line is "Port=new". It keeps the file's spelling
    // of the key, not the caller's "port", and the blanks around '=' are not kept.
    QTest::newRow("existing key, other case")
        << file << QStringLiteral("server") << QStringLiteral("port")
        << QByteArray("; installation settings\r\n[Server]\r\nHost=1.2.3.4\r\n; raw \xFF\xFE bytes\r\n"
                      "Port=new\r\n\r\n; login\r\n[Login]\r\nUser=li\r\n");
    // The new key goes directly after the last key line of [Server]. It lands before the blank
    // line and the "; login" comment, which stay in front of [Login].
    QTest::newRow("new key after the section's last key")
        << file << QStringLiteral("Server") << QStringLiteral("CodePage")
        << QByteArray("; installation settings\r\n[Server]\r\nHost=1.2.3.4\r\n; raw \xFF\xFE bytes\r\n"
                      "Port = 8821\r\nCodePage=new\r\n\r\n; login\r\n[Login]\r\nUser=li\r\n");
    // In the last section the new key is simply added after its last line.
    QTest::newRow("new key in the last section")
        << file << QStringLiteral("Login") << QStringLiteral("Pwd")
        << QByteArray("; installation settings\r\n[Server]\r\nHost=1.2.3.4\r\n; raw \xFF\xFE bytes\r\n"
                      "Port = 8821\r\n\r\n; login\r\n[Login]\r\nUser=li\r\nPwd=new\r\n");
    // A section that does not exist is appended at the end of the file, together with its key.
    QTest::newRow("new section at the end") << file << QStringLiteral("TradeParam") << QStringLiteral("Unit")
                                            << file + QByteArray("[TradeParam]\r\nUnit=new\r\n");
    // An empty section still gets the key directly under its own header, before [B].
    QTest::newRow("empty section") << QByteArray("[A]\n[B]\nk=1\n") << QStringLiteral("A")
                                   << QStringLiteral("x") << QByteArray("[A]\nx=new\n[B]\nk=1\n");
    // The new lines use the file's own line ending: a file with LF endings stays LF.
    QTest::newRow("LF file stays LF") << QByteArray("[A]\nk=1\n") << QStringLiteral("B")
                                      << QStringLiteral("k") << QByteArray("[A]\nk=1\n[B]\nk=new\n");
    // A missing final break is added after "k=1" before the new line is written, and the new line
    // ends with CRLF like the rest of the file.
    QTest::newRow("no final line break") << QByteArray("[A]\r\nk=1") << QStringLiteral("A")
                                         << QStringLiteral("m") << QByteArray("[A]\r\nk=1\r\nm=new\r\n");
    // As with reads, only the first of the duplicate keys is replaced; "k=2" stays as it was.
    QTest::newRow("only the first of duplicates changes")
        << QByteArray("[A]\nk=1\nk=2\n") << QStringLiteral("A") << QStringLiteral("K")
        << QByteArray("[A]\nk=new\nk=2\n");
}

void TestIniFile::writesKeepingEveryOtherLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);

    if (!before.isNull())
        QVERIFY(WriteBytes(FileName(), before));
    TIniFile ini(FileName());
    // WriteString reports success with true. The test then compares the whole file, so any extra
    // change anywhere in it fails the row.
    QVERIFY(ini.WriteString(section, key, QStringLiteral("new")));
    QCOMPARE(ReadBytes(FileName()), after);
    // Reading back through the same object shows that the write is visible at once.
    QCOMPARE(ini.ReadString(section, key, QString()), QStringLiteral("new"));
    // Replacing the file must not leave temporary files beside it.
    QCOMPARE(Entries(FDir->path()), QStringList{QStringLiteral("test.ini")});
}

// No file exists yet, so the first write creates [S] and later keys are appended in call order.
// Integers are written in decimal, so 0x800080 appears as 8388736, and booleans are written as 1
// or 0.
void TestIniFile::writesNumbersInDecimalAndBooleansAsDigits()
{
    TIniFile ini(FileName());
    const QString s = QStringLiteral("S");
    QVERIFY(ini.WriteInteger(s, QStringLiteral("Color"), 0x800080));
    QVERIFY(ini.WriteInteger(s, QStringLiteral("Neg"), -42));
    QVERIFY(ini.WriteBool(s, QStringLiteral("On"), true));
    QVERIFY(ini.WriteBool(s, QStringLiteral("Off"), false));
    QCOMPARE(ReadBytes(FileName()), QByteArray("[S]\r\nColor=8388736\r\nNeg=-42\r\nOn=1\r\nOff=0\r\n"));
    QCOMPARE(ini.ReadInteger(s, QStringLiteral("Neg"), 0), -42);
    QCOMPARE(ini.ReadBool(s, QStringLiteral("On"), false), true);
    QCOMPARE(ini.ReadBool(s, QStringLiteral("Off"), true), false);
}

// Each row holds a section, key or value that would change the file's structure or could not be
// stored. WriteString must return false and leave the file byte for byte as before.
void TestIniFile::refusesWhatWouldBreakTheFile_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    const QString s = QStringLiteral("Login");
    const QString k = QStringLiteral("User");
    // Line breaks in a value would start new lines, here a new [Server] section with its own key.
    QTest::newRow("value with line break") << s << k << QStringLiteral("li\r\n[Server]\r\nHost=evil");
    QTest::newRow("value with LF") << s << k << QStringLiteral("li\nPwd=x");
    // The value ends with a NUL character appended through QChar(0).
    QTest::newRow("value with NUL") << s << k << QString(QStringLiteral("a") + QChar(0));
    QTest::newRow("key with '='") << s << QStringLiteral("a=b") << QStringLiteral("v");
    QTest::newRow("key like a section") << s << QStringLiteral("[Server]") << QStringLiteral("v");
    // A key made only of blanks is empty once trimmed.
    QTest::newRow("empty key") << s << QStringLiteral("  ") << QStringLiteral("v");
    QTest::newRow("section with ']'") << QStringLiteral("a]b") << k << QStringLiteral("v");
    // A null QString is used as the section name.
    QTest::newRow("empty section") << QString() << k << QStringLiteral("v");
    // A character the code page cannot encode makes the write fail as a whole, so no part of the
    // value is stored.
    QTest::newRow("not in the code page") << s << k << QStringLiteral("smile \U0001F600");
}

void TestIniFile::refusesWhatWouldBreakTheFile()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    const QByteArray before("[Login]\r\nUser=li\r\n");
    QVERIFY(WriteBytes(FileName(), before));
    TIniFile ini(FileName());
    QVERIFY(!ini.WriteString(section, key, value));
    QCOMPARE(ReadBytes(FileName()), before);
    // The old key still reads as before, which shows that the refused write left nothing partial
    // behind.
    QCOMPARE(ini.ReadString(QStringLiteral("Login"), QStringLiteral("User"), QString()),
             QStringLiteral("li"));
}

void TestIniFile::textIsInTheAnsiCodePage_data()
{
    // An empty codePage selects the one-argument constructor.
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QByteArray>("bytes");

    // 宋体 in GBK and in UTF-8.
    QTest::newRow("default") << QString() << QByteArray("\xCB\xCE\xCC\xE5");
    // "936" must give the same bytes as the default constructor.
    QTest::newRow("936") << QStringLiteral("936") << QByteArray("\xCB\xCE\xCC\xE5");
    // "65001" must give the UTF-8 bytes.
    QTest::newRow("65001") << QStringLiteral("65001") << QByteArray("\xE5\xAE\x8B\xE4\xBD\x93");
}

void TestIniFile::textIsInTheAnsiCodePage()
{
    QFETCH(QString, codePage);
    QFETCH(QByteArray, bytes);

    // The ternary picks the constructor, so the "default" row never passes a code page at all.
    TIniFile ini = codePage.isEmpty() ? TIniFile(FileName()) : TIniFile(FileName(), codePage);
    // The section, the key and the value are all non-ASCII, so the whole line goes through the
    // code page.
    QVERIFY(ini.WriteString(QStringLiteral("字体"), QStringLiteral("名称"), QStringLiteral("宋体")));
    const QByteArray onDisk = ReadBytes(FileName());
    // Looking for "=" followed by the bytes and CRLF finds the value exactly. On failure, the
    // file's hex dump is printed.
    QVERIFY2(onDisk.contains("=" + bytes + "\r\n"), onDisk.toHex().constData());
    QCOMPARE(ini.ReadString(QStringLiteral("字体"), QStringLiteral("名称"), QString()),
             QStringLiteral("宋体"));

    // A file written by another program in the same code page reads the same.
    QVERIFY(WriteBytes(FileName(), "[S]\r\nName=" + bytes + "\r\n"));
    // Bytes written outside TIniFile must decode to the same text, so reading does not depend on
    // the file having been written by this class.
    QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("Name"), QString()), QStringLiteral("宋体"));
}

// The same TIniFile object sees every change made to the file from outside, so it keeps no cached
// copy between calls.
void TestIniFile::readsTheFileOnEveryCall()
{
    QVERIFY(WriteBytes(FileName(), "[S]\r\nA=1\r\n"));
    TIniFile ini(FileName());
    QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("A"), 0), 1);

    // Another program (or another TIniFile) changes the file in between.
    QVERIFY(WriteBytes(FileName(), "[S]\r\nA=2\r\nB=x\r\n"));
    QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("A"), 0), 2);
    // The write starts from the file as it is now, so "B=x", which was added after the object was
    // made, is kept.
    QVERIFY(ini.WriteString(QStringLiteral("S"), QStringLiteral("C"), QStringLiteral("y")));
    QCOMPARE(ReadBytes(FileName()), QByteArray("[S]\r\nA=2\r\nB=x\r\nC=y\r\n"));

    QVERIFY(QFile::remove(FileName()));
    // Once the file is removed, the read falls back to the default 0.
    QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("A"), 0), 0);
}

void TestIniFile::failedWriteLeavesNothingBehind()
{
    // The folder is missing: profile files never create folders.
    TIniFile missingFolder(FDir->path() + QLatin1String("/no/such/folder/test.ini"));
    // The write fails rather than create the missing folders, and Entries shows the temporary
    // folder still empty.
    QVERIFY(!missingFolder.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
    QCOMPARE(Entries(FDir->path()), QStringList());

    // The name is taken by a folder: reads give defaults, the folder stays as it was.
    QVERIFY(QDir().mkpath(FileName() + QLatin1String("/inside")));
    TIniFile folder(FileName());
    QCOMPARE(folder.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
             QStringLiteral("d"));
    // The write fails, and Entries, which lists nested paths relative to the folder, shows the
    // folder and its contents unchanged.
    QVERIFY(!folder.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
    QCOMPARE(Entries(FDir->path()),
             (QStringList{QStringLiteral("test.ini"), QStringLiteral("test.ini/inside")}));
}

// Builds a main function that runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_env_ini.moc"
