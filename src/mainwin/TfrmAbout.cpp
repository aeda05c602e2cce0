/*
 * Builds the About dialog in code. It shows the window icon or a standard information icon, with
 * the slogan, an enlarged bold title and the version beside it, and an OK button that accepts the
 * dialog. The title suffix and version come from the login context.
 */
#include "TfrmAbout.h"

#include "TLoginContext.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QLabel* Label(const QString& Name, const QString& Text, QWidget* Parent)
{
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(Name);
    return label;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* Parent) : QDialog(Parent)
{
    const TLoginContext& context = LoginContext();
    setWindowTitle(QStringLiteral("关于  ") + context.AppTitlePrefix);
    // The login context's client version is used; when it is empty, the built-in version text is
    // used instead.
    const QString version =
        context.ClientVersion.isEmpty() ? TLoginContext::ClientVersionText.toString() : context.ClientVersion;

    QIcon icon = QApplication::windowIcon();
    // Without an application icon the standard information icon fills the space.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    auto* imgIcon = Label(QStringLiteral("imgIcon"), QString(), this);
    imgIcon->setPixmap(icon.pixmap(48, 48));
    imgIcon->setAlignment(Qt::AlignTop);

    auto* lbSlogan =
        Label(QStringLiteral("lbSlogan"), QStringLiteral("中国领先的金融投资学习培训终端"), this);
    auto* lbTitle = Label(QStringLiteral("lbTitle"), QStringLiteral("青禾远帆 砺锋一号"), this);
    QFont titleFont = lbTitle->font();
    titleFont.setBold(true);
    // The title is 1.5 times the inherited point size, e.g. 9 pt becomes 13.5 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    lbTitle->setFont(titleFont);
    auto* lbVersion = Label(QStringLiteral("lbVersion"), QStringLiteral("版本：Beta V") + version, this);

    auto* btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // As the default button it is pressed by Enter.
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lbSlogan);
    texts->addWidget(lbTitle);
    texts->addWidget(lbVersion);
    texts->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(imgIcon);
    body->addSpacing(12);
    // The stretch factor of 1 gives the texts all the spare width next to the icon.
    body->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    // SetFixedSize holds the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
