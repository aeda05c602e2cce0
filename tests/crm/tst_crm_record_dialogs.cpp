// The customer record dialogs driven through their widgets on a SQLite demo
// database: a new record and an edited one, the follow-up page and its menu,
// the owner change and the follow-up report.
#include "OnNextModal.h"
#include "TCrmDemoDatabase.h"
#include "TMessageBoxCatcher.h"

#include "TCrmRowsModel.h"
#include "TCustomerRecord.h"
#include "TfrmCustAdd.h"
#include "TfrmCustTrace.h"
#include "TfrmTraceDetail.h"
#include "TfrmTraceList.h"
#include "TfrmUpdateCust.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

// Each slot drives a dialog on FDemo's database under the LoginContext set in initTestCase. Rows
// saved by one slot stay for the next, so checks use the numbers the saves return, or counts taken
// just before.
class TestCrmRecordDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newRecordThroughTheWidgets();
    void newRecordRefusedOrNotConfirmed_data();
    void newRecordRefusedOrNotConfirmed();
    void editedRecordKeepsWhatWasNotTouched();
    void followUpPageAndItsMenu();
    void ownerChangeAsksAndConfirms();
    void reportCountsAndShowsOneFollowUp();

private:
    QSqlRecord Row(int No);
    int Count(const QString& Table);
    QRadioButton* Radio(QWidget* Dialog, const QString& Group, const QString& Text);
    // Runs Handle on the next modal dialog of type T the code under test opens.

    TCrmDemoDatabase FDemo;
};

void TestCrmRecordDialogs::initTestCase()
{
    const QString error = FDemo.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Every dialog below reads this login context. Its account kf01 becomes the default owner
    // shown in wwDBLookupCombo2 and stored as BOperID.
    LoginContext() = TCrmDemoDatabase::Context(QStringLiteral("kf01"), 3, QStringLiteral("0001"));
}

// Reads the t_customer row straight from the database, bypassing TCustomerRecord. When the query
// fails or no row matches, it returns an empty QSqlRecord, whose values are invalid.
QSqlRecord TestCrmRecordDialogs::Row(int No)
{
    QSqlQuery query(FDemo.Db());
    query.prepare(QStringLiteral("SELECT * FROM t_customer WHERE No = ?"));
    query.addBindValue(No);
    return query.exec() && query.next() ? query.record() : QSqlRecord();
}

// Returns the row count of Table, or -1 when the query fails. Table is concatenated into the SQL,
// so only literal table names are passed.
int TestCrmRecordDialogs::Count(const QString& Table)
{
    QSqlQuery query(FDemo.Db());
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + Table) && query.next()
               ? query.value(0).toInt()
               : -1;
}

// Finds a radio button by the object name of its group and by its caption. It returns null when
// either is missing, and callers use the result unchecked.
QRadioButton* TestCrmRecordDialogs::Radio(QWidget* Dialog, const QString& Group, const QString& Text)
{
    QWidget* box = Dialog->findChild<QWidget*>(Group);
    if (!box)
        return nullptr;
    for (QRadioButton* button : box->findChildren<QRadioButton*>())
        if (button->text() == Text)
            return button;
    return nullptr;
}

