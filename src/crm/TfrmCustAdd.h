#pragma once

#include "CodedText.h"
#include "TCustomerRecord.h"

#include <QDialog>
#include <QHash>
#include <QList>

#include <optional>

class QAction;
class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class TCrmRowsModel;
class TdmMain;

// A customer record (客户信息): page 基本资料 edits the t_customer row, page
// 跟进资料 the customer's follow-ups. Without CustomerNo it makes a new record
// and hides the follow-ups. The record is written only by 确定.
class TfrmCustAdd : public QDialog
{
    Q_OBJECT

public:
    TfrmCustAdd(TdmMain& Dm, std::optional<int> CustomerNo, int Page /*0 基本资料, 1 跟进资料*/,
                QWidget* Parent = nullptr);

    // The No of the record saved by 确定; 0 before.
    int SavedNo() const { return FSavedNo; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // A radio group or fixed list of a coded column.
    struct TCodedControl
    {
        QString Column;
        CodedText::TCode Code;
        QButtonGroup* Radios = nullptr;
        QComboBox* List = nullptr;

        QString Text() const;
        void SetText(const QString& Text) const;
    };

    QWidget* BuildBasicPage();
    QWidget* BuildTracePage();
    QLineEdit* AddEdit(const QString& Column, const QString& ObjectName = QString());
    QPlainTextEdit* AddMemo(const QString& Column);
    QDateEdit* AddDate(const QString& Column, const QString& ObjectName = QString());
    QWidget* AddRadios(const QString& Column, CodedText::TCode Code);
    QComboBox* AddList(const QString& Column, CodedText::TCode Code);
    void FillAccountChoices();
    void ShowRecord();
    void ReadRecord();
    void ShowGoods();
    void PickTradeGoods();
    void Confirm();

    void LoadTraces();
    void UpdateTraceMenu();
    void AddTrace();
    void EditTrace();
    void DeleteTrace();

    TdmMain& FDm;
    TCustomerRecord FRecord;
    QString FLoadError;
    int FSavedNo = 0;
    bool FHasTraces = false;

    QTabWidget* FPages = nullptr;
    QHash<QString, QWidget*> FFieldWidgets; // what takes the focus for a column
    QHash<QString, QLineEdit*> FEdits;
    QHash<QString, QPlainTextEdit*> FMemos;
    QHash<QString, QDateEdit*> FDates;
    QList<TCodedControl> FCoded;
    QComboBox* dblcOperId = nullptr;
    QComboBox* wwDBLookupCombo2 = nullptr; // owner
    QLineEdit* edGoods = nullptr;
    QString FTradeGoods;

    QGroupBox* plTrace = nullptr;
    QLineEdit* edRdCount = nullptr;
    QTableView* grdTrace = nullptr;
    TCrmRowsModel* FTraces = nullptr;
    QMenu* FTraceMenu = nullptr;
    QAction* FTraceEdit = nullptr;
    QAction* FTraceDelete = nullptr;
};
