/*
 * Runs the customer management window: a panel of search conditions above a grid of customer rows,
 * with a row count and a capital total beneath. ShowCustomerWindow keeps a single instance, and
 * Initialise runs once to fill the owner and department lists and load the base query. Search
 * turns the panel into a TSqlCondition through TCustomerQuery and stores it in FCustomerSql. Every
 * later reload, whether from refresh, delete, owner change or a record dialog, re-runs that stored
 * condition through OpenCustomers, which also recomputes the totals. Row actions read the No or
 * OperID of the current or selected rows and hand them to other dialogs.
 */
#include "TfrmCustomer.h"

#include "CodedText.h"
#include "DayPicker.h"
#include "PrepareBound.h"
#include "TCrmRowsModel.h"
#include "TCustomerGrid.h"
#include "TCustomerQuery.h"
#include "TCustomerRowDelegate.h"
#include "TLoginContext.h"
#include "TVisibilityRule.h"
#include "TdmMain.h"
#include "TfrmCustAdd.h"
#include "TfrmGoods.h"
#include "TfrmLoginLog.h"
#include "TfrmLoginchart.h"
#include "TfrmTraceList.h"
#include "TfrmUpdateCust.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The window deletes itself on close, and QPointer then reads null, so the next ShowCustomerWindow
// builds and initialises a fresh window.
QPointer<TfrmCustomer> CustomerWindow;

// Each entry gives the field, its grid title and, for coded columns, the CodedText code used to
// show the stored value as text; plain columns carry nullopt. The list order is the grid's column
// order.
QList<TCrmColumn> GridColumns()
{
    using CodedText::TCode;
    const auto plain = [](const char16_t* Field, const char16_t* Title) {
        return TCrmColumn{QString::fromUtf16(Field), QString::fromUtf16(Title), std::nullopt};
    };
    const auto coded = [](const char16_t* Field, const char16_t* Title, TCode Code) {
        return TCrmColumn{QString::fromUtf16(Field), QString::fromUtf16(Title), Code};
    };
    return {plain(u"OperID", u"CTA账号"),
            plain(u"bopername", u"所属人员"),
            plain(u"tracenum", u"跟进次数"),
            plain(u"logintimes", u"登录次数"),
            plain(u"logindate", u"上次登录时间"),
            plain(u"RegDate", u"注册日期"),
            coded(u"ibteach", u"VIP", TCode::YesNo),
            plain(u"CustName", u"客户姓名"),
            plain(u"Mobile1", u"手机1"),
            plain(u"qq", u"QQ号码"),
            plain(u"Moneys", u"资金量"),
            coded(u"MarketType", u"分类", TCode::MarketType),
            plain(u"Addr", u"家庭地址"),
            coded(u"Mo", u"QQ状态", TCode::Mo),
            plain(u"vipsdate", u"VIP开始日期"),
            plain(u"vipedate", u"VIP结束日期"),
            plain(u"PNotes", u"备注"),
            coded(u"Sex", u"性别", TCode::Sex),
            coded(u"IfTrade", u"是否开户", TCode::YesNo),
            plain(u"OpenDate", u"开户日期"),
            plain(u"Age", u"年龄"),
            plain(u"Phone1", u"固话1"),
            plain(u"Birthday", u"生日"),
            coded(u"IfKestrovan", u"青禾防火墙", TCode::YesNo),
            plain(u"Corp", u"企业名称"),
            plain(u"CorpCustName", u"企业负责人"),
            plain(u"CorpConName", u"企业联系人"),
            plain(u"CorpMobile1", u"企业联系人手机"),
            plain(u"CorpPhone1", u"企业固话1"),
            plain(u"CorpAddr", u"企业地址"),
            plain(u"TradeGoods", u"交易品种"),
            coded(u"TradeMethod", u"交易手法", TCode::TradeMethod),
            plain(u"DeptID", u"通行证号")};
}

