#pragma once

#include <QDialog>

class THtmlView;
class TPathInfo;

// "注册新用户": the service's sign-up page in a fixed window. The page's own
// script closes the window when the sign-up is done.
class TfrmReg : public QDialog
{
    Q_OBJECT

public:
    // The service's sign-up page on the configured web server host.
    TfrmReg(const TPathInfo& Paths, QWidget* Parent = nullptr);
    // Another page in its place (another site of the service, tests).
    TfrmReg(const TPathInfo& Paths, const QString& Address, QWidget* Parent = nullptr);

    // "http://" + Host + ":81/Reg.aspx"
    static QString RegAddress(const QString& Host);
    QString Address() const { return FAddress; }
    THtmlView* View() const { return Web; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void DocumentComplete();

    const TPathInfo& FPaths;
    QString FAddress;
    bool FLoadStarted = false;
    THtmlView* Web;
};
