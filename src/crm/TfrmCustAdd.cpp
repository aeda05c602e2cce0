/*
 * Dialog that edits one customer record, either a new one or one loaded by number. Each field
 * widget is registered under its column name in a map by kind (edits, memos, dates, coded radios
 * or lists) and also in FFieldWidgets, which Confirm uses to focus the field a problem names.
 * ShowRecord copies the record into the widgets, and ReadRecord copies them back just before Check
 * and Save in Confirm. The follow-up page appears only for a saved record; it lists the record's
 * traces, and adding, editing or deleting one always ends by reloading the list from the database.
 */
#include "TfrmCustAdd.h"

#include "TCrmRowsModel.h"
#include "TLoginContext.h"
#include "TVisibilityRule.h"
#include "TdmMain.h"
#include "TfrmCustTrace.h"
#include "TfrmGoods.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// A date edit cannot be empty: its minimum date stands for "no date" and shows blank.
const QDate NoDate(1900, 1, 1);

// An invalid stored value, from NULL or an unreadable date, shows as NoDate, which AddDate renders
// blank.
void ShowDate(QDateEdit* Edit, const QVariant& Stored)
{
    const QDateTime value = TCustomerRecord::StoredDateTime(Stored);
    Edit->setDate(value.isValid() ? value.date() : NoDate);
}

// An unchanged day keeps the stored time of day.
QVariant DateValue(const QDateEdit* Edit, const QVariant& Stored)
{
    // NoDate maps back to a typed null QDateTime, so the column is stored as NULL.
    if (Edit->date() == NoDate)
        return QVariant(QMetaType::fromType<QDateTime>());
    const QDateTime stored = TCustomerRecord::StoredDateTime(Stored);
    // For example, a stored value of day D at 14:30 with day D still in the edit keeps 14:30.
    // Picking another day stores that day at midnight.
    return stored.isValid() && stored.date() == Edit->date() ? stored : Edit->date().startOfDay();
}

// A NULL number would read as "0".
QString ShownText(const QVariant& Stored)
{
    return Stored.isNull() ? QString() : Stored.toString();
}

QVariant NullableText(const QString& Text)
{
    // An empty text becomes a typed null QString, so the column is stored as NULL rather than as
    // an empty string.
    return Text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(Text);
}

// Puts Value into Combo, adding it when the choices lack it so it is never lost.
void SelectValue(QComboBox* Combo, const QString& Value)
{
    int index = Combo->findData(Value);
    if (index < 0) {
        // The item's text and its data are both Value, so an owner missing from the choices shows
        // as its raw id.
        Combo->addItem(Value, Value);
        index = Combo->count() - 1;
    }
    Combo->setCurrentIndex(index);
}

const char* const CodedTextProperty = "kvCodedText";

} // namespace

QString TfrmCustAdd::TCodedControl::Text() const
{
    // Exactly one of List or Radios is set, by AddList or AddRadios. With radios, no checked
    // button gives an empty text.
    if (List)
        return List->currentText();
    QAbstractButton* checked = Radios->checkedButton();
    return checked ? checked->property(CodedTextProperty).toString() : QString();
}

void TfrmCustAdd::TCodedControl::SetText(const QString& Text) const
{
    if (List) {
        // findText gives -1 for a text the list lacks, and index -1 leaves the combo with no
        // selection.
        List->setCurrentIndex(List->findText(Text));
        return;
    }
    // An exclusive group will not let its checked button be unchecked. Turning exclusivity off for
    // the loop allows all buttons to end up unchecked when Text matches none of them.
    Radios->setExclusive(false);
    for (QAbstractButton* button : Radios->buttons())
        button->setChecked(button->property(CodedTextProperty).toString() == Text);
    Radios->setExclusive(true);
}

