#pragma once

#include <QStyledItemDelegate>

#include <optional>

class TCrmRowsModel;

// Colours the customer rows by the quality of their data: for staff, a QQ or
// mobile number that differs from the customer's account; for everybody, key
// customers. Selected rows take the grid's highlight over this.
class TCustomerRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    TCustomerRowDelegate(const TCrmRowsModel& Rows, int UserType, QObject* Parent = nullptr);

    // The row's background, or none for the grid's own.
    std::optional<QColor> Background(int Row) const;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override;

private:
    const TCrmRowsModel& FRows;
    int FUserType;
};
