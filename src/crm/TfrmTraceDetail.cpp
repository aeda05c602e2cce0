/*
 * Shows one follow-up's date and text in read-only fields, as given. Its 关闭 button accepts the
 * dialog.
 */
#include "TfrmTraceDetail.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTraceDetail::TfrmTraceDetail(const QString& DateText, const QString& Text, QWidget* Parent)
    : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("跟进内容"));
    auto* date = new QLineEdit(DateText, this);
    date->setObjectName(QStringLiteral("edTraceDate"));
    date->setReadOnly(true);
    auto* memo = new QPlainTextEdit(Text, this);
    memo->setObjectName(QStringLiteral("mmTraceCont"));
    memo->setReadOnly(true);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("跟进日期"), date);
    form->addRow(QStringLiteral("跟进内容"), memo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(460, 300);
    // Focus starts on the button rather than on either read-only field.
    close->setFocus();
}
