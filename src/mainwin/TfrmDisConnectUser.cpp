/*
 * Asks for a reason before a forced logout. SetUserID and SetShowName are called before the dialog
 * runs, and the name goes into the hint label. Every edit of the reason passes through
 * LimitReason, which cuts it to MaxReasonLength characters. Confirm refuses a blank reason;
 * otherwise it asks the client to disconnect FUserID with the trimmed reason and closes with
 * accept.
 */
#include "TfrmDisConnectUser.h"

#include "TVrxAppClient.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// The design text "您将强制用户%s退出系统！请输入理由！" around the name.
const QString HintBefore = QStringLiteral("您将强制用户");
const QString HintAfter = QStringLiteral("退出系统！请输入理由！");

} // namespace

TfrmDisConnectUser::TfrmDisConnectUser(TVrxAppClient& Client, QWidget* Parent)
    : QDialog(Parent), FClient(Client), LbHint(new QLabel(this)), MmoReason(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("强制用户下线"));
    LbHint->setObjectName(QStringLiteral("LbHint"));
    LbHint->setWordWrap(true);
    MmoReason->setObjectName(QStringLiteral("MmoReason"));
    MmoReason->setMinimumSize(320, 100);
    connect(MmoReason, &QPlainTextEdit::textChanged, this, &TfrmDisConnectUser::LimitReason);
    // Gives the hint its text before any name is set, so the label is never empty.
    SetShowName(QString());

    auto* btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    auto* btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TfrmDisConnectUser::Confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LbHint);
    layout->addWidget(MmoReason);
    layout->addLayout(buttons);
    MmoReason->setFocus();
}

void TfrmDisConnectUser::SetShowName(const QString& Value)
{
    FShowName = Value;
    LbHint->setText(HintBefore + Value + HintAfter);
}

// Like a memo's maximum length: what goes past the limit is dropped where it was
// typed or pasted, and the text before and after it stays.
void TfrmDisConnectUser::LimitReason()
{
    const QString text = MmoReason->toPlainText();
    // Example with the 100-character limit: pasting 5 characters into 98 gives 103 and an excess
    // of 3. If the cursor ends at 60, characters 57 to 59 are removed, which are the last three
    // pasted.
    const int excess = int(text.size()) - MaxReasonLength;
    if (excess <= 0)
        return;
    QTextCursor cursor = MmoReason->textCursor();
    const int end = cursor.position();
    // A text set as a whole leaves the cursor at its start: its end goes.
    const int start = end >= excess ? end - excess : MaxReasonLength;
    // Removing the text would otherwise fire textChanged again and re-enter this method in the
    // middle of its edit.
    const QSignalBlocker blocker(MmoReason);
    cursor.setPosition(start);
    cursor.setPosition(start + excess, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    MmoReason->setTextCursor(cursor);
}

void TfrmDisConnectUser::Confirm()
{
    const QString reason = MmoReason->toPlainText().trimmed();
    if (reason.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请输入您强制对方下线的理由！"),
                                 QMessageBox::Ok);
        return;
    }
    // FUserID is sent as it was set; it is not checked here.
    FClient.DisConnectUser(FUserID, reason);
    accept();
}
