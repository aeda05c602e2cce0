/*
 * Fills a QTreeWidget with one top-level group per user type shown to the logged-in type. Contact
 * rows sit below the groups and point back to TMeInfo records that the tree does not own. A group
 * carries its type under GroupTypeRole, and a contact row carries its TMeInfo address under
 * UserRole. TMeInfo::UserNode points back to the row, so UpdateUserNode moves it without
 * searching. Set the logged-in type before CreateGroups and before adding contacts;
 * UpdateGroupCaptions rewrites the counts afterwards.
 */
#include "TContactTree.h"

#include "ContactImages.h"
#include "TMeInfo.h"
#include "UserTypes.h"

#include <QHeaderView>

namespace {

constexpr int UserRole = Qt::UserRole;
constexpr int GroupTypeRole = Qt::UserRole + 1;

struct TGroup
{
    int UserType;
    const char16_t* Name;
};

// Groups per logged-in type, in the order they are created.
QList<TGroup> GroupsFor(int LoggedInType)
{
    // Types 1 and 2 get one group and unknown types get none, which leaves the tree empty. The
    // group order differs by type, e.g. 99 lists type 2 before 4 and 1.
    switch (LoggedInType) {
    case 1:
    case 2:
        return {{3, u"远帆客服"}};
    case 3:
        return {{3, u"远帆客服"}, {1, u"我的客户"}, {4, u"我的财富顾问"}, {2, u"我的专家"}};
    case 4:
        return {{3, u"远帆客服"}, {1, u"我的客户"}};
    case 99:
        return {{3, u"远帆客服"}, {2, u"我的专家"}, {4, u"我的财富顾问"}, {1, u"我的客户"}};
    default:
        return {};
    }
}

} // namespace

TContactTree::TContactTree(QWidget* Parent) : QTreeWidget(Parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(19);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true); // hot tracking
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The family list tries SimSun under both of its names, then a family that covers Chinese.
    QFont treeFont(QStringLiteral("SimSun"));
    treeFont.setPointSize(9);
    treeFont.setFamilies(
        {QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    setFont(treeFont);
}

QIcon TContactTree::Image(int Index)
{
    return ContactImages::Icon(Index);
}

void TContactTree::ClearUserList()
{
    clear();
}

void TContactTree::CreateGroups()
{
    for (const TGroup& group : GroupsFor(FLoggedInType))
        AddGroupNode(group.UserType, QString::fromUtf16(group.Name));
}

QTreeWidgetItem* TContactTree::AddGroupNode(int UserType, const QString& Name)
{
    auto* node = new QTreeWidgetItem(this);
    // "[]" holds the place for the counts until UpdateGroupCaptions fills them in; GroupName cuts
    // the caption at '['.
    node->setText(0, Name + QStringLiteral("[]"));
    node->setIcon(0, Image(GroupImage));
    node->setData(0, GroupTypeRole, UserType);
    return node;
}

QTreeWidgetItem* TContactTree::FindGroupNode(int UserType) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = topLevelItem(i);
        if (GroupUserType(node) == UserType)
            return node;
    }
    return nullptr;
}

bool TContactTree::IsGroupNode(const QTreeWidgetItem* Node)
{
    // A group is a top-level item with GroupTypeRole set. Null and child rows give false.
    return Node && !Node->parent() && Node->data(0, GroupTypeRole).isValid();
}

int TContactTree::GroupUserType(const QTreeWidgetItem* Node)
{
    return IsGroupNode(Node) ? Node->data(0, GroupTypeRole).toInt() : -1;
}

QString TContactTree::GroupName(const QTreeWidgetItem* Node)
{
    const QString text = Node->text(0);
    const qsizetype bracket = text.indexOf(u'[');
    // Example: "X[3/10]" gives "X".
    return bracket < 0 ? text : text.left(bracket);
}

TMeInfo* TContactTree::UserOf(const QTreeWidgetItem* Node)
{
    if (!Node || !Node->parent())
        return nullptr;
    // Returns the address NewUserNode stored; the pointer stays usable only while that TMeInfo
    // lives.
    return reinterpret_cast<TMeInfo*>(Node->data(0, UserRole).value<quintptr>());
}

QString TContactTree::NodeText(const TMeInfo& UserInfo) const
{
    const QString id = u'[' + UserInfo.UserId + u']';
    if (FLoggedInType == 99)
        return u'(' + UserInfo.Deptid + u')' + UserInfo.NickName + id;
    QString text = UserInfo.NickName + id;
    if (FLoggedInType == 1 && UserInfo.UserType == 4 && !UserInfo.PhoneNum.trimmed().isEmpty())
        text += QStringLiteral("电话:") + UserInfo.PhoneNum;
    return text;
}

