#pragma once

#include "TCustomerFilter.h"
#include "TSqlCondition.h"

#include <optional>

class TSqlDialect;
struct TLoginContext;

// The customer list's query: every t_customer row (a) joined with the
// customer's account (e) and the owner's account (b), with the follow-up count,
// the state columns, the owner's department and name and the account's login
// and VIP columns, limited to what the logged-in user may see. Every value is
// bound; the SQL text never holds what a user typed.
class TCustomerQuery
{
public:
    TCustomerQuery(const TSqlDialect& Dialect, const TLoginContext& Context);

    // The base query with the visibility condition (CustomerBaseSql).
    TSqlCondition Base() const;
    // The base query with one condition per filled control (CustomerSql).
    // Empty, with Error set for the user, when a capital bound is not a number.
    std::optional<TSqlCondition> Search(const TCustomerFilter& Filter, QString* Error = nullptr) const;
    // " order by b.deptid,a.boperid,a.regdate desc"
    static QString OrderClause();
    // The sum of Moneys over the rows of Query (one row, one column; null when no rows).
    static TSqlCondition Total(const TSqlCondition& Query);

private:
    const TSqlDialect& FDialect;
    const TLoginContext& FContext;
};