// A fixed list whose first, empty item means "no condition".
QComboBox* ChoiceBox(const QString& Name, const QStringList& Items, const QString& Hint, QWidget* Parent)
{
    auto* box = new QComboBox(Parent);
    box->setObjectName(Name);
    // The empty item shifts every real item by one, which is why Filter subtracts 1 from the
    // index: the empty item gives -1 and the first real item gives 0.
    box->addItem(QString());
    box->addItems(Items);
    box->setToolTip(Hint);
    return box;
}

// Returns the same pointer, so a widget can be created, named and stored in one assignment.
template <typename T> T* Named(T* Widget, const QString& Name)
{
    Widget->setObjectName(Name);
    return Widget;
}

bool Exec(QSqlQuery& Query, const TSqlCondition& Condition)
{
    // A failed PrepareBound skips exec, and callers then read the error from the query's
    // lastError.
    return PrepareBound(Query, Condition.Sql, Condition.Values) && Query.exec();
}

} // namespace

TfrmCustomer* TfrmCustomer::ShowCustomerWindow(TdmMain& Dm)
{
    // Returns nullptr without creating or showing anything when the CRM connection cannot be
    // opened.
    if (!Dm.EnsureCrmConnection(nullptr))
        return nullptr;
    if (!CustomerWindow) {
        CustomerWindow = new TfrmCustomer(Dm);
        CustomerWindow->Initialise();
    }
    // The title and raising are reapplied on every call, so a second call only brings the existing
    // window to the front.
    CustomerWindow->setWindowTitle(LoginContext().AppTitlePrefix + QStringLiteral("客户管理"));
    CustomerWindow->showMaximized();
    CustomerWindow->raise();
    CustomerWindow->activateWindow();
    return CustomerWindow;
}

TfrmCustomer::TfrmCustomer(TdmMain& Dm)
    : FDm(Dm), FRows(new TCrmRowsModel(GridColumns(), this)), DBGrid1(new TCustomerGrid(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1200, 720);

    auto* panel = new QGroupBox(this);
    BuildSearchPanel(panel);

    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(FRows);
    // The delegate is given the rows model and the user type. Header clicks are routed to the
    // model's SortGridByTitle, so sorting is done by the model rather than by the view.
    DBGrid1->setItemDelegate(new TCustomerRowDelegate(*FRows, LoginContext().CurUserType, DBGrid1));
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, FRows,
            &TCrmRowsModel::SortGridByTitle);
    BuildGridMenu();

    edRdCount = Named(new QLineEdit(this), QStringLiteral("edRdCount"));
    edMoneysTotal = Named(new QLineEdit(this), QStringLiteral("edMoneysTotal"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("记录条数"), this));
    bottom->addWidget(edRdCount);
    bottom->addSpacing(24);
    bottom->addWidget(new QLabel(QStringLiteral("资金量合计"), this));
    bottom->addWidget(edMoneysTotal);
    bottom->addWidget(new QLabel(QStringLiteral("万元"), this));
    bottom->addStretch();
    // Both boxes are display only; ShowCountAndTotal is what writes them.
    for (QLineEdit* edit : {edRdCount, edMoneysTotal}) {
        edit->setReadOnly(true);
        edit->setMaximumWidth(120);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(bottom);
}

TfrmCustomer::~TfrmCustomer() = default;

