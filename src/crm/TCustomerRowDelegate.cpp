/*
 * Paints the background of customer grid rows from three state columns read through the rows
 * model, which the delegate only reads. Background picks the colour and initStyleOption applies it
 * once the default style has been set up.
 */
#include "TCustomerRowDelegate.h"

#include "TCrmRowsModel.h"

TCustomerRowDelegate::TCustomerRowDelegate(const TCrmRowsModel& Rows, int UserType, QObject* Parent)
    : QStyledItemDelegate(Parent), FRows(Rows), FUserType(UserType)
{}

std::optional<QColor> TCustomerRowDelegate::Background(int Row) const
{
    // A NULL column counts as unknown, not as zero, so it never colours the row.
    const auto isZero = [this, Row](const QString& Field) {
        const QVariant value = FRows.Value(Row, Field);
        return !value.isNull() && value.toInt() == 0;
    };
    std::optional<QColor> colour;
    // Later checks overwrite earlier ones: for user type 3 a zero state_mobile1 wins over a zero
    // state_qq, and state_kestrovan of 1 wins over both for every user type.
    if (FUserType == 3) {
        if (isZero(QStringLiteral("state_qq")))
            colour = QColor(192, 220, 192);
        if (isZero(QStringLiteral("state_mobile1")))
            colour = QColor(255, 255, 155);
    }
    if (FRows.Value(Row, QStringLiteral("state_kestrovan")).toInt() == 1)
        colour = QColor(166, 202, 240);
    return colour;
}

void TCustomerRowDelegate::initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const
{
    QStyledItemDelegate::initStyleOption(Option, Index);
    if (const std::optional<QColor> colour = Background(Index.row()))
        Option->backgroundBrush = *colour;
}
