/*
 * Sets up a read-only table view that selects whole rows and adds its own Shift-click range
 * selection. A left-button release without Shift, or with no anchor yet, makes the clicked row the
 * anchor. A later Shift press selects only the clicked row, and its release adds every row from
 * the anchor up to that row and then clears the anchor.
 */
#include "TCustomerGrid.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

TCustomerGrid::TCustomerGrid(QWidget* Parent) : QTableView(Parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false); // titles sort the model's copy through SortGridByTitle
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QPalette colours = palette();
    // Both the active and inactive groups get the dark blue highlight, so selected rows look the
    // same when the grid loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, QColor(0, 0, 128));
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(colours);
}

QList<int> TCustomerGrid::SelectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    // selectedRows() lists a row only when all its columns are selected, and in selection order;
    // the sort puts them top to bottom.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QItemSelectionModel::SelectionFlags TCustomerGrid::selectionCommand(const QModelIndex& Index,
                                                                    const QEvent* Event) const
{
    // A Shift-click picks only the clicked row; the range is added on release, from the anchor.
    if (Event && Event->type() == QEvent::MouseButtonPress) {
        const Qt::KeyboardModifiers keys = static_cast<const QMouseEvent*>(Event)->modifiers();
        if (keys.testFlag(Qt::ShiftModifier) && !keys.testFlag(Qt::ControlModifier))
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    return QTableView::selectionCommand(Index, Event);
}

void TCustomerGrid::mouseReleaseEvent(QMouseEvent* Event)
{
    QTableView::mouseReleaseEvent(Event);
    const QModelIndex current = currentIndex();
    if (Event->button() != Qt::LeftButton || !current.isValid())
        return;
    // Without a usable anchor, or without Shift, the clicked row becomes the anchor instead of
    // ending a range.
    if (!blSelect || !BookMark.isValid() || !Event->modifiers().testFlag(Qt::ShiftModifier)) {
        SetAnchor(current);
        return;
    }
    CurrNo = current.row();
    // With the anchor at row 3 and a Shift-click on row 7, the press left only row 7 selected, and
    // this call adds rows 3 to 6.
    SelectFromAnchorTo(CurrNo);
    blSelect = false;
    BookMark = QPersistentModelIndex();
    OldNo = 0;
    CurrNo = 0;
}

void TCustomerGrid::SetAnchor(const QModelIndex& Current)
{
    BookMark = Current;
    OldNo = Current.row();
    blSelect = true;
}

void TCustomerGrid::SelectFromAnchorTo(int Row)
{
    OldNo = BookMark.row();
    // When the anchor is the clicked row, the loop adds nothing.
    const int step = OldNo < Row ? 1 : -1;
    setUpdatesEnabled(false);
    // The clicked row is selected already.
    for (int row = OldNo; row != Row; row += step)
        selectionModel()->select(model()->index(row, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    setUpdatesEnabled(true);
}