// FRecord starts as a new record and is replaced only when Load succeeds. A failed load leaves the
// error in FLoadError for showEvent to report.
TfrmCustAdd::TfrmCustAdd(TdmMain& Dm, std::optional<int> CustomerNo, int Page, QWidget* Parent)
    : QDialog(Parent), FDm(Dm), FRecord(TCustomerRecord::New(LoginContext()))
{
    setWindowTitle(QStringLiteral("客户信息"));
    if (CustomerNo) {
        if (std::optional<TCustomerRecord> record = TCustomerRecord::Load(FDm, *CustomerNo, &FLoadError))
            FRecord = *record;
    }

    FPages = new QTabWidget(this);
    FPages->addTab(BuildBasicPage(), QStringLiteral("基本资料"));
    FPages->addTab(BuildTracePage(), QStringLiteral("跟进资料"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* confirm = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("BitBtn1"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    // With auto-default off, neither button becomes the default that Enter presses when it has
    // focus.
    confirm->setAutoDefault(false);
    cancel->setAutoDefault(false);
    // Confirm is wired to clicked instead of to the box's accepted signal, so the dialog is
    // accepted only by Confirm after a successful save.
    connect(confirm, &QPushButton::clicked, this, &TfrmCustAdd::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FPages);
    layout->addWidget(buttons);

    // Filled before the trace page is shown, since the page title needs the record's display name.
    ShowRecord();
    const bool existing = FRecord.No().has_value();
    // Follow-ups need the customer's No, so the trace tab is hidden for a record not yet saved.
    // Page 1 selects that tab only for a saved record.
    FPages->setTabVisible(1, existing);
    if (existing) {
        plTrace->setTitle(FRecord.DisplayName());
        LoadTraces();
        if (Page == 1)
            FPages->setCurrentIndex(1);
    }
}

void TfrmCustAdd::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // std::exchange clears the error, so a second show does not repeat it. The zero-delay timer
    // shows the message and rejects only after showEvent has returned.
    if (!FLoadError.isEmpty()) {
        // A record that cannot be read is not offered for editing.
        const QString error = std::exchange(FLoadError, QString());
        QTimer::singleShot(0, this, [this, error] {
            QMessageBox::critical(this, QStringLiteral("错误"), error);
            reject();
        });
        return;
    }
    // CustName is always registered by BuildBasicPage, so this lookup finds a widget.
    if (FPages->currentIndex() == 0)
        FFieldWidgets.value(QStringLiteral("CustName"))->setFocus();
}

QLineEdit* TfrmCustAdd::AddEdit(const QString& Column, const QString& ObjectName)
{
    auto* edit = new QLineEdit(this);
    // Without an explicit name, the object name is "ed" followed by the column, for example edAge.
    edit->setObjectName(ObjectName.isEmpty() ? QLatin1String("ed") + Column : ObjectName);
    FEdits.insert(Column, edit);
    FFieldWidgets.insert(Column, edit);
    return edit;
}

QPlainTextEdit* TfrmCustAdd::AddMemo(const QString& Column)
{
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QLatin1String("mm") + Column);
    // Tab leaves the memo instead of inserting a tab character. The height cap keeps memos from
    // stretching the form.
    memo->setTabChangesFocus(true);
    memo->setMaximumHeight(72);
    FMemos.insert(Column, memo);
    FFieldWidgets.insert(Column, memo);
    return memo;
}

QDateEdit* TfrmCustAdd::AddDate(const QString& Column, const QString& ObjectName)
{
    auto* edit = new QDateEdit(this);
    edit->setObjectName(ObjectName.isEmpty() ? QLatin1String("dt") + Column : ObjectName);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The minimum date stands for "no date", and the special value text shows it as a blank.
    edit->setMinimumDate(NoDate);
    edit->setSpecialValueText(QStringLiteral(" "));
    FDates.insert(Column, edit);
    FFieldWidgets.insert(Column, edit);
    return edit;
}

QWidget* TfrmCustAdd::AddRadios(const QString& Column, CodedText::TCode Code)
{
    auto* box = new QWidget(this);
    box->setObjectName(QLatin1String("rg") + Column);
    // A row of choices keeps its height when the group around it grows.
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(box);
    for (const QString& text : CodedText::Items(Code)) {
        auto* button = new QRadioButton(text, box);
        // Each button carries its own choice text, which TCodedControl matches against instead of
        // relying on button order.
        button->setProperty(CodedTextProperty, text);
        group->addButton(button);
        row->addWidget(button);
    }
    row->addStretch();
    FCoded.append({Column, Code, group, nullptr});
    // Focusing a problem on this column focuses its first button. constFirst assumes
    // CodedText::Items returned at least one text.
    FFieldWidgets.insert(Column, group->buttons().constFirst());
    return box;
}

QComboBox* TfrmCustAdd::AddList(const QString& Column, CodedText::TCode Code)
{
    auto* list = new QComboBox(this);
    list->setObjectName(QLatin1String("cb") + Column);
    list->addItems(CodedText::Items(Code));
    FCoded.append({Column, Code, nullptr, list});
    FFieldWidgets.insert(Column, list);
    return list;
}

QWidget* TfrmCustAdd::BuildBasicPage()
{
    using CodedText::TCode;
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet1"));

    auto* account = new QGroupBox(QStringLiteral("账户"), page);
    auto* accountForm = new QFormLayout(account);
    dblcOperId = new QComboBox(account);
    dblcOperId->setObjectName(QStringLiteral("dblcOperId"));
    FFieldWidgets.insert(QStringLiteral("OperID"), dblcOperId);
    wwDBLookupCombo2 = new QComboBox(account);
    wwDBLookupCombo2->setObjectName(QStringLiteral("wwDBLookupCombo2"));
    FFieldWidgets.insert(QStringLiteral("BOperID"), wwDBLookupCombo2);
    // Only types 3 and 99 may change the account and the owner. For other users both combos are
    // filled but disabled.
    const bool manages = TVisibilityRule::MayManageCustomers(LoginContext().CurUserType);
    dblcOperId->setEnabled(manages);
    wwDBLookupCombo2->setEnabled(manages);
    accountForm->addRow(QStringLiteral("CTA账号"), dblcOperId);
    accountForm->addRow(QStringLiteral("所属人员"), wwDBLookupCombo2);
    accountForm->addRow(QStringLiteral("客户性质"), AddRadios(QStringLiteral("Property"), TCode::Property));
    accountForm->addRow(QStringLiteral("性格特征"), AddList(QStringLiteral("Trait"), TCode::Trait));

    auto* person = new QGroupBox(QStringLiteral("个人资料"), page);
    auto* personForm = new QFormLayout(person);
    personForm->addRow(QStringLiteral("姓名"),
                       AddEdit(QStringLiteral("CustName"), QStringLiteral("edCustName")));
    personForm->addRow(QStringLiteral("性别"), AddRadios(QStringLiteral("Sex"), TCode::Sex));
    personForm->addRow(QStringLiteral("生日"), AddDate(QStringLiteral("Birthday")));
    personForm->addRow(QStringLiteral("年龄"), AddEdit(QStringLiteral("Age")));
    personForm->addRow(QStringLiteral("身份证"), AddEdit(QStringLiteral("IdCard")));
    personForm->addRow(QStringLiteral("籍贯"), AddEdit(QStringLiteral("Place")));
    personForm->addRow(QStringLiteral("地址"), AddEdit(QStringLiteral("Addr")));
    personForm->addRow(QStringLiteral("手机1"), AddEdit(QStringLiteral("Mobile1")));
    personForm->addRow(QStringLiteral("手机2"), AddEdit(QStringLiteral("Mobile2")));
    personForm->addRow(QStringLiteral("固话1"), AddEdit(QStringLiteral("Phone1")));
    personForm->addRow(QStringLiteral("固话2"), AddEdit(QStringLiteral("Phone2")));
    personForm->addRow(QStringLiteral("备注"), AddMemo(QStringLiteral("PNotes")));

    auto* company = new QGroupBox(QStringLiteral("企业资料"), page);
    auto* companyForm = new QFormLayout(company);
    companyForm->addRow(QStringLiteral("企业名称"),
                        AddEdit(QStringLiteral("Corp"), QStringLiteral("edCorpCustName")));
    companyForm->addRow(QStringLiteral("联系人手机"), AddEdit(QStringLiteral("CorpMobile1")));
    companyForm->addRow(QStringLiteral("固话1"), AddEdit(QStringLiteral("CorpPhone1")));
    companyForm->addRow(QStringLiteral("固话2"), AddEdit(QStringLiteral("CorpPhone2")));
    companyForm->addRow(QStringLiteral("地址"), AddEdit(QStringLiteral("CorpAddr")));
    companyForm->addRow(QStringLiteral("负责人"), AddEdit(QStringLiteral("CorpCustName")));
    companyForm->addRow(QStringLiteral("联系人"), AddEdit(QStringLiteral("CorpConName")));
    companyForm->addRow(QStringLiteral("备注"), AddMemo(QStringLiteral("CNotes")));

    auto* trading = new QGroupBox(QStringLiteral("交易情况"), page);
    auto* tradingForm = new QFormLayout(trading);
    tradingForm->addRow(QStringLiteral("投资情况"), AddMemo(QStringLiteral("TradeNotes")));
    tradingForm->addRow(QStringLiteral("交易手法"),
                        AddList(QStringLiteral("TradeMethod"), TCode::TradeMethod));
    auto* goodsRow = new QHBoxLayout;
    edGoods = new QLineEdit(trading);
    edGoods->setObjectName(QStringLiteral("edGoods"));
    // The edit shows goods names. The codes that are saved live in FTradeGoods and change only
    // through PickTradeGoods.
    edGoods->setReadOnly(true);
    FFieldWidgets.insert(QStringLiteral("TradeGoods"), edGoods);
    auto* pickGoods = new QToolButton(trading);
    pickGoods->setObjectName(QStringLiteral("SpeedButton1"));
    pickGoods->setText(QStringLiteral("…"));
    connect(pickGoods, &QToolButton::clicked, this, &TfrmCustAdd::PickTradeGoods);
    goodsRow->addWidget(edGoods);
    goodsRow->addWidget(pickGoods);
    tradingForm->addRow(QStringLiteral("交易品种"), goodsRow);
    tradingForm->addRow(QStringLiteral("资金量（万元）"), AddEdit(QStringLiteral("Moneys")));
    tradingForm->addRow(QStringLiteral("是否现货商"), AddRadios(QStringLiteral("IfStock"), TCode::YesNo));
    tradingForm->addRow(QStringLiteral("QQ号码"), AddEdit(QStringLiteral("qq")));
    tradingForm->addRow(QStringLiteral("QQ状态"), AddRadios(QStringLiteral("Mo"), TCode::Mo));

    auto* state = new QGroupBox(QStringLiteral("客户状态"), page);
    auto* stateForm = new QFormLayout(state);
    stateForm->addRow(QStringLiteral("是否重点"), AddRadios(QStringLiteral("IfKestrovan"), TCode::YesNo));
    stateForm->addRow(QStringLiteral("理财"), AddRadios(QStringLiteral("IfCapiManage"), TCode::YesNo));
    stateForm->addRow(QStringLiteral("是否开户"), AddRadios(QStringLiteral("IfTrade"), TCode::YesNo));
    stateForm->addRow(QStringLiteral("注册日期"),
                      AddDate(QStringLiteral("RegDate"), QStringLiteral("dtRegDate")));
    stateForm->addRow(QStringLiteral("开户日期"), AddDate(QStringLiteral("OpenDate")));
    stateForm->addRow(QStringLiteral("市场分类"), AddList(QStringLiteral("MarketType"), TCode::MarketType));

    // The account group sits top left with the person group below it over two rows. The company
    // group spans rows 0 and 1 of the middle column, the state group sits under it, and the
    // trading group fills the right column.
    auto* grid = new QGridLayout(page);
    grid->addWidget(account, 0, 0);
    grid->addWidget(person, 1, 0, 2, 1);
    grid->addWidget(company, 0, 1, 2, 1);
    grid->addWidget(state, 2, 1);
    grid->addWidget(trading, 0, 2, 3, 1);
    return page;
}

QWidget* TfrmCustAdd::BuildTracePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet2"));
    plTrace = new QGroupBox(page);
    plTrace->setObjectName(QStringLiteral("plTrace"));

    edRdCount = new QLineEdit(plTrace);
    edRdCount->setObjectName(QStringLiteral("edRdCount"));
    edRdCount->setReadOnly(true);
    auto* add = new QPushButton(QStringLiteral("新增"), plTrace);
    add->setObjectName(QStringLiteral("RzBitBtn1"));
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &TfrmCustAdd::AddTrace);

    // The grid shows only the date and the content. LoadTraces fills the model from SelectTraces,
    // whose rows also carry No, which EditTrace and DeleteTrace read.
    FTraces = new TCrmRowsModel({{QStringLiteral("tracedate"), QStringLiteral("跟进日期"), std::nullopt},
                                 {QStringLiteral("tracecont"), QStringLiteral("跟进内容"), std::nullopt}},
                                this);
    grdTrace = new QTableView(plTrace);
    grdTrace->setObjectName(QStringLiteral("grdTrace"));
    grdTrace->setModel(FTraces);
    grdTrace->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTrace->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTrace->setSelectionMode(QAbstractItemView::SingleSelection);
    grdTrace->setWordWrap(true);
    grdTrace->verticalHeader()->hide();
    grdTrace->horizontalHeader()->setStretchLastSection(true);
    grdTrace->setContextMenuPolicy(Qt::CustomContextMenu);
    // EditTrace takes no arguments and always works on the grid's current row, not on the clicked
    // index.
    connect(grdTrace, &QTableView::doubleClicked, this, &TfrmCustAdd::EditTrace);

    FTraceMenu = new QMenu(grdTrace);
    FTraceEdit = FTraceMenu->addAction(QStringLiteral("修改"), this, &TfrmCustAdd::EditTrace);
    FTraceEdit->setObjectName(QStringLiteral("actTraceEdit"));
    FTraceDelete = FTraceMenu->addAction(QStringLiteral("删除"), this, &TfrmCustAdd::DeleteTrace);
    FTraceDelete->setObjectName(QStringLiteral("actTraceDelete"));
    // The menu's items are re-enabled from FHasTraces each time it opens.
    connect(FTraceMenu, &QMenu::aboutToShow, this, &TfrmCustAdd::UpdateTraceMenu);
    connect(grdTrace, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& At) { FTraceMenu->popup(grdTrace->viewport()->mapToGlobal(At)); });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("跟进次数"), plTrace));
    top->addWidget(edRdCount);
    top->addStretch();
    top->addWidget(add);
    auto* traceLayout = new QVBoxLayout(plTrace);
    traceLayout->addLayout(top);
    traceLayout->addWidget(grdTrace);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(plTrace);
    return page;
}

