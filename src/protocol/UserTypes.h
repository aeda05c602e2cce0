#pragma once

#include <QString>

// User-type codes of the service.
enum TUserTypeCode : int
{
    UserTypeCustomer = 1,
    UserTypeExpert = 2,
    UserTypeStaff = 3,
    UserTypeAdviser = 4,
    UserTypeAdmin = 99,
};

// Chinese name of a user-type code; empty for an unknown code.
QString UserTypeName(int code);

// Group headings of the contact tree, indexed 0 to 7; empty outside that range.
QString ContactGroupCaption(int index);
