/*
 * Builds the customer-service page. A white box on the left loads help categories and shows at
 * most two of them side by side. A right column holds the contacts, the online-service box and the
 * follow box. Contact values come from build-time macros through CustomerContacts::current, and
 * web addresses from ServiceAddresses. Every showing of the page starts loadHelp, which puts the
 * help stack on its spinner, fetches, and then switches to an error label or to the category
 * halves. A generation counter lets only the newest load touch the page. customer_page::install
 * plugs the screen into the frame's customer-service page builder.
 */
#include "screen/user/customer_screen.h"

#include "commons/async/hi_defend.h"
#include "commons/log/redact.h"
#include "commons/methods.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/network/service_addresses.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_rounded_panel.h"
#include "commons/widgets/lumo_svg.h"
#include "provider/frame_plugs.h"
#include "screen/user/customer_palette.h"
#include "screen/user/user_pages_style.h"

#include <QAbstractButton>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <stdexcept>

// A release build is given the maker's details with -DTLR_CUSTOMER_...; these stand for them elsewhere.
#ifndef TLR_CUSTOMER_QQ_GROUP
#define TLR_CUSTOMER_QQ_GROUP "768190523"
#define TLR_CUSTOMER_ADDRESS "深圳市南山区科技园科苑路15号"
#define TLR_CUSTOMER_PLATFORM_KEY "3b8e1f5c0d2a4c6e9f7a1b3d5e7f9a0c"
#define TLR_CUSTOMER_GROUP_ID "1021"
#define TLR_CUSTOMER_TEMPLATE_ID "2048"
#define TLR_CUSTOMER_PLATFORM_ID "7"
#endif

namespace style = user_pages_style;

// Built once from the macros on the first call. Every later call returns the same object.
const CustomerContacts& CustomerContacts::current() {
    static const CustomerContacts contacts{
        QStringLiteral(TLR_CUSTOMER_QQ_GROUP),     QStringLiteral(TLR_CUSTOMER_ADDRESS),
        QStringLiteral(TLR_CUSTOMER_PLATFORM_KEY), QStringLiteral(TLR_CUSTOMER_GROUP_ID),
        QStringLiteral(TLR_CUSTOMER_TEMPLATE_ID),  QStringLiteral(TLR_CUSTOMER_PLATFORM_ID),
    };
    return contacts;
}