void TestCrmRecordDialogs::newRecordThroughTheWidgets()
{
    TMessageBoxCatcher catcher;
    // Yes answers the save question, so the dialog saves and accepts.
    catcher.SetAnswer(QMessageBox::Yes);
    // No record number means a new, empty record. The third argument matches the tab the dialog
    // shows, as the edit test with 1 checks.
    TfrmCustAdd dialog(FDemo.Dm(), std::nullopt, 0);
    dialog.show();

    // A new record has no follow-ups yet and starts from the defaults.
    QVERIFY(!dialog.findChild<QTabWidget*>()->isTabVisible(1));
    QCOMPARE(dialog.findChild<QComboBox*>(u"wwDBLookupCombo2"_qs)->currentData().toString(), u"kf01"_qs);
    QCOMPARE(dialog.findChild<QDateEdit*>(u"dtRegDate"_qs)->date(), QDate::currentDate());
    QVERIFY(Radio(&dialog, u"rgSex"_qs, u"男"_qs)->isChecked());
    QVERIFY(Radio(&dialog, u"rgProperty"_qs, u"期民"_qs)->isChecked());
    QVERIFY(Radio(&dialog, u"rgIfTrade"_qs, u"否"_qs)->isChecked());
    QCOMPARE(dialog.findChild<QLineEdit*>(u"edMoneys"_qs)->text(), u"0"_qs);
    QCOMPARE(dialog.focusWidget(), dialog.findChild<QLineEdit*>(u"edCustName"_qs));

    dialog.findChild<QLineEdit*>(u"edCustName"_qs)->setText(u"新客户甲"_qs);
    dialog.findChild<QLineEdit*>(u"edMobile1"_qs)->setText(u"13512345678"_qs);
    dialog.findChild<QLineEdit*>(u"edAge"_qs)->setText(u"35"_qs);
    dialog.findChild<QComboBox*>(u"cbTrait"_qs)->setCurrentText(u"老虎"_qs);
    Radio(&dialog, u"rgMo"_qs, u"未加"_qs)->setChecked(true);
    Radio(&dialog, u"rgIfKestrovan"_qs, u"是"_qs)->setChecked(true);
    // BitBtn1 saves. It raises exactly one question box, "保存|确认保存？", and the Yes answer accepts
    // the dialog and sets SavedNo to the new row number.
    dialog.findChild<QPushButton*>(u"BitBtn1"_qs)->click();

    QCOMPARE(catcher.Lines(), QStringList{u"保存|确认保存？"_qs});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.SavedNo() > 0);
    const QSqlRecord row = Row(dialog.SavedNo());
    QCOMPARE(row.value(u"CustName"_qs).toString(), u"新客户甲"_qs);
    QCOMPARE(row.value(u"Mobile1"_qs).toString(), u"13512345678"_qs);
    QCOMPARE(row.value(u"Age"_qs).toInt(), 35);
    // The combo and radio choices are stored as integers: 老虎 gives Trait 2, 未加 gives Mo 1, 是 gives
    // IfKestrovan 1, and the untouched defaults 否 and 男 give IfTrade 0 and Sex 1.
    QCOMPARE(row.value(u"Trait"_qs).toInt(), 2);
    QCOMPARE(row.value(u"Mo"_qs).toInt(), 1);
    QCOMPARE(row.value(u"IfKestrovan"_qs).toInt(), 1);
    QCOMPARE(row.value(u"IfTrade"_qs).toInt(), 0);
    QCOMPARE(row.value(u"Sex"_qs).toInt(), 1);
    QCOMPARE(row.value(u"BOperID"_qs).toString(), u"kf01"_qs);
    // StoredDateTime converts the stored value, and only the date is compared, so the time of day
    // of the save does not matter.
    QCOMPARE(TCustomerRecord::StoredDateTime(row.value(u"RegDate"_qs)).date(), QDate::currentDate());
    // No account was chosen, so OperID is stored as NULL.
    QVERIFY(row.value(u"OperID"_qs).isNull());
}

void TestCrmRecordDialogs::newRecordRefusedOrNotConfirmed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("clearRegDate");
    QTest::addColumn<QString>("age");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("focused");

    // Each row leaves one check failing and names the box texts and the control expected to hold
    // the focus. "saving declined" passes every check, gets the save question and expects no
    // particular focus.
    QTest::newRow("no name") << QString() << false << QString()
                             << QStringList{u"提示|姓名或企业名称必须填写一个！"_qs} << u"edCustName"_qs;
    QTest::newRow("no registration date")
        << u"乙"_qs << true << QString() << QStringList{u"提示|登记日期必须填写！"_qs} << u"dtRegDate"_qs;
    QTest::newRow("age not a number")
        << u"乙"_qs << false << u"abc"_qs << QStringList{u"提示|年龄必须是整数！"_qs} << u"edAge"_qs;
    QTest::newRow("saving declined") << u"乙"_qs << false << QString() << QStringList{u"保存|确认保存？"_qs}
                                     << QString();
}

