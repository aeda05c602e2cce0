/*
 * Builds the WHERE piece that limits customer rows to what the logged-in user may see, with every
 * account and department passed as a bound value.
 */
#include "TVisibilityRule.h"

#include "TLoginContext.h"

namespace TVisibilityRule {

TSqlCondition Condition(const TLoginContext& Context, const QString& OwnerColumn,
                        const QString& OwnerDeptColumn)
{
    // For example, types 1, 2 and 4 with "a.BOperID" and "b.DeptID" bind the user's account twice
    // and then the department. Only accounts whose UpOperID is the user count, so it reaches one
    // level down. Type 99 and any unknown type get an empty condition, which means no limit.
    switch (Context.CurUserType) {
    case 1:
    case 2:
    case 4:
        return {
            QStringLiteral("(%1 = ? or %1 in (select OperID from t_operator where UpOperID = ?)) and %2 = ?")
                .arg(OwnerColumn, OwnerDeptColumn),
            {Context.CurOperID, Context.CurOperID, Context.CurDeptID}};
    case 3:
        return {QStringLiteral("%1 = ?").arg(OwnerDeptColumn), {Context.CurDeptID}};
    default:
        return {};
    }
}

bool MayManageCustomers(int UserType)
{
    return UserType == 3 || UserType == 99;
}

} // namespace TVisibilityRule
