// The JSON writing and reading rules and the envelope around every request.
#include "Envelope.h"
#include "TJsonReader.h"
#include "TJsonWriter.h"

#include <QtTest>

// Qt Test fixture in which each private slot is one test, and each slot with a _data partner runs
// once per row added there, reading that row's columns through QFETCH.
class TestJson : public QObject
{
    Q_OBJECT

private slots:
    void writerEscapesOnlyFourCharacters_data();
    void writerEscapesOnlyFourCharacters();
    void writerIsCompactAndTyped();
    void doubleNestingSurvives_data();
    void doubleNestingSurvives();
    void envelopeHasTheDocumentedShape();
    void readingRules();
    void readerDecodesEscapes_data();
    void readerDecodesEscapes();
    void malformedTextIsRejected_data();
    void malformedTextIsRejected();
    void envelopeRejectsNonObjects_data();
    void envelopeRejectsNonObjects();
    void arraysOfObjects();
};

// Each row pairs an input with the exact text AppendString must produce, surrounding quotes
// included. Only quote, backslash, slash and NUL get escapes, while Chinese, CR, LF and tab are
// copied raw.
void TestJson::writerEscapesOnlyFourCharacters_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("quote") << QStringLiteral("a\"b") << QStringLiteral("\"a\\\"b\"");
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("\"a\\\\b\"");
    // The slash row writes "</script>" as "<\/script>", so the sequence "</" never appears
    // verbatim in written text.
    QTest::newRow("slash") << QStringLiteral("</script>") << QStringLiteral("\"<\\/script>\"");
    QTest::newRow("nul") << QString(QChar(0)) << QStringLiteral("\"\\u0000\"");
    QTest::newRow("chinese raw") << QStringLiteral("专家课堂") << QStringLiteral("\"专家课堂\"");
    QTest::newRow("line break raw") << QStringLiteral("a\r\nb") << QStringLiteral("\"a\r\nb\"");
    QTest::newRow("tab raw") << QStringLiteral("a\tb") << QStringLiteral("\"a\tb\"");
    // A null QString still writes a pair of quotes rather than nothing.
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
}

void TestJson::writerEscapesOnlyFourCharacters()
{
    QFETCH(QString, value);
    QFETCH(QString, written);
    QString out;
    // AppendString appends to out, so starting from an empty string leaves out holding exactly the
    // quoted form.
    TJsonWriter::AppendString(out, value);
    QCOMPARE(out, written);
}

// Members come out in call order with no blanks, and only AddText values are quoted; numbers and
// booleans are bare tokens.
void TestJson::writerIsCompactAndTyped()
{
    const QString text = TJsonWriter()
                             .AddText("userid", u"u1")
                             .AddInt("roomid", 7)
                             .AddInt("filesize", 5368709120LL)
                             .AddBool("isalone", true)
                             .AddBool("ok", false)
                             .Text();
    QCOMPARE(text,
             QStringLiteral(R"({"userid":"u1","roomid":7,"filesize":5368709120,"isalone":true,"ok":false})"));
    // A writer with no members still produces a well-formed empty object.
    QCOMPARE(TJsonWriter().Text(), QStringLiteral("{}"));
}

