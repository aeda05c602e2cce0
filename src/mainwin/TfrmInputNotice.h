#pragma once

#include "TFontSetting.h"

#include <QColor>
#include <QDialog>

class QPlainTextEdit;
class TVrxAppClient;

// "发送公告" / "系统通知": staff write a notice for every online user.
class TfrmInputNotice : public QDialog
{
    Q_OBJECT

public:
    static constexpr int SystemNotification = 99;

    TfrmInputNotice(TVrxAppClient& Client, int NoticeType, QWidget* Parent = nullptr);

    int NoticeType() const { return FNoticeType; }
    // Also sets the caption.
    void SetNoticeType(int Value);
    // The memo's font as the notice carries it.
    TFontSetting NoticeFont() const;

private:
    void ChooseFont();
    void Send();

    TVrxAppClient& FClient;
    int FNoticeType = 0;
    QColor FColor;
    QPlainTextEdit* MmoNotice;
};
