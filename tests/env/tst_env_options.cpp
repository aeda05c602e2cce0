/*
 * Checks the option classes that sit on TIniFile inside a temporary program folder wrapped in a
 * TPathInfo. TKVOption reads KVOption.ini, TLocalOptions reads and writes Local.ini, and
 * TUserOptions keeps per-account settings in Users/<name>/user.db. Tests either write a file by
 * hand and read it through the class, or set a value through the class and inspect the raw bytes
 * or read them with a plain TIniFile. The code page named in KVOption.ini is shown to decide how
 * text in the other files is encoded. The toString specialisation and the TFontGetter metatype let
 * font settings be compared and passed as data.
 */
#include "EnvTestFiles.h"
#include "TIniFile.h"
#include "TKVOption.h"
#include "TLocalOptions.h"
#include "TUserOptions.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace EnvTestFiles;

QT_BEGIN_NAMESPACE
namespace QTest {
// Lets QCOMPARE print both fonts when they differ, with the colour shown in hex. The string is
// copied with qstrdup because QTest frees the returned buffer.
template <> char* toString(const TFontSetting& font)
{
    return qstrdup(QStringLiteral("{%1, %2, 0x%3, bold %4, italic %5, underline %6}")
                       .arg(font.Name)
                       .arg(font.Size)
                       .arg(font.Color, 0, 16)
                       .arg(font.Bold)
                       .arg(font.Italic)
                       .arg(font.Underline)
                       .toUtf8()
                       .constData());
}
} // namespace QTest
QT_END_NAMESPACE

using TFontGetter = std::function<TFontSetting(const TUserOptions&)>;
// Registers the std::function type so that a data column can hold a getter.
Q_DECLARE_METATYPE(TFontGetter)

// Each test starts with an empty program folder.
class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and data row, creating a new empty program folder and a TPathInfo
    // pointing at it.
    void init();

    void kvOptionDefaultsWithoutFile();
    void kvOptionValues();
    void codePageSetting_data();
    void codePageSetting();
    void codePageAppliesToEveryOptionFile_data();
    void codePageAppliesToEveryOptionFile();

    void partnerPrefix_data();
    void partnerPrefix();
    void loginTimes();
    void tradeParamsUnderTheirKeys();

    void userDefaults_data();
    void userDefaults();
    void twoAccountsKeptApart();
    void imFontWrittenAsImFontReadAsIMFont();
    void imFontFromHandWrittenFile();
    void roomFontsPerRoomAndPrefix();
    void sendKeysAreSeparate();

private:
    // Builds a path inside the current temporary program folder from a relative name.
    QString Bin(const char* name) const { return FBin->path() + u'/' + QString::fromUtf8(name); }

    std::unique_ptr<QTemporaryDir> FBin;
    // Recreated by init together with FBin, so it always points at the current folder.
    std::unique_ptr<TPathInfo> FPaths;
};

void TestOptions::init()
{
    FBin = std::make_unique<QTemporaryDir>();
    QVERIFY(FBin->isValid());
    FPaths = std::make_unique<TPathInfo>(FBin->path());
}

