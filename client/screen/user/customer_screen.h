#pragma once

#include "commons/network/model/help_content.h"
#include "commons/state/plug_point.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class StateContainer;

// What the page shows of the maker; supplied with the build.
struct CustomerContacts {
    QString qqGroup;
    QString officeAddress;
    // The customer-service platform's account: its key (32 lower-case hexadecimal digits) and ids.
    QString platformKey;
    QString groupId;
    QString templateId;
    QString platformId;

    static const CustomerContacts& current();
};

namespace customer_service {

// The product site's news page.
QUrl newsPage();
// The online customer-service page with the account's query, keys in the platform's order.
QUrl onlineServiceUrl();
// Opens a help or web-site link in the browser; a refusal is raised as "无法打开网址： " and the address.
QCoro::Task<> openLink(QString address);

}  // namespace customer_service

// One help category: its title, the link to more, and its articles as links.
class HelpCategoryView : public QWidget {
    Q_OBJECT
  public:
    HelpCategoryView(const HelpCategory& category, int position, QWidget* parent = nullptr);

    QString title() const;
    // The "了解更多Tellura资讯" link's target.
    QString moreTarget() const { return more_; }
    // Each article: shown text and target.
    const QList<QPair<QString, QString>>& articles() const { return articles_; }

  private:
    QLabel* title_ = nullptr;
    QString more_;
    QList<QPair<QString, QString>> articles_;
};

// The customer-service page: help articles from the service, the maker's contacts, the service hours with
// the way to the online service, and where to follow the maker.
class CustomerScreen : public QWidget {
    Q_OBJECT
  public:
    explicit CustomerScreen(QWidget* parent = nullptr);

    enum class HelpState { loading, failed, shown };
    HelpState helpState() const { return helpState_; }
    // The halves of the help area (null where a half is empty) and whether the divider shows.
    QList<HelpCategoryView*> categoryViews() const;
    bool dividerShown() const;
    QString helpErrorText() const;
    QAbstractButton* contactButton() const { return contact_; }
    QLabel* webSiteLink() const { return webSite_; }

    QCoro::Task<> loadHelp();

  Q_SIGNALS:
    void helpSettled();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void showCategories(const QList<HelpCategory>& categories);

    HelpState helpState_ = HelpState::loading;
    QStackedLayout* help_ = nullptr;
    QWidget* spinner_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* halves_ = nullptr;
    QWidget* divider_ = nullptr;
    QList<QWidget*> halfHolders_;
    QAbstractButton* contact_ = nullptr;
    QLabel* webSite_ = nullptr;
    int generation_ = 0;
};

namespace customer_page {

// Registers the page as the home shell's customer-service page for as long as the handle lives.
[[nodiscard]] Registration install(StateContainer& container);

}  // namespace customer_page
