#pragma once

#include "TCrmColumn.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QVector>

class QSqlQuery;

// The whole result of a CRM query held in memory, as the grids show it: counts,
// sorting and selection work on this copy. Coded columns show their texts.
class TCrmRowsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TCrmRowsModel(QList<TCrmColumn> Columns, QObject* Parent = nullptr);

    // Replaces the rows with everything the executed query returns; the sort
    // of the last title click is applied again.
    void Load(QSqlQuery& Query);
    void Clear();

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

    // The stored value of any result column (also columns the grid does not show).
    QVariant Value(int Row, const QString& Field) const;
    // The first row whose Field equals Value, or -1.
    int RowOf(const QString& Field, const QVariant& Value) const;
    const QList<TCrmColumn>& Columns() const { return FColumns; }

    // A click on a column title: ascending first, descending on the next click
    // of the same column; only that column's title carries "↑" or "↓".
    void SortGridByTitle(int Column);
    // "Field ASC", "Field DESC" or empty.
    QString SortText() const { return FSortText; }

private:
    void ApplySort();
    // The position of a result column in each row, or -1; names compare without regard to case.
    int FieldIndex(const QString& Field) const;
    const QVariant& At(int Row, int Field) const;

    QList<TCrmColumn> FColumns;
    // One value list per row and the result's column names once: a QSqlRecord per
    // row would cost more than reading the rows.
    QHash<QString, int> FFieldIndex;
    QVector<int> FColumnField;
    QVector<QVector<QVariant>> FRows;
    QString FSortText;
    int FSortColumn = -1;
};
