/*
 * Shows one account's login sessions from t_login_log, joined with operator names, in a read-only
 * grid with a row count. The constructor loads every session straight away. The 查询 button reloads,
 * limited to sessions that began within the picked dates. ShowLoginLog first checks the CRM
 * connection, then runs the dialog modally.
 */
#include "TfrmLoginLog.h"

#include "DayPicker.h"
#include "PrepareBound.h"
#include "TCrmRowsModel.h"
#include "TdmMain.h"

#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QList<TCrmColumn> LogColumns()
{
    // The first entries are the aliases Load gives in its SELECT (operid, opername); the others
    // are the plain column names it selects.
    return {{QStringLiteral("operid"), QStringLiteral("CTA账号"), std::nullopt},
            {QStringLiteral("opername"), QStringLiteral("昵称"), std::nullopt},
            {QStringLiteral("OnLineTimes"), QStringLiteral("停留分钟"), std::nullopt},
            {QStringLiteral("UpLoginDate"), QStringLiteral("上线时间"), std::nullopt},
            {QStringLiteral("DownLoginDate"), QStringLiteral("下线时间"), std::nullopt}};
}

} // namespace

// Every widget is parented to the dialog, which deletes them along with itself.
TfrmLoginLog::TfrmLoginLog(TdmMain& Dm, const QString& Account, QWidget* Parent)
    : QDialog(Parent), vId(Account), FDm(Dm), FRows(new TCrmRowsModel(LogColumns(), this)),
      dpStart(NewDayPicker(QStringLiteral("dpStart"), this)),
      dpEnd(NewDayPicker(QStringLiteral("dpEnd"), this)), edtRdCount(new QLineEdit(this)),
      DBGrid1(new QTableView(this))
{
    setWindowTitle(QStringLiteral("客户上下线日志"));
    resize(760, 480);

    auto* btn1 = new QPushButton(QStringLiteral("查询"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    edtRdCount->setObjectName(QStringLiteral("edtRdCount"));
    edtRdCount->setReadOnly(true);
    edtRdCount->setMaximumWidth(90);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("开始日期"), this));
    bar->addWidget(dpStart);
    bar->addWidget(new QLabel(QStringLiteral("截止日期"), this));
    bar->addWidget(dpEnd);
    bar->addWidget(btn1);
    bar->addStretch();
    bar->addWidget(new QLabel(QStringLiteral("上线总数"), this));
    bar->addWidget(edtRdCount);

    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(FRows);
    // The grid is for reading only: no editing, one whole row selected at a time.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(DBGrid1);

    connect(btn1, &QPushButton::clicked, this, [this] { Load(true); });
    // The first load ignores the date pickers and shows every session of the account.
    Load(false);
}

void TfrmLoginLog::ShowLoginLog(TdmMain& Dm, const QString& Account, QWidget* Parent)
{
    // If the connection cannot be made, no dialog is created.
    if (!Dm.EnsureCrmConnection(Parent))
        return;
    TfrmLoginLog log(Dm, Account, Parent);
    log.exec();
}

void TfrmLoginLog::Load(bool PickedDaysOnly)
{
    QString sql =
        QStringLiteral("SELECT l.OperID AS operid, o.OperName AS opername, l.OnLineTimes, l.UpLoginDate, "
                       "l.DownLoginDate FROM t_login_log l LEFT JOIN t_operator o ON o.OperID = l.OperID "
                       "WHERE l.OperID = ?");
    // The account is bound as the first placeholder rather than spliced into the SQL text.
    QVariantList values{vId};
    if (PickedDaysOnly) {
        // Sessions that began on the picked days, both whole days included.
        const TSqlDialect& dialect = FDm.Dialect();
        // A half-open range: picking days D1 to D3 gives UpLoginDate >= D1 00:00 and < D4 00:00,
        // so a session starting at 23:59 on D3 still counts. A start day after the end day matches
        // nothing.
        sql += QStringLiteral(" AND l.UpLoginDate >= ? AND l.UpLoginDate < ?");
        values << dialect.DateTimeValue(QDateTime(dpStart->date(), QTime(0, 0)))
               << dialect.DateTimeValue(QDateTime(dpEnd->date().addDays(1), QTime(0, 0)));
    }
    sql += QStringLiteral(" ORDER BY l.UpLoginDate DESC");

    QSqlQuery query(FDm.Database());
    // Forward-only, since the rows are read in a single pass by Load.
    query.setForwardOnly(true);
    // exec runs only when preparing and binding succeeded; lastError then reports whichever step
    // failed.
    const bool ok = PrepareBound(query, sql, values) && query.exec();
    if (ok)
        FRows->Load(query);
    else
        FRows->Clear();
    // Set on both paths, so after Clear the count reads the emptied model.
    edtRdCount->setText(QString::number(FRows->rowCount()));
    if (!ok)
        QMessageBox::critical(this, QStringLiteral("提示"), query.lastError().text());
}
