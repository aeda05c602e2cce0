// The coded columns shown and edited as text, both ways, and the comma lists
// the module codes and goods codes are kept in.
#include "CodedText.h"
#include "CommaList.h"

#include <QtTest>

using CodedText::TCode;

// Registers TCode as a metatype so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(CodedText::TCode)

class TestCrmCoded : public QObject
{
    Q_OBJECT

private slots:
    void toText_data();
    void toText();
    void fromText_data();
    void fromText();
    void everyItemRoundTrips();
    void isInCommaList_data();
    void isInCommaList();
};

namespace {

// An int-typed QVariant holding no value, the way a NULL integer column reads.
const QVariant Null = QVariant(QMetaType::fromType<int>());

} // namespace

// Rows are code, stored value and expected text. Null gives an empty text for every code, and a
// bool true counts as 1. Out-of-list numbers differ by code: Property maps every nonzero value (1,
// 7, -1) to 非期民, and Trait maps 4 and above (9) to 变色龙. TradeMethod, Mo and MarketType give an
// empty text.
void TestCrmCoded::toText_data()
{
    QTest::addColumn<TCode>("code");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("text");

    const auto row = [](const char* name, TCode code, const QVariant& stored, const QString& text) {
        QTest::newRow(name) << code << stored << text;
    };
    row("sex true", TCode::Sex, 1, QStringLiteral("男"));
    row("sex false", TCode::Sex, 0, QStringLiteral("女"));
    row("sex bool", TCode::Sex, true, QStringLiteral("男"));
    row("sex null", TCode::Sex, Null, QString());
    row("property 0", TCode::Property, 0, QStringLiteral("期民"));
    row("property 1", TCode::Property, 1, QStringLiteral("非期民"));
    row("property 7", TCode::Property, 7, QStringLiteral("非期民"));
    row("property -1", TCode::Property, -1, QStringLiteral("非期民"));
    row("property null", TCode::Property, Null, QString());
    row("trait 0", TCode::Trait, 0, QStringLiteral("孔雀"));
    row("trait 1", TCode::Trait, 1, QStringLiteral("考拉"));
    row("trait 2", TCode::Trait, 2, QStringLiteral("老虎"));
    row("trait 3", TCode::Trait, 3, QStringLiteral("猫头鹰"));
    row("trait 4", TCode::Trait, 4, QStringLiteral("变色龙"));
    row("trait 9", TCode::Trait, 9, QStringLiteral("变色龙"));
    row("trait null", TCode::Trait, Null, QString());
    row("trade method 0", TCode::TradeMethod, 0, QStringLiteral("短线"));
    row("trade method 1", TCode::TradeMethod, 1, QStringLiteral("波段"));
    row("trade method 2", TCode::TradeMethod, 2, QStringLiteral("趋势"));
    row("trade method 3", TCode::TradeMethod, 3, QStringLiteral("综合"));
    row("trade method 4", TCode::TradeMethod, 4, QString());
    row("trade method null", TCode::TradeMethod, Null, QString());
    row("mo 0", TCode::Mo, 0, QStringLiteral("已加"));
    row("mo 1", TCode::Mo, 1, QStringLiteral("未加"));
    row("mo 2", TCode::Mo, 2, QStringLiteral("空号"));
    row("mo 3", TCode::Mo, 3, QString());
    row("mo -1", TCode::Mo, -1, QString());
    row("market 0", TCode::MarketType, 0, QStringLiteral("鱼苗"));
    row("market 1", TCode::MarketType, 1, QStringLiteral("小鱼"));
    row("market 2", TCode::MarketType, 2, QStringLiteral("大鱼"));
    row("market 3", TCode::MarketType, 3, QStringLiteral("服务鱼"));
    row("market 4", TCode::MarketType, 4, QString());
    row("market null", TCode::MarketType, Null, QString());
    row("yes", TCode::YesNo, 1, QStringLiteral("是"));
    row("no", TCode::YesNo, 0, QStringLiteral("否"));
    row("yes null", TCode::YesNo, Null, QString());
    // SQLite may hand a number back as text.
    row("trait as text", TCode::Trait, QStringLiteral("3"), QStringLiteral("猫头鹰"));
    // Text that is not a number gives an empty text, like an out-of-list code.
    row("mo not a number", TCode::Mo, QStringLiteral("x"), QString());
}

void TestCrmCoded::toText()
{
    QFETCH(TCode, code);
    QFETCH(QVariant, stored);
    QFETCH(QString, text);
    QCOMPARE(CodedText::ToText(code, stored), text);
}

