// The goods picker over the demo goods dictionary: the given codes ticked, 全选
// and 取消, confirming in the order of t_goods, leaving without a change.
#include "TCrmDemoDatabase.h"
#include "TMessageBoxCatcher.h"
#include "TServerTest.h"

#include "CommaList.h"
#include "TfrmGoods.h"

#include <QPushButton>
#include <QTreeWidget>

#include <functional>

// Every slot works on the goods dictionary behind FDemo, which initTestCase starts once.
// pickGoodsWithoutAConnection closes that connection and reopens it, so later slots see it open
// again.
class TestCrmGoods : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsEveryProductAndTicksTheGivenCodes();
    void tickAllAndUntickAll();
    void pickGoods_data();
    void pickGoods();
    void pickGoodsWithoutAConnection();

private:
    // The demo database shared by all slots. Dm() hands its data module to TfrmGoods and
    // PickGoods, and Goods() gives the dictionary whose size the list must match.
    TCrmDemoDatabase FDemo;
};

namespace {

// Finds the picker's goods list by its object name "lvModule". The callers use the result without
// a null check, so every picker is expected to have that child.
QTreeWidget* List(QWidget& Picker)
{
    return Picker.findChild<QTreeWidget*>(QStringLiteral("lvModule"));
}

// Walks the top-level rows in display order and keeps the column 0 code of each ticked row. The
// result follows the list's order, not the order the codes were given: " IF,rb,cu,xx " yields cu,
// rb, IF.
QStringList TickedCodes(QWidget& Picker)
{
    QStringList codes;
    QTreeWidget* list = List(Picker);
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->checkState(0) == Qt::Checked)
            codes.append(list->topLevelItem(row)->text(0));
    return codes;
}

// Clicks the first push button whose caption matches exactly. If none matches, QFAIL marks the
// test failed and leaves only this helper, so the caller goes on to its next step.
void Click(QWidget& Picker, const QString& Caption)
{
    for (QPushButton* button : Picker.findChildren<QPushButton*>())
        if (button->text() == Caption) {
            button->click();
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no button ") + Caption));
}

// Runs Act on the picker once PickGoods shows it.
void WhenShown(const std::function<void(TfrmGoods&)>& Act)
{
    // The timer is started before PickGoods is called. Each 10 ms tick looks for an active modal
    // TfrmGoods and does nothing until one appears, so Act runs while PickGoods has not yet
    // returned.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, Act] {
        auto* picker = qobject_cast<TfrmGoods*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        // The timer is stopped before Act runs, so clicks inside Act cannot let a later tick run
        // the lambda a second time. deleteLater waits for the event loop, which keeps the captured
        // state alive through Act.
        poll->deleteLater();
        poll->stop();
        Act(*picker);
    });
    poll->start(10);
}

} // namespace

