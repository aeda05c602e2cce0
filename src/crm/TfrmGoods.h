#pragma once

#include <QDialog>

class QLineEdit;
class QTreeWidget;
class TdmMain;

// The goods picker: every product of t_goods with its exchange, the given codes
// ticked.
class TfrmGoods : public QDialog
{
    Q_OBJECT

public:
    TfrmGoods(TdmMain& Dm, const QString& Codes, QWidget* Parent = nullptr);
    // The ticked codes as a comma list in the order of t_goods.
    QString Codes() const;
    // Why the products could not be read; empty when they were.
    QString LoadError() const { return FLoadError; }

private:
    void FillList(TdmMain& Dm);
    void TickAll(bool Ticked);
    void Confirm();

    QTreeWidget* lvModule = nullptr;
    QLineEdit* edCodes = nullptr;
    QString FLoadError;
};

// Shows the picker modally; the ticked codes when confirmed, Codes unchanged otherwise.
QString PickGoods(TdmMain& Dm, const QString& Codes, QWidget* Parent = nullptr);