void TfrmCustomer::BuildSearchPanel(QWidget* Panel)
{
    edBOperId = Named(new QComboBox(Panel), QStringLiteral("edBOperId"));
    // Stays disabled for users who may not manage customers; Initialise fills it and enables it
    // only for those who may.
    edBOperId->setEnabled(false);
    edCustName = Named(new QLineEdit(Panel), QStringLiteral("edCustName"));
    edCustName->setToolTip(QStringLiteral("请输入客户姓名、客户手机号码或CTA账号或QQ号码"));
    edCustName->setPlaceholderText(edCustName->toolTip());
    edDateType = ChoiceBox(QStringLiteral("edDateType"),
                           {QStringLiteral("注册日期"), QStringLiteral("开户日期"),
                            QStringLiteral("上线日期"), QStringLiteral("VIP开始日期"),
                            QStringLiteral("VIP截止日期"), QStringLiteral("上次登录日期")},
                           QString(), Panel);
    dpStart = NewDayPicker(QStringLiteral("dpStart"), Panel);
    dpEnd = NewDayPicker(QStringLiteral("dpEnd"), Panel);
    edCstate = ChoiceBox(QStringLiteral("edCstate"),
                         {QStringLiteral("开户"), QStringLiteral("理财"), QStringLiteral("VIP"),
                          QStringLiteral("重点"), QStringLiteral("现货商")},
                         QStringLiteral("客户类型"), Panel);
    edGoods = Named(new QLineEdit(Panel), QStringLiteral("edGoods"));
    edGoods->setReadOnly(true);
    SpeedButton1 = Named(new QToolButton(Panel), QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("…"));
    edMo = ChoiceBox(QStringLiteral("edMo"), CodedText::Items(CodedText::TCode::Mo), QStringLiteral("QQ状态"),
                     Panel);
    edProperty = ChoiceBox(QStringLiteral("edProperty"), CodedText::Items(CodedText::TCode::Property),
                           QStringLiteral("客户性质"), Panel);
    edMarketType = ChoiceBox(QStringLiteral("edMarketType"), CodedText::Items(CodedText::TCode::MarketType),
                             QStringLiteral("市场分类"), Panel);
    cmbbt = Named(new QComboBox(Panel), QStringLiteral("cmbbt"));
    cmbbt->addItems({QStringLiteral("之间"), QStringLiteral("大于"), QStringLiteral("小于"),
                     QStringLiteral("等于"), QString()});
    // The trailing empty item is selected by default and means no capital condition. Filter passes
    // the operator's text as CapitalOp.
    cmbbt->setCurrentIndex(cmbbt->count() - 1);
    edm1 = Named(new QLineEdit(Panel), QStringLiteral("edm1"));
    edm2 = Named(new QLineEdit(Panel), QStringLiteral("edm2"));
    wwDBLookupCombo1 = Named(new QComboBox(Panel), QStringLiteral("wwDBLookupCombo1"));
    wwDBLookupCombo1->setToolTip(QStringLiteral("所属部门"));
    SpeedButton2 = Named(new QToolButton(Panel), QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("清空"));
    SpeedButton2->setToolTip(QStringLiteral("清空查询条件"));
    BitBtn1 = Named(new QPushButton(QStringLiteral("查询"), Panel), QStringLiteral("BitBtn1"));
    RzBitBtn1 = Named(new QPushButton(QStringLiteral("刷新"), Panel), QStringLiteral("RzBitBtn1"));
    btnAdd = Named(new QPushButton(QStringLiteral("新增"), Panel), QStringLiteral("btnAdd"));
    RzBitBtn3 = Named(new QPushButton(QStringLiteral("跟进报告"), Panel), QStringLiteral("RzBitBtn3"));
    RzBitBtn2 = Named(new QPushButton(QStringLiteral("上线统计"), Panel), QStringLiteral("RzBitBtn2"));
    for (QLineEdit* bound : {edm1, edm2})
        bound->setMaximumWidth(70);

    auto* grid = new QGridLayout(Panel);
    // Each labelled control takes two grid columns: the label goes at 2×Column and the control at
    // 2×Column+1. For example, Column 4 gives columns 8 and 9, so SpeedButton2 at column 10
    // follows 截止日期. The label is returned so callers can point its buddy elsewhere or hide it.
    const auto add = [grid, Panel](int Row, int Column, const QString& Label, QWidget* Control) {
        auto* label = new QLabel(Label, Panel);
        label->setBuddy(Control);
        grid->addWidget(label, Row, Column * 2, Qt::AlignRight);
        grid->addWidget(Control, Row, Column * 2 + 1);
        return label;
    };
    add(0, 0, QStringLiteral("人员"), edBOperId);
    add(0, 1, QStringLiteral("客户"), edCustName);
    add(0, 2, QStringLiteral("日期类型"), edDateType);
    add(0, 3, QStringLiteral("开始日期"), dpStart);
    add(0, 4, QStringLiteral("截止日期"), dpEnd);
    grid->addWidget(SpeedButton2, 0, 10);
    add(1, 0, QStringLiteral("客户类型"), edCstate);
    auto* goods = new QHBoxLayout;
    goods->setContentsMargins(0, 0, 0, 0);
    goods->addWidget(edGoods);
    goods->addWidget(SpeedButton1);
    auto* goodsBox = new QWidget(Panel);
    goodsBox->setLayout(goods);
    // The buddy is pointed at the button because the plain container widget cannot take focus.
    add(1, 1, QStringLiteral("交易品种"), goodsBox)->setBuddy(SpeedButton1);
    add(1, 2, QStringLiteral("QQ状态"), edMo);
    add(1, 3, QStringLiteral("客户性质"), edProperty);
    add(1, 4, QStringLiteral("市场分类"), edMarketType);
    auto* capital = new QHBoxLayout;
    capital->setContentsMargins(0, 0, 0, 0);
    capital->addWidget(cmbbt);
    capital->addWidget(edm1);
    capital->addWidget(new QLabel(QStringLiteral("—"), Panel));
    capital->addWidget(edm2);
    capital->addWidget(new QLabel(QStringLiteral("万元"), Panel));
    auto* capitalBox = new QWidget(Panel);
    capitalBox->setLayout(capital);
    add(2, 0, QStringLiteral("资金量"), capitalBox)->setBuddy(cmbbt);
    QLabel* deptLabel = add(2, 1, QStringLiteral("所属部门"), wwDBLookupCombo1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {BitBtn1, RzBitBtn1, btnAdd, RzBitBtn3, RzBitBtn2})
        buttons->addWidget(button);
    buttons->addStretch();
    // The button row starts at grid column 4, beside the 所属部门 control at column 3, and spans up to
    // column 10.
    grid->addLayout(buttons, 2, 4, 1, 7);
    grid->setColumnStretch(3, 1);

    const TLoginContext& context = LoginContext();
    const bool manages = TVisibilityRule::MayManageCustomers(context.CurUserType);
    btnAdd->setVisible(manages);
    // The department filter is shown only to admins, which matches Filter reading the department
    // only for admins.
    deptLabel->setVisible(context.CurIsAdmin);
    wwDBLookupCombo1->setVisible(context.CurIsAdmin);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmCustomer::Search);
    connect(edCustName, &QLineEdit::returnPressed, this, &TfrmCustomer::Search);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TfrmCustomer::Refresh);
    connect(SpeedButton2, &QToolButton::clicked, this, &TfrmCustomer::ClearConditions);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmCustomer::ChooseGoods);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TfrmCustomer::ShowLoginChart);
    // Opening without a No makes the record dialog create a new customer on its first page.
    connect(btnAdd, &QPushButton::clicked, this, [this] { OpenRecord(std::nullopt, 0); });
    connect(RzBitBtn3, &QPushButton::clicked, this, &TfrmCustomer::ShowTraceReport);
}

