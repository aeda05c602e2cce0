#pragma once

#include <QString>

// One account an owner pick list offers (编号, 姓名, 通行证号).
struct TOperatorChoice
{
    QString OperID;
    QString OperName;
    QString DeptID;
};