void TfrmCustAdd::FillAccountChoices()
{
    dblcOperId->clear();
    // The leading empty item stands for "no account" and is stored as NULL by ReadRecord.
    dblcOperId->addItem(QString(), QString());
    // The record's own account is in use by the record itself, so the unused ones lack it.
    const QString own = FRecord.Value(QStringLiteral("OperID")).toString();
    // The record's own account goes in at index 1, shown by its id alone, so it stays selectable
    // even though UnusedAccounts leaves it out.
    if (!own.isEmpty())
        dblcOperId->addItem(own, own);
    for (const TOperatorChoice& account : TCustomerRecord::UnusedAccounts(FDm, LoginContext()))
        dblcOperId->addItem(QStringLiteral("%1 %2").arg(account.OperID, account.OperName), account.OperID);
    dblcOperId->setCurrentIndex(own.isEmpty() ? 0 : 1);

    wwDBLookupCombo2->clear();
    wwDBLookupCombo2->addItem(QString(), QString());
    // OwnerChoices is empty for users other than types 3 and 99, so for them the list holds the
    // blank item plus the stored owner that SelectValue adds.
    for (const TOperatorChoice& owner : FDm.OwnerChoices(LoginContext()))
        wwDBLookupCombo2->addItem(QStringLiteral("%1 %2").arg(owner.OperID, owner.OperName), owner.OperID);
    SelectValue(wwDBLookupCombo2, FRecord.Value(QStringLiteral("BOperID")).toString());
}