void TestCrmRecordDialogs::newRecordRefusedOrNotConfirmed()
{
    QFETCH(QString, name);
    QFETCH(bool, clearRegDate);
    QFETCH(QString, age);
    QFETCH(QStringList, boxes);
    QFETCH(QString, focused);

    TMessageBoxCatcher catcher;
    // No answers only the save question. In the other rows the dialog stops at the failing check
    // before asking, so only the 提示 box appears.
    catcher.SetAnswer(QMessageBox::No);
    const int before = Count(u"t_customer"_qs);
    TfrmCustAdd dialog(FDemo.Dm(), std::nullopt, 0);
    dialog.show();
    dialog.findChild<QLineEdit*>(u"edCustName"_qs)->setText(name);
    dialog.findChild<QLineEdit*>(u"edAge"_qs)->setText(age);
    if (clearRegDate) {
        auto* regDate = dialog.findChild<QDateEdit*>(u"dtRegDate"_qs);
        // The expected message is "登记日期必须填写！", so the dialog treats its minimum date as no date.
        regDate->setDate(regDate->minimumDate());
    }
    dialog.findChild<QPushButton*>(u"BitBtn1"_qs)->click();

    QCOMPARE(catcher.Lines(), boxes);
    // In every row the dialog stays open, SavedNo stays 0 and t_customer keeps its row count.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.SavedNo(), 0);
    QCOMPARE(Count(u"t_customer"_qs), before);
    if (!focused.isEmpty())
        QCOMPARE(dialog.focusWidget()->objectName(), focused);
}

void TestCrmRecordDialogs::editedRecordKeepsWhatWasNotTouched()
{
    // The demo company; a grade outside the list must survive the edit.
    const int no = FDemo.CustomerNo(u"kh03"_qs);
    QSqlQuery update(FDemo.Db());
    // 9 is not among cbMarketType's entries, so the combo shows index -1. The column loop after
    // saving proves that the 9 is written back unchanged. The number comes from the database and
    // is formatted into the SQL with arg.
    QVERIFY(update.exec(u"UPDATE t_customer SET MarketType = 9 WHERE No = %1"_qs.arg(no)));
    const QSqlRecord before = Row(no);

    TMessageBoxCatcher catcher;
    catcher.SetAnswer(QMessageBox::Yes);
    TfrmCustAdd dialog(FDemo.Dm(), no, 1);
    dialog.show();
    // Passing 1 opens the follow-up tab. The record has only a company name, and that name titles
    // plTrace.
    QCOMPARE(dialog.findChild<QTabWidget*>()->currentIndex(), 1);
    QCOMPARE(dialog.findChild<QGroupBox*>(u"plTrace"_qs)->title(), u"远帆贸易有限公司"_qs);
    QCOMPARE(dialog.findChild<QLineEdit*>(u"edCorpCustName"_qs)->text(), u"远帆贸易有限公司"_qs);
    QVERIFY(Radio(&dialog, u"rgProperty"_qs, u"非期民"_qs)->isChecked());
    QCOMPARE(dialog.findChild<QComboBox*>(u"cbTrait"_qs)->currentText(), u"变色龙"_qs);
    QCOMPARE(dialog.findChild<QComboBox*>(u"cbMarketType"_qs)->currentIndex(), -1);
    QCOMPARE(dialog.findChild<QComboBox*>(u"dblcOperId"_qs)->currentData().toString(), u"kh03"_qs);
    QCOMPARE(dialog.findChild<QComboBox*>(u"wwDBLookupCombo2"_qs)->currentData().toString(), u"gw01"_qs);
    // edGoods shows the names converted from the stored TradeGoods codes. The non-empty check
    // stops the comparison from passing on two empty strings.
    QCOMPARE(dialog.findChild<QLineEdit*>(u"edGoods"_qs)->text(),
             FDemo.Dm().GoodsCodesToNames(before.value(u"TradeGoods"_qs).toString()));
    QVERIFY(!dialog.findChild<QLineEdit*>(u"edGoods"_qs)->text().isEmpty());

    dialog.findChild<QLineEdit*>(u"edCorpCustName"_qs)->setText(u"远帆贸易集团"_qs);
    dialog.findChild<QPushButton*>(u"BitBtn1"_qs)->click();
    QCOMPARE(catcher.Lines(), QStringList{u"保存|确认保存？"_qs});
    QCOMPARE(dialog.SavedNo(), no);

    const QSqlRecord after = Row(no);
    QCOMPARE(after.value(u"Corp"_qs).toString(), u"远帆贸易集团"_qs);
    // Every column except Corp must equal its earlier value, MarketType included. Column names are
    // compared case-insensitively.
    for (int i = 0; i < before.count(); ++i) {
        if (before.fieldName(i).compare(u"Corp"_qs, Qt::CaseInsensitive) != 0)
            QVERIFY2(after.value(i) == before.value(i), qPrintable(before.fieldName(i)));
    }
}