void TfrmCustomer::BuildGridMenu()
{
    PopupMenu1 = Named(new QMenu(this), QStringLiteral("PopupMenu1"));
    N3 = Named(PopupMenu1->addAction(QStringLiteral("客户跟进")), QStringLiteral("N3"));
    N4 = Named(PopupMenu1->addAction(QStringLiteral("更换所属人员")), QStringLiteral("N4"));
    N5 = Named(PopupMenu1->addAction(QStringLiteral("上下线日志")), QStringLiteral("N5"));
    N1 = Named(PopupMenu1->addAction(QStringLiteral("修改")), QStringLiteral("N1"));
    N2 = Named(PopupMenu1->addAction(QStringLiteral("删除")), QStringLiteral("N2"));
    const bool manages = TVisibilityRule::MayManageCustomers(LoginContext().CurUserType);
    // Owner change and delete are hidden for users who may not manage customers. Double-click and
    // 修改 open page 0 of the current row, and 客户跟进 opens page 1.
    N4->setVisible(manages);
    N2->setVisible(manages);
    connect(N3, &QAction::triggered, this, [this] { OpenCurrentRecord(1); });
    connect(N4, &QAction::triggered, this, &TfrmCustomer::ChangeOwner);
    connect(N1, &QAction::triggered, this, [this] { OpenCurrentRecord(0); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { OpenCurrentRecord(0); });
    connect(N5, &QAction::triggered, this, &TfrmCustomer::ShowLoginLogOfCurrent);
    connect(N2, &QAction::triggered, this, &TfrmCustomer::DeleteSelected);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& Position) {
        // An item view reports the context-menu position in viewport coordinates, so it is mapped
        // from the viewport, not the grid.
        PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(Position));
    });
}

