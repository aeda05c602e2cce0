/*
 * Holds the rows of one SQL result in memory and shows them as a table whose columns are the
 * TCrmColumn list given at construction. Load copies every row, maps lower-cased field names to
 * result positions, and resolves each column's Field once into FColumnField; a column whose field
 * is absent reads as null. Display shows coded columns through CodedText and other values as text,
 * while EditRole returns the raw value. The chosen sort survives Load: SortGridByTitle toggles
 * FSortText and ApplySort reorders the rows in place, moving persistent indexes with them.
 */
#include "TCrmRowsModel.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <numeric>

namespace {

const QChar UpArrow = u'↑';
const QChar DownArrow = u'↓';

QString ReadableText(const QVariant& Value)
{
    switch (Value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dateTime = Value.toDateTime();
        // A value of exactly 00:00:00 shows its date only, so a datetime column holding whole days
        // reads like a date column.
        return dateTime.toString(dateTime.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd")
                                                                : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate:
        return Value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return Value.toString();
    }
}

// Nulls first; values the engines return as different types compare as text.
bool LessThan(const QVariant& Left, const QVariant& Right)
{
    // A null sorts before any value, and two nulls compare equal.
    if (Left.isNull() || Right.isNull())
        return Left.isNull() && !Right.isNull();
    const QPartialOrdering order = QVariant::compare(Left, Right);
    if (order == QPartialOrdering::Unordered)
        return Left.toString() < Right.toString();
    return order == QPartialOrdering::Less;
}

} // namespace

TCrmRowsModel::TCrmRowsModel(QList<TCrmColumn> Columns, QObject* Parent)
    : QAbstractTableModel(Parent), FColumns(std::move(Columns))
{}

void TCrmRowsModel::Load(QSqlQuery& Query)
{
    beginResetModel();
    FRows.clear();
    FFieldIndex.clear();
    const QSqlRecord record = Query.record();
    const int fields = record.count();
    for (int field = fields - 1; field >= 0; --field) // the first of two equal names wins
        FFieldIndex.insert(record.fieldName(field).toLower(), field);
    FColumnField.clear();
    for (const TCrmColumn& column : FColumns)
        FColumnField.append(FieldIndex(column.Field));
    while (Query.next()) {
        // Every result field is kept, not only the shown columns, so Value and RowOf can read any
        // column of the query.
        QVector<QVariant> row(fields);
        for (int field = 0; field < fields; ++field)
            row[field] = Query.value(field);
        FRows.append(std::move(row));
    }
    endResetModel();
    // Runs after the reset so the new rows come out in the order last chosen in the header.
    ApplySort();
}

int TCrmRowsModel::FieldIndex(const QString& Field) const
{
    return FFieldIndex.value(Field.toLower(), -1);
}

const QVariant& TCrmRowsModel::At(int Row, int Field) const
{
    static const QVariant none;
    // Only the field is checked: Row must already be in range, and the shared static null is
    // returned for unknown fields.
    return Field < 0 ? none : FRows.at(Row).at(Field);
}

void TCrmRowsModel::Clear()
{
    beginResetModel();
    // Column mapping and sort state are kept, so the next Load shows the same columns sorted the
    // same way.
    FRows.clear();
    endResetModel();
}

int TCrmRowsModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : int(FRows.size());
}

int TCrmRowsModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TCrmRowsModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= FRows.size() || Index.column() >= FColumns.size())
        return QVariant();
    const TCrmColumn& column = FColumns.at(Index.column());
    // Before the first Load, FColumnField is empty, so value() gives -1 and every cell reads as
    // null.
    const QVariant& value = At(Index.row(), FColumnField.value(Index.column(), -1));
    if (Role == Qt::EditRole)
        return value;
    if (Role != Qt::DisplayRole)
        return QVariant();
    if (column.Code)
        return CodedText::ToText(*column.Code, value);
    return value.isNull() ? QString() : ReadableText(value);
}

QVariant TCrmRowsModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section < 0 || Section >= FColumns.size())
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    const QString& title = FColumns.at(Section).Title;
    if (Section != FSortColumn)
        return title;
    // The sorted column's title is prefixed with ↑ for ascending and ↓ for descending.
    return (FSortText.endsWith(QLatin1String(" ASC")) ? UpArrow : DownArrow) + title;
}

QVariant TCrmRowsModel::Value(int Row, const QString& Field) const
{
    if (Row < 0 || Row >= FRows.size())
        return QVariant();
    return At(Row, FieldIndex(Field));
}

// Returns the first row whose raw value equals Value under QVariant equality, or -1 when none
// does.
int TCrmRowsModel::RowOf(const QString& Field, const QVariant& Value) const
{
    const int field = FieldIndex(Field);
    for (int row = 0; row < FRows.size(); ++row)
        if (At(row, field) == Value)
            return row;
    return -1;
}

void TCrmRowsModel::SortGridByTitle(int Column)
{
    if (Column < 0 || Column >= FColumns.size())
        return;
    const QString ascending = FColumns.at(Column).Field + QLatin1String(" ASC");
    // The first click on a column sorts ascending, the next descending, then ascending again;
    // switching to another column always starts ascending.
    FSortText = FSortText != ascending ? ascending : FColumns.at(Column).Field + QLatin1String(" DESC");
    const int previous = FSortColumn;
    FSortColumn = Column;
    // The previously sorted header is refreshed so that its arrow disappears.
    if (previous >= 0 && previous != Column)
        emit headerDataChanged(Qt::Horizontal, previous, previous);
    emit headerDataChanged(Qt::Horizontal, Column, Column);
    ApplySort();
}

void TCrmRowsModel::ApplySort()
{
    // With no sort chosen, or fewer than two rows, the order cannot change.
    if (FSortColumn < 0 || FRows.size() < 2)
        return;
    const int field = FieldIndex(FColumns.at(FSortColumn).Field);
    const bool descending = FSortText.endsWith(QLatin1String(" DESC"));
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    QVector<int> order(FRows.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps the current order among equal keys, so rows that tie stay in their
    // previous arrangement.
    std::stable_sort(order.begin(), order.end(), [&](int Left, int Right) {
        const QVariant& left = At(Left, field);
        const QVariant& right = At(Right, field);
        // Descending swaps the arguments, which also puts nulls last.
        return descending ? LessThan(right, left) : LessThan(left, right);
    });

    QVector<QVector<QVariant>> sorted;
    sorted.reserve(FRows.size());
    QVector<int> newRowOf(FRows.size());
    for (int row = 0; row < order.size(); ++row) {
        sorted.append(FRows.at(order.at(row)));
        // newRowOf maps each old row to its new position: with order {2,0,1}, old row 2 becomes
        // row 0, row 0 becomes row 1 and row 1 becomes row 2.
        newRowOf[order.at(row)] = row;
    }
    FRows = std::move(sorted);

    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    // Selections and other persistent indexes follow their rows to the new positions, keeping
    // their columns.
    for (const QModelIndex& index : before)
        after.append(this->index(newRowOf.at(index.row()), index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
