/*
 * Shows a fixed-size dialog with two masked fields that sets a new password for the current
 * operator. Modify refuses empty or differing entries through Refuse, which reports the problem
 * and puts focus back on the first field. It then makes sure the shared CRM connection is open and
 * asks TdmMain to store the password for LoginContext().CurOperID. On success the connection is
 * closed and the dialog accepted, and on a database error the dialog stays open.
 */
#include "TfrmPwdModify.h"

#include "TLoginContext.h"
#include "TMessageHandler.h"
#include "TdmMain.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* PasswordBox(const QString& Name, QWidget* Parent)
{
    auto* box = new QLineEdit(Parent);
    box->setObjectName(Name);
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    box->setMinimumWidth(180);
    return box;
}

} // namespace

TfrmPwdModify::TfrmPwdModify(TdmMain& Dm, QWidget* Parent)
    : QDialog(Parent), FDm(Dm), edPassword(PasswordBox(QStringLiteral("edPassword"), this)),
      edPasswordSure(PasswordBox(QStringLiteral("edPasswordSure"), this))
{
    TMessageHandler::Install();
    setWindowTitle(LoginContext().AppTitlePrefix + QStringLiteral("  ") + QStringLiteral("修改密码"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("新密码："), edPassword);
    form->addRow(QStringLiteral("确  认："), edPasswordSure);

    auto* btnModify = new QPushButton(QStringLiteral("修 改"), this);
    btnModify->setObjectName(QStringLiteral("btnModify"));
    auto* btnCancel = new QPushButton(QStringLiteral("取 消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnModify);
    buttons->addWidget(btnCancel);
    connect(btnModify, &QPushButton::clicked, this, &TfrmPwdModify::Modify);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // With SetFixedSize the dialog takes the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edPassword->setFocus();
}

void TfrmPwdModify::Refuse(const QString& Text)
{
    QMessageBox::warning(this, QStringLiteral("错误"), Text, QMessageBox::Ok);
    edPassword->setFocus();
}

void TfrmPwdModify::Modify()
{
    const QString password = edPassword->text();
    // Both fields are tested after trimming, so input made only of spaces is refused as empty.
    if (password.trimmed().isEmpty() || edPasswordSure->text().trimmed().isEmpty()) {
        Refuse(QStringLiteral("密码不能为空，请重新输入！"));
        return;
    }
    // This comparison uses the raw text, so "abc " and "abc" count as different entries.
    if (password != edPasswordSure->text()) {
        Refuse(QStringLiteral("您两次输入的新密码不一致，请重新输入！"));
        return;
    }
    // Another CRM window may have closed the shared connection since this one opened.
    if (!FDm.EnsureCrmConnection(this))
        return;
    QString error;
    // The trimmed text is what gets stored. For example, "abc " typed twice passes the check above
    // and saves "abc".
    if (!FDm.ChangePassword(LoginContext().CurOperID, password.trimmed(), &error)) {
        QMessageBox::critical(this, QStringLiteral("错误"), error, QMessageBox::Ok);
        return;
    }
    QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("密码修改成功！"), QMessageBox::Ok);
    // Close runs only on the success path, after the confirmation message and before the dialog is
    // accepted.
    FDm.Close();
    accept();
}
