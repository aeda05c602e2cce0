#pragma once

#include <QString>

class QAction;
class QMenuBar;
class QToolBar;

// Menu entries and toolbar buttons carry the module code that grants them
// ("tag"); 0 for entries without a module.
namespace MenuRules {

constexpr int CrmMenuTag = 20;

void SetTag(QAction* Action, int Tag);
int Tag(const QAction* Action);

// Hides what the account's module list does not grant; shows nothing that was
// hidden for another reason, except the CRM menu when one of its items stays.
// Entries of the menu bar without items are never hidden.
void ApplyPermission(QMenuBar* MenuBar, QToolBar* ToolBar, const QString& EnumModule);

} // namespace MenuRules
