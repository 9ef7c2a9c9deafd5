#pragma once

#include "commons/network/model/notice_list_response.h"
#include "commons/state/plug_point.h"

#include <QCoro/QCoroTask>
#include <QList>
#include "commons/widgets/lumo_dialog_box.h"

class PageLeftTab;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class StateContainer;

// One notice of the message centre: its time, and a card with its title and subtitle; announcements
// fold their subtitle to one line behind "查看详情>".
class NoticeCard : public QWidget {
    Q_OBJECT
  public:
    NoticeCard(const NoticeData& notice, bool announcement, bool expanded, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    bool subtitleElided() const { return elided_; }
    // Null on the coupon tab.
    QLabel* detailLink() const { return link_; }
    QString linkText() const { return linkText_; }

  Q_SIGNALS:
    void linkTapped();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fitSubtitle();

    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* link_ = nullptr;
    QString fullSubtitle_;
    QString linkText_;
    bool elided_ = false;
};

// The user's notices in two tabs: coupon notices and announcements.
class MessageCenterDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    // Its own slot of the overlay layer, so that closing it never closes anything else.
    static inline const QString tag = QStringLiteral("messageCenterDialog");

    MessageCenterDialog(int initialTab, QList<NoticeData> notices, QWidget* parent = nullptr);

    int activeTab() const { return activeTab_; }
    const QList<NoticeData>& notices() const { return notices_; }
    bool isExpanded(int index) const { return expanded_.value(index, false); }
    QList<PageLeftTab*> tabs() const { return tabs_; }
    QList<NoticeCard*> cards() const;

    QCoro::Task<> tapTab(int index);
    void tapLink(int index);

  private:
    void take(int tab, QList<NoticeData> notices);
    void rebuild();

    int activeTab_;
    QList<NoticeData> notices_;
    QList<bool> expanded_;
    QList<PageLeftTab*> tabs_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* list_ = nullptr;
};

namespace message_center {

// Opens the dialog on the announcements tab for the title bar and the device page, for as long as the handle
// lives.
[[nodiscard]] Registration plug(StateContainer& container);

}  // namespace message_center
