/*
 * Charts how many distinct customer accounts logged in on each day, counted by LoginsPerDay in one
 * grouped query. The constructor runs that query and plots the same points twice: as a line and as
 * square markers in the line's colour. It fixes whole-number ticks on the count axis and reports
 * any error only after the empty chart is built. An event filter on the view's viewport turns each
 * mouse move into ShowReadout. That writes the count under the cursor beside the left axis and the
 * date serial under the bottom axis.
 */
#include "TfrmLoginchart.h"

#include "PrepareBound.h"
#include "TLoginContext.h"
#include "TdmMain.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

// The bottom axis read as the day count from 1899-12-30 with the time as a fraction, the date
// serial number users of the former client know.
double DateSerial(qreal MSecsSinceEpoch)
{
    // The axis value is milliseconds since the epoch, read back as local time. The fraction is the
    // time of day over a full day, so noon adds 0.5.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(qint64(MSecsSinceEpoch));
    return QDate(1899, 12, 30).daysTo(moment.date()) + moment.time().msecsSinceStartOfDay() / 86400000.0;
}

qreal AxisValue(const QDate& Day)
{
    // Local midnight of the day in milliseconds since the epoch, the unit QDateTimeAxis works in.
    return qreal(QDateTime(Day, QTime(0, 0)).toMSecsSinceEpoch());
}

} // namespace

TfrmLoginchart::TfrmLoginchart(TdmMain& Dm, const QString& OwnerID, const QDate& Start, const QDate& End,
                               QWidget* Parent)
    : QDialog(Parent), FChart(new QChart), FView(new QChartView(FChart, this)), FSeries(new QLineSeries),
      FLeftReadout(new QGraphicsSimpleTextItem(FChart)), FBottomReadout(new QGraphicsSimpleTextItem(FChart))
{
    setWindowTitle(QStringLiteral("客户上线统计图"));
    resize(900, 560);

    QString error;
    const std::optional<QList<QPair<QDate, int>>> days =
        LoginsPerDay(Dm, LoginContext(), OwnerID, Start, End, &error);
    auto* points = new QScatterSeries;
    points->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    points->setMarkerSize(8);
    int highest = 0;
    // On failure value_or yields an empty list; the axes are still built, and highest stays 0,
    // giving a count range of 0 to 1.
    for (const QPair<QDate, int>& day : days.value_or(QList<QPair<QDate, int>>())) {
        FSeries->append(AxisValue(day.first), day.second);
        points->append(AxisValue(day.first), day.second);
        highest = qMax(highest, day.second);
    }
    points->setColor(FSeries->color());

    FChart->setTitle(QStringLiteral("客户上线情况统计图表"));
    FChart->legend()->hide();
    FChart->addSeries(FSeries);
    FChart->addSeries(points);
    auto* dates = new QDateTimeAxis;
    dates->setTitleText(QStringLiteral("日期"));
    dates->setFormat(QStringLiteral("yyyy-MM-dd"));
    // The end is at least one day after Start, so the axis never has zero width. This holds when
    // End equals Start, and also when End is before it.
    dates->setRange(QDateTime(Start, QTime(0, 0)), QDateTime(qMax(End, Start.addDays(1)), QTime(0, 0)));
    auto* counts = new QValueAxis;
    counts->setTitleText(QStringLiteral("数量"));
    counts->setLabelFormat(QStringLiteral("%d"));
    // One above the highest count, so the top point does not sit on the frame.
    counts->setRange(0, highest + 1);
    // Counts are whole numbers: ticks on whole steps, or "%d" labels would lie.
    counts->setTickType(QValueAxis::TicksDynamic);
    counts->setTickAnchor(0);
    // Ceiling of (highest + 1) / 10, at least 1, which keeps to about ten steps. For example,
    // highest 24 gives (25 + 9) / 10 = 3, so ticks fall at 0, 3, 6 and so on up to 24.
    counts->setTickInterval(qMax(1, (highest + 1 + 9) / 10));
    FChart->addAxis(dates, Qt::AlignBottom);
    FChart->addAxis(counts, Qt::AlignLeft);
    // Attached after addAxis; ShowReadout's mapToValue relies on FSeries being tied to these axes.
    for (QAbstractSeries* series : FChart->series()) {
        series->attachAxis(dates);
        series->attachAxis(counts);
    }
    FLeftReadout->setZValue(10);
    FBottomReadout->setZValue(10);

    FView->setObjectName(QStringLiteral("DBChart1"));
    FView->setRenderHint(QPainter::Antialiasing);
    FView->setMouseTracking(true);
    FView->viewport()->setMouseTracking(true);
    // Mouse events of a QChartView arrive at its viewport. Tracking lets moves with no button
    // pressed reach the filter.
    FView->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FView);

    if (!days)
        QMessageBox::critical(this, QStringLiteral("提示"), error);
}

