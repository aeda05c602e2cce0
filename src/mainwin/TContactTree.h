#pragma once

#include <QTreeWidget>

#include <functional>

struct TMeInfo;

// The contact tree of the main window: one group per user type the logged-in
// user may talk to, each holding its contacts, online ones first.
class TContactTree : public QTreeWidget
{
    Q_OBJECT

public:
    // Image indexes of the head pictures and the group picture.
    enum TImage
    {
        ManOnline = 0,
        WomanOnline = 1,
        ManOffline = 2,
        WomanOffline = 3,
        GroupImage = 4,
    };
    using TOnlineCount = std::function<int(int UserType)>;

    explicit TContactTree(QWidget* Parent = nullptr);

    // The logged-in user's type decides the groups and the node texts.
    void SetLoggedInType(int UserType) { FLoggedInType = UserType; }
    int LoggedInType() const { return FLoggedInType; }

    void ClearUserList();
    // The groups of the logged-in type, in their fixed order.
    void CreateGroups();
    QTreeWidgetItem* AddGroupNode(int UserType, const QString& Name);
    QTreeWidgetItem* FindGroupNode(int UserType) const;
    // Nothing for type 99 or a type without a group.
    QTreeWidgetItem* AddUserNode(TMeInfo& UserInfo);
    // The same for a whole friend list at once, in one insertion per group.
    void AddUserNodes(const QList<TMeInfo*>& Users);
    // A contact's presence changed: picture and place in its group.
    void UpdateUserNode(TMeInfo& UserInfo);
    void UpdateGroupCaptions(const TOnlineCount& OnlineCount);

    QString NodeText(const TMeInfo& UserInfo) const;
    static int ImageIndex(const TMeInfo& UserInfo);
    static TMeInfo* UserOf(const QTreeWidgetItem* Node);
    static bool IsGroupNode(const QTreeWidgetItem* Node);
    static int GroupUserType(const QTreeWidgetItem* Node);
    static QString GroupName(const QTreeWidgetItem* Node);

    // Contacts whose nickname or ID contains Text without regard to case, in tree order.
    QList<TMeInfo*> SearchUser(const QString& Text) const;

private:
    static QIcon Image(int Index);
    QTreeWidgetItem* NewUserNode(TMeInfo& UserInfo) const;

    int FLoggedInType = 0;
};
