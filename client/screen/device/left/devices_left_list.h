#pragma once

#include <QWidget>

class DevicesTreeAll;
class DevicesTreeGroup;
class NormalLumoTextField;
class QGridLayout;
class QPushButton;
class QStackedWidget;
class StateContainer;

// The left column of the device page: the tabs "全部" and "分组", the name search and the tree of the
// chosen tab. Tab and keyword live in the device state; taps and typing are debounced.
class DevicesLeftList : public QWidget {
    Q_OBJECT
  public:
    static inline const QString tabTag = QStringLiteral("deviceTabIndexChanging");
    static inline const QString searchTag = QStringLiteral("filterDevices");
    static constexpr int tabDebounceMs = 300;
    static constexpr int searchDebounceMs = 500;

    explicit DevicesLeftList(StateContainer& container, QWidget* parent = nullptr);

  private:
    friend class DevicesLeftListTest;

    void tapTab(int index);
    void showTab(int index);
    void followWidth();
    void onSearchText(const QString& text);

    StateContainer& container_;
    int tabIndex_ = 0;
    QList<QPushButton*> tabs_;
    QWidget* strip_ = nullptr;
    NormalLumoTextField* search_ = nullptr;
    QGridLayout* top_ = nullptr;
    QWidget* topBlock_ = nullptr;
    QStackedWidget* trees_ = nullptr;
    DevicesTreeAll* treeAll_ = nullptr;
    DevicesTreeGroup* treeGroup_ = nullptr;
    QString lastText_;
    // Wide: strip and search side by side.
    bool sideBySide_ = false;
};
