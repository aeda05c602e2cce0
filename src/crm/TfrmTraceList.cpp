/*
 * Lists follow-ups in a read-only grid with their total; TCustomerRecord::SelectTraceReport runs
 * the query for the given owner and department under the login context. A load error is kept in
 * FLoadError and reported once the dialog is shown. Double-clicking a row opens TfrmTraceDetail
 * with that row's date and text.
 */
#include "TfrmTraceList.h"

#include "TCrmRowsModel.h"
#include "TCustomerRecord.h"
#include "TLoginContext.h"
#include "TdmMain.h"
#include "TfrmTraceDetail.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

TfrmTraceList::TfrmTraceList(TdmMain& Dm, const QString& OwnerID, const QString& DeptID, QWidget* Parent)
    : QDialog(Parent),
      FRows(new TCrmRowsModel(
          {{QStringLiteral("opername"), QStringLiteral("跟进人"), std::nullopt},
           {QStringLiteral("custname"), QStringLiteral("客户"), std::nullopt},
           {QStringLiteral("markettype"), QStringLiteral("市场分类"), CodedText::TCode::MarketType},
           {QStringLiteral("mobile1"), QStringLiteral("手机号"), std::nullopt},
           {QStringLiteral("tracedate"), QStringLiteral("跟进日期"), std::nullopt},
           {QStringLiteral("tracecont"), QStringLiteral("跟进内容"), std::nullopt}},
          this)),
      DBGrid1(new QTableView(this)), edRdCount(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("跟进报告"));
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(FRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->hide();
    connect(DBGrid1, &QTableView::doubleClicked, this,
            [this](const QModelIndex& Index) { ShowDetail(Index.row()); });
    edRdCount->setObjectName(QStringLiteral("edRdCount"));
    edRdCount->setReadOnly(true);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(new QLabel(QStringLiteral("跟进次数合计"), this));
    bottom->addWidget(edRdCount);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
    layout->addLayout(bottom);
    resize(900, 560);

    QSqlQuery query(Dm.Database());
    query.setForwardOnly(true);
    // On failure the model is left unloaded and the error waits in FLoadError for showEvent.
    if (TCustomerRecord::SelectTraceReport(Dm, LoginContext(), OwnerID, DeptID, query, &FLoadError))
        FRows->Load(query);
    edRdCount->setText(QString::number(FRows->rowCount()));
    DBGrid1->resizeColumnsToContents();
}

void TfrmTraceList::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (FLoadError.isEmpty())
        return;
    // Said once the window is up, so the message has a parent to sit on.
    const QString error = std::exchange(FLoadError, QString());
    QTimer::singleShot(0, this,
                       [this, error] { QMessageBox::critical(this, QStringLiteral("错误"), error); });
}

void TfrmTraceList::ShowDetail(int Row)
{
    // The date is taken from the model's display data, while the text is read by field name. The
    // index must track the column list above.
    const int dateColumn = 4; // as the grid shows it
    TfrmTraceDetail detail(FRows->index(Row, dateColumn).data().toString(),
                           FRows->Value(Row, QStringLiteral("tracecont")).toString(), this);
    detail.exec();
}