void TestOptions::kvOptionDefaultsWithoutFile()
{
    // No KVOption.ini exists, so every getter returns its built-in default.
    const TKVOption option(*FPaths);
    QCOMPARE(option.Host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(option.Port(), 8821);
    QCOMPARE(option.WebHost(), QString());
    QCOMPARE(option.CodePage(), QStringLiteral("GBK"));
    // The client never writes KVOption.ini.
    QCOMPARE(Entries(FBin->path()), QStringList());
}

void TestOptions::kvOptionValues()
{
    // A lower-case section and key and an upper-case PORT still match. WebHost returns the host
    // value found in the file.
    QVERIFY(WriteBytes(Bin("KVOption.ini"), "[server]\r\nhost=chat.example.cn\r\nPORT=9000\r\n"));
    const TKVOption option(*FPaths);
    QCOMPARE(option.Host(), QStringLiteral("chat.example.cn"));
    QCOMPARE(option.WebHost(), QStringLiteral("chat.example.cn"));
    QCOMPARE(option.Port(), 9000);

    // The same object reads the new file on the next call. "90x0" is not an integer, so Port falls
    // back to 8821, and with no Host line WebHost becomes empty.
    QVERIFY(WriteBytes(Bin("KVOption.ini"), "[Server]\r\nPort=90x0\r\n"));
    QCOMPARE(option.Port(), 8821);
    QCOMPARE(option.Host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(option.WebHost(), QString());
}

void TestOptions::codePageSetting_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QString>("expected");

    // Every setting maps to one of two names: 65001 gives UTF-8, and all other values, including
    // unknown numbers and names, give GBK.
    QTest::newRow("missing") << QByteArray() << QStringLiteral("GBK");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("GBK");
    QTest::newRow("936") << QByteArray("936") << QStringLiteral("GBK");
    QTest::newRow("GBK") << QByteArray("GBK") << QStringLiteral("GBK");
    QTest::newRow("cp936") << QByteArray("cp936") << QStringLiteral("GBK");
    QTest::newRow("65001") << QByteArray("65001") << QStringLiteral("UTF-8");
    QTest::newRow("unknown number") << QByteArray("12345") << QStringLiteral("GBK");
    QTest::newRow("unknown name") << QByteArray("klingon") << QStringLiteral("GBK");
}

void TestOptions::codePageSetting()
{
    QFETCH(QByteArray, setting);
    QFETCH(QString, expected);

    // A Host line is always present, so only the CodePage line differs between rows.
    QByteArray content("[Server]\r\nHost=h\r\n");
    if (!setting.isNull())
        content += "CodePage=" + setting + "\r\n";
    QVERIFY(WriteBytes(Bin("KVOption.ini"), content));
    QCOMPARE(TKVOption(*FPaths).CodePage(), expected);
}

void TestOptions::codePageAppliesToEveryOptionFile_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QByteArray>("bytes");

    // 张三 in GBK and in UTF-8.
    QTest::newRow("default GBK") << QByteArray() << QByteArray("\xD5\xC5\xC8\xFD");
    QTest::newRow("65001") << QByteArray("65001") << QByteArray("\xE5\xBC\xA0\xE4\xB8\x89");
}

void TestOptions::codePageAppliesToEveryOptionFile()
{
    QFETCH(QByteArray, setting);
    QFETCH(QByteArray, bytes);

    // With no setting, KVOption.ini is never written and the default code page applies.
    if (!setting.isNull())
        QVERIFY(WriteBytes(Bin("KVOption.ini"), "[Server]\r\nCodePage=" + setting + "\r\n"));

    TLocalOptions local(*FPaths);
    QVERIFY(local.SetUser(QStringLiteral("张三")));
    // SetUser writes the user under [Login] as the encoded bytes, and the test compares the whole
    // file exactly.
    QCOMPARE(ReadBytes(Bin("Local.ini")), "[Login]\r\nUser=" + bytes + "\r\n");
    QCOMPARE(TLocalOptions(*FPaths).User(), QStringLiteral("张三"));

    TUserOptions user(QStringLiteral("li"), *FPaths);
    // The initialiser order is name, size, colour, bold, italic, underline, the same order
    // toString prints.
    QVERIFY(user.SetImFont({QStringLiteral("张三"), 12, 0, false, false, false}));
    // The same code page also applies to user.db, which sits under Users/li.
    QVERIFY(ReadBytes(Bin("Users/li/user.db")).contains("Name=" + bytes + "\r\n"));
    QCOMPARE(TUserOptions(QStringLiteral("li"), *FPaths).ImFont().Name, QStringLiteral("张三"));
}

void TestOptions::partnerPrefix_data()
{
    QTest::addColumn<QByteArray>("partner"); // null: no such key
    QTest::addColumn<QString>("prefix");

    // Missing, empty, blank and quoted-blank values all give an empty prefix. A real name gets one
    // trailing space.
    QTest::newRow("missing") << QByteArray() << QString();
    QTest::newRow("empty") << QByteArray("") << QString();
    QTest::newRow("blanks") << QByteArray("    ") << QString();
    QTest::newRow("quoted blanks") << QByteArray("\"   \"") << QString();
    QTest::newRow("name") << QByteArray("QH") << QStringLiteral("QH ");
    // The raw non-ASCII bytes are decoded through the default code page.
    QTest::newRow("chinese name") << QByteArray("\xC7\xE0\xBA\xCC") << QStringLiteral("青禾 ");
}

