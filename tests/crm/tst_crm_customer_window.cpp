// The customer list window, its login log and its logins chart on the real
// server's SQLite demo database: what each user type sees, sorting by title,
// the anchored Shift range selection, deletion with follow-ups, search and
// database errors from the panel, row colours.
#include "OnNextModal.h"
#include "TCrmDemoDatabase.h"
#include "TMessageBoxCatcher.h"

#include "TCrmRowsModel.h"
#include "TCustomerGrid.h"
#include "TCustomerRowDelegate.h"
#include "TfrmCustAdd.h"
#include "TfrmCustomer.h"
#include "TfrmLoginLog.h"
#include "TfrmLoginchart.h"
#include "TfrmTraceList.h"
#include "TfrmUpdateCust.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScatterSeries>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QValueAxis>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

// The private slots are Qt Test functions that all share the one demo database started in
// initTestCase. cleanup closes whatever window a test opened and reconnects the data module when a
// test closed it, so no test inherits another's window or closed connection.
class TestCrmCustomerWindow : public QObject
{
    Q_OBJECT

private slots:
    // Start reports failure as an error text that is empty on success. The title prefix set here
    // is the one opensForEachUserType expects at the start of the window title.
    void initTestCase();
    // Waits until the window object is actually destroyed, not just hidden. The reconnect matters
    // because databaseErrorLeavesTheWindowUsable closes the shared connection on purpose.
    void cleanup();
    void opensForEachUserType_data();
    void opensForEachUserType();
    void oneWindowAtATime();
    void titleClickSortsWithArrows();
    void shiftRangeSelection_data();
    void shiftRangeSelection();
    void deleteRemovesCustomersAndFollowUps();
    void deleteNeedsSelectionAndConsent();
    void searchFromThePanel();
    void clearKeepsGradeCapitalAndDepartment();
    void databaseErrorLeavesTheWindowUsable();
    void menuOpensTheRecordDialogs();
    void rowColours_data();
    void rowColours();
    void loginLogOfAnAccount();
    void loginLogFromTheMenu();
    void loginChart();
    void loginChartOfARangeWithoutLogins();

private:
    // Copies only the operator ID, user type, admin flag and department of the chosen context into
    // the shared login context, then asks TfrmCustomer for its window. Returns null when no window
    // comes back; a window that never gets exposed only produces a warning.
    TfrmCustomer* Open(const QString& OperID, int UserType, const QString& DeptID);
    // Looks the grid up by object name on every call, so FWindow must be open. Rows and the
    // helpers below dereference the lookup result without checking it.
    TCustomerGrid* Grid() const { return FWindow->findChild<TCustomerGrid*>(u"DBGrid1"_s); }
    TCrmRowsModel* Rows() const { return qobject_cast<TCrmRowsModel*>(Grid()->model()); }
    // Text, Click and Trigger use findChild's result directly, so each name must exist in the open
    // window.
    QString Text(const QString& Name) const { return FWindow->findChild<QLineEdit*>(Name)->text(); }
    void Click(const QString& Button) { FWindow->findChild<QPushButton*>(Button)->click(); }
    void Trigger(const QString& Action) { FWindow->findChild<QAction*>(Action)->trigger(); }
    // Keys is passed straight to the mouse click, which is how shiftRangeSelection sends
    // Shift-clicks.
    void ClickRow(int Row, Qt::KeyboardModifiers Keys = {});
    // Count and capital sum of the customers whose owner is in Dept (all when empty).
    QPair<int, int> Expected(const QString& Dept);
    // Fails the running test with the SQL text as its message when exec returns false.
    void Exec(const QString& Sql);
    // Returns -1 when the query fails or yields no row, so a broken count shows up as a mismatch
    // rather than as zero.
    int Count(const QString& Sql);
    // Calls Handle with the next modal dialog of type T as soon as it is shown.

    TCrmDemoDatabase FDatabase;
    // A QPointer becomes null once the window is deleted; cleanup and oneWindowAtATime both wait
    // on that.
    QPointer<TfrmCustomer> FWindow;
};

void TestCrmCustomerWindow::initTestCase()
{
    const QString error = FDatabase.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    LoginContext().AppTitlePrefix = u"KestrovanTrade "_s;
}

void TestCrmCustomerWindow::cleanup()
{
    if (FWindow)
        FWindow->close();
    // Polls until the window is gone, so closing must end in the window's deletion, not just in
    // hiding it.
    QTRY_VERIFY(FWindow.isNull());
    if (!FDatabase.Dm().IsConnected())
        FDatabase.Dm().Open();
}

TfrmCustomer* TestCrmCustomerWindow::Open(const QString& OperID, int UserType, const QString& DeptID)
{
    TLoginContext& context = LoginContext();
    const TLoginContext chosen = TCrmDemoDatabase::Context(OperID, UserType, DeptID);
    context.CurOperID = chosen.CurOperID;
    context.CurUserType = chosen.CurUserType;
    context.CurIsAdmin = chosen.CurIsAdmin;
    context.CurDeptID = chosen.CurDeptID;
    // The login context must be set before this call, since the window's buttons, combos and rows
    // differ by user type.
    FWindow = TfrmCustomer::ShowCustomerWindow(FDatabase.Dm());
    if (FWindow && !QTest::qWaitForWindowExposed(FWindow))
        qWarning("the customer window was not shown");
    return FWindow;
}

