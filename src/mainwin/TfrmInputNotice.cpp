/*
 * Collects the text of a notice and sends it through the client. The text box shows the text in
 * dark blue, in the font picked through ChooseFont; NoticeFont turns the colour and font into a
 * TFontSetting. Send joins the text and this setting into notice HTML for no room, with the type
 * given at construction or by SetNoticeType, and then accepts.
 */
#include "TfrmInputNotice.h"

#include "ChatFragments.h"
#include "TVrxAppClient.h"

#include <QFontDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Room -1: the notice belongs to no room.
constexpr int NoRoom = -1;

// A Windows colour value, 0x00BBGGRR.
int WindowsColor(const QColor& Color)
{
    // Qt's dark blue (red 0, green 0, blue 128) gives 128 << 16 = 0x800000.
    return (Color.blue() << 16) | (Color.green() << 8) | Color.red();
}

} // namespace

TfrmInputNotice::TfrmInputNotice(TVrxAppClient& Client, int NoticeType, QWidget* Parent)
    : QDialog(Parent), FClient(Client), FColor(Qt::darkBlue), MmoNotice(new QPlainTextEdit(this))
{
    MmoNotice->setObjectName(QStringLiteral("MmoNotice"));
    MmoNotice->setMinimumSize(420, 200);
    QPalette palette = MmoNotice->palette();
    palette.setColor(QPalette::Text, FColor);
    MmoNotice->setPalette(palette);

    auto* btnFont = new QPushButton(QStringLiteral("设置字体"), this);
    btnFont->setObjectName(QStringLiteral("btnFont"));
    auto* btnSend = new QPushButton(QStringLiteral("发送"), this);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    auto* btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnFont, &QPushButton::clicked, this, &TfrmInputNotice::ChooseFont);
    connect(btnSend, &QPushButton::clicked, this, &TfrmInputNotice::Send);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnFont);
    buttons->addStretch();
    buttons->addWidget(btnSend);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MmoNotice);
    layout->addLayout(buttons);

    SetNoticeType(NoticeType);
    MmoNotice->setFocus();
}

void TfrmInputNotice::SetNoticeType(int Value)
{
    FNoticeType = Value;
    // Type 99 gets the system-notification caption; every other value gets the notice caption.
    setWindowTitle(Value == SystemNotification ? QStringLiteral("系统通知") : QStringLiteral("发送公告"));
}

TFontSetting TfrmInputNotice::NoticeFont() const
{
    const QFont font = MmoNotice->font();
    TFontSetting setting;
    setting.Name = font.family();
    // A font sized in pixels has no point size; 96 dots per inch as Windows counts them.
    setting.Size = font.pointSize() > 0 ? font.pointSize() : qMax(1, font.pixelSize() * 72 / 96);
    setting.Color = WindowsColor(FColor);
    setting.Bold = font.bold();
    setting.Italic = font.italic();
    setting.Underline = font.underline();
    return setting;
}

void TfrmInputNotice::ChooseFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, MmoNotice->font(), this, QStringLiteral("设置字体"));
    // A cancelled font dialog keeps the current font.
    if (ok)
        MmoNotice->setFont(font);
}

void TfrmInputNotice::Send()
{
    QString text = MmoNotice->toPlainText();
    // The check is only for blank text; the text that is sent keeps its surrounding spaces and
    // blank lines.
    if (text.trimmed().isEmpty()) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请输入内容！"),
                                 QMessageBox::Ok);
        MmoNotice->setFocus();
        return;
    }
    // Line breaks as a memo's text has them, which the notice HTML turns into <br>.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    FClient.SendNotice(NoRoom, FNoticeType, Chat::NoticeHtml(text, NoticeFont()));
    accept();
}
