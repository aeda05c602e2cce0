// The in-memory rows of a CRM grid over a real SQLite file: coded texts, title
// clicks that sort ascending then descending, values of hidden columns, and
// the mouse wheel over a grid.
#include "TCrmRowsModel.h"
#include "TMessageHandler.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// Each slot runs against one SQLite file built once in initTestCase, so every test loads a fresh
// model over the same five customer rows, and no test writes to the table.
class TestCrmRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void showsCodedTextsAndNulls();
    void sortsByTitleClicks();
    void keepsEqualRowsInLoadOrderAndNullsFirst();
    void loadAppliesTheLastSortAgain();
    void selectionFollowsTheSortedRow();
    void valueAndRowOf();
    void wheelOverAFocusedGridMovesOneRow();
    void wheelOverAnUnfocusedGridIsSwallowed();

private:
    // An empty Sql loads AllRows. A query error ends the run with qFatal, because a helper that
    // returns a value cannot use QVERIFY, whose failure path is a bare return.
    std::unique_ptr<TCrmRowsModel> LoadedModel(const QString& Sql = QString());
    QStringList Names(const TCrmRowsModel& Model) const;
    QStringList Titles(const TCrmRowsModel& Model) const;

    // Holds rows.db; the directory and its file are removed when the test object is destroyed.
    QTemporaryDir FDir;
    // A named connection keeps the default connection untouched and lets cleanupTestCase remove it
    // by name.
    const QString FConnection = QStringLiteral("rows");
};

namespace {

// Grid column positions, in the same order as GridColumns. No is selected by the queries but is
// not a grid column, so it is reached only through Value and RowOf.
enum
{
    NameColumn,
    TraitColumn,
    MoneysColumn,
    RegDateColumn
};

QList<TCrmColumn> GridColumns()
{
    // Each entry gives the result field, its title and an optional code kind. Only Trait is shown
    // as coded text; the other three show their stored value.
    return {{QStringLiteral("CustName"), QStringLiteral("客户姓名"), std::nullopt},
            {QStringLiteral("Trait"), QStringLiteral("性格特征"), CodedText::TCode::Trait},
            {QStringLiteral("Moneys"), QStringLiteral("资金量"), std::nullopt},
            {QStringLiteral("RegDate"), QStringLiteral("注册日期"), std::nullopt}};
}

// Ordering by No gives the load order 张伟, 李娜, 刘洋, 周静, 吴强, which equal sort keys fall back on.
const QString AllRows =
    QStringLiteral("select No, CustName, Trait, Moneys, RegDate from t_customer order by No");

} // namespace

void TestCrmRows::initTestCase()
{
    QVERIFY(FDir.isValid());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
    db.setDatabaseName(FDir.filePath(QStringLiteral("rows.db")));
    QVERIFY(db.open());
    QSqlQuery query(db);
    QVERIFY(
        query.exec(QStringLiteral("create table t_customer (No integer primary key, CustName varchar(60), "
                                  "Trait int, Moneys int, RegDate datetime)")));
    // Two equal capitals (张伟, 刘洋) in load order, one null capital, one trait out of range.
    const QList<QVariantList> rows = {
        {1, QStringLiteral("张伟"), 2, 50, QStringLiteral("2024-03-01 09:30:00")},
        {2, QStringLiteral("李娜"), 0, 20, QStringLiteral("2024-01-15 14:00:00")},
        {3, QStringLiteral("刘洋"), 9, 50, QVariant()},
        {4, QStringLiteral("周静"), QVariant(), QVariant(), QStringLiteral("2023-12-31 08:00:00")},
        {5, QStringLiteral("吴强"), 3, 100, QStringLiteral("2024-02-10 10:00:00")},
    };
    // The insert is prepared once and executed once per row.
    query.prepare(QStringLiteral("insert into t_customer values (?, ?, ?, ?, ?)"));
    for (const QVariantList& row : rows) {
        // An invalid QVariant marks a missing value in the table above; it is replaced by a null
        // QString-typed variant so the column stores NULL.
        for (const QVariant& value : row)
            query.addBindValue(value.isValid() ? value : QVariant(QMetaType::fromType<QString>()));
        // QVERIFY2 reports the driver's error text when an insert fails.
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    }
    TMessageHandler::Install();
}