int TContactTree::ImageIndex(const TMeInfo& UserInfo)
{
    // Sex 0 gives 0 and any other value gives 1; being offline adds 2. For example, Sex 1 while
    // offline gives 3, which is WomanOffline.
    const int sex = UserInfo.Sex == 0 ? 0 : 1;
    return UserInfo.IsOnline ? sex : sex + 2;
}

QTreeWidgetItem* TContactTree::NewUserNode(TMeInfo& UserInfo) const
{
    auto* node = new QTreeWidgetItem;
    node->setText(0, NodeText(UserInfo));
    node->setIcon(0, Image(ImageIndex(UserInfo)));
    // The address is kept as an integer in the QVariant, and UserNode links the record back to
    // this row.
    node->setData(0, UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&UserInfo)));
    UserInfo.UserNode = node;
    return node;
}

QTreeWidgetItem* TContactTree::AddUserNode(TMeInfo& UserInfo)
{
    // Contacts of type 99 never get a row.
    if (UserInfo.UserType == 99)
        return nullptr;
    QTreeWidgetItem* group = FindGroupNode(UserInfo.UserType);
    if (!group)
        return nullptr;
    QTreeWidgetItem* node = NewUserNode(UserInfo);
    // Online contacts go to the top and offline ones to the bottom, which keeps online contacts
    // first.
    if (UserInfo.IsOnline)
        group->insertChild(0, node);
    else
        group->addChild(node);
    return node;
}

void TContactTree::AddUserNodes(const QList<TMeInfo*>& Users)
{
    struct TParts
    {
        QList<QTreeWidgetItem*> Online;
        QList<QTreeWidgetItem*> Offline;
    };
    QHash<QTreeWidgetItem*, TParts> parts;
    for (TMeInfo* user : Users) {
        // Uses the same filters as AddUserNode. Skipped users get no row, and their UserNode is
        // left untouched.
        QTreeWidgetItem* group = user->UserType == 99 ? nullptr : FindGroupNode(user->UserType);
        if (!group)
            continue;
        TParts& part = parts[group];
        (user->IsOnline ? part.Online : part.Offline).append(NewUserNode(*user));
    }
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        // As if added one by one: each online contact goes before the earlier ones.
        std::reverse(it->Online.begin(), it->Online.end());
        it.key()->insertChildren(0, it->Online);
        it.key()->addChildren(it->Offline);
    }
}

void TContactTree::UpdateUserNode(TMeInfo& UserInfo)
{
    QTreeWidgetItem* node = UserInfo.UserNode;
    // A record that has no row, or whose row is not under a group, is left alone.
    if (!node || !node->parent())
        return;
    node->setIcon(0, Image(ImageIndex(UserInfo)));
    QTreeWidgetItem* group = node->parent();
    // Expansion and selection are saved before the move and restored after it. Taking the row out
    // drops its selection.
    const bool expanded = group->isExpanded();
    const bool selected = node->isSelected();
    const int from = group->indexOfChild(node);
    // Example: in a group of 5, a row at index 2 going offline has from 2 and to 4. After
    // takeChild leaves 4 children, inserting at 4 makes it last.
    const int to = UserInfo.IsOnline ? 0 : group->childCount() - 1;
    if (from != to) {
        group->takeChild(from);
        group->insertChild(to, node);
        node->setSelected(selected);
    }
    group->setExpanded(expanded);
}

void TContactTree::UpdateGroupCaptions(const TOnlineCount& OnlineCount)
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = topLevelItem(i);
        // The caption becomes "name[online/total]". The online count comes from the callback for
        // the group's type and the total is the group's row count, e.g. "X[3/10]".
        group->setText(0, GroupName(group) + u'[' + QString::number(OnlineCount(GroupUserType(group))) +
                              u'/' + QString::number(group->childCount()) + u']');
    }
}

QList<TMeInfo*> TContactTree::SearchUser(const QString& Text) const
{
    QList<TMeInfo*> found;
    // Blank text finds nothing instead of every contact.
    if (Text.trimmed().isEmpty())
        return found;
    for (int g = 0; g < topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = topLevelItem(g);
        for (int c = 0; c < group->childCount(); ++c) {
            TMeInfo* user = UserOf(group->child(c));
            if (user && (user->NickName.contains(Text, Qt::CaseInsensitive) ||
                         user->UserId.contains(Text, Qt::CaseInsensitive)))
                found.append(user);
        }
    }
    return found;
}
