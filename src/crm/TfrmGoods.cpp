/*
 * Builds a checkable list of products read through Dm.Goods and ticks those whose code appears in
 * the incoming comma list. The result comes back as a new comma list of the ticked codes. The
 * constructor fills the list at once, so a read error is already known before exec. PickGoods
 * checks LoadError first and returns the original codes on error or cancel. Confirm writes the
 * result into the hidden edCodes before accepting.
 */
#include "TfrmGoods.h"

#include "CommaList.h"
#include "TdmMain.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmGoods::TfrmGoods(TdmMain& Dm, const QString& Codes, QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("交易品种"));

    lvModule = new QTreeWidget(this);
    lvModule->setObjectName(QStringLiteral("lvModule"));
    lvModule->setRootIsDecorated(false);
    lvModule->setHeaderLabels(
        {QStringLiteral("品种代码"), QStringLiteral("品种名称"), QStringLiteral("交易所")});
    // Created before FillList runs, because FillList reads the codes to tick back out of this
    // hidden field.
    edCodes = new QLineEdit(Codes, this);
    edCodes->setObjectName(QStringLiteral("edCodes"));
    edCodes->hide();

    auto* btnOK = new QPushButton(QStringLiteral("确认"), this);
    auto* btnExit = new QPushButton(QStringLiteral("退出"), this);
    auto* btnAll = new QPushButton(QStringLiteral("全选"), this);
    auto* btnNone = new QPushButton(QStringLiteral("取消"), this);
    connect(btnOK, &QPushButton::clicked, this, &TfrmGoods::Confirm);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAll, &QPushButton::clicked, this, [this] { TickAll(true); });
    connect(btnNone, &QPushButton::clicked, this, [this] { TickAll(false); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAll);
    buttons->addWidget(btnNone);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvModule);
    layout->addWidget(edCodes);
    layout->addLayout(buttons);
    resize(420, 480);

    // Dm.Goods is given FLoadError to fill; PickGoods checks it before the dialog is ever shown.
    FillList(Dm);
}

void TfrmGoods::FillList(TdmMain& Dm)
{
    // Trimmed so surrounding spaces are ignored. Each product is ticked when IsInCommaList finds
    // its code in this text.
    const QString ticked = edCodes->text().trimmed();
    for (const TGoodsItem& goods : Dm.Goods(&FLoadError)) {
        auto* item = new QTreeWidgetItem(lvModule, {goods.Code, goods.Name, goods.Exchange});
        // Without this flag the check box in column 0 could not be toggled by clicking.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, IsInCommaList(goods.Code, ticked) ? Qt::Checked : Qt::Unchecked);
    }
    lvModule->header()->resizeSections(QHeaderView::ResizeToContents);
}

// Walks the top-level rows in list order and joins the column-0 texts of checked rows with commas.
// For example, rows A, B, C with A and C ticked give "A,C"; nothing ticked gives an empty string.
QString TfrmGoods::Codes() const
{
    QStringList codes;
    for (int row = 0; row < lvModule->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = lvModule->topLevelItem(row);
        if (item->checkState(0) == Qt::Checked)
            codes.append(item->text(0));
    }
    return codes.join(u',');
}

void TfrmGoods::TickAll(bool Ticked)
{
    for (int row = 0; row < lvModule->topLevelItemCount(); ++row)
        lvModule->topLevelItem(row)->setCheckState(0, Ticked ? Qt::Checked : Qt::Unchecked);
}

void TfrmGoods::Confirm()
{
    edCodes->setText(Codes());
    accept();
}

QString PickGoods(TdmMain& Dm, const QString& Codes, QWidget* Parent)
{
    // A stack object: built, optionally run, and destroyed within this call.
    TfrmGoods picker(Dm, Codes, Parent);
    if (!picker.LoadError().isEmpty()) {
        QMessageBox::critical(Parent, QStringLiteral("错误"), picker.LoadError(), QMessageBox::Ok);
        // On a read error the dialog is never shown and the caller's codes come back unchanged,
        // just as on cancel.
        return Codes;
    }
    return picker.exec() == QDialog::Accepted ? picker.Codes() : Codes;
}
