#pragma once

#include "TSqlCondition.h"

struct TLoginContext;

// Which customer rows a user may see, by the user's type: customers, experts
// and advisers see rows they own or that accounts under them own, within their
// department; staff see their department; administrators see everything.
namespace TVisibilityRule {

// OwnerColumn and OwnerDeptColumn are column expressions of the caller's query
// (e.g. "a.BOperID", "b.DeptID"); the account and department are bound values.
TSqlCondition Condition(const TLoginContext& Context, const QString& OwnerColumn,
                        const QString& OwnerDeptColumn);
// Only staff and administrators add and delete customers and change owners.
bool MayManageCustomers(int UserType);

} // namespace TVisibilityRule