void TestCrmRows::cleanupTestCase()
{
    // The queries made by the slots are local to them and already destroyed, so no query still
    // uses the connection when it is removed.
    QSqlDatabase::removeDatabase(FConnection);
}

std::unique_ptr<TCrmRowsModel> TestCrmRows::LoadedModel(const QString& Sql)
{
    auto model = std::make_unique<TCrmRowsModel>(GridColumns());
    QSqlQuery query(QSqlDatabase::database(FConnection));
    if (!query.exec(Sql.isEmpty() ? AllRows : Sql))
        qFatal("%s", qPrintable(query.lastError().text()));
    model->Load(query);
    return model;
}

// Reads NameColumn with the display role in the model's current row order, so the list shows the
// effect of a sort.
QStringList TestCrmRows::Names(const TCrmRowsModel& Model) const
{
    QStringList names;
    for (int row = 0; row < Model.rowCount(); ++row)
        names.append(Model.index(row, NameColumn).data().toString());
    return names;
}

// Reads the horizontal titles, which carry an arrow prefix on the sorted column.
QStringList TestCrmRows::Titles(const TCrmRowsModel& Model) const
{
    QStringList titles;
    for (int column = 0; column < Model.columnCount(); ++column)
        titles.append(Model.headerData(column, Qt::Horizontal).toString());
    return titles;
}

void TestCrmRows::showsCodedTextsAndNulls()
{
    const auto model = LoadedModel();
    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(model->columnCount(), 4);
    // Trait codes 2, 0 and 9 of the first three rows show as texts, while the null code of row 3
    // shows an empty string, as does its null Moneys.
    QCOMPARE(model->index(0, TraitColumn).data().toString(), QStringLiteral("老虎"));
    QCOMPARE(model->index(1, TraitColumn).data().toString(), QStringLiteral("孔雀"));
    QCOMPARE(model->index(2, TraitColumn).data().toString(), QStringLiteral("变色龙"));
    QCOMPARE(model->index(3, TraitColumn).data().toString(), QString());
    QCOMPARE(model->index(3, MoneysColumn).data().toString(), QString());
    QCOMPARE(model->index(0, RegDateColumn).data().toString(), QStringLiteral("2024-03-01 09:30:00"));
    // The stored value stays reachable for editing.
    QCOMPARE(model->index(2, TraitColumn).data(Qt::EditRole).toInt(), 9);
    QCOMPARE(Titles(*model), (QStringList{QStringLiteral("客户姓名"), QStringLiteral("性格特征"),
                                          QStringLiteral("资金量"), QStringLiteral("注册日期")}));
}

void TestCrmRows::sortsByTitleClicks()
{
    const auto model = LoadedModel();

    // The first click on a column sorts ascending with nulls first: 刘洋's null date leads, then
    // 2023-12-31, 2024-01-15, 2024-02-10 and 2024-03-01.
    model->SortGridByTitle(RegDateColumn);
    QCOMPARE(model->SortText(), QStringLiteral("RegDate ASC"));
    QCOMPARE(Titles(*model).at(RegDateColumn), QStringLiteral("↑注册日期"));
    QCOMPARE(Names(*model),
             (QStringList{QStringLiteral("刘洋"), QStringLiteral("周静"), QStringLiteral("李娜"),
                          QStringLiteral("吴强"), QStringLiteral("张伟")}));

    // The second click flips to descending, and the null date moves to the end rather than staying
    // first.
    model->SortGridByTitle(RegDateColumn);
    QCOMPARE(model->SortText(), QStringLiteral("RegDate DESC"));
    QCOMPARE(Titles(*model).at(RegDateColumn), QStringLiteral("↓注册日期"));
    QCOMPARE(Names(*model),
             (QStringList{QStringLiteral("张伟"), QStringLiteral("吴强"), QStringLiteral("李娜"),
                          QStringLiteral("周静"), QStringLiteral("刘洋")}));

    // Another column: only it carries an arrow, and it starts ascending.
    QSignalSpy headerChanges(model.get(), &QAbstractItemModel::headerDataChanged);
    // Trait codes ascend null, 0, 2, 3, 9, giving 周静, 李娜, 张伟, 吴强, 刘洋.
    model->SortGridByTitle(TraitColumn);
    QCOMPARE(model->SortText(), QStringLiteral("Trait ASC"));
    QCOMPARE(Titles(*model), (QStringList{QStringLiteral("客户姓名"), QStringLiteral("↑性格特征"),
                                          QStringLiteral("资金量"), QStringLiteral("注册日期")}));
    // Switching columns emits headerDataChanged twice here, matching the two titles whose arrow
    // changes.
    QCOMPARE(headerChanges.size(), 2);
    // Sorted by the stored code, not by its text.
    QCOMPARE(Names(*model),
             (QStringList{QStringLiteral("周静"), QStringLiteral("李娜"), QStringLiteral("张伟"),
                          QStringLiteral("吴强"), QStringLiteral("刘洋")}));

    // A third click on the same column starts over ascending.
    model->SortGridByTitle(TraitColumn);
    // Clicks on one column alternate between ascending and descending with no unsorted state: this
    // is the third Trait click, after ascending and then descending.
    model->SortGridByTitle(TraitColumn);
    QCOMPARE(model->SortText(), QStringLiteral("Trait ASC"));
    QCOMPARE(Titles(*model).at(TraitColumn), QStringLiteral("↑性格特征"));
}