// Scrolling first makes visualRect return an on-screen rectangle. The click lands in the centre of
// the row's first-column cell in viewport coordinates.
void TestCrmCustomerWindow::ClickRow(int Row, Qt::KeyboardModifiers Keys)
{
    TCustomerGrid* grid = Grid();
    grid->scrollTo(Rows()->index(Row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Keys,
                      grid->visualRect(Rows()->index(Row, 0)).center());
}

// With an empty Dept the whole customer table is counted; otherwise customers are matched to their
// owner's department through t_operator. No result row gives (-1, -1). A NULL sum over zero rows
// converts to 0 through QVariant::toInt.
QPair<int, int> TestCrmCustomerWindow::Expected(const QString& Dept)
{
    QSqlQuery query(FDatabase.Db());
    if (Dept.isEmpty()) {
        query.exec(u"SELECT COUNT(*), SUM(Moneys) FROM t_customer"_s);
    } else {
        query.prepare(u"SELECT COUNT(*), SUM(c.Moneys) FROM t_customer c JOIN t_operator o "
                      "ON o.OperID = c.BOperID WHERE o.DeptID = ?"_s);
        query.addBindValue(Dept);
        query.exec();
    }
    return query.next() ? qMakePair(query.value(0).toInt(), query.value(1).toInt()) : qMakePair(-1, -1);
}

void TestCrmCustomerWindow::Exec(const QString& Sql)
{
    QSqlQuery query(FDatabase.Db());
    QVERIFY2(query.exec(Sql), qPrintable(Sql));
}

int TestCrmCustomerWindow::Count(const QString& Sql)
{
    QSqlQuery query(FDatabase.Db());
    return query.exec(Sql) && query.next() ? query.value(0).toInt() : -1;
}

// manages means the add button and the N2 and N4 actions are shown and the owner combo is enabled;
// admin means the department combo is shown.
void TestCrmCustomerWindow::opensForEachUserType_data()
{
    QTest::addColumn<QString>("operId");
    QTest::addColumn<int>("userType");
    QTest::addColumn<QString>("deptId");
    QTest::addColumn<bool>("manages");
    QTest::addColumn<bool>("admin");
    // The user types used here are 3 for staff, 99 for the administrator and 4 for an adviser. The
    // administrator has no department.
    QTest::newRow("staff") << u"kf01"_s << 3 << u"0001"_s << true << false;
    QTest::newRow("administrator") << u"admin"_s << 99 << QString() << true << true;
    QTest::newRow("adviser") << u"gw01"_s << 4 << u"0001"_s << false << false;
}

void TestCrmCustomerWindow::opensForEachUserType()
{
    QFETCH(QString, operId);
    QFETCH(int, userType);
    QFETCH(QString, deptId);
    QFETCH(bool, manages);
    QFETCH(bool, admin);
    TMessageBoxCatcher boxes;
    QVERIFY(Open(operId, userType, deptId));
    QCOMPARE(FWindow->windowTitle(), u"KestrovanTrade 客户管理"_s);
    QVERIFY(FWindow->isMaximized());
    QVERIFY(FWindow->isWindow());

    // isVisibleTo(FWindow) checks visibility relative to the window itself, independent of whether
    // the window is on screen.
    QCOMPARE(FWindow->findChild<QPushButton*>(u"btnAdd"_s)->isVisibleTo(FWindow), manages);
    QCOMPARE(FWindow->findChild<QAction*>(u"N2"_s)->isVisible(), manages);
    QCOMPARE(FWindow->findChild<QAction*>(u"N4"_s)->isVisible(), manages);
    auto* owner = FWindow->findChild<QComboBox*>(u"edBOperId"_s);
    QCOMPARE(owner->isEnabled(), manages);
    auto* dept = FWindow->findChild<QComboBox*>(u"wwDBLookupCombo1"_s);
    QCOMPARE(dept->isVisibleTo(FWindow), admin);
    if (admin) {
        // Each combo holds one entry more than the matching table rows: departments for the
        // department combo, and every operator except Type 1 for the owner combo.
        QCOMPARE(dept->count(), 1 + Count(u"SELECT COUNT(*) FROM T_Dept"_s));
        QCOMPARE(owner->count(), 1 + Count(u"SELECT COUNT(*) FROM t_operator WHERE Type <> 1"_s));
    } else if (manages) {
        // A non-admin manager's owner combo lists only operators of department 0001, leaving out
        // types 1 and 99, plus the one extra entry.
        QCOMPARE(
            owner->count(),
            1 + Count(u"SELECT COUNT(*) FROM t_operator WHERE Type NOT IN (1, 99) AND DeptID = '0001'"_s));
    }
    QCOMPARE(FWindow->findChild<QDateEdit*>(u"dpStart"_s)->date(), QDate::currentDate());
    QCOMPARE(FWindow->findChild<QDateEdit*>(u"dpEnd"_s)->date(), QDate::currentDate());

    // An adviser (type 4) sees only the customers it owns, so its expected count and capital sum
    // are taken by BOperID. The others go through Expected, where the administrator's empty
    // department means every customer.
    const QPair<int, int> expected =
        userType == 4 ? qMakePair(Count(u"SELECT COUNT(*) FROM t_customer WHERE BOperID = 'gw01'"_s),
                                  Count(u"SELECT SUM(Moneys) FROM t_customer WHERE BOperID = 'gw01'"_s))
                      : Expected(deptId);
    // Guards against an empty demo set, under which the comparisons below would pass trivially.
    QVERIFY(expected.first > 0);
    QCOMPARE(Rows()->rowCount(), expected.first);
    QCOMPARE(Text(u"edRdCount"_s), QString::number(expected.first));
    QCOMPARE(Text(u"edMoneysTotal"_s), QString::number(expected.second));
    // Only the column count and the first and last titles (columns 0 and 32) are pinned.
    QCOMPARE(Rows()->columnCount(), 33);
    QCOMPARE(Rows()->headerData(0, Qt::Horizontal).toString(), u"CTA账号"_s);
    QCOMPARE(Rows()->headerData(32, Qt::Horizontal).toString(), u"通行证号"_s);
    QVERIFY(boxes.Boxes.isEmpty());
}

// A second ShowCustomerWindow call returns the same window while it is open and maximizes it again
// even if it was minimized. Once that window is destroyed, a new one can be opened.
void TestCrmCustomerWindow::oneWindowAtATime()
{
    QVERIFY(Open(u"kf01"_s, 3, u"0001"_s));
    QPointer<TfrmCustomer> first = FWindow;
    FWindow->showMinimized();
    QCOMPARE(TfrmCustomer::ShowCustomerWindow(FDatabase.Dm()), first.data());
    QVERIFY(first->isMaximized());
    first->close();
    QTRY_VERIFY(first.isNull());
    QVERIFY(Open(u"kf01"_s, 3, u"0001"_s));
    QVERIFY(FDatabase.Dm().IsConnected()); // closing the window leaves the connection open
}

void TestCrmCustomerWindow::titleClickSortsWithArrows()
{
    QVERIFY(Open(u"kf01"_s, 3, u"0001"_s));
    QHeaderView* header = Grid()->horizontalHeader();
    // Clicks the middle of the given section in header-viewport coordinates, so the result is the
    // same however far the header is scrolled.
    const auto clickTitle = [header](int Section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(Section) + header->sectionSize(Section) / 2,
                                 header->height() / 2));
    };
    // Reads the OperID of every row in display order.
    const auto accounts = [this] {
        QStringList values;
        for (int row = 0; row < Rows()->rowCount(); ++row)
            values << Rows()->Value(row, u"OperID"_s).toString();
        return values;
    };
    // The expected order is built before any click with QStringList::sort, which is case-sensitive
    // by default, so the grid's ascending order must match that.
    QStringList ascending = accounts();
    ascending.sort();

    clickTitle(0);
    QCOMPARE(Rows()->headerData(0, Qt::Horizontal).toString(), u"↑CTA账号"_s);
    QCOMPARE(accounts(), ascending);
    // A second click on the same title reverses the order and flips the arrow in front of the
    // title.
    clickTitle(0);
    QCOMPARE(Rows()->headerData(0, Qt::Horizontal).toString(), u"↓CTA账号"_s);
    std::reverse(ascending.begin(), ascending.end());
    QCOMPARE(accounts(), ascending);
    // Clicking another title removes the arrow from the first column and puts an ascending one on
    // the new column.
    clickTitle(1);
    QCOMPARE(Rows()->headerData(0, Qt::Horizontal).toString(), u"CTA账号"_s);
    QCOMPARE(Rows()->headerData(1, Qt::Horizontal).toString(), u"↑所属人员"_s);
}

