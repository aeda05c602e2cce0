/*
 * Shows a frameless, always-on-top pop-up with a bold title, a close button and HTML content.
 * ShowNotice places it just under the bottom edge of the work area and starts TmrShow, whose
 * SlideStep moves it up until its bottom meets that edge. Then TmrClose starts; when it fires it
 * closes the pop-up, which deletes it and emits Closed. A second ShowNotice on a visible pop-up
 * only swaps the content and restarts the close wait. Links that ask for a new window open in
 * place, unless they contain "jifen", which goes to FOnJifenLink.
 */
#include "TfrmHintNotice.h"

#include "THtmlView.h"
#include "TPathInfo.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int NoticeWidth = 239;
constexpr int NoticeHeight = 166;
constexpr int CloseSize = 18;
constexpr int TitleBandHeight = 24;
constexpr int SlideStepPixels = 5;
constexpr int SlideIntervalMs = 30;
constexpr int RightGap = 2;

const QColor Navy(0, 0, 128);
const QColor BorderColor(0x3a, 0x5f, 0x9f);

// Falls back to an empty rectangle when no primary screen exists.
QRect WorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QIcon CloseIcon()
{
    // A transparent 10 by 10 picture with a 2-pixel navy cross drawn from corner to corner.
    QPixmap picture(10, 10);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Navy, 2));
    painter.drawLine(QPointF(1, 1), QPointF(9, 9));
    painter.drawLine(QPointF(9, 1), QPointF(1, 9));
    return QIcon(picture);
}

} // namespace

TfrmHintNotice::TfrmHintNotice(const TPathInfo& Paths)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      LbTitle(new QLabel(this)), ImgClose(new QToolButton(this)),
      WebContent(new THtmlView(Paths, THtmlView::TPageScripts::Off, this)), TmrShow(new QTimer(this)),
      TmrClose(new QTimer(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Any close, whether by the button, the timer or code, deletes the pop-up, so callers must not
    // keep its pointer past Closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(NoticeWidth, NoticeHeight);

    LbTitle->setObjectName(QStringLiteral("LbTitle"));
    QFont titleFont = LbTitle->font();
    titleFont.setBold(true);
    LbTitle->setFont(titleFont);
    QPalette titlePalette = LbTitle->palette();
    titlePalette.setColor(QPalette::WindowText, Navy);
    LbTitle->setPalette(titlePalette);
    // The title is 239 − 8 − 18 − 6 = 207 pixels wide and ends before the close button at x = 218.
    LbTitle->setGeometry(8, 2, NoticeWidth - 8 - CloseSize - 6, TitleBandHeight - 4);

    ImgClose->setObjectName(QStringLiteral("ImgClose"));
    ImgClose->setAutoRaise(true);
    ImgClose->setIcon(CloseIcon());
    ImgClose->setIconSize(QSize(10, 10));
    ImgClose->setCursor(Qt::PointingHandCursor);
    ImgClose->setGeometry(NoticeWidth - CloseSize - 3, 3, CloseSize, CloseSize);
    connect(ImgClose, &QToolButton::clicked, this, &QWidget::close);

    WebContent->setObjectName(QStringLiteral("WebContent"));
    // The content fills the rest: it starts at y = 26 and measures 231 by 136 pixels inside the
    // 4-pixel margin.
    WebContent->setGeometry(4, TitleBandHeight + 2, NoticeWidth - 8, NoticeHeight - TitleBandHeight - 6);
    // A page reached through a link gets the same bare body as the notice.
    WebContent->SetOnDocumentComplete([this] { WebContent->RestyleBody(false); });
    WebContent->SetOnNewWindow([this](const QUrl& Url) {
        if (!Url.toString().contains(QLatin1String("jifen")))
            return THtmlView::TNewWindowAnswer{THtmlView::TNewWindowAction::OpenHere, nullptr};
        // The points plan opens as a tab of the main window; the notice itself stays.
        // Not from inside Chromium's new-window callback, which must not build views.
        QTimer::singleShot(0, this, [this] {
            if (FOnJifenLink)
                FOnJifenLink();
        });
        return THtmlView::TNewWindowAnswer{THtmlView::TNewWindowAction::Cancel, nullptr};
    });

    TmrShow->setObjectName(QStringLiteral("TmrShow"));
    TmrShow->setInterval(SlideIntervalMs);
    connect(TmrShow, &QTimer::timeout, this, &TfrmHintNotice::SlideStep);
    TmrClose->setObjectName(QStringLiteral("TmrClose"));
    TmrClose->setSingleShot(true);
    connect(TmrClose, &QTimer::timeout, this, &QWidget::close);
}

void TfrmHintNotice::ShowNotice(const QString& Title, const QString& Html, int CloseMs)
{
    LbTitle->setText(Title);
    // Set in both branches, so the close timer uses the new interval whether it starts at the end
    // of the slide or just below.
    TmrClose->setInterval(CloseMs);
    if (!isVisible()) {
        const QRect area = WorkArea();
        // The pop-up starts wholly below the work area, RightGap pixels from its right edge, and
        // rises from there.
        move(area.x() + area.width() - width() - RightGap, area.y() + area.height());
        TmrShow->start();
        show();
    } else {
        WebContent->Clear();
        // While the pop-up is still sliding, SlideStep starts the close timer itself when the
        // slide ends.
        if (!TmrShow->isActive())
            TmrClose->start();
        raise();
    }
    WebContent->WriteHtmlToWeb(Html, false, false);
}

void TfrmHintNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient body(0, 0, 0, height());
    body.setColorAt(0, QColor(0xdd, 0xe9, 0xf8));
    body.setColorAt(1, Qt::white);
    painter.fillRect(rect(), body);

    QLinearGradient band(0, 0, 0, TitleBandHeight);
    band.setColorAt(0, QColor(0xc3, 0xd8, 0xf3));
    band.setColorAt(1, QColor(0xe6, 0xef, 0xfb));
    painter.fillRect(QRect(0, 0, width(), TitleBandHeight), band);

    painter.setPen(BorderColor);
    // The rectangle shrinks by one pixel so the one-pixel border lies inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmHintNotice::closeEvent(QCloseEvent* Event)
{
    // Both timers stop first, so neither a slide step nor the close timeout fires on a pop-up that
    // is closing.
    TmrShow->stop();
    TmrClose->stop();
    QWidget::closeEvent(Event);
    emit Closed();
}

void TfrmHintNotice::SlideStep()
{
    const QRect area = WorkArea();
    // Example: with the work area bottom at 1040 and a height of 166, top is 874. Starting at
    // 1040, the pop-up rises 5 pixels per 30 ms tick: 34 ticks in all, the last one 1 pixel, about
    // one second.
    const int top = area.y() + area.height() - height();
    if (y() > top) {
        // The last step stops at the corner instead of passing it.
        move(x(), y() - qMin(SlideStepPixels, y() - top));
        return;
    }
    TmrShow->stop();
    TmrClose->start();
}
