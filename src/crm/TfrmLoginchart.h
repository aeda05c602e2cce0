#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPair>

#include <optional>

class QChart;
class QChartView;
class QGraphicsSimpleTextItem;
class QLineSeries;
class TdmMain;
struct TLoginContext;

// Customers that logged in per day (客户上线统计图), with the values under the
// cursor written at the two axes.
class TfrmLoginchart : public QDialog
{
    Q_OBJECT

public:
    // The days from Start to End of the customer list; OwnerID is its owner control.
    TfrmLoginchart(TdmMain& Dm, const QString& OwnerID, const QDate& Start, const QDate& End,
                   QWidget* Parent = nullptr);

    // For each day from Start to End with logins: how many different customer accounts logged in.
    // Only the customers of OwnerID when given, else an adviser's own customers, else all.
    static std::optional<QList<QPair<QDate, int>>> LoginsPerDay(TdmMain& Dm, const TLoginContext& Context,
                                                                const QString& OwnerID, const QDate& Start,
                                                                const QDate& End, QString* Error = nullptr);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ShowReadout(const QPointF& Position);

    QChart* FChart;
    QChartView* FView;
    QLineSeries* FSeries;
    QGraphicsSimpleTextItem* FLeftReadout;
    QGraphicsSimpleTextItem* FBottomReadout;
};