void TestCrmCustomerWindow::shiftRangeSelection_data()
{
    // Rows clicked in turn; a negative number is a Shift-click on that row.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QList<int>>("selected");
    // Plain click on row 2 sets the anchor; Shift-click on row 5 selects 2 through 5. Upwards
    // works the same from 6 to 3.
    QTest::newRow("downwards") << QList<int>{2, -5} << QList<int>{2, 3, 4, 5};
    QTest::newRow("upwards") << QList<int>{6, -3} << QList<int>{3, 4, 5, 6};
    QTest::newRow("a plain click moves the anchor") << QList<int>{2, 4, -6} << QList<int>{4, 5, 6};
    // After the Shift-click on 4 has used the anchor at 2, the Shift-click on 7 acts like a plain
    // click: it selects only row 7 and makes it the anchor.
    QTest::newRow("the next Shift-click sets a new anchor") << QList<int>{2, -4, -7} << QList<int>{7};
    // With 7 as the anchor, a Shift-click on 5 selects 5, 6 and 7.
    QTest::newRow("which the one after uses") << QList<int>{2, -4, -7, -5} << QList<int>{5, 6, 7};
    // A Shift-click on the anchor row itself selects just that row.
    QTest::newRow("Shift-click on the anchor") << QList<int>{3, -3} << QList<int>{3};
}

