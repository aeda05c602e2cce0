/*
 * Shows the service's sign-up page in a fixed 494x580 dialog. The short constructor derives the
 * address from a host and delegates to the constructor that takes any address. The page loads only
 * on the first showEvent. When the document completes, the body is restyled and the page's deptid
 * field is filled from the local options. A close request from the page's own script closes the
 * dialog.
 */
#include "TfrmReg.h"

#include "THtmlView.h"
#include "TKVOption.h"
#include "TLocalOptions.h"
#include "TLoginContext.h"

#include <QVBoxLayout>
#include <QWebEnginePage>

namespace {

// Before the first login the login context has no host yet; it is the same
// [Server] Host of KVOption.ini.
QString ServerHost(const TPathInfo& Paths)
{
    const QString host = LoginContext().ServerHost;
    // An empty host in the login context means no login has happened yet, so the web host of the
    // option file is used instead.
    return host.isEmpty() ? TKVOption(Paths).WebHost() : host;
}

} // namespace

TfrmReg::TfrmReg(const TPathInfo& Paths, QWidget* Parent)
    : TfrmReg(Paths, RegAddress(ServerHost(Paths)), Parent)
{}

TfrmReg::TfrmReg(const TPathInfo& Paths, const QString& Address, QWidget* Parent)
    : QDialog(Parent), FPaths(Paths), FAddress(Address),
      Web(new THtmlView(Paths, THtmlView::TPageScripts::On, this))
{
    setWindowTitle(QStringLiteral("KestrovanTrade 注册新用户"));
    setFixedSize(494, 580);
    Web->setObjectName(QStringLiteral("Web"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Web);
    Web->SetOnDocumentComplete([this] { DocumentComplete(); });
    connect(Web->page(), &QWebEnginePage::windowCloseRequested, this, &QDialog::close);
}

QString TfrmReg::RegAddress(const QString& Host)
{
    return QStringLiteral("http://") + Host + QStringLiteral(":81/Reg.aspx");
}

void TfrmReg::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // The flag keeps a hide-then-show from reloading the page and losing what was already typed.
    if (FLoadStarted)
        return;
    FLoadStarted = true;
    Web->LoadAddress(FAddress);
}

void TfrmReg::DocumentComplete()
{
    Web->RestyleBody(false);
    // The deptid field is filled each time a document completes, so a page the form navigates to
    // gets it again.
    Web->SetElementValue(QStringLiteral("deptid"), TLocalOptions(FPaths).Tmpid());
}