// Content that must survive two levels: written into an inner object, then that inner text written
// again as the string data of an envelope.
void TestJson::doubleNestingSurvives_data()
{
    QTest::addColumn<QString>("content");
    QTest::newRow("quote backslash slash") << QStringLiteral("he said \"a\\b/c\" </div>");
    QTest::newRow("chinese and breaks") << QStringLiteral("第一行\r\n第二行\t结束");
    // Text that already looks like escapes must have its backslashes escaped in turn, so reading
    // returns the backslashes literally instead of decoding them.
    QTest::newRow("escape-looking text") << QStringLiteral("\\u0041 \\n \\\" \\/");
    QTest::newRow("nul inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // The emoji is a surrogate pair inside QString and must come back intact after both levels.
    QTest::newRow("emoji surrogates") << QStringLiteral("😀 ok");
}

void TestJson::doubleNestingSurvives()
{
    QFETCH(QString, content);
    // The inner text is quoted again as a string member of the envelope, so every quote and
    // backslash in content ends up escaped twice in envelopeText.
    const QString inner = TJsonWriter().AddText("content", content).AddInt("roomid", 3).Text();
    const QString envelopeText = BuildEnvelope(10006, inner);

    TEnvelope envelope;
    // ParseEnvelope fills Code from the protocol member, Version, and Data as the unescaped inner
    // text, which must equal inner character for character.
    QVERIFY(ParseEnvelope(envelopeText, envelope));
    QCOMPARE(envelope.Code, 10006);
    QCOMPARE(envelope.Version, 50);
    QCOMPARE(envelope.Data, inner);

    // Second pass: parse the recovered inner text and check that both member values came through
    // unchanged.
    TJsonReader reader;
    QVERIFY(reader.Parse(envelope.Data));
    QCOMPARE(reader.Root().Text("content"), content);
    QCOMPARE(reader.Root().Int("roomid"), 3);
    // Non-ASCII text is never written as \u escapes, at either level.
    QVERIFY(!envelopeText.contains(QLatin1String("\\u")) || content.contains(QChar(0)) ||
            content.contains(QLatin1String("\\u")));
}

// Pins the full envelope text, with members in the order protocol, data, version, and data holding
// the inner object as an escaped string rather than a nested object.
void TestJson::envelopeHasTheDocumentedShape()
{
    const QString inner = TJsonWriter().AddText("userid", u"u1").Text();
    QCOMPARE(BuildEnvelope(10021, inner),
             QStringLiteral(R"({"protocol":10021,"data":"{\"userid\":\"u1\"}","version":50})"));
    // BuildEnvelope also takes inner text written by hand; Chinese stays raw inside the escaped
    // data string.
    QCOMPARE(BuildEnvelope(10006, u"{\"content\":\"专家\"}"),
             QStringLiteral(R"({"protocol":10006,"data":"{\"content\":\"专家\"}","version":50})"));
}

// One object exercises the conversions of the typed accessors: each accepts several JSON types and
// falls back to a zero value when a member cannot be converted.
void TestJson::readingRules()
{
    TJsonReader reader;
    QVERIFY(
        reader.Parse(QStringLiteral(R"({"n":42,"ntext":"17","ntextpad":" 18 ","big":9007199254740993,)"
                                    R"("t":"专家","tnum":12,"treal":1.5,"b":true,"bnum":1,"btext":"true",)"
                                    R"("real":2.75,"realtext":"3.5","bad":"x1","nul":null})")));
    const TJsonObject o = reader.Root();
    // Absent members read as 0, empty and false.
    QCOMPARE(o.Int("absent"), 0);
    QCOMPARE(o.Text("absent"), QString());
    QVERIFY(!o.Bool("absent"));
    QCOMPARE(o.Number("absent"), 0.0);
    QVERIFY(!o.Has("absent"));
    // Integers as numbers or as decimal text; 64 bits kept exactly.
    QCOMPARE(o.Int("n"), 42);
    // Decimal text such as "17" reads as an integer, and the padded " 18 " row shows that
    // surrounding spaces are tolerated.
    QCOMPARE(o.Int("ntext"), 17);
    QCOMPARE(o.Int("ntextpad"), 18);
    // 9007199254740993 is 2^53 + 1, which a double cannot represent, so getting it back exactly
    // shows Int does not go through a double.
    QCOMPARE(o.Int("big"), Q_INT64_C(9007199254740993));
    // Text that is not a whole decimal number, like "x1", reads as 0 rather than failing the
    // parse; so does null.
    QCOMPARE(o.Int("bad"), 0);
    QCOMPARE(o.Int("nul"), 0);
    // Text members that arrive as numbers read as their decimal text.
    QCOMPARE(o.Text("t"), QStringLiteral("专家"));
    QCOMPARE(o.Text("tnum"), QStringLiteral("12"));
    // The real 1.5 reads as the text "1.5", with no added trailing zeros.
    QCOMPARE(o.Text("treal"), QStringLiteral("1.5"));
    QCOMPARE(o.Text("nul"), QString());
    // Bool is true for the literal true, the number 1 and the text "true".
    QVERIFY(o.Bool("b"));
    QVERIFY(o.Bool("bnum"));
    QVERIFY(o.Bool("btext"));
    QCOMPARE(o.Number("real"), 2.75);
    // Number converts decimal text ("3.5" gives 3.5) and integers (42 gives 42.0).
    QCOMPARE(o.Number("realtext"), 3.5);
    QCOMPARE(o.Number("n"), 42.0);
}

// Each row pairs raw JSON text with the expected decoded value of member v.
void TestJson::readerDecodesEscapes_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("value");
    QTest::newRow("simple escapes") << QStringLiteral(R"({"v":"a\"b\\c\/d\n\r\t\b\f"})")
                                    << QStringLiteral("a\"b\\c/d\n\r\t\b\f");
    QTest::newRow("unicode escape") << QStringLiteral(R"({"v":"\u4e13\u5BB6"})") << QStringLiteral("专家");
    QTest::newRow("surrogate pair") << QStringLiteral(R"({"v":"\ud83d\ude00"})") << QStringLiteral("😀");
    // Control characters inside strings are accepted unescaped, which matches the raw line breaks
    // and tabs the writer emits.
    QTest::newRow("raw control characters")
        << QStringLiteral("{\"v\":\"a\nb\tc\"}") << QStringLiteral("a\nb\tc");
    QTest::newRow("blanks between tokens")
        << QStringLiteral(" {\n \"v\" : \"x\" \r\n} ") << QStringLiteral("x");
    QTest::newRow("escaped member name")
        << QStringLiteral(R"({"\u0076":"named"})") << QStringLiteral("named");
    // With a duplicated name, lookup returns the value that appeared last.
    QTest::newRow("last duplicate wins")
        << QStringLiteral(R"({"v":"first","v":"second"})") << QStringLiteral("second");
}

void TestJson::readerDecodesEscapes()
{
    QFETCH(QString, json);
    QFETCH(QString, value);
    TJsonReader reader;
    QVERIFY(reader.Parse(json));
    QCOMPARE(reader.Root().Text("v"), value);
}

// Every row here must make Parse return false.
void TestJson::malformedTextIsRejected_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("empty") << QString();
    QTest::newRow("garbage") << QStringLiteral("hello");
    QTest::newRow("unterminated object") << QStringLiteral(R"({"a":1)");
    QTest::newRow("unterminated string") << QStringLiteral(R"({"a":"x})");
    QTest::newRow("missing value") << QStringLiteral(R"({"a":})");
    QTest::newRow("trailing comma") << QStringLiteral(R"({"a":1,})");
    // Any non-blank text after the root value fails the whole parse.
    QTest::newRow("trailing text") << QStringLiteral(R"({"a":1} x)");
    QTest::newRow("bad escape") << QStringLiteral(R"({"a":"\q"})");
    QTest::newRow("short unicode escape") << QStringLiteral(R"({"a":"\u12"})");
    QTest::newRow("bare word") << QStringLiteral(R"({"a":tru})");
    QTest::newRow("bad number") << QStringLiteral(R"({"a":-})");
    QTest::newRow("unquoted name") << QStringLiteral(R"({a:1})");
    // 200 nested arrays are refused even though every bracket is closed, so nesting at that depth
    // is over the reader's limit.
    QTest::newRow("too deep") << QString(200, QLatin1Char('[')) + QString(200, QLatin1Char(']'));
    // 100000 unclosed open brackets must also come back as false.
    QTest::newRow("very deep") << QString(100000, QLatin1Char('['));
}