// Rows are code, text and expected stored number. Unknown text falls to a default per code: 0 for
// Sex, TradeMethod, Mo, MarketType and YesNo, 1 for Property and 4 for Trait. Empty text gives 0
// even for Property and Trait.
void TestCrmCoded::fromText_data()
{
    QTest::addColumn<TCode>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored");

    const auto row = [](const char* name, TCode code, const QString& text, int stored) {
        QTest::newRow(name) << code << text << stored;
    };
    row("sex 男", TCode::Sex, QStringLiteral("男"), 1);
    row("sex 女", TCode::Sex, QStringLiteral("女"), 0);
    row("sex other", TCode::Sex, QStringLiteral("未知"), 0);
    row("sex empty", TCode::Sex, QString(), 0);
    row("property 期民", TCode::Property, QStringLiteral("期民"), 0);
    row("property 非期民", TCode::Property, QStringLiteral("非期民"), 1);
    row("property empty", TCode::Property, QString(), 0);
    row("property other", TCode::Property, QStringLiteral("公司"), 1);
    row("trait 孔雀", TCode::Trait, QStringLiteral("孔雀"), 0);
    row("trait 考拉", TCode::Trait, QStringLiteral("考拉"), 1);
    row("trait 老虎", TCode::Trait, QStringLiteral("老虎"), 2);
    row("trait 猫头鹰", TCode::Trait, QStringLiteral("猫头鹰"), 3);
    row("trait 变色龙", TCode::Trait, QStringLiteral("变色龙"), 4);
    row("trait empty", TCode::Trait, QString(), 0);
    row("trait other", TCode::Trait, QStringLiteral("狮子"), 4);
    row("trade method 短线", TCode::TradeMethod, QStringLiteral("短线"), 0);
    row("trade method 波段", TCode::TradeMethod, QStringLiteral("波段"), 1);
    row("trade method 趋势", TCode::TradeMethod, QStringLiteral("趋势"), 2);
    row("trade method 综合", TCode::TradeMethod, QStringLiteral("综合"), 3);
    row("trade method other", TCode::TradeMethod, QStringLiteral("长线"), 0);
    row("mo 已加", TCode::Mo, QStringLiteral("已加"), 0);
    row("mo 未加", TCode::Mo, QStringLiteral("未加"), 1);
    row("mo 空号", TCode::Mo, QStringLiteral("空号"), 2);
    row("mo other", TCode::Mo, QStringLiteral("停机"), 0);
    row("market 鱼苗", TCode::MarketType, QStringLiteral("鱼苗"), 0);
    row("market 小鱼", TCode::MarketType, QStringLiteral("小鱼"), 1);
    row("market 大鱼", TCode::MarketType, QStringLiteral("大鱼"), 2);
    row("market 服务鱼", TCode::MarketType, QStringLiteral("服务鱼"), 3);
    row("market other", TCode::MarketType, QStringLiteral("鲸鱼"), 0);
    row("是", TCode::YesNo, QStringLiteral("是"), 1);
    row("否", TCode::YesNo, QStringLiteral("否"), 0);
    row("yes/no other", TCode::YesNo, QStringLiteral("yes"), 0);
    // A text with blanks is another text.
    row("trait with a blank", TCode::Trait, QStringLiteral("老虎 "), 4);
}

void TestCrmCoded::fromText()
{
    QFETCH(TCode, code);
    QFETCH(QString, text);
    QFETCH(int, stored);
    const QVariant value = CodedText::FromText(code, text);
    // Bound as a number on every engine (PostgreSQL refuses a boolean in a smallint flag).
    QCOMPARE(value.metaType(), QMetaType::fromType<int>());
    QCOMPARE(value.toInt(), stored);
}

// For every code the item list is non-empty, and each item survives FromText then ToText
// unchanged. Sex lists 男 then 女, and Trait lists five items.
void TestCrmCoded::everyItemRoundTrips()
{
    for (TCode code : {TCode::Sex, TCode::Property, TCode::Trait, TCode::TradeMethod, TCode::Mo,
                       TCode::MarketType, TCode::YesNo}) {
        const QStringList items = CodedText::Items(code);
        QVERIFY(!items.isEmpty());
        for (const QString& item : items)
            QCOMPARE(CodedText::ToText(code, CodedText::FromText(code, item)), item);
    }
    QCOMPARE(CodedText::Items(TCode::Sex), (QStringList{QStringLiteral("男"), QStringLiteral("女")}));
    QCOMPARE(CodedText::Items(TCode::Trait).size(), 5);
}

// Only whole entries match: "1" is not found in "0,11,21" although "11" and "21" contain it.
// Blanks around an entry are ignored and an empty list finds nothing. Goods codes compare
// case-sensitively, so "if" misses "IF".
void TestCrmCoded::isInCommaList_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("found");

    QTest::newRow("part of an entry") << QStringLiteral("1") << QStringLiteral("0,11,21") << false;
    QTest::newRow("last entry") << QStringLiteral("21") << QStringLiteral("0,11,21") << true;
    QTest::newRow("first entry") << QStringLiteral("0") << QStringLiteral("0,11,21") << true;
    QTest::newRow("blanks around") << QStringLiteral("11") << QStringLiteral("0, 11 ,21") << true;
    QTest::newRow("empty list") << QStringLiteral("0") << QString() << false;
    QTest::newRow("goods code case") << QStringLiteral("if") << QStringLiteral("IF,T") << false;
}

void TestCrmCoded::isInCommaList()
{
    QFETCH(QString, item);
    QFETCH(QString, list);
    QFETCH(bool, found);
    QCOMPARE(IsInCommaList(item, list), found);
}

QTEST_GUILESS_MAIN(TestCrmCoded)
#include "tst_crm_coded.moc"