void TestCrmRows::keepsEqualRowsInLoadOrderAndNullsFirst()
{
    const auto model = LoadedModel();
    // Moneys ascending is null, 20, 50, 50, 100, and the two 50s keep load order: 张伟 (No 1) comes
    // before 刘洋 (No 3).
    model->SortGridByTitle(MoneysColumn);
    QCOMPARE(Names(*model),
             (QStringList{QStringLiteral("周静"), QStringLiteral("李娜"), QStringLiteral("张伟"),
                          QStringLiteral("刘洋"), QStringLiteral("吴强")}));
    // Descending is not the ascending list reversed: the equal 50s still keep load order, and the
    // null moves last.
    model->SortGridByTitle(MoneysColumn);
    QCOMPARE(Names(*model),
             (QStringList{QStringLiteral("吴强"), QStringLiteral("张伟"), QStringLiteral("刘洋"),
                          QStringLiteral("李娜"), QStringLiteral("周静")}));
}

void TestCrmRows::loadAppliesTheLastSortAgain()
{
    const auto model = LoadedModel();
    // Two clicks leave Moneys descending before a new query is loaded.
    model->SortGridByTitle(MoneysColumn);
    model->SortGridByTitle(MoneysColumn);
    QSqlQuery query(QSqlDatabase::database(FConnection));
    QVERIFY(query.exec(QStringLiteral("select No, CustName, Trait, Moneys, RegDate from t_customer "
                                      "where No <> 5 order by No desc")));
    // The new rows load as 周静, 刘洋, 李娜, 张伟, and Load sorts them again by Moneys DESC. The two 50s
    // come first (刘洋 before 张伟 by this new load order), then 20, then null.
    model->Load(query);
    QCOMPARE(model->SortText(), QStringLiteral("Moneys DESC"));
    QCOMPARE(Titles(*model).at(MoneysColumn), QStringLiteral("↓资金量"));
    QCOMPARE(Names(*model), (QStringList{QStringLiteral("刘洋"), QStringLiteral("张伟"),
                                         QStringLiteral("李娜"), QStringLiteral("周静")}));

    // Clear empties the rows but keeps the sort state, so the arrow stays on the title.
    model->Clear();
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(Titles(*model).at(MoneysColumn), QStringLiteral("↓资金量"));
}

void TestCrmRows::selectionFollowsTheSortedRow()
{
    const auto model = LoadedModel();
    QTableView grid;
    grid.setModel(model.get());
    // Row 1 is 李娜 in load order.
    grid.setCurrentIndex(model->index(1, NameColumn)); // 李娜
    model->SortGridByTitle(MoneysColumn);
    model->SortGridByTitle(MoneysColumn);
    // Moneys DESC puts 李娜 fourth (吴强, 张伟, 刘洋, 李娜, 周静), so the view's current index must move with
    // the row instead of staying at row 1.
    QCOMPARE(grid.currentIndex().row(), 3);
    QCOMPARE(grid.currentIndex().data().toString(), QStringLiteral("李娜"));
}

