#pragma once

#include <QDialog>
#include <QList>
#include <QPair>

class QComboBox;
class QTreeWidget;
class TdmMain;

// Gives the customers chosen in the customer list a new owner (更换客户所属人员).
// Accepted when the owner was changed.
class TfrmUpdateCust : public QDialog
{
    Q_OBJECT

public:
    // Customers: No and the name shown for each.
    TfrmUpdateCust(TdmMain& Dm, QList<QPair<int, QString>> Customers, QWidget* Parent = nullptr);

private:
    void Confirm();

    TdmMain& FDm;
    QComboBox* edBOperId;
    QTreeWidget* lvCust;
};
