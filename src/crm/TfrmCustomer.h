#pragma once

#include "TCustomerFilter.h"
#include "TSqlCondition.h"

#include <QWidget>

#include <optional>

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TCrmRowsModel;
class TCustomerGrid;
class TdmMain;

// The staff's customer list (客户管理): searches the customers the user may
// see, shows their count and capital, and starts adding, editing, following
// up, reassigning and deleting them. One window at a time, released when
// closed.
class TfrmCustomer : public QWidget
{
    Q_OBJECT

public:
    // Creates the window or brings the open one to the front, maximised. None
    // when the CRM database cannot be reached (the user was told).
    static TfrmCustomer* ShowCustomerWindow(TdmMain& Dm);

    ~TfrmCustomer() override;

    // The query last applied, without its order clause (CustomerSql).
    const TSqlCondition& CustomerSql() const { return FCustomerSql; }

private:
    explicit TfrmCustomer(TdmMain& Dm);

    void BuildSearchPanel(QWidget* Panel);
    void BuildGridMenu();
    // The base query, the owner and department choices and the first list.
    void Initialise();
    TCustomerFilter Filter() const;

    void Search();
    void Refresh();
    void ClearConditions();
    void ChooseGoods();
    void DeleteSelected();
    void ShowLoginLogOfCurrent();
    void ShowLoginChart();
    void ShowTraceReport();
    // 修改 (page 0) and 客户跟进 (page 1) of the current row.
    void OpenCurrentRecord(int Page);
    // The record dialog for No, or for a new record; the list is read again afterwards.
    void OpenRecord(std::optional<int> No, int Page);
    void ChangeOwner();
    int CurrentRow() const;

    // Loads the rows of Query (in the list's order) and shows their count and
    // total; on failure the list is left empty and the error is shown.
    bool OpenCustomers(const TSqlCondition& Query);
    void ShowCountAndTotal();
    bool DeleteCustomers(const QList<int>& Nos, QString* Error);
    // False, after telling the user, when no row is selected.
    bool HasSelection();

    TdmMain& FDm;
    TSqlCondition FCustomerBaseSql;
    TSqlCondition FCustomerSql;

    QComboBox* edBOperId;
    QLineEdit* edCustName;
    QComboBox* edDateType;
    QDateEdit* dpStart;
    QDateEdit* dpEnd;
    QComboBox* edCstate;
    QLineEdit* edGoods;
    QToolButton* SpeedButton1;
    QComboBox* edMo;
    QComboBox* edProperty;
    QComboBox* edMarketType;
    QComboBox* cmbbt;
    QLineEdit* edm1;
    QLineEdit* edm2;
    QComboBox* wwDBLookupCombo1;
    QToolButton* SpeedButton2;
    QPushButton* BitBtn1;
    QPushButton* RzBitBtn1;
    QPushButton* btnAdd;
    QPushButton* RzBitBtn3;
    QPushButton* RzBitBtn2;
    QLineEdit* edRdCount;
    QLineEdit* edMoneysTotal;

    TCrmRowsModel* FRows;
    TCustomerGrid* DBGrid1;
    QMenu* PopupMenu1;
    QAction* N3;
    QAction* N4;
    QAction* N5;
    QAction* N1;
    QAction* N2;
};
