#pragma once

#include "commons/box/device_sort_option.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class LumoPopupMenu;
class ListTickBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class StateContainer;

// The header row of both trees: the box over the listed phones and their number, "保存排序" while a
// dragged order is unsaved, then (group tree) new group, refresh and the sort menu.
class TreeHeader : public QWidget {
    Q_OBJECT
  public:
    TreeHeader(StateContainer& container, int tabIndex, QList<DeviceSortOption> options, bool withNewGroup,
               QWidget* parent = nullptr);

    ListTickBox* tickBox() const { return box_; }
    QLabel* countLabel() const { return count_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* newGroupButton() const { return newGroup_; }
    const QList<DeviceSortOption>& options() const { return options_; }

    // The reorder flags and the sort in force, from the device state.
    void follow(bool reordered, DeviceSortOption sort);

  private:
    StateContainer& container_;
    QList<DeviceSortOption> options_;
    ListTickBox* box_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* newGroup_ = nullptr;
    QPushButton* refresh_ = nullptr;
    LumoPopupMenu* sortMenu_ = nullptr;
};

namespace left_list {
// What both trees are built on: a column filling the tree with the content in it, and in the content the
// header, 8 above what the tree adds to `body`. The no-match message takes the content's place.
struct TreeFrame {
    QVBoxLayout* column = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* body = nullptr;
    TreeHeader* header = nullptr;
};
TreeFrame treeFrame(QWidget* tree, StateContainer& container, int tabIndex, QList<DeviceSortOption> options,
                    bool withNewGroup);
// Runs `action` for a signed-in user, otherwise opens the login dialog.
void whenSignedIn(StateContainer& container, const std::function<void()>& action);
// While a search finds nothing, shows the centred no-match message at the end of `column` in place of
// `content`; the message is rebuilt when the keyword changes and removed once the search matches again.
void followNoMatch(QPointer<QWidget>& message, bool noMatch, const QString& keyword, const QString& hint,
                   QVBoxLayout* column, QWidget* content);
}  // namespace left_list
