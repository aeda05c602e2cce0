#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QTimer;
class QToolButton;
class THtmlView;
class TPathInfo;

// The notice pop-up: slides up into the bottom right corner of the screen's work
// area, stays there for its close interval and then releases itself. It never
// takes the focus and has no taskbar button.
class TfrmHintNotice : public QWidget
{
    Q_OBJECT

public:
    // Paths must outlive the pop-up.
    explicit TfrmHintNotice(const TPathInfo& Paths);

    // Replaces title and content. Once slid in, the close interval starts again.
    void ShowNotice(const QString& Title, const QString& Html, int CloseMs);
    // Called when a link of the content that asks for a new window leads to the
    // points plan.
    void SetOnJifenLink(std::function<void()> Handler) { FOnJifenLink = std::move(Handler); }

signals:
    void Closed();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void SlideStep();

    QLabel* LbTitle;
    QToolButton* ImgClose;
    THtmlView* WebContent;
    QTimer* TmrShow;
    QTimer* TmrClose;
    std::function<void()> FOnJifenLink;
};