void TestCrmRecordDialogs::followUpPageAndItsMenu()
{
    // The record is saved through TCustomerRecord rather than the dialog, so it starts with no
    // follow-ups. Save fills No().
    TCustomerRecord record = TCustomerRecord::New(LoginContext());
    record.SetValue(u"CustName"_qs, u"跟进甲"_qs);
    QVERIFY(record.Save(FDemo.Dm()));
    const int no = *record.No();

    TMessageBoxCatcher catcher;
    catcher.SetAnswer(QMessageBox::Yes);
    TfrmCustAdd dialog(FDemo.Dm(), no, 1);
    dialog.show();
    // The follow-up count in edRdCount and the state of the edit and delete actions are checked
    // after each step: 0 rows leaves both actions disabled, 1 row enables them.
    auto* count = dialog.findChild<QLineEdit*>(u"edRdCount"_qs);
    auto* edit = dialog.findChild<QAction*>(u"actTraceEdit"_qs);
    auto* remove = dialog.findChild<QAction*>(u"actTraceDelete"_qs);
    auto* grid = dialog.findChild<QTableView*>(u"grdTrace"_qs);
    QCOMPARE(count->text(), u"0"_qs);
    QVERIFY(!edit->isEnabled());
    QVERIFY(!remove->isEnabled());

    // 新增 through the follow-up dialog; empty content is refused first.
    OnNextModal<TfrmCustTrace>(this, [](TfrmCustTrace* trace) {
        QCOMPARE(trace->findChild<QDateEdit*>(u"dtTraceDate"_qs)->date(), QDate::currentDate());
        trace->findChild<QPushButton*>(u"btnConfirm"_qs)->click();
        trace->findChild<QPlainTextEdit*>(u"mmTraceCont"_qs)->setPlainText(u"电话沟通，约下周面谈"_qs);
        trace->findChild<QPushButton*>(u"btnConfirm"_qs)->click();
    });
    dialog.findChild<QPushButton*>(u"RzBitBtn1"_qs)->click();
    // Only the refusal raises a box. The successful confirm asks nothing.
    QCOMPARE(catcher.Lines(), QStringList{u"提示|跟进内容必须填写！"_qs});
    QCOMPARE(count->text(), u"1"_qs);
    QVERIFY(edit->isEnabled());
    QVERIFY(remove->isEnabled());
    // Column 1 of the grid holds the follow-up text.
    QCOMPARE(grid->model()->index(0, 1).data().toString(), u"电话沟通，约下周面谈"_qs);

    // 修改 keeps the day and changes the text.
    OnNextModal<TfrmCustTrace>(this, [](TfrmCustTrace* trace) {
        auto* text = trace->findChild<QPlainTextEdit*>(u"mmTraceCont"_qs);
        QCOMPARE(text->toPlainText(), u"电话沟通，约下周面谈"_qs);
        text->setPlainText(u"面谈改到周五"_qs);
        trace->findChild<QPushButton*>(u"btnConfirm"_qs)->click();
    });
    // Edit opens the dialog filled with the row's text. Afterwards the count stays 1, so the
    // change replaces the row instead of adding one.
    edit->trigger();
    QCOMPARE(count->text(), u"1"_qs);
    QCOMPARE(grid->model()->index(0, 1).data().toString(), u"面谈改到周五"_qs);

    // Deleting the last follow-up leaves nothing to edit or delete.
    remove->trigger();
    QCOMPARE(catcher.Lines().last(), u"删除|您正在删除一条记录!"_qs);
    QCOMPARE(count->text(), u"0"_qs);
    QVERIFY(!edit->isEnabled());
    QVERIFY(!remove->isEnabled());
    QSqlQuery query(FDemo.Db());
    QVERIFY(query.exec(u"SELECT COUNT(*) FROM t_custtrace WHERE CustNo = %1"_qs.arg(no)) && query.next());
    QCOMPARE(query.value(0).toInt(), 0);
}