void TestJson::malformedTextIsRejected()
{
    QFETCH(QString, json);
    TJsonReader reader;
    QVERIFY(!reader.Parse(json));
    // A failed parse leaves an empty, harmless root.
    QCOMPARE(reader.Root().Text("a"), QString());
}

void TestJson::envelopeRejectsNonObjects_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("array") << QStringLiteral("[1,2]");
    QTest::newRow("number") << QStringLiteral("10006");
    QTest::newRow("string") << QStringLiteral("\"x\"");
    QTest::newRow("garbage") << QStringLiteral("{protocol:10006}");
}

void TestJson::envelopeRejectsNonObjects()
{
    QFETCH(QString, text);
    TEnvelope envelope;
    QVERIFY(!ParseEnvelope(text, envelope));
}

// Indices are zero-based, so with Count 3 the index 3 is out of range. IsObject is false there,
// and also for the bare 7 at index 2.
void TestJson::arraysOfObjects()
{
    TJsonReader reader;
    QVERIFY(reader.Parse(QStringLiteral(R"({"userlist":[{"userid":"a"},{"userid":"b"},7]})")));
    const TJsonArray list = reader.Root().Array("userlist");
    QCOMPARE(list.Count(), 3);
    QVERIFY(list.IsObject(1));
    QVERIFY(!list.IsObject(2));
    QVERIFY(!list.IsObject(3));
    QCOMPARE(list.Object(1).Text("userid"), QStringLiteral("b"));
    // Object on a non-object element yields an empty object whose members read as empty text.
    QCOMPARE(list.Object(2).Text("userid"), QString());
    // A missing member gives an array that is not valid, which callers can test before iterating.
    QVERIFY(!reader.Root().Array("absent").IsValid());

    // The same reader parses again and the new root replaces the old one; this root is an array,
    // so RootArray is used instead of Root.
    QVERIFY(reader.Parse(QStringLiteral(R"([{"id":1,"filesize":"6442450944"}])")));
    QVERIFY(reader.IsArray());
    // 6442450944 arrives as text and is read through Int as a 64-bit value larger than 2^32.
    QCOMPARE(reader.RootArray().Object(0).Int("filesize"), Q_INT64_C(6442450944));
}

QTEST_APPLESS_MAIN(TestJson)
#include "tst_json.moc"