void TestCrmGoods::initTestCase()
{
    KV_REQUIRE_DATABASE();
    // Start returns an error text that is empty on success. Any text fails the case and is printed
    // as the reason.
    const QString error = FDemo.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestCrmGoods::showsEveryProductAndTicksTheGivenCodes()
{
    // The given list has spaces and an unknown code "xx". The list still holds one row per goods
    // record, and only cu, rb and IF are ticked.
    TfrmGoods picker(FDemo.Dm(), QStringLiteral(" IF,rb,cu,xx "));
    QVERIFY(picker.LoadError().isEmpty());
    QTreeWidget* list = List(picker);
    QVERIFY(list);
    QCOMPARE(list->topLevelItemCount(), FDemo.Dm().Goods().size());
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("品种代码"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("品种名称"));
    QCOMPARE(list->headerItem()->text(2), QStringLiteral("交易所"));
    const QList<QTreeWidgetItem*> copper = list->findItems(QStringLiteral("cu"), Qt::MatchExactly, 0);
    QCOMPARE(copper.size(), 1);
    QCOMPARE(copper.first()->text(1), QStringLiteral("铜"));
    QCOMPARE(copper.first()->text(2), QStringLiteral("上海期货交易所"));

    // In the order of t_goods, not of the given list; unknown codes are dropped.
    QCOMPARE(TickedCodes(picker),
             (QStringList{QStringLiteral("cu"), QStringLiteral("rb"), QStringLiteral("IF")}));
    // Codes() joins the ticked codes with bare commas, in list order.
    QCOMPARE(picker.Codes(), QStringLiteral("cu,rb,IF"));
}

void TestCrmGoods::tickAllAndUntickAll()
{
    // Starting from rb alone, 全选 ticks every row and Codes() then holds one entry per row. 取消
    // clears every tick and Codes() becomes an empty string.
    TfrmGoods picker(FDemo.Dm(), QStringLiteral("rb"));
    Click(picker, QStringLiteral("全选"));
    QCOMPARE(TickedCodes(picker).size(), List(picker)->topLevelItemCount());
    QCOMPARE(picker.Codes().split(u',').size(), List(picker)->topLevelItemCount());
    Click(picker, QStringLiteral("取消"));
    QVERIFY(TickedCodes(picker).isEmpty());
    QCOMPARE(picker.Codes(), QString());
}

void TestCrmGoods::pickGoods_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("toTick");
    QTest::addColumn<QStringList>("buttons"); // none: the window is closed
    QTest::addColumn<QString>("result");

    const QString confirm = QStringLiteral("确认");
    const QString exit = QStringLiteral("退出");
    // The ticks in toTick are added on top of the given codes. Confirming returns the t_goods
    // order, while 退出 or closing returns the given text unchanged, spaces included, even after
    // ticks were changed.
    QTest::newRow("confirm, in t_goods order") << QStringLiteral("rb") << QStringLiteral("IF,cu")
                                               << QStringList{confirm} << QStringLiteral("cu,rb,IF");
    QTest::newRow("untick all, confirm")
        << QStringLiteral("rb,cu") << QString() << QStringList{QStringLiteral("取消"), confirm} << QString();
    QTest::newRow("tick all, exit") << QStringLiteral("IF, rb") << QString()
                                    << QStringList{QStringLiteral("全选"), exit} << QStringLiteral("IF, rb");
    QTest::newRow("exit keeps the given list")
        << QStringLiteral("IF, rb") << QStringLiteral("cu") << QStringList{exit} << QStringLiteral("IF, rb");
    QTest::newRow("closing keeps the given list")
        << QStringLiteral("rb") << QStringLiteral("cu") << QStringList() << QStringLiteral("rb");
}

void TestCrmGoods::pickGoods()
{
    QFETCH(QString, given);
    QFETCH(QString, toTick);
    QFETCH(QStringList, buttons);
    QFETCH(QString, result);

    // shown proves the callback ran. The lambda captures these locals by reference and runs before
    // PickGoods returns, while they still exist.
    bool shown = false;
    WhenShown([&](TfrmGoods& picker) {
        shown = true;
        QTreeWidget* list = List(picker);
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            if (IsInCommaList(list->topLevelItem(row)->text(0), toTick))
                list->topLevelItem(row)->setCheckState(0, Qt::Checked);
        for (const QString& button : buttons)
            Click(picker, button);
        // An empty button list stands for shutting the window rather than answering it.
        if (buttons.isEmpty())
            picker.close();
    });
    const QString picked = PickGoods(FDemo.Dm(), given);
    QVERIFY(shown);
    QCOMPARE(picked, result);
}

void TestCrmGoods::pickGoodsWithoutAConnection()
{
    TMessageBoxCatcher boxes;
    // With the connection closed, the given list comes back unchanged and a single "错误" box is
    // caught. The connection is reopened straight after the call, before the box checks, so a
    // failing box check does not leave later slots without a database.
    FDemo.Dm().Close();
    QCOMPARE(PickGoods(FDemo.Dm(), QStringLiteral("rb,cu")), QStringLiteral("rb,cu"));
    QVERIFY(FDemo.Dm().Open());
    QCOMPARE(boxes.Single().Title, QStringLiteral("错误"));
    QVERIFY(!boxes.Single().Text.isEmpty());
}

QTEST_MAIN(TestCrmGoods)
#include "tst_crm_goods.moc"
