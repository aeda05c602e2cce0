/*
 * Edits one customer follow-up in a modal dialog. The constructor copies the given trace, fills a
 * date picker and a text box from it, and wires 确认 to Confirm and 取消 to reject. Confirm builds a
 * new trace from that copy and the controls and asks TCustomerRecord::CheckTrace for a problem.
 * Only when there is none does it store the trace through SaveTrace and accept, so an accepted
 * dialog means the follow-up was written.
 */
#include "TfrmCustTrace.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCustTrace::TfrmCustTrace(TdmMain& Dm, const TCustomerRecord::TTrace& Trace, QWidget* Parent)
    : QDialog(Parent), FDm(Dm), FTrace(Trace), dtTraceDate(new QDateEdit(this)),
      mmTraceCont(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("跟进资料"));
    dtTraceDate->setObjectName(QStringLiteral("dtTraceDate"));
    dtTraceDate->setCalendarPopup(true);
    dtTraceDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // A trace without a No, or one without a valid date, starts on today; otherwise the picker
    // shows the stored day.
    dtTraceDate->setDate(FTrace.No && FTrace.Date.isValid() ? FTrace.Date.date() : QDate::currentDate());
    mmTraceCont->setObjectName(QStringLiteral("mmTraceCont"));
    mmTraceCont->setPlainText(FTrace.Text);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("跟进日期"), dtTraceDate);
    form->addRow(QStringLiteral("跟进内容"), mmTraceCont);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* confirm = buttons->addButton(QStringLiteral("确认"), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("btnConfirm"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(confirm, &QPushButton::clicked, this, &TfrmCustTrace::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(460, 300);
    mmTraceCont->setFocus();
}

void TfrmCustTrace::Confirm()
{
    TCustomerRecord::TTrace trace = FTrace;
    // An unchanged day keeps the time the follow-up was noted at.
    const QDate day = dtTraceDate->date();
    // If a follow-up noted at 14:30 keeps its day, 14:30 is kept; picking any other day stores
    // midnight of the new day.
    trace.Date = FTrace.Date.isValid() && FTrace.Date.date() == day ? FTrace.Date : day.startOfDay();
    trace.Text = mmTraceCont->toPlainText();
    if (const std::optional<TCustomerRecord::TProblem> problem = TCustomerRecord::CheckTrace(trace)) {
        QMessageBox::information(this, QStringLiteral("提示"), problem->Message);
        // Focus goes to the control of the column the problem names, and any column other than
        // tracedate lands on the text box.
        if (problem->Column == QLatin1String("tracedate"))
            dtTraceDate->setFocus();
        else
            mmTraceCont->setFocus();
        return;
    }
    QString error;
    // SaveTrace gets the copy built here, so after a failed save FTrace is unchanged and the
    // dialog stays open with the user's edits.
    if (!TCustomerRecord::SaveTrace(FDm, trace, &error)) {
        QMessageBox::critical(this, QStringLiteral("错误"), error);
        return;
    }
    accept();
}