void TestOptions::partnerPrefix()
{
    QFETCH(QByteArray, partner);
    QFETCH(QString, prefix);

    QByteArray content("[Login]\r\nUser=li\r\n");
    if (!partner.isNull())
        content += "Partner=" + partner + "\r\n";
    QVERIFY(WriteBytes(Bin("Local.ini"), content));
    QCOMPARE(TLocalOptions(*FPaths).PartnerPrefix(), prefix);
}

void TestOptions::loginTimes()
{
    TLocalOptions local(*FPaths);
    // Times is 0 when the file is missing, when the key is missing and when the value is not
    // numeric.
    QCOMPARE(local.Times(), 0);
    QVERIFY(WriteBytes(Bin("Local.ini"), "[Login]\r\nUser=li\r\n"));
    QCOMPARE(local.Times(), 0);
    QVERIFY(WriteBytes(Bin("Local.ini"), "[Login]\r\ntimes=many\r\n"));
    QCOMPARE(local.Times(), 0);

    QVERIFY(local.SetTimes(3));
    // SetTimes writes the lower-case key "times" and replaces "times=many" in place, so the file
    // keeps a single line under [Login].
    QCOMPARE(ReadBytes(Bin("Local.ini")), QByteArray("[Login]\r\ntimes=3\r\n"));
    QCOMPARE(TLocalOptions(*FPaths).Times(), 3);
}

void TestOptions::tradeParamsUnderTheirKeys()
{
    using TGet = QString (TLocalOptions::*)() const;
    using TSet = bool (TLocalOptions::*)(const QString&);
    struct TParam
    {
        const char* Key;
        TGet Get;
        TSet Set;
    };
    const TParam params[] = {
        {"AppNo", &TLocalOptions::AppNo, &TLocalOptions::SetAppNo},
        {"TypeEN", &TLocalOptions::TypeEN, &TLocalOptions::SetTypeEN},
        {"Type", &TLocalOptions::Type, &TLocalOptions::SetType},
        {"Heyue", &TLocalOptions::Heyue, &TLocalOptions::SetHeyue},
        {"Unit", &TLocalOptions::Unit, &TLocalOptions::SetUnit},
        {"Captial", &TLocalOptions::Captial, &TLocalOptions::SetCaptial},
        {"Scale", &TLocalOptions::Scale, &TLocalOptions::SetScale},
        {"Scale2", &TLocalOptions::Scale2, &TLocalOptions::SetScale2},
        {"Time", &TLocalOptions::Time, &TLocalOptions::SetTime},
    };
    // Tmpid comes from the installation; the calculator only reads it.
    QVERIFY(WriteBytes(Bin("Local.ini"), "[TradeParam]\r\nTmpid=7\r\n"));

    TLocalOptions local(*FPaths);
    for (const TParam& param : params)
        QVERIFY((local.*param.Set)(QStringLiteral("v-") + QLatin1String(param.Key)));

    // A plain TIniFile confirms that each value is stored in [TradeParam] under exactly the listed
    // key name.
    const TIniFile file(Bin("Local.ini"));
    const TLocalOptions again(*FPaths);
    // Tmpid written by hand survives the nine writes around it.
    QCOMPARE(again.Tmpid(), QStringLiteral("7"));
    for (const TParam& param : params) {
        const QString expected = QStringLiteral("v-") + QLatin1String(param.Key);
        QCOMPARE(file.ReadString(QStringLiteral("TradeParam"), QLatin1String(param.Key), QString()),
                 expected);
        QCOMPARE((again.*param.Get)(), expected);
    }
}

void TestOptions::userDefaults_data()
{
    QTest::addColumn<TFontGetter>("font");
    QTest::addColumn<TFontSetting>("expected");

    const QString simSun = QStringLiteral("宋体");
    // Room number 101 is used for the per-room fonts. Only CmdFont differs from the others by
    // default, with size 11, colour 0 and bold.
    QTest::newRow("ImFont") << TFontGetter([](const TUserOptions& u) { return u.ImFont(); })
                            << TFontSetting{simSun, 12, 0x800080, false, false, false};
    QTest::newRow("MesFont") << TFontGetter([](const TUserOptions& u) { return u.MesFont(101); })
                             << TFontSetting{simSun, 12, 0x800080, false, false, false};
    QTest::newRow("CmdFont") << TFontGetter([](const TUserOptions& u) { return u.CmdFont(101); })
                             << TFontSetting{simSun, 11, 0, true, false, false};
    QTest::newRow("NoticeFont") << TFontGetter([](const TUserOptions& u) { return u.NoticeFont(101); })
                                << TFontSetting{simSun, 12, 0x800080, false, false, false};
}