void TfrmCustAdd::ShowRecord()
{
    for (auto it = FEdits.cbegin(); it != FEdits.cend(); ++it)
        it.value()->setText(ShownText(FRecord.Value(it.key())));
    for (auto it = FMemos.cbegin(); it != FMemos.cend(); ++it)
        it.value()->setPlainText(ShownText(FRecord.Value(it.key())));
    for (auto it = FDates.cbegin(); it != FDates.cend(); ++it)
        ShowDate(it.value(), FRecord.Value(it.key()));
    // A stored code becomes its display text through CodedText::ToText before it is matched
    // against the radios or list items.
    for (const TCodedControl& control : std::as_const(FCoded))
        control.SetText(CodedText::ToText(control.Code, FRecord.Value(control.Column)));
    // This has to run after the generic fields, since the account and owner combos are rebuilt
    // from scratch here.
    FillAccountChoices();
    FTradeGoods = FRecord.Value(QStringLiteral("TradeGoods")).toString();
    ShowGoods();
}

void TfrmCustAdd::ReadRecord()
{
    for (auto it = FEdits.cbegin(); it != FEdits.cend(); ++it)
        FRecord.SetValue(it.key(), NullableText(it.value()->text()));
    for (auto it = FMemos.cbegin(); it != FMemos.cend(); ++it)
        FRecord.SetValue(it.key(), NullableText(it.value()->toPlainText()));
    // The record's current value is passed in so that an unchanged day keeps its stored time of
    // day.
    for (auto it = FDates.cbegin(); it != FDates.cend(); ++it)
        FRecord.SetValue(it.key(), DateValue(it.value(), FRecord.Value(it.key())));
    for (const TCodedControl& control : std::as_const(FCoded)) {
        // A stored code outside the list shows as another text; it stays until a choice is made.
        const QString text = control.Text();
        // The control's text is written back only when it differs from the text of the stored
        // code, so an untouched control leaves the stored value exactly as it was.
        if (text != CodedText::ToText(control.Code, FRecord.Value(control.Column)))
            FRecord.SetValue(control.Column, CodedText::FromText(control.Code, text));
    }
    // Combo data, not display text, holds the account ids; the blank item becomes NULL.
    FRecord.SetValue(QStringLiteral("OperID"), NullableText(dblcOperId->currentData().toString()));
    FRecord.SetValue(QStringLiteral("BOperID"), NullableText(wwDBLookupCombo2->currentData().toString()));
    FRecord.SetValue(QStringLiteral("TradeGoods"), NullableText(FTradeGoods));
}