void TfrmCustomer::Initialise()
{
    dpStart->setDate(QDate::currentDate());
    dpEnd->setDate(QDate::currentDate());
    const TLoginContext& context = LoginContext();

    QString error;
    if (TVisibilityRule::MayManageCustomers(context.CurUserType)) {
        edBOperId->addItem(QString());
        // Each owner keeps its OperID as item data, and Filter reads that data rather than the
        // shown text. The empty first item therefore yields an empty owner.
        for (const TOperatorChoice& choice : FDm.OwnerChoices(context, &error))
            edBOperId->addItem(choice.OperID + QStringLiteral("  ") + choice.OperName + QStringLiteral("  ") +
                                   choice.DeptID,
                               choice.OperID);
        edBOperId->setEnabled(true);
    }
    // The department list is loaded only when the owner list reported no error. Whichever load
    // fails, a single message shows the error.
    if (context.CurIsAdmin && error.isEmpty()) {
        wwDBLookupCombo1->addItem(QString());
        for (const QPair<QString, QString>& dept : FDm.Departments(&error))
            wwDBLookupCombo1->addItem(dept.first + QStringLiteral("  ") + dept.second, dept.first);
    }
    if (!error.isEmpty())
        QMessageBox::critical(this, QStringLiteral("提示"), error);

    // The base query is kept apart from FCustomerSql, which is the condition every reload re-runs.
    FCustomerBaseSql = TCustomerQuery(FDm.Dialect(), context).Base();
    FCustomerSql = FCustomerBaseSql;
    OpenCustomers(FCustomerSql);
    edCustName->setFocus();
}

TCustomerFilter TfrmCustomer::Filter() const
{
    TCustomerFilter filter;
    filter.OwnerID = edBOperId->currentData().toString();
    filter.Text = edCustName->text();
    filter.DateKind = edDateType->currentText();
    filter.Start = dpStart->date();
    filter.End = dpEnd->date();
    filter.CustomerState = edCstate->currentText();
    filter.Goods = edGoods->text();
    // For each coded list, the index minus one is its code, so -1 means no condition.
    filter.Mo = edMo->currentIndex() - 1;
    filter.CapitalOp = cmbbt->currentText();
    filter.Capital1 = edm1->text();
    filter.Capital2 = edm2->text();
    filter.Property = edProperty->currentIndex() - 1;
    filter.MarketType = edMarketType->currentIndex() - 1;
    // For non-admins DeptID keeps its default, so no department condition is applied.
    if (LoginContext().CurIsAdmin)
        filter.DeptID = wwDBLookupCombo1->currentData().toString();
    return filter;
}

void TfrmCustomer::Search()
{
    QString error;
    const std::optional<TSqlCondition> query =
        TCustomerQuery(FDm.Dialect(), LoginContext()).Search(Filter(), &error);
    // On a rejected filter FCustomerSql keeps the previous condition, so Refresh still reloads the
    // earlier result.
    if (!query) {
        QMessageBox::warning(this, QStringLiteral("提示"), error);
        return;
    }
    FCustomerSql = *query;
    OpenCustomers(FCustomerSql);
}

void TfrmCustomer::Refresh()
{
    // Re-runs the last accepted condition, not the current panel contents.
    OpenCustomers(FCustomerSql);
}