void TestOptions::userDefaults()
{
    QFETCH(TFontGetter, font);
    QFETCH(TFontSetting, expected);

    // An empty user.db and no user.db read the same.
    const TUserOptions user(QStringLiteral("li"), *FPaths);
    QCOMPARE(font(user), expected);
    // Rewrites the file while the same object is still alive, so the second check also shows that
    // values are read on every call.
    QVERIFY(WriteBytes(FPaths->GetUserConfigFile(QStringLiteral("li")), "[Public]\r\n"));
    QCOMPARE(font(user), expected);
    // All three sound and message switches default to on, and both send keys default to off.
    QCOMPARE(user.IsOpenMessage(), true);
    QCOMPARE(user.IsOpenRoomSound(), true);
    QCOMPARE(user.IsOpenImSound(), true);
    QCOMPARE(user.ImSendKeyIsEnter(), false);
    QCOMPARE(user.MessageSendKeyIsEnter(), false);
}

void TestOptions::twoAccountsKeptApart()
{
    TUserOptions alice(QStringLiteral("alice"), *FPaths);
    const TFontSetting bold{QStringLiteral("黑体"), 16, 0xFF, true, true, true};
    QVERIFY(alice.SetIsOpenMessage(false));
    QVERIFY(alice.SetIsOpenImSound(false));
    QVERIFY(alice.SetImFont(bold));
    QVERIFY(alice.SetMesFont(101, bold));

    // bob only reads, so his user.db is never created, which the final check confirms.
    const TUserOptions bob(QStringLiteral("bob"), *FPaths);
    QCOMPARE(bob.IsOpenMessage(), true);
    QCOMPARE(bob.IsOpenImSound(), true);
    QCOMPARE(bob.ImFont().Name, QStringLiteral("宋体"));
    QCOMPARE(bob.MesFont(101).Size, 12);

    const TUserOptions aliceAgain(QStringLiteral("alice"), *FPaths);
    QCOMPARE(aliceAgain.IsOpenMessage(), false);
    // IsOpenRoomSound was never set for alice and keeps its default.
    QCOMPARE(aliceAgain.IsOpenRoomSound(), true);
    QCOMPARE(aliceAgain.IsOpenImSound(), false);
    QCOMPARE(aliceAgain.ImFont(), bold);
    QCOMPARE(aliceAgain.MesFont(101), bold);
    // Each account's settings live in its own user.db under Users/<name>.
    QVERIFY(QFile::exists(Bin("Users/alice/user.db")));
    QVERIFY(!QFile::exists(Bin("Users/bob/user.db")));
}

void TestOptions::imFontWrittenAsImFontReadAsIMFont()
{
    TUserOptions user(QStringLiteral("li"), *FPaths);
    const TFontSetting font{QStringLiteral("楷体"), 14, 0x800080, true, false, true};
    QVERIFY(user.SetImFont(font));

    const QByteArray onDisk = ReadBytes(Bin("Users/li/user.db"));
    // The file was new, so the section written by SetImFont is its first line.
    QVERIFY2(onDisk.startsWith("[ImFont]\r\n"), onDisk.constData());
    QVERIFY(!onDisk.contains("[IMFont]"));
    // The colour is stored in decimal: 0x800080 is 8388736.
    QVERIFY(onDisk.contains("\r\nColor=8388736\r\n"));
    QVERIFY(onDisk.contains("\r\nBold=1\r\nItalic=0\r\nUnderline=1\r\n"));
    QCOMPARE(TUserOptions(QStringLiteral("li"), *FPaths).ImFont(), font);

    // Writing again changes the one section instead of adding a second.
    QVERIFY(user.SetImFont(TFontSetting{QStringLiteral("楷体"), 9, 0, false, false, false}));
    // Exactly one "Font]" in the file shows that the second SetImFont rewrote the existing section
    // instead of adding another.
    QCOMPARE(ReadBytes(Bin("Users/li/user.db")).count("Font]"), 1);
    QCOMPARE(user.ImFont().Size, 9);
}