namespace customer_service {

// Resolving an absolute path keeps only the site's scheme and host, so any path on the configured
// site address is replaced, not appended to.
QUrl newsPage() {
    return QUrl(ServiceAddresses::current().productWebSite)
        .resolved(QUrl(QStringLiteral("/news/zixun.html")));
}

// The path becomes "/client", and setQuery replaces any query on the configured address with
// exactly these seven items in this order.
QUrl onlineServiceUrl() {
    const CustomerContacts& contacts = CustomerContacts::current();
    QUrl address(ServiceAddresses::current().customerServicePage);
    address.setPath(QStringLiteral("/client"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("k"), contacts.platformKey);
    query.addQueryItem(QStringLiteral("wp"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("robotShuntSwitch"), QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("gid"), contacts.groupId);
    query.addQueryItem(QStringLiteral("language"), QStringLiteral("zh-cn"));
    query.addQueryItem(QStringLiteral("templateId"), contacts.templateId);
    query.addQueryItem(QStringLiteral("platformId"), contacts.platformId);
    address.setQuery(query);
    return address;
}

// Any failure to launch, whatever its type, is rethrown as a runtime_error. Its message carries
// the address only after log_redact::url has processed it.
QCoro::Task<> openLink(QString address) {
    bool opened = true;
    try {
        auto launch = methods::launchOuterUrl(QUrl(address));
        co_await std::move(launch);
    } catch (...) {
        opened = false;
    }
    if (!opened)
        throw std::runtime_error(
            (QStringLiteral("无法打开网址： ") + log_redact::url(QUrl(address))).toStdString());
}

}  // namespace customer_service

namespace {

class WhiteBox : public LumoRoundedPanel {
  public:
    // A white panel with radius 8 and a soft shadow that is 12 px blurred and offset 2 px down.
    explicit WhiteBox(QWidget* parent = nullptr) : LumoRoundedPanel(lumo_palette::white, 8, parent) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 2);
        shadow->setColor(customer_palette::boxShadow);
        setGraphicsEffect(shadow);
    }
};

// The picture is rendered at ratio 2.0 and scaled to twice the size, then shown in a label fixed
// at the size with scaled contents. For example, 16×16 becomes a 32×32 pixmap drawn into 16×16,
// which keeps it sharp on high-density screens.
QLabel* picture(const QString& resource, QSize size, QWidget* parent = nullptr) {
    auto* shown = new QLabel(parent);
    shown->setFixedSize(size);
    shown->setPixmap(lumo_svg::render(resource, size, 2.0)
                         .scaled(size * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    shown->setScaledContents(true);
    return shown;
}

// The blue rounded button with a picture before its text.
class PictureTextButton : public QAbstractButton {
  public:
    PictureTextButton(const QString& picture, const QString& text, QWidget* parent = nullptr)
        : QAbstractButton(parent), picture_(picture) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        QFont shown = font();
        shown.setPixelSize(14);
        setFont(shown);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(underMouse() ? lumo_palette::primaryHover : lumo_palette::accent);
        painter.drawRoundedRect(rect(), 4, 4);
        const QSize icon(16, 16);
        const int textWidth = fontMetrics().horizontalAdvance(text());
        // Centres the 16 px icon, a 6 px gap and the text together. For example, a width of 108
        // with text 56 wide gives left = (108 − 16 − 6 − 56) / 2 = 15.
        const int left = (width() - icon.width() - 6 - textWidth) / 2;
        painter.drawPixmap(QRect(QPoint(left, (height() - icon.height()) / 2), icon),
                           lumo_svg::render(picture_, icon, devicePixelRatioF()));
        painter.setPen(lumo_palette::white);
        // The text rectangle is 2 px wider than the measured advance, so the last glyph is not
        // clipped.
        painter.drawText(QRect(left + icon.width() + 6, 0, textWidth + 2, height()), Qt::AlignVCenter,
                         text());
    }
    // The hover colour is read from underMouse while painting, so entering and leaving must
    // request a repaint.
    void enterEvent(QEnterEvent* event) override {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        update();
        QAbstractButton::leaveEvent(event);
    }

  private:
    QString picture_;
};

// The connection's context is the label itself, so it ends when the label is destroyed. Each
// activation opens that link's target.
void openOnActivation(QLabel* link) {
    QObject::connect(link, &QLabel::linkActivated, link,
                     [link](const QString& target) { spawn(link, customer_service::openLink(target)); });
}

// A box of the right column: bold title, divider, content.
QVBoxLayout* titledBox(QVBoxLayout* column, const QString& title, int stretch = 0) {
    // The box is fixed at 360 px wide and added with the given stretch. The caller fills the
    // returned inner layout below the title and divider.
    auto* box = new WhiteBox;
    box->setFixedWidth(360);
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(16, 12, 16, 16);
    inside->setSpacing(10);
    inside->addWidget(style::label(title, 16, true));
    inside->addWidget(style::line());
    column->addWidget(box, stretch);
    return inside;
}

// Grey icon and label, then the value below.
QWidget* contactEntry(const QString& icon, const QString& label, QWidget* value) {
    auto* entry = new QWidget;
    auto* column = new QVBoxLayout(entry);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(picture(icon, QSize(16, 16)));
    top->addWidget(style::label(label, 13, false, style::greyText));
    top->addStretch();
    column->addLayout(top);
    column->addWidget(value);
    return entry;
}

QWidget* followPicture(const QString& resource, const QString& caption, const QString& note) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(picture(resource, QSize(128, 128)), 0, Qt::AlignHCenter);
    column->addWidget(style::label(caption, 13), 0, Qt::AlignHCenter);
    column->addWidget(style::label(note, 12, false, style::greyText), 0, Qt::AlignHCenter);
    return holder;
}

}  // namespace