void TfrmCustomer::ClearConditions()
{
    // 市场分类, the capital controls and the department stay as they are.
    edBOperId->setCurrentIndex(0);
    // The date pickers are left as they are too, and nothing is reloaded until 查询.
    edCstate->setCurrentIndex(0);
    edCustName->clear();
    edGoods->clear();
    edGoods->setToolTip(QString());
    edDateType->setCurrentIndex(0);
    edMo->setCurrentIndex(0);
    edProperty->setCurrentIndex(0);
}

void TfrmCustomer::ChooseGoods()
{
    // PickGoods starts from the current code text and returns the new one; the tooltip lists the
    // names of those codes.
    edGoods->setText(PickGoods(FDm, edGoods->text(), this));
    edGoods->setToolTip(FDm.GoodsCodesToNames(edGoods->text()));
}

bool TfrmCustomer::OpenCustomers(const TSqlCondition& Query)
{
    // Other CRM windows close the shared connection when they close.
    if (!FDm.EnsureCrmConnection(this)) {
        FRows->Clear();
        ShowCountAndTotal();
        return false;
    }
    QSqlQuery query(FDm.Database());
    // The stored condition carries no ordering; the order clause is appended on each run. Rows are
    // read once by Load, so a forward-only query is enough.
    query.setForwardOnly(true);
    const bool ok = Exec(query, {Query.Sql + TCustomerQuery::OrderClause(), Query.Values});
    if (ok)
        FRows->Load(query);
    else
        FRows->Clear();
    // The totals are updated before any error message, so while the message is up the grid shows
    // the cleared count.
    ShowCountAndTotal();
    if (!ok)
        QMessageBox::critical(this, QStringLiteral("提示"), query.lastError().text());
    return ok;
}

void TfrmCustomer::ShowCountAndTotal()
{
    // The count comes from the model. The total is a separate query built from FCustomerSql, which
    // is the condition every caller of OpenCustomers here passes.
    edRdCount->setText(QString::number(FRows->rowCount()));
    edMoneysTotal->clear();
    // With no rows the total query is skipped, and the total box stays empty.
    if (FRows->rowCount() == 0)
        return;
    QSqlQuery query(FDm.Database());
    query.setForwardOnly(true);
    if (!Exec(query, TCustomerQuery::Total(FCustomerSql)) || !query.next()) {
        QMessageBox::critical(this, QStringLiteral("提示"), query.lastError().text());
        return;
    }
    // A NULL sum leaves the total box empty.
    if (!query.isNull(0))
        edMoneysTotal->setText(query.value(0).toString());
}

bool TfrmCustomer::HasSelection()
{
    if (!DBGrid1->SelectedRows().isEmpty())
        return true;
    // Shows the message itself, so callers just return on false.
    QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请选择客户！"));
    return false;
}