void TfrmCustAdd::ShowGoods()
{
    // Blank codes show nothing without querying t_goods.
    edGoods->setText(FTradeGoods.isEmpty() ? QString() : FDm.GoodsCodesToNames(FTradeGoods));
}

void TfrmCustAdd::PickTradeGoods()
{
    // The codes PickGoods returns replace FTradeGoods, and the edit then shows their names.
    FTradeGoods = PickGoods(FDm, FTradeGoods, this);
    ShowGoods();
}

void TfrmCustAdd::Confirm()
{
    ReadRecord();
    if (const std::optional<TCustomerRecord::TProblem> problem = FRecord.Check()) {
        QMessageBox::information(this, QStringLiteral("提示"), problem->Message);
        // Every checked column sits on the basic page, so that page is brought forward before its
        // widget gets focus. A column with no registered widget only gets the message.
        if (QWidget* field = FFieldWidgets.value(problem->Column)) {
            FPages->setCurrentIndex(0);
            field->setFocus();
        }
        return;
    }
    if (QMessageBox::question(this, QStringLiteral("保存"), QStringLiteral("确认保存？"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    QString error;
    if (!FRecord.Save(FDm, &error)) {
        QMessageBox::critical(this, QStringLiteral("错误"), error);
        return;
    }
    // After Save, a new record has its No, which callers read from FSavedNo once the dialog is
    // accepted.
    FSavedNo = *FRecord.No();
    accept();
}

void TfrmCustAdd::LoadTraces()
{
    QSqlQuery query(FDm.Database());
    query.setForwardOnly(true);
    QString error;
    // Only called for a saved record, so No has a value. A failed select clears the grid instead
    // of keeping stale rows.
    if (TCustomerRecord::SelectTraces(*FRecord.No(), query, &error))
        FTraces->Load(query);
    else
        FTraces->Clear();
    FHasTraces = FTraces->rowCount() > 0;
    edRdCount->setText(QString::number(FTraces->rowCount()));
    grdTrace->resizeRowsToContents();
    // Rows come newest first, so the current row starts on the newest follow-up.
    if (FHasTraces)
        grdTrace->setCurrentIndex(FTraces->index(0, 0));
    UpdateTraceMenu();
    // During the constructor the dialog is not yet visible, so a load error there produces no
    // message box.
    if (!error.isEmpty() && isVisible())
        QMessageBox::critical(this, QStringLiteral("错误"), error);
}

void TfrmCustAdd::UpdateTraceMenu()
{
    FTraceEdit->setEnabled(FHasTraces);
    FTraceDelete->setEnabled(FHasTraces);
}

void TfrmCustAdd::AddTrace()
{
    // A new follow-up has no No, belongs to this customer and starts with an invalid date and
    // empty text for TfrmCustTrace to fill. The list is reloaded only when that dialog is
    // accepted.
    TfrmCustTrace trace(FDm, {std::nullopt, *FRecord.No(), QDateTime(), QString()}, this);
    if (trace.exec() == QDialog::Accepted)
        LoadTraces();
}

void TfrmCustAdd::EditTrace()
{
    const int row = grdTrace->currentIndex().row();
    // A row below 0 means the grid has no current index, so nothing is edited.
    if (!FHasTraces || row < 0)
        return;
    TfrmCustTrace trace(FDm,
                        {FTraces->Value(row, QStringLiteral("No")).toInt(), *FRecord.No(),
                         TCustomerRecord::StoredDateTime(FTraces->Value(row, QStringLiteral("tracedate"))),
                         FTraces->Value(row, QStringLiteral("tracecont")).toString()},
                        this);
    if (trace.exec() == QDialog::Accepted)
        LoadTraces();
}

void TfrmCustAdd::DeleteTrace()
{
    const int row = grdTrace->currentIndex().row();
    if (!FHasTraces || row < 0)
        return;
    if (QMessageBox::question(this, QStringLiteral("删除"), QStringLiteral("您正在删除一条记录!"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    QString error;
    if (!TCustomerRecord::DeleteTrace(FDm, FTraces->Value(row, QStringLiteral("No")).toInt(), &error))
        QMessageBox::critical(this, QStringLiteral("错误"), error);
    // The list is reloaded even after a failed delete, so the grid always shows what the database
    // holds.
    LoadTraces();
}
