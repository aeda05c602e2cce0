#pragma once

#include <QDialog>

class QLineEdit;
class QTableView;
class TCrmRowsModel;
class TdmMain;

// The follow-up report (跟进报告): every follow-up the user may see, limited to
// the owner and department chosen in the customer list when given.
class TfrmTraceList : public QDialog
{
    Q_OBJECT

public:
    TfrmTraceList(TdmMain& Dm, const QString& OwnerID, const QString& DeptID, QWidget* Parent = nullptr);

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void ShowDetail(int Row);

    TCrmRowsModel* FRows;
    QTableView* DBGrid1;
    QLineEdit* edRdCount;
    QString FLoadError;
};