std::optional<QList<QPair<QDate, int>>>
TfrmLoginchart::LoginsPerDay(TdmMain& Dm, const TLoginContext& Context, const QString& OwnerID,
                             const QDate& Start, const QDate& End, QString* Error)
{
    const TSqlDialect& dialect = Dm.Dialect();
    const QString day = dialect.DayOf(QStringLiteral("l.UpLoginDate"));
    QString customers = QStringLiteral("SELECT c.OperID FROM t_customer c");
    // The placeholders run in text order: the two dates in the outer query, then the owner inside
    // the customer subquery. The values are appended in that same order.
    QVariantList values{dialect.DateTimeValue(QDateTime(Start, QTime(0, 0))),
                        dialect.DateTimeValue(QDateTime(End.addDays(1), QTime(0, 0)))};
    const QString owner = OwnerID.trimmed();
    // A given OwnerID wins; otherwise user type 4 is limited to CurOperID's own customers; any
    // other type gets no WHERE, so every customer counts.
    if (!owner.isEmpty() || Context.CurUserType == 4) {
        customers += QStringLiteral(" WHERE c.BOperID = ?");
        values << (owner.isEmpty() ? Context.CurOperID : owner);
    }
    QSqlQuery query(Dm.Database());
    query.setForwardOnly(true);
    const bool ok =
        PrepareBound(query,
                     QStringLiteral("SELECT %1 AS uplogindate, COUNT(DISTINCT l.OperID) AS num "
                                    "FROM t_login_log l WHERE l.UpLoginDate >= ? AND l.UpLoginDate < ? "
                                    "AND l.OperID IN (%2) GROUP BY %1 ORDER BY 1")
                         .arg(day, customers),
                     values) &&
        query.exec();
    if (!ok) {
        if (Error)
            *Error = query.lastError().text();
        return std::nullopt;
    }
    QList<QPair<QDate, int>> days;
    while (query.next())
        days.append({query.value(0).toDate(), query.value(1).toInt()});
    return days;
}

bool TfrmLoginchart::eventFilter(QObject* Watched, QEvent* Event)
{
    // The viewport position is mapped to scene coordinates first; the base result is returned, so
    // the event is still handled normally.
    if (Watched == FView->viewport() && Event->type() == QEvent::MouseMove)
        ShowReadout(FView->mapToScene(static_cast<QMouseEvent*>(Event)->position().toPoint()));
    return QDialog::eventFilter(Watched, Event);
}

void TfrmLoginchart::ShowReadout(const QPointF& Position)
{
    const QPointF inChart = FChart->mapFromScene(Position);
    const QPointF value = FChart->mapToValue(inChart, FSeries);
    const QRectF plot = FChart->plotArea();
    // A fixed width of seven characters keeps the readout from jumping about as the digits change.
    FLeftReadout->setText(QString::asprintf("%7.2f", value.y()));
    FBottomReadout->setText(QString::asprintf("%7.2f", DateSerial(value.x())));
    const QRectF left = FLeftReadout->boundingRect();
    // The left readout ends 2 px before the plot area, centred on the cursor's height. The bottom
    // one is centred on the cursor's x, 2 px below the plot.
    FLeftReadout->setPos(plot.left() - left.width() - 2, inChart.y() - left.height() / 2);
    FBottomReadout->setPos(inChart.x() - FBottomReadout->boundingRect().width() / 2, plot.bottom() + 2);
}
