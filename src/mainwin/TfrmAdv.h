#pragma once

#include <QDialog>

class QPlainTextEdit;
struct TMeInfo;

// "青禾远帆-分享": a text about the service for users to pass on, with a
// download link that names the adviser who shared it.
class TfrmAdv : public QDialog
{
    Q_OBJECT

public:
    // PublicSite is the service's public web site address (Service.ini).
    TfrmAdv(const TMeInfo& Me, const QString& PublicSite, QWidget* Parent = nullptr);

    static QString ShareText(const TMeInfo& Me, const QString& PublicSite);

private:
    void CopyShare();

    QPlainTextEdit* mmoShare;
};
