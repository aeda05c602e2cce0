/*
 * Maps user-type codes and contact-group indexes to the fixed Chinese captions the interface
 * shows; unknown inputs give an empty string.
 */
#include "UserTypes.h"

QString UserTypeName(int code)
{
    switch (code) {
    case UserTypeCustomer:
        return QStringLiteral("客户");
    case UserTypeExpert:
        return QStringLiteral("专家");
    case UserTypeStaff:
        return QStringLiteral("远帆客服");
    case UserTypeAdviser:
        return QStringLiteral("财富顾问");
    case UserTypeAdmin:
        return QStringLiteral("超级管理员");
    default:
        return QString();
    }
}

QString ContactGroupCaption(int index)
{
    static const char16_t* const captions[] = {
        u"远帆客服", u"我的专家", u"我的财富顾问", u"我的客户",
        u"财富顾问", u"我的专家", u"我的财富顾问", u"我的同行",
    };
    // std::size counts the eight captions, so indexes 0 to 7 are valid, and negatives or 8 and
    // above return empty.
    if (index < 0 || index >= int(std::size(captions)))
        return QString();
    return QString::fromUtf16(captions[index]);
}