HelpCategoryView::HelpCategoryView(const HelpCategory& category, int position, QWidget* parent)
    : QWidget(parent) {
    const QString news = customer_service::newsPage().toString();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    title_ = style::label(category.title.value_or(QString()), 16, true);
    top->addWidget(title_);
    top->addStretch();
    const QString more = category.contentUrl.value_or(QString());
    // An empty or missing contentUrl falls back to the news page, and each article below does the
    // same.
    more_ = more.isEmpty() ? news : more;
    auto* moreLink = style::linkLabel(QStringLiteral("了解更多Tellura资讯"), more_, 13);
    moreLink->setObjectName(QStringLiteral("moreLink"));
    openOnActivation(moreLink);
    top->addWidget(moreLink);
    column->addLayout(top);
    column->addWidget(style::line());

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    if (category.childHelps) {
        for (const HelpArticle& child : *category.childHelps) {
            const QString address = child.contentUrl.value_or(QString());
            const QString target = address.isEmpty() ? news : address;
            const QString title = child.title.value_or(QString());
            // An article with no title shows its raw address instead. With neither, its text is
            // empty while it still links to the news page.
            const QString shown = title.isEmpty() ? address : title;
            // articles_ records each pair exactly as shown and targeted.
            articles_ << qMakePair(shown, target);
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 10, 0, 10);
            row->setSpacing(8);
            row->addWidget(style::dot(lumo_palette::black, 4));
            auto* link = style::linkLabel(shown, target, 14, style::bodyText);
            openOnActivation(link);
            row->addWidget(link, 1);
            rows->addLayout(row);
            rows->addWidget(style::line());
        }
    }
    rows->addStretch();
    column->addWidget(style::scrollArea(list), 1);
    // Only the first half (position 0) gets the tutorials picture. Any other position gets the
    // promotions picture.
    column->addWidget(picture(position == 0 ? QStringLiteral(":/images/help_tutorials.svg")
                                            : QStringLiteral(":/images/help_promotions.svg"),
                              QSize(177, 134)),
                      0, Qt::AlignRight);
}

QString HelpCategoryView::title() const {
    return title_->text();
}

CustomerScreen::CustomerScreen(QWidget* parent) : QWidget(parent) {
    const CustomerContacts& contacts = CustomerContacts::current();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);

    auto* helpBox = new WhiteBox;
    // The stack holds the spinner at 0, the error label at 1 and the halves at 2.
    help_ = new QStackedLayout(helpBox);
    auto* spinnerHolder = new QWidget;
    auto* centre = new QVBoxLayout(spinnerHolder);
    spinner_ =
        new LumoRotatingSvg(QStringLiteral(":/icons/loading.svg"), QSize(40, 40), lumo_palette::accent);
    centre->addWidget(spinner_, 0, Qt::AlignCenter);
    help_->addWidget(spinnerHolder);
    error_ = style::label(QString(), 14, false, style::greyText);
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    help_->addWidget(error_);
    halves_ = new QWidget;
    auto* halvesRow = new QHBoxLayout(halves_);
    halvesRow->setContentsMargins(0, 0, 0, 0);
    halvesRow->setSpacing(0);
    // Two holders are created, with the vertical divider added only after the first, so it sits
    // between them.
    for (int i = 0; i < 2; ++i) {
        auto* holder = new QWidget;
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        halfHolders_ << holder;
        halvesRow->addWidget(holder, 1);
        if (i == 0) {
            divider_ = style::line(true);
            halvesRow->addWidget(divider_);
        }
    }
    help_->addWidget(halves_);
    row->addWidget(helpBox, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(16);
    QVBoxLayout* contactsBox = titledBox(right, QStringLiteral("联系方式"));
    contactsBox->addWidget(contactEntry(QStringLiteral(":/svg/ic_conncet_qq.svg"), QStringLiteral("QQ交流群"),
                                        style::label(contacts.qqGroup, 14)));
    auto* address = style::label(contacts.officeAddress, 14);
    address->setWordWrap(true);
    contactsBox->addWidget(
        contactEntry(QStringLiteral(":/svg/ic_address.svg"), QStringLiteral("公司地址"), address));
    const QString site = ServiceAddresses::current().productWebSite;
    webSite_ = style::linkLabel(site, site, 14);
    webSite_->setObjectName(QStringLiteral("webSiteLink"));
    openOnActivation(webSite_);
    contactsBox->addWidget(
        contactEntry(QStringLiteral(":/svg/ic_webs.svg"), QStringLiteral("官方网址"), webSite_));

    QVBoxLayout* serviceBox = titledBox(right, QStringLiteral("在线客服"));
    serviceBox->addWidget(contactEntry(QStringLiteral(":/svg/ic_times.svg"), QStringLiteral("服务时间"),
                                       style::label(QStringLiteral("08:30-01:30AM [法定节假日23:00]"), 14)));
    contact_ =
        new PictureTextButton(QStringLiteral(":/images/customer_answer.svg"), QStringLiteral("联系客服"));
    contact_->setFixedSize(108, 32);
    // This button launches the built address directly, not through openLink, so a failure is not
    // wrapped with a redacted message.
    connect(contact_, &QAbstractButton::clicked, this,
            [this] { spawn(this, methods::launchOuterUrl(customer_service::onlineServiceUrl())); });
    serviceBox->addWidget(contact_, 0, Qt::AlignLeft);

    QVBoxLayout* followBox = titledBox(right, QStringLiteral("关注我们"), 1);
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(followPicture(QStringLiteral(":/images/image_kf_qrcode.svg"),
                                      QStringLiteral("QQ客服"), contacts.qqGroup));
    pictures->addWidget(followPicture(QStringLiteral(":/images/ic_wechat_public.svg"),
                                      QStringLiteral("微信公众号"), QStringLiteral("获取最新资讯")));
    followBox->addLayout(pictures);
    followBox->addStretch();
    row->addLayout(right);
}

void CustomerScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The help articles are asked for afresh every time the page comes up.
    spawn(this, loadHelp());
}

QCoro::Task<> CustomerScreen::loadHelp() {
    // For example, if the page is shown twice quickly, the loads get generations 1 and 2. When the
    // first finishes, generation_ is already 2, so it returns without changing the page or
    // emitting helpSettled.
    const int generation = ++generation_;
    helpState_ = HelpState::loading;
    help_->setCurrentIndex(0);
    QPointer<CustomerScreen> self(this);
    std::optional<QString> failure;
    QList<HelpCategory> categories;
    try {
        auto request = user_module::getHelpContent();
        const auto answer = co_await std::move(request);
        // A missing body or a non-array value gives no categories. The halves are then shown empty
        // rather than as an error.
        if (answer.data && answer.data->data && answer.data->data->is_array())
            for (const Json& category : *answer.data->data) categories << HelpCategory::fromJson(category);
    } catch (...) {
        // The exception's description is placed inside the error text shown in the left box.
        failure = describeException(std::current_exception());
    }
    // After the await, members are reached only through self, once the screen is known to still
    // exist and this load is the newest.
    if (!self || generation != self->generation_) co_return;
    if (failure) {
        self->error_->setText(QStringLiteral("请求数据出错: 【") + *failure +
                              QStringLiteral("】，请稍后再来..."));
        self->help_->setCurrentWidget(self->error_);
        self->helpState_ = HelpState::failed;
    } else {
        self->showCategories(categories);
    }
    Q_EMIT self->helpSettled();
}

void CustomerScreen::showCategories(const QList<HelpCategory>& categories) {
    // Each holder's widgets are deleted before refilling. Only the first two categories are shown,
    // and any beyond halfHolders_'s size are ignored.
    for (int i = 0; i < halfHolders_.size(); ++i) {
        QLayout* holder = halfHolders_[i]->layout();
        while (QLayoutItem* item = holder->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (i < categories.size()) holder->addWidget(new HelpCategoryView(categories[i], i));
    }
    // The divider shows only when both halves have a category.
    divider_->setVisible(categories.size() >= 2);
    help_->setCurrentWidget(halves_);
    helpState_ = HelpState::shown;
}

QList<HelpCategoryView*> CustomerScreen::categoryViews() const {
    QList<HelpCategoryView*> views;
    // The list always has one entry per holder, and the entry is null for a holder left empty.
    for (QWidget* holder : halfHolders_) views << holder->findChild<HelpCategoryView*>();
    return views;
}

bool CustomerScreen::dividerShown() const {
    return !divider_->isHidden();
}

QString CustomerScreen::helpErrorText() const {
    // Empty unless the last load failed, even though the label keeps its old text.
    return helpState_ == HelpState::failed ? error_->text() : QString();
}

namespace customer_page {

Registration install(StateContainer& container) {
    // Registers a builder that creates a new CustomerScreen under the given parent. The returned
    // Registration comes from plug.
    return container.get<FramePlugs>()
        .pageBuilder(HomePage::customerService)
        .plug([](QWidget* parent) -> QWidget* { return new CustomerScreen(parent); });
}

}  // namespace customer_page