void TestCrmCustomerWindow::shiftRangeSelection()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QList<int>, selected);
    QVERIFY(Open(u"kf01"_s, 3, u"0001"_s));
    // At least nine rows are needed because the rows above click up to row 7.
    QVERIFY(Rows()->rowCount() > 8);
    // The sign carries the Shift modifier, so row 0 can only receive a plain click in this
    // encoding.
    for (const int click : clicks)
        ClickRow(qAbs(click), click < 0 ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(Grid()->SelectedRows(), selected);
}

void TestCrmCustomerWindow::deleteRemovesCustomersAndFollowUps()
{
    // A department of its own: four customers of s701, three with follow-ups.
    Exec(u"INSERT INTO T_Dept (DeptID, DeptName) VALUES ('0007', '测试七部')"_s);
    Exec(
        u"INSERT INTO t_operator (OperID, OperName, Type, DeptID, UseFlag) VALUES ('s701', '客服七', 3, '0007', 1)"_s);
    const QList<QPair<QString, int>> customers = {
        {u"删甲"_s, 10}, {u"删乙"_s, 20}, {u"删丙"_s, 40}, {u"留丁"_s, 80}};
    // The capitals 10, 20, 40 and 80 add up to the 150 checked once the window opens.
    for (const auto& [name, moneys] : customers)
        Exec(u"INSERT INTO t_customer (BOperID, CustName, Moneys, RegDate) VALUES ('s701', '%1', %2, "
             "'2023-01-01 10:00:00')"_s.arg(name)
                 .arg(moneys));
    // This gives the three customers to delete one follow-up each; the next insert gives all four
    // customers one more. That adds 3 + 4 = 7 follow-ups, which is why 7 is subtracted to get the
    // follow-ups of other customers.
    Exec(u"INSERT INTO t_custtrace (CustNo, tracedate, tracecont) SELECT No, RegDate, '回访' FROM t_customer "
         "WHERE BOperID = 's701' AND CustName LIKE '删%'"_s);
    Exec(u"INSERT INTO t_custtrace (CustNo, tracedate, tracecont) SELECT No, RegDate, '再访' FROM t_customer "
         "WHERE BOperID = 's701'"_s);
    const int otherTraces = Count(u"SELECT COUNT(*) FROM t_custtrace"_s) - 7;

    TMessageBoxCatcher boxes;
    // The catcher answers Yes, so the confirmation lets the deletion go ahead.
    boxes.SetAnswer(QMessageBox::Yes);
    QVERIFY(Open(u"s701"_s, 3, u"0007"_s));
    QCOMPARE(Text(u"edRdCount"_s), u"4"_s);
    QCOMPARE(Text(u"edMoneysTotal"_s), u"150"_s);
    // The three to delete, whatever order the list has them in.
    QList<int> doomed;
    for (int row = 0; row < 4; ++row)
        if (Rows()->Value(row, u"CustName"_s).toString().startsWith(u'删'))
            doomed << row;
    QCOMPARE(doomed.size(), 3);
    // Rows are selected through the selection model rather than by clicks because the three rows
    // may not be adjacent.
    Grid()->clearSelection();
    for (const int row : doomed)
        Grid()->selectionModel()->select(Rows()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Trigger(u"N2"_s);

    QCOMPARE(boxes.Boxes.size(), 1);
    QCOMPARE(boxes.Single().Title, u"删除"_s);
    // The count in the message is the number of selected rows, here 3.
    QCOMPARE(boxes.Single().Text, u"您正在删除3条客户记录，该客户的所有跟进记录也将被删除，确认要删除吗？"_s);
    // Deleting three customers with two follow-ups each removes 6 follow-ups. Only the kept
    // customer's single follow-up remains, hence the +1 below.
    QCOMPARE(Count(u"SELECT COUNT(*) FROM t_customer WHERE BOperID = 's701'"_s), 1);
    QCOMPARE(Count(u"SELECT COUNT(*) FROM t_custtrace t JOIN t_customer c ON c.No = t.CustNo "
                   "WHERE c.BOperID = 's701'"_s),
             1);
    QCOMPARE(Count(u"SELECT COUNT(*) FROM t_custtrace"_s), otherTraces + 1);
    // After deletion the list is read again and the totals show the remaining customer: 1 row with
    // capital 80.
    QCOMPARE(Rows()->rowCount(), 1);
    QCOMPARE(Rows()->Value(0, u"CustName"_s).toString(), u"留丁"_s);
    QCOMPARE(Text(u"edRdCount"_s), u"1"_s);
    QCOMPARE(Text(u"edMoneysTotal"_s), u"80"_s);
}

void TestCrmCustomerWindow::deleteNeedsSelectionAndConsent()
{
    TMessageBoxCatcher boxes;
    // Answering No must leave the table and the selection untouched.
    boxes.SetAnswer(QMessageBox::No);
    QVERIFY(Open(u"kf01"_s, 3, u"0001"_s));
    const int before = Count(u"SELECT COUNT(*) FROM t_customer"_s);
    Grid()->clearSelection();
    // With nothing selected the action shows only a prompt, with no confirmation box.
    Trigger(u"N2"_s);
    QCOMPARE(boxes.Lines(), QStringList{u"提示|请选择客户！"_s});

    ClickRow(1);
    // Click on row 1 and Shift-click on row 2 select two rows, so the confirmation names 2
    // records.
    ClickRow(2, Qt::ShiftModifier);
    Trigger(u"N2"_s);
    QCOMPARE(boxes.Boxes.size(), 2);
    QVERIFY(boxes.Boxes.last().Text.startsWith(u"您正在删除2条客户记录"_s));
    QCOMPARE(Count(u"SELECT COUNT(*) FROM t_customer"_s), before);
    QCOMPARE(Grid()->SelectedRows(), (QList<int>{1, 2}));
}

void TestCrmCustomerWindow::searchFromThePanel()
{
    TMessageBoxCatcher boxes;
    QVERIFY(Open(u"kf01"_s, 3, u"0001"_s));
    const int all = Rows()->rowCount();
    // The name filter matches by prefix within the operator's department, as the LIKE pattern in
    // the expected count shows.
    FWindow->findChild<QLineEdit*>(u"edCustName"_s)->setText(u"张伟"_s);
    Click(u"BitBtn1"_s);
    QCOMPARE(Rows()->rowCount(), Count(u"SELECT COUNT(*) FROM t_customer c JOIN t_operator o ON o.OperID = "
                                       "c.BOperID WHERE o.DeptID = '0001' AND c.CustName LIKE '张伟%'"_s));
    QVERIFY(Rows()->RowOf(u"OperID"_s, u"kh01"_s) >= 0);
    QCOMPARE(Text(u"edRdCount"_s), QString::number(Rows()->rowCount()));
    const QString found = Text(u"edRdCount"_s);

    // A capital bound that is no number: told, and the list stays as it was.
    FWindow->findChild<QComboBox*>(u"cmbbt"_s)->setCurrentText(u"大于"_s);
    FWindow->findChild<QLineEdit*>(u"edm2"_s)->setText(u"五十"_s);
    Click(u"BitBtn1"_s);
    // The capital field's non-numeric text produces exactly one prompt, and the record count stays
    // at the previous search's value.
    QCOMPARE(boxes.Lines(), QStringList{u"提示|资金量必须是数字！"_s});
    QCOMPARE(Text(u"edRdCount"_s), found);

    // No customer has more capital than this, so the list empties. The capital total is left blank
    // rather than showing 0.
    FWindow->findChild<QLineEdit*>(u"edm2"_s)->setText(u"100000"_s);
    Click(u"BitBtn1"_s);
    QCOMPARE(Rows()->rowCount(), 0);
    QCOMPARE(Text(u"edRdCount"_s), u"0"_s);
    QCOMPARE(Text(u"edMoneysTotal"_s), QString());

    // Clearing the comparison and the name restores the full list without raising any new box
    // beyond the earlier prompt.
    FWindow->findChild<QComboBox*>(u"cmbbt"_s)->setCurrentText(QString());
    FWindow->findChild<QLineEdit*>(u"edCustName"_s)->clear();
    Click(u"BitBtn1"_s);
    QCOMPARE(Rows()->rowCount(), all);
    QCOMPARE(boxes.Boxes.size(), 1);
}

void TestCrmCustomerWindow::clearKeepsGradeCapitalAndDepartment()
{
    // The administrator is used because only that user type shows the department combo.
    QVERIFY(Open(u"admin"_s, 99, QString()));
    const auto combo = [this](const QString& Name) { return FWindow->findChild<QComboBox*>(Name); };
    for (const QString& name : {u"edBOperId"_s, u"edDateType"_s, u"edCstate"_s, u"edMo"_s, u"edProperty"_s,
                                u"edMarketType"_s, u"wwDBLookupCombo1"_s})
        combo(name)->setCurrentIndex(1);
    combo(u"cmbbt"_s)->setCurrentIndex(0);
    FWindow->findChild<QLineEdit*>(u"edCustName"_s)->setText(u"张"_s);
    FWindow->findChild<QLineEdit*>(u"edGoods"_s)->setText(u"rb"_s);
    FWindow->findChild<QLineEdit*>(u"edm1"_s)->setText(u"1"_s);

    // SpeedButton2 resets the owner, date type, state, edMo and property combos and empties the
    // name and goods fields. The market type, department, comparison combo and lower capital bound
    // keep their values.
    FWindow->findChild<QToolButton*>(u"SpeedButton2"_s)->click();
    for (const QString& name : {u"edBOperId"_s, u"edDateType"_s, u"edCstate"_s, u"edMo"_s, u"edProperty"_s})
        QCOMPARE(combo(name)->currentIndex(), 0);
    QCOMPARE(Text(u"edCustName"_s), QString());
    QCOMPARE(Text(u"edGoods"_s), QString());
    QCOMPARE(combo(u"edMarketType"_s)->currentIndex(), 1);
    QCOMPARE(combo(u"wwDBLookupCombo1"_s)->currentIndex(), 1);
    QCOMPARE(combo(u"cmbbt"_s)->currentText(), u"之间"_s);
    QCOMPARE(Text(u"edm1"_s), u"1"_s);
}

void TestCrmCustomerWindow::databaseErrorLeavesTheWindowUsable()
{
    TMessageBoxCatcher boxes;
    QVERIFY(Open(u"kf01"_s, 3, u"0001"_s));
    const QString count = Text(u"edRdCount"_s);
    // Another CRM window closed the shared connection: the list connects again.
    FDatabase.Dm().Close();
    // Reloading with the connection closed gives the same count and shows no box, so the reload
    // connects again by itself.
    Click(u"RzBitBtn1"_s);
    QCOMPARE(Text(u"edRdCount"_s), count);
    QVERIFY(boxes.Boxes.isEmpty());

    // Renaming the follow-up table makes the reload fail. It is renamed back straight after the
    // click so later steps and later tests see the table again.
    Exec(u"ALTER TABLE t_custtrace RENAME TO t_custtrace_away"_s);
    Click(u"RzBitBtn1"_s);
    Exec(u"ALTER TABLE t_custtrace_away RENAME TO t_custtrace"_s);
    // The failure appears as a single Critical box whose text names the missing table. The list is
    // left empty, with count 0 and a blank capital total.
    QCOMPARE(boxes.Boxes.size(), 1);
    QCOMPARE(boxes.Single().Icon, QMessageBox::Critical);
    QVERIFY2(boxes.Single().Text.contains(u"t_custtrace"_s), qPrintable(boxes.Single().Text));
    QCOMPARE(Rows()->rowCount(), 0);
    QCOMPARE(Text(u"edRdCount"_s), u"0"_s);
    QCOMPARE(Text(u"edMoneysTotal"_s), QString());

    // With the table back, the next reload works again without another box.
    Click(u"RzBitBtn1"_s);
    QCOMPARE(Text(u"edRdCount"_s), count);
    QCOMPARE(boxes.Boxes.size(), 1);
}

void TestCrmCustomerWindow::menuOpensTheRecordDialogs()
{
    TMessageBoxCatcher boxes;
    QVERIFY(Open(u"kf01"_s, 3, u"0001"_s));
    Grid()->clearSelection();
    Trigger(u"N4"_s);
    QCOMPARE(boxes.Lines(), QStringList{u"提示|请选择客户！"_s});

    const int row = Rows()->RowOf(u"OperID"_s, u"kh02"_s);
    ClickRow(row);
    // Registers a handler for the next TfrmCustAdd before running Command, because the modal
    // dialog blocks until it is closed. Returns the tab shown, -2 when tab 1 is hidden, or -1 when
    // no dialog opened.
    const auto pageOfNextRecord = [this](const std::function<void()>& Command) {
        int page = -1;
        OnNextModal<TfrmCustAdd>(this, [&page](TfrmCustAdd* Record) {
            QTabWidget* pages = Record->findChild<QTabWidget*>();
            page = pages->isTabVisible(1) ? pages->currentIndex() : -2;
            Record->reject();
        });
        Command();
        return page;
    };
    // N1 opens the record on its first tab and N3 opens it on tab 1.
    QCOMPARE(pageOfNextRecord([this] { Trigger(u"N1"_s); }), 0);
    QCOMPARE(pageOfNextRecord([this] { Trigger(u"N3"_s); }), 1);
    QCOMPARE(pageOfNextRecord([this] { Click(u"btnAdd"_s); }), -2); // a new record has no follow-ups yet
    // The list was read again and the customer is still the selected one.
    QCOMPARE(Grid()->SelectedRows(), QList<int>{Rows()->RowOf(u"OperID"_s, u"kh02"_s)});

    bool changing = false;
    // N4 opens TfrmUpdateCust for the selected customer; the handler only records that the dialog
    // appeared and then rejects it.
    OnNextModal<TfrmUpdateCust>(this, [&changing](TfrmUpdateCust* Dialog) {
        changing = true;
        Dialog->reject();
    });
    Trigger(u"N4"_s);
    QVERIFY(changing);
    bool report = false;
    OnNextModal<TfrmTraceList>(this, [&report](TfrmTraceList* Dialog) {
        report = true;
        Dialog->reject();
    });
    // RzBitBtn3 opens TfrmTraceList as a modal dialog.
    Click(u"RzBitBtn3"_s);
    QVERIFY(report);
    // Only the prompt from the earlier unselected N4 was raised.
    QCOMPARE(boxes.Boxes.size(), 1);
}

void TestCrmCustomerWindow::rowColours_data()
{
    QTest::addColumn<int>("userType");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QColor>("colour");
    // An invalid QColor means no background at all.
    const QColor none;
    // kh01 is a key customer; kh02's record has a QQ number its account lacks; kh03 has no mobile
    // number on either side, which counts as differing.
    QTest::newRow("staff: key customer") << 3 << u"kh01"_s << QColor(166, 202, 240);
    QTest::newRow("staff: QQ differs") << 3 << u"kh02"_s << QColor(192, 220, 192);
    QTest::newRow("staff: mobile differs") << 3 << u"kh03"_s << QColor(255, 255, 155);
    QTest::newRow("administrator: key customer") << 99 << u"kh01"_s << QColor(166, 202, 240);
    // The administrator sees only the key-customer colour; the QQ and mobile differences are not
    // coloured for it.
    QTest::newRow("administrator: QQ differs") << 99 << u"kh02"_s << none;
    QTest::newRow("administrator: mobile differs") << 99 << u"kh03"_s << none;
}

void TestCrmCustomerWindow::rowColours()
{
    QFETCH(int, userType);
    QFETCH(QString, account);
    QFETCH(QColor, colour);
    // Runs before the window opens so that the list reads kh02's changed QQ number.
    Exec(u"UPDATE t_customer SET qq = '700002' WHERE OperID = 'kh02'"_s);
    QVERIFY(Open(userType == 3 ? u"kf01"_s : u"admin"_s, userType, userType == 3 ? u"0001"_s : QString()));
    auto* delegate = qobject_cast<TCustomerRowDelegate*>(Grid()->itemDelegate());
    QVERIFY(delegate);
    const int row = Rows()->RowOf(u"OperID"_s, account);
    QVERIFY(row >= 0);
    // Background returns an optional; value_or maps "no colour" to an invalid QColor so it can be
    // compared with the none rows.
    QCOMPARE(delegate->Background(row).value_or(QColor()), colour);
    // Both checks run in every row, so each user type gets the same highlight palette.
    QCOMPARE(Grid()->palette().color(QPalette::Active, QPalette::Highlight), QColor(0, 0, 128));
    QCOMPARE(Grid()->palette().color(QPalette::Inactive, QPalette::HighlightedText), QColor(Qt::white));
}

void TestCrmCustomerWindow::loginLogOfAnAccount()
{
    // The log is built directly for one account, without the customer window.
    TfrmLoginLog log(FDatabase.Dm(), u"kh01"_s);
    QCOMPARE(log.windowTitle(), u"客户上下线日志"_s);
    QCOMPARE(log.vId, u"kh01"_s);
    auto* grid = log.findChild<QTableView*>(u"DBGrid1"_s);
    auto* rows = qobject_cast<TCrmRowsModel*>(grid->model());
    const int all = Count(u"SELECT COUNT(*) FROM t_login_log WHERE OperID = 'kh01'"_s);
    // More than two entries are needed so that the date filter below visibly narrows the list.
    QVERIFY(all > 2);
    QCOMPARE(rows->rowCount(), all);
    QCOMPARE(log.findChild<QLineEdit*>(u"edtRdCount"_s)->text(), QString::number(all));
    QStringList titles;
    for (int column = 0; column < rows->columnCount(); ++column)
        titles << rows->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{u"CTA账号"_s, u"昵称"_s, u"停留分钟"_s, u"上线时间"_s, u"下线时间"_s}));
    QCOMPARE(rows->Value(0, u"opername"_s).toString(), u"张伟"_s);
    // Entries are newest first. UpLoginDate is compared as text, which matches time order only for
    // a fixed-width date format.
    for (int row = 1; row < rows->rowCount(); ++row)
        QVERIFY(rows->Value(row - 1, u"UpLoginDate"_s).toString() >=
                rows->Value(row, u"UpLoginDate"_s).toString());

    // The demo account logged in two days ago in the evening and yesterday morning.
    const QDate today = QDate::currentDate();
    // A one-day range two days back leaves one entry; moving the end to today adds yesterday's
    // login, giving 2.
    log.findChild<QDateEdit*>(u"dpStart"_s)->setDate(today.addDays(-2));
    log.findChild<QDateEdit*>(u"dpEnd"_s)->setDate(today.addDays(-2));
    log.findChild<QPushButton*>(u"btn1"_s)->click();
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(log.findChild<QLineEdit*>(u"edtRdCount"_s)->text(), u"1"_s);
    log.findChild<QDateEdit*>(u"dpEnd"_s)->setDate(today);
    log.findChild<QPushButton*>(u"btn1"_s)->click();
    QCOMPARE(rows->rowCount(), 2);
}