void TestCrmRecordDialogs::ownerChangeAsksAndConfirms()
{
    // Saves a record named name and owned by gw01, and returns its number, or -1 when the save
    // fails.
    const auto add = [this](const QString& name) {
        TCustomerRecord record = TCustomerRecord::New(LoginContext());
        record.SetValue(u"CustName"_qs, name);
        record.SetValue(u"BOperID"_qs, u"gw01"_qs);
        return record.Save(FDemo.Dm()) ? *record.No() : -1;
    };
    const int first = add(u"换主甲"_qs);
    const int second = add(u"换主乙"_qs);

    TMessageBoxCatcher catcher;
    // The dialog gets (number, name) pairs and lists the names in lvCust in the given order.
    TfrmUpdateCust dialog(FDemo.Dm(), {{first, u"换主甲"_qs}, {second, u"换主乙"_qs}});
    dialog.show();
    auto* list = dialog.findChild<QTreeWidget*>(u"lvCust"_qs);
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(1)->text(0), u"换主乙"_qs);
    auto* owner = dialog.findChild<QComboBox*>(u"edBOperId"_qs);
    auto* confirm = dialog.findChild<QPushButton*>(u"btnConfirm"_qs);

    // Confirming before an owner is chosen gives the 提示 box and changes nothing.
    confirm->click();
    QCOMPARE(catcher.Lines(), QStringList{u"提示|所属人员不能为空！"_qs});

    // Staff choose among their department's staff, advisers and experts.
    QVERIFY(owner->findData(u"admin"_qs) < 0);
    QVERIFY(owner->findData(u"kh01"_qs) < 0);
    owner->setCurrentIndex(owner->findData(u"zj01"_qs));
    QVERIFY(owner->currentIndex() > 0);
    // A No answer to "您确认更换吗？" keeps the dialog open and leaves the first record with gw01. The
    // Yes that follows accepts the dialog and moves both records to zj01.
    catcher.SetAnswer(QMessageBox::No);
    confirm->click();
    QCOMPARE(catcher.Lines().last(), u"提示|您确认更换吗？"_qs);
    QVERIFY(dialog.isVisible());
    QCOMPARE(Row(first).value(u"BOperID"_qs).toString(), u"gw01"_qs);

    catcher.SetAnswer(QMessageBox::Yes);
    confirm->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(Row(first).value(u"BOperID"_qs).toString(), u"zj01"_qs);
    QCOMPARE(Row(second).value(u"BOperID"_qs).toString(), u"zj01"_qs);
}

void TestCrmRecordDialogs::reportCountsAndShowsOneFollowUp()
{
    // Empty owner and department arguments list every follow-up, and edRdCount shows the model's
    // row count.
    TfrmTraceList all(FDemo.Dm(), QString(), QString());
    auto* grid = all.findChild<QTableView*>(u"DBGrid1"_qs);
    QVERIFY(grid->model()->rowCount() > 0);
    QCOMPARE(all.findChild<QLineEdit*>(u"edRdCount"_qs)->text(), QString::number(grid->model()->rowCount()));

    // With owner kf01 the list has fewer rows, each with OperID kf01. The model is cast to
    // TCrmRowsModel to read values by column name.
    TfrmTraceList mine(FDemo.Dm(), u"kf01"_qs, QString());
    auto* model = qobject_cast<TCrmRowsModel*>(mine.findChild<QTableView*>(u"DBGrid1"_qs)->model());
    QVERIFY(model->rowCount() > 0);
    QVERIFY(model->rowCount() < grid->model()->rowCount());
    for (int row = 0; row < model->rowCount(); ++row)
        QCOMPARE(model->Value(row, u"OperID"_qs).toString(), u"kf01"_qs);

    // The window must be exposed so that visualRect gives on-screen positions for the mouse
    // events.
    mine.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mine));
    // The first row's text is read before the double-click and compared with what the detail
    // dialog shows.
    const QString text = model->Value(0, u"tracecont"_qs).toString();
    QString shown;
    OnNextModal<TfrmTraceDetail>(this, [&shown](TfrmTraceDetail* detail) {
        shown = detail->findChild<QPlainTextEdit*>(u"mmTraceCont"_qs)->toPlainText();
        detail->accept();
    });
    QTableView* view = mine.findChild<QTableView*>(u"DBGrid1"_qs);
    const QModelIndex first = model->index(0, 1);
    // A double-click as a user makes it: the first click selects the row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
    // The double-click opens TfrmTraceDetail. The handler copies its text and accepts it, so shown
    // holds the text of the first row.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
    QCOMPARE(shown, text);
}

QTEST_MAIN(TestCrmRecordDialogs)
#include "tst_crm_record_dialogs.moc"
