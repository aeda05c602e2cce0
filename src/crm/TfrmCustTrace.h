#pragma once

#include "TCustomerRecord.h"

#include <QDialog>

class QDateEdit;
class QPlainTextEdit;
class TdmMain;

// One follow-up of a customer (跟进资料): new when Trace has no No. Accepted
// once the follow-up is stored.
class TfrmCustTrace : public QDialog
{
    Q_OBJECT

public:
    TfrmCustTrace(TdmMain& Dm, const TCustomerRecord::TTrace& Trace, QWidget* Parent = nullptr);

private:
    void Confirm();

    TdmMain& FDm;
    TCustomerRecord::TTrace FTrace;
    QDateEdit* dtTraceDate;
    QPlainTextEdit* mmTraceCont;
};