void TestOptions::imFontFromHandWrittenFile()
{
    // As an older client leaves it: GBK, section spelled "ImFont", some keys missing, colour in hex.
    QVERIFY(WriteBytes(FPaths->GetUserConfigFile(QStringLiteral("li")),
                       "[Public]\r\nIsOpenMessage=0\r\n[ImFont]\r\nName=\xBA\xDA\xCC\xE5\r\nsize=20\r\n"
                       "Color=0x0000FF\r\nItalic=1\r\n"));
    const TUserOptions user(QStringLiteral("li"), *FPaths);
    // The lower-case key "size" matches, the hex colour 0x0000FF reads as 0xFF, and the missing
    // Bold and Underline default to false.
    QCOMPARE(user.ImFont(), (TFontSetting{QStringLiteral("黑体"), 20, 0xFF, false, true, false}));
    QCOMPARE(user.IsOpenMessage(), false);
}

void TestOptions::roomFontsPerRoomAndPrefix()
{
    TUserOptions user(QStringLiteral("li"), *FPaths);
    const TFontSetting mes{QStringLiteral("仿宋"), 10, 0x00FF00, false, true, false};
    const TFontSetting cmd{QStringLiteral("黑体"), 15, 0x0000FF, false, false, true};
    const TFontSetting notice{QStringLiteral("Arial"), 9, 0x123456, true, true, true};
    QVERIFY(user.SetMesFont(101, mes));
    QVERIFY(user.SetCmdFont(101, cmd));
    QVERIFY(user.SetNoticeFont(-5, notice));

    const TIniFile file(Bin("Users/li/user.db"));
    // Room fonts are stored in a section named by the room number, under keys made of the font
    // kind followed by the field name, such as "CmdFontColor".
    QCOMPARE(file.ReadString(QStringLiteral("101"), QStringLiteral("MesFontName"), QString()), mes.Name);
    QCOMPARE(file.ReadInteger(QStringLiteral("101"), QStringLiteral("CmdFontColor"), -1), cmd.Color);
    QCOMPARE(file.ReadBool(QStringLiteral("101"), QStringLiteral("CmdFontUnderline"), false), true);
    // A negative room number works the same way, giving the section "-5".
    QCOMPARE(file.ReadInteger(QStringLiteral("-5"), QStringLiteral("NoticeFontSize"), -1), notice.Size);

    const TUserOptions again(QStringLiteral("li"), *FPaths);
    QCOMPARE(again.MesFont(101), mes);
    QCOMPARE(again.CmdFont(101), cmd);
    QCOMPARE(again.NoticeFont(-5), notice);
    // Fonts of other rooms and of the other kinds keep their defaults.
    QCOMPARE(again.NoticeFont(101).Size, 12);
    QCOMPARE(again.CmdFont(-5).Bold, true);
    QCOMPARE(again.MesFont(102).Name, QStringLiteral("宋体"));
}

void TestOptions::sendKeysAreSeparate()
{
    TUserOptions user(QStringLiteral("li"), *FPaths);
    QVERIFY(user.SetImSendKeyIsEnter(true));
    QCOMPARE(user.ImSendKeyIsEnter(), true);
    QCOMPARE(user.MessageSendKeyIsEnter(), false);
    QVERIFY(user.SetMessageSendKeyIsEnter(true));
    QVERIFY(user.SetImSendKeyIsEnter(false));
    QCOMPARE(user.ImSendKeyIsEnter(), false);
    QCOMPARE(user.MessageSendKeyIsEnter(), true);
    // The two send keys live in separate sections, [IMMessage] and [Message], under the same key
    // name. The sections appear in the order they were first written, with booleans stored as 0 or
    // 1.
    QCOMPARE(ReadBytes(Bin("Users/li/user.db")),
             QByteArray("[IMMessage]\r\nSendKeyIsEnter=0\r\n[Message]\r\nSendKeyIsEnter=1\r\n"));
}

QTEST_GUILESS_MAIN(TestOptions)
#include "tst_env_options.moc"
