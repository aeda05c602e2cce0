#include "TfrmUpdateCust.h"

#include "TCustomerRecord.h"
#include "TLoginContext.h"
#include "TdmMain.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmUpdateCust::TfrmUpdateCust(TdmMain& Dm, QList<QPair<int, QString>> Customers, QWidget* Parent)
    : QDialog(Parent), FDm(Dm), edBOperId(new QComboBox(this)), lvCust(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("更换客户所属人员"));
    edBOperId->setObjectName(QStringLiteral("edBOperId"));
    edBOperId->addItem(QString(), QString());
    for (const TOperatorChoice& choice : FDm.OwnerChoices(LoginContext()))
        edBOperId->addItem(QStringLiteral("%1 %2").arg(choice.OperID, choice.OperName), choice.OperID);

    lvCust->setObjectName(QStringLiteral("lvCust"));
    lvCust->setHeaderLabels({QStringLiteral("客户名称")});
    lvCust->setRootIsDecorated(false);
    for (const QPair<int, QString>& customer : Customers) {
        auto* item = new QTreeWidgetItem(lvCust, {customer.second});
        item->setData(0, Qt::UserRole, customer.first);
    }

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("所属人员"), edBOperId);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* confirm = buttons->addButton(QStringLiteral("确认"), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("btnConfirm"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(confirm, &QPushButton::clicked, this, &TfrmUpdateCust::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lvCust);
    layout->addWidget(buttons);
    resize(360, 420);
}

void TfrmUpdateCust::Confirm()
{
    const QString owner = edBOperId->currentData().toString();
    if (owner.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("所属人员不能为空！"));
        edBOperId->setFocus();
        return;
    }
    if (QMessageBox::question(this, QStringLiteral("提示"), QStringLiteral("您确认更换吗？"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    QList<int> nos;
    for (int i = 0; i < lvCust->topLevelItemCount(); ++i)
        nos.append(lvCust->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    QString error;
    if (!TCustomerRecord::ChangeOwner(FDm, nos, owner, &error)) {
        QMessageBox::critical(this, QStringLiteral("错误"), error);
        return;
    }
    accept();
}
