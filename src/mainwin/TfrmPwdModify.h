#pragma once

#include <QDialog>

class QLineEdit;
class TdmMain;

// "修改密码": sets a new login password for the logged-in account in the CRM
// database. The current password is not asked for.
class TfrmPwdModify : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPwdModify(TdmMain& Dm, QWidget* Parent = nullptr);

private:
    void Modify();
    void Refuse(const QString& Text);

    TdmMain& FDm;
    QLineEdit* edPassword;
    QLineEdit* edPasswordSure;
};