void TestCrmRows::valueAndRowOf()
{
    const auto model = LoadedModel();
    model->SortGridByTitle(NameColumn);
    // No is not a grid column, yet RowOf searches it; No 4 is 周静.
    const int row = model->RowOf(QStringLiteral("No"), 4);
    QVERIFY(row >= 0);
    QCOMPARE(model->Value(row, QStringLiteral("CustName")).toString(), QStringLiteral("周静"));
    // Result columns are found whatever case the engine gives their names.
    QCOMPARE(model->Value(row, QStringLiteral("custname")).toString(), QStringLiteral("周静"));
    // 周静's Trait is NULL and comes back as a null variant, not as an empty text.
    QVERIFY(model->Value(row, QStringLiteral("Trait")).isNull());
    QCOMPARE(model->RowOf(QStringLiteral("No"), 99), -1);
    // The first of two equal values in the current order: 刘洋 sorts before 张伟.
    QCOMPARE(model->RowOf(QStringLiteral("Moneys"), 50), model->RowOf(QStringLiteral("No"), 3));
    // A row below 0 or at rowCount gives an invalid variant.
    QVERIFY(!model->Value(-1, QStringLiteral("No")).isValid());
    QVERIFY(!model->Value(model->rowCount(), QStringLiteral("No")).isValid());
}

namespace {

// Sends one wheel event straight to the viewport at a point inside it. Delta is the vertical angle
// delta, where -120 is one notch down and 120 one notch up.
void Wheel(QTableView& Grid, int Delta)
{
    const QPointF at(10, 10);
    QWheelEvent event(at, Grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Grid.viewport(), &event);
}

// Cross joining the five rows with themselves gives 25 rows, each customer five times in a row,
// ordered by a.No and then b.No.
std::unique_ptr<TCrmRowsModel> ManyRows(const QString& Connection)
{
    auto model = std::make_unique<TCrmRowsModel>(GridColumns());
    QSqlQuery query(QSqlDatabase::database(Connection));
    // 25 rows give the grid a scroll bar.
    if (!query.exec(QStringLiteral("select a.No, a.CustName, a.Trait, a.Moneys, a.RegDate "
                                   "from t_customer a cross join t_customer b order by a.No, b.No")))
        qFatal("%s", qPrintable(query.lastError().text()));
    model->Load(query);
    return model;
}

} // namespace

void TestCrmRows::wheelOverAFocusedGridMovesOneRow()
{
    const auto model = ManyRows(FConnection);
    QTableView grid;
    grid.setModel(model.get());
    grid.resize(300, 150);
    grid.show();
    // The window must be active before setFocus can give the grid keyboard focus.
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    grid.setCurrentIndex(model->index(3, NameColumn));
    // The grid must be able to scroll, so the wheel has something to act on.
    QVERIFY(grid.verticalScrollBar()->maximum() > 0);

    // Each notch over the focused grid moves the current row by exactly one: down from 3 to 4 and
    // then 5, and up back to 4.
    Wheel(grid, -120);
    QCOMPARE(grid.currentIndex().row(), 4);
    Wheel(grid, -120);
    QCOMPARE(grid.currentIndex().row(), 5);
    Wheel(grid, 120);
    QCOMPARE(grid.currentIndex().row(), 4);
}

void TestCrmRows::wheelOverAnUnfocusedGridIsSwallowed()
{
    const auto model = ManyRows(FConnection);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* grid = new QTableView(&window);
    layout->addWidget(other);
    layout->addWidget(grid);
    grid->setModel(model.get());
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus stays on the line edit, so the wheel reaches the grid while it is not focused.
    other->setFocus();
    grid->setCurrentIndex(model->index(3, NameColumn));
    QVERIFY(grid->verticalScrollBar()->maximum() > 0);
    // Recorded to show afterwards that the wheel did not scroll the view.
    const int scrolled = grid->verticalScrollBar()->value();

    // The grid consumes the event without scrolling, without changing its current row and without
    // taking focus from the line edit.
    Wheel(*grid, -120);
    QCOMPARE(grid->currentIndex().row(), 3);
    QCOMPARE(grid->verticalScrollBar()->value(), scrolled);
    QVERIFY(other->hasFocus());
}

QTEST_MAIN(TestCrmRows)
#include "tst_crm_rows.moc"
