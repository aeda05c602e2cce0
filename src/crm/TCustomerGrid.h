#pragma once

#include <QPersistentModelIndex>
#include <QTableView>

// The customer list's grid: whole rows, several at a time. Besides Ctrl-clicks,
// a click sets a range anchor and a later Shift-click selects the rows from the
// anchor to the clicked one; that range uses the anchor up, so the next click
// sets a new one.
class TCustomerGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TCustomerGrid(QWidget* Parent = nullptr);

    // The selected rows, top to bottom.
    QList<int> SelectedRows() const;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& Index,
                                                         const QEvent* Event = nullptr) const override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void SetAnchor(const QModelIndex& Current);
    void SelectFromAnchorTo(int Row);

    bool blSelect = false;
    QPersistentModelIndex BookMark; // follows its row through sorting; invalid after a reload
    int OldNo = 0;
    int CurrNo = 0;
};
