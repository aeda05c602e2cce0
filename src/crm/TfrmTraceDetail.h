#pragma once

#include <QDialog>

// One follow-up of the report, read only (跟进内容).
class TfrmTraceDetail : public QDialog
{
    Q_OBJECT

public:
    TfrmTraceDetail(const QString& DateText, const QString& Text, QWidget* Parent = nullptr);
};