void TestCrmCustomerWindow::loginLogFromTheMenu()
{
    TMessageBoxCatcher boxes;
    QVERIFY(Open(u"kf01"_s, 3, u"0001"_s));
    Grid()->clearSelection();
    // With nothing selected the login-log action only prompts.
    Trigger(u"N5"_s);
    QCOMPARE(boxes.Lines(), QStringList{u"提示|请选择客户！"_s});

    ClickRow(Rows()->RowOf(u"OperID"_s, u"kh02"_s));
    QString shown;
    // The handler reads the account the dialog was opened for before rejecting it, so it must be
    // registered before the trigger.
    OnNextModal<TfrmLoginLog>(this, [&shown](TfrmLoginLog* Log) {
        shown = Log->vId;
        Log->reject();
    });
    Trigger(u"N5"_s);
    QCOMPARE(shown, u"kh02"_s);
    QCOMPARE(boxes.Boxes.size(), 1);
}

void TestCrmCustomerWindow::loginChart()
{
    // User type 99 is set before both the direct query and the chart, so both read logins under
    // the same context.
    LoginContext().CurUserType = 99;
    const QDate today = QDate::currentDate();
    const QDate start = today.addDays(-30);
    // An empty optional or an empty list would leave the per-day comparison below with nothing to
    // check.
    const std::optional<QList<QPair<QDate, int>>> days =
        TfrmLoginchart::LoginsPerDay(FDatabase.Dm(), LoginContext(), QString(), start, today);
    QVERIFY(days && !days->isEmpty());

    // Built with the same range and empty account as the direct query, so its series should hold
    // the same days and counts.
    TfrmLoginchart chart(FDatabase.Dm(), QString(), start, today);
    QCOMPARE(chart.windowTitle(), u"客户上线统计图"_s);
    auto* view = chart.findChild<QChartView*>(u"DBChart1"_s);
    QChart* plot = view->chart();
    QCOMPARE(plot->title(), u"客户上线情况统计图表"_s);
    QVERIFY(!plot->legend()->isVisible());
    QCOMPARE(plot->axes(Qt::Horizontal).value(0)->titleText(), u"日期"_s);
    QCOMPARE(plot->axes(Qt::Vertical).value(0)->titleText(), u"数量"_s);
    // Series 0 is the line and series 1 holds rectangle markers on the same points.
    auto* line = qobject_cast<QLineSeries*>(plot->series().value(0));
    auto* squares = qobject_cast<QScatterSeries*>(plot->series().value(1));
    QVERIFY(line && squares);
    QCOMPARE(squares->markerShape(), QScatterSeries::MarkerShapeRectangle);
    QCOMPARE(line->count(), days->size());
    QCOMPARE(squares->points(), line->points());
    for (int i = 0; i < days->size(); ++i) {
        // Each x value is milliseconds since the epoch and converts back to the listed day; each y
        // value is that day's login count.
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(line->at(i).x())).date(), days->at(i).first);
        QCOMPARE(int(line->at(i).y()), days->at(i).second);
    }

    // The values under the cursor, written at the axes.
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    // The middle point is mapped from series values to chart position, then to the scene, then to
    // the view.
    const QPointF point = line->at(line->count() / 2);
    const QPoint cursor = view->mapFromScene(plot->mapToScene(plot->mapToPosition(point, line)));
    QTest::mouseMove(view->viewport(), cursor);
    QList<double> readouts;
    // Every simple text item in the scene must be a two-decimal number, and there must be exactly
    // two of them.
    for (QGraphicsItem* item : view->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) {
            QVERIFY2(QRegularExpression(u"^ *-?\\d+\\.\\d\\d$"_s).match(text->text()).hasMatch(),
                     qPrintable(text->text()));
            readouts << text->text().toDouble();
        }
    QCOMPARE(readouts.size(), 2);
    // After sorting, the smaller readout is taken as the login count and the larger as the day,
    // counted from the fixed base date in the code. This relies on the count being below that day
    // number.
    std::sort(readouts.begin(), readouts.end());
    const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(point.x())).date();
    // The count may differ by up to 0.2, and the day readout by up to half a day.
    QVERIFY2(qAbs(readouts.at(0) - point.y()) < 0.2, qPrintable(QString::number(readouts.at(0))));
    QVERIFY2(qAbs(readouts.at(1) - QDate(1899, 12, 30).daysTo(day)) < 0.5,
             qPrintable(QString::number(readouts.at(1))));
}

void TestCrmCustomerWindow::loginChartOfARangeWithoutLogins()
{
    TMessageBoxCatcher boxes;
    // The chart is built for a range with no logins in the demo data.
    TfrmLoginchart chart(FDatabase.Dm(), QString(), QDate(2001, 1, 1), QDate(2001, 1, 31));
    QChart* plot = chart.findChild<QChartView*>(u"DBChart1"_s)->chart();
    // Even with no data, both series exist and are empty, and no message box is raised.
    QCOMPARE(plot->series().size(), 2);
    for (QAbstractSeries* series : plot->series())
        QCOMPARE(qobject_cast<QXYSeries*>(series)->count(), 0);
    QVERIFY(boxes.Boxes.isEmpty());
}

// Builds main() for a GUI application, since the tests show windows and send mouse events.
QTEST_MAIN(TestCrmCustomerWindow)
#include "tst_crm_customer_window.moc"