void TfrmCustomer::DeleteSelected()
{
    if (!HasSelection() || !FDm.EnsureCrmConnection(this))
        return;
    const QList<int> rows = DBGrid1->SelectedRows();
    const QString question = QStringLiteral("您正在删除") + QString::number(rows.size()) +
                             QStringLiteral("条客户记录，该客户的所有跟进记录也将被删除，确认要删除吗？");
    if (QMessageBox::question(this, QStringLiteral("删除"), question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    QList<int> nos;
    // Collects the No of every selected row, not only the current one.
    for (const int row : rows)
        nos.append(FRows->Value(row, QStringLiteral("No")).toInt());
    QString error;
    if (!DeleteCustomers(nos, &error))
        QMessageBox::critical(this, QStringLiteral("提示"), error);
    // The grid is reloaded whether or not deleting succeeded, so after a rollback the rows are
    // still shown.
    OpenCustomers(FCustomerSql);
}

bool TfrmCustomer::DeleteCustomers(const QList<int>& Nos, QString* Error)
{
    QSqlDatabase db = FDm.Database();
    // All deletes share one transaction. For each No, the customer row and then its follow-ups are
    // deleted, and the first failed prepare or exec stops the loop, rolls everything back and
    // returns false. With an empty list, an empty transaction is committed and true is returned.
    if (!db.transaction()) {
        *Error = db.lastError().text();
        return false;
    }
    // The statements outlive the rollback: PostgreSQL refuses to free them inside a failed transaction.
    QSqlQuery customer(db);
    QSqlQuery traces(db);
    bool ok = customer.prepare(QStringLiteral("DELETE FROM t_customer WHERE No = ?")) &&
              traces.prepare(QStringLiteral("DELETE FROM t_custtrace WHERE CustNo = ?"));
    for (auto no = Nos.cbegin(); ok && no != Nos.cend(); ++no) {
        // Each pass binds the single placeholder of both statements again, this time with the
        // current No.
        customer.addBindValue(*no);
        traces.addBindValue(*no);
        ok = customer.exec() && traces.exec();
    }
    if (ok && db.commit())
        return true;
    *Error = customer.lastError().isValid() ? customer.lastError().text()
             : traces.lastError().isValid() ? traces.lastError().text()
                                            : db.lastError().text();
    db.rollback();
    return false;
}

int TfrmCustomer::CurrentRow() const
{
    // Uses the current index's row, then the first selected row, and gives -1 when there is
    // neither.
    return DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row()
                                             : DBGrid1->SelectedRows().value(0, -1);
}

void TfrmCustomer::ShowLoginLogOfCurrent()
{
    if (!HasSelection())
        return;
    TfrmLoginLog::ShowLoginLog(FDm, FRows->Value(CurrentRow(), QStringLiteral("OperID")).toString(), this);
}

void TfrmCustomer::OpenCurrentRecord(int Page)
{
    if (!HasSelection())
        return;
    OpenRecord(FRows->Value(CurrentRow(), QStringLiteral("No")).toInt(), Page);
}

void TfrmCustomer::OpenRecord(std::optional<int> No, int Page)
{
    // The row shown before the dialog is remembered by its No rather than its index, because
    // reloading can reorder or drop rows.
    const int current = CurrentRow();
    const QVariant shown = current >= 0 ? FRows->Value(current, QStringLiteral("No")) : QVariant();
    TfrmCustAdd record(FDm, No, Page, this);
    const bool saved = record.exec() == QDialog::Accepted && record.SavedNo() != 0;
    // Follow-ups are stored as they are made, so the list is read again even after 取消; the saved
    // customer, or else the one shown before, stays the current one.
    OpenCustomers(FCustomerSql);
    // RowOf gives -1 when that No is no longer in the result, for example after it is deleted or
    // filtered out, and then no row is selected here.
    const int row = FRows->RowOf(QStringLiteral("No"), saved ? QVariant(record.SavedNo()) : shown);
    if (row >= 0)
        DBGrid1->selectRow(row);
}

void TfrmCustomer::ChangeOwner()
{
    if (!HasSelection())
        return;
    QList<QPair<int, QString>> customers;
    for (const int row : DBGrid1->SelectedRows()) {
        const QString name = FRows->Value(row, QStringLiteral("CustName")).toString();
        // Each customer goes to the dialog as its No and a display name; when CustName is empty,
        // the company name stands in.
        customers.append({FRows->Value(row, QStringLiteral("No")).toInt(),
                          name.isEmpty() ? FRows->Value(row, QStringLiteral("Corp")).toString() : name});
    }
    TfrmUpdateCust dialog(FDm, customers, this);
    // The grid is reloaded only when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted)
        OpenCustomers(FCustomerSql);
}

void TfrmCustomer::ShowTraceReport()
{
    // Passes the owner and department item data. For non-admins the department list is never
    // filled, so an empty string is passed.
    TfrmTraceList report(FDm, edBOperId->currentData().toString(), wwDBLookupCombo1->currentData().toString(),
                         this);
    report.exec();
}

void TfrmCustomer::ShowLoginChart()
{
    // Checks the connection first, then charts logins for the chosen owner over the panel's date
    // range.
    if (!FDm.EnsureCrmConnection(this))
        return;
    TfrmLoginchart chart(FDm, edBOperId->currentData().toString(), dpStart->date(), dpEnd->date(), this);
    chart.exec();
}
