/*
 * Builds the share dialog. The constructor fills a plain-text box with the text from ShareText,
 * which is static and so can be built without a dialog. The copy button puts the box's whole text
 * on the clipboard and confirms this with a message box. The download link at the end of the text
 * carries an id only for adviser and expert users.
 */
#include "TfrmAdv.h"

#include "TMeInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int ExpertType = 2;
constexpr int AdviserType = 4;

} // namespace

TfrmAdv::TfrmAdv(const TMeInfo& Me, const QString& PublicSite, QWidget* Parent)
    : QDialog(Parent), mmoShare(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("青禾远帆-分享"));
    mmoShare->setObjectName(QStringLiteral("mmoShare"));
    mmoShare->setMinimumSize(440, 240);
    mmoShare->setPlainText(ShareText(Me, PublicSite));

    auto* btnCopy = new QPushButton(QStringLiteral("复制分享"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    connect(btnCopy, &QPushButton::clicked, this, &TfrmAdv::CopyShare);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCopy);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mmoShare);
    layout->addLayout(buttons);
}

QString TfrmAdv::ShareText(const TMeInfo& Me, const QString& PublicSite)
{
    QString link = QStringLiteral("下载地址： ") + PublicSite + QStringLiteral("/");
    // An adviser (type 4) always gets "?id=" plus their own UserId. An expert (type 2) gets their
    // IBOperID, but only if it is not blank after trimming. Any other user, or an expert without
    // one, gets the bare site address followed by "/".
    if (Me.UserType == AdviserType)
        link += QStringLiteral("?id=") + Me.UserId;
    else if (Me.UserType == ExpertType && !Me.IBOperID.trimmed().isEmpty())
        link += QStringLiteral("?id=") + Me.IBOperID;
    return QStringList{QStringLiteral("青禾远帆，中国领先的股票期货免费学习培训平台"),
                       QString(),
                       QStringLiteral("1、24小时全球财经新闻、股票期货实时行情"),
                       QStringLiteral("2、专家在线答疑、培训、实盘指导"),
                       QStringLiteral("3、海量股票、期货等金融投资知识学习"),
                       QString(),
                       QStringLiteral("专家资源：经济学家、证券期货公司研究院精英、私募基金经"),
                       QStringLiteral("理、民间实盘高手"),
                       QString(),
                       link}
        .join(QLatin1Char('\n'));
}

void TfrmAdv::CopyShare()
{
    // Selecting all only shows the user what was copied; the clipboard gets the full text whatever
    // was selected before.
    mmoShare->selectAll();
    QApplication::clipboard()->setText(mmoShare->toPlainText());
    QMessageBox::information(this, QStringLiteral("提示"),
                             QStringLiteral("复制成功，请按键盘Ctrl+V或鼠标右键选择粘贴进行分享！"),
                             QMessageBox::Ok);
}
