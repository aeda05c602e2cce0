#pragma once

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QTableView;
class TCrmRowsModel;
class TdmMain;

// A customer's logins (客户上下线日志): every session of one account, newest
// first, or those that began on the picked days.
class TfrmLoginLog : public QDialog
{
    Q_OBJECT

public:
    TfrmLoginLog(TdmMain& Dm, const QString& Account, QWidget* Parent = nullptr);

    // Opens the log of Account modally.
    static void ShowLoginLog(TdmMain& Dm, const QString& Account, QWidget* Parent);

    const QString vId;

private:
    // All sessions, or only those of the picked days (查询).
    void Load(bool PickedDaysOnly);

    TdmMain& FDm;
    TCrmRowsModel* FRows;
    QDateEdit* dpStart;
    QDateEdit* dpEnd;
    QLineEdit* edtRdCount;
    QTableView* DBGrid1;
};
