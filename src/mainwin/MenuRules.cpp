/*
 * Keeps a module code on each QAction as a dynamic property and hides the menu items and toolbar
 * buttons whose code is not in the account's comma-separated module list.
 */
#include "MenuRules.h"

#include "CommaList.h"

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace MenuRules {

namespace {

const char* const TagProperty = "kvTag";

bool Granted(const QAction* Action, const QString& EnumModule)
{
    // The tag is checked as decimal text. An action without the property reads as 0, so it is
    // checked as "0".
    return IsInCommaList(QString::number(Tag(Action)), EnumModule);
}

} // namespace

void SetTag(QAction* Action, int Tag)
{
    Action->setProperty(TagProperty, Tag);
}

int Tag(const QAction* Action)
{
    return Action->property(TagProperty).toInt();
}

void ApplyPermission(QMenuBar* MenuBar, QToolBar* ToolBar, const QString& EnumModule)
{
    for (QAction* entry : MenuBar->actions()) {
        QMenu* menu = entry->menu();
        if (!menu || menu->actions().isEmpty())
            continue;
        // The CRM menu is hidden first and shown again only when at least one of its items is
        // still visible after the check.
        const bool isCrm = Tag(entry) == CrmMenuTag;
        if (isCrm)
            entry->setVisible(false);
        for (QAction* item : menu->actions()) {
            if (item->isSeparator())
                continue;
            if (!Granted(item, EnumModule))
                item->setVisible(false);
            else if (isCrm && item->isVisible())
                entry->setVisible(true);
        }
    }
    for (QAction* button : ToolBar->actions()) {
        if (!button->isSeparator() && !Granted(button, EnumModule))
            button->setVisible(false);
    }
}

} // namespace MenuRules
