/*
 * Builds the shop's catalogue selectors: supplier tabs, SPU cards, a feature row, a category row
 * with its note, and a ladder row. Each list reads the shop state from a StateContainer, and which
 * notifier it reads and writes depends on the active page key: SPUs and categories serve the
 * purchase and bulkPurchase pages, ladders serve bulkPurchase and renew, and features fall back to
 * the renew notifier. The lists subscribe through observeShop and rebuild their children when
 * notified. The SPU and feature lists skip the rebuild when the shown data is unchanged. Remote
 * pictures come through ServicePicture, which repaints its owner when the image arrives.
 */
#include "screen/shop_kit/catalogue_selectors.h"

#include "commons/methods.h"
#include "commons/plain_number.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/device_bulk_purchase_notifier.h"
#include "provider/device_bulk_renew_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_renew_notifier.h"
#include "screen/commons/banner_image_cache.h"
#include "screen/shop_kit/arrow_scroll_row.h"
#include "screen/shop_kit/shop_palette.h"
#include "screen/shop_kit/shop_pieces.h"
#include "screen/shop_kit/spaced_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace sp = shop_palette;

namespace shop_page {

std::optional<QString> activeKey(StateContainer& container) {
    // The page key is read from the purchase notifier's state whichever page is open; nullopt
    // matches none of the keys compared below.
    return container.get<DevicePurchaseNotifier>().state().activePageKey();
}

}  // namespace shop_page

// ---------------------------------------------------------------------------------------------------------

ServicePicture::ServicePicture(QWidget* owner, const std::optional<QString>& address, QString fallback)
    : picture_(std::make_shared<QImage>()), fallback_(std::move(fallback)) {
    // A missing or blank address requests nothing, so image() can only return the fallback.
    const QString url = address.value_or(QString()).trimmed();
    if (url.isEmpty()) return;
    // The callback holds its own reference to the shared image. updateGeometry lets size hints
    // that depend on the picture, such as a feature's icon width, be asked again.
    BannerImageCache::instance().deliver(owner, url, [owner, held = picture_](const QImage& image) {
        *held = image;
        owner->updateGeometry();
        owner->update();
    });
}

QImage ServicePicture::image() const {
    // A delivered image wins. Otherwise the fallback resource is loaded on every call, and no
    // fallback gives a null image.
    if (!picture_->isNull()) return *picture_;
    return fallback_.isEmpty() ? QImage() : QImage(fallback_);
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// Shown for game covers and feature icons until, or unless, their remote pictures arrive.
const QString kFallbackPicture = u":/images/ic_tlr.png"_s;

QString textOr(const std::optional<QString>& text) {
    return text.value_or(QString());
}

using shop_pieces::dropChildren;
using shop_pieces::observeShop;

QWidget* titleLabel(const QString& text, QWidget* parent) {
    return lumo_theme::plainLabel(text, parent, 16, true, lumo_palette::black);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------

DeviceTypeTabList::DeviceTypeTabList(const QList<GoodsInfoResponseData>& entries, int selectedIndex,
                                     std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), entries_(entries), selected_(selectedIndex), onTap_(std::move(onTap)) {
    // The extra sloganRise above the tab strip leaves room for slogan pictures; the minimum width
    // fits every tab, e.g. 3 entries give 402 px.
    setFixedHeight(sp::supplierRowHeight + sp::sloganRise);
    setMinimumWidth(int(entries_.size()) * sp::supplierTabWidth);
    setCursor(Qt::PointingHandCursor);
    for (const GoodsInfoResponseData& entry : entries_) {
        // A slogan is only wanted when isSlogan is "0" and a non-blank address is given. A nullptr
        // entry keeps slogans_ index-aligned with entries_.
        const bool wanted = entry.isSlogan == u"0"_s && !textOr(entry.sloganPc).trimmed().isEmpty();
        slogans_ << (wanted ? std::make_shared<ServicePicture>(this, entry.sloganPc) : nullptr);
    }
}

QRect DeviceTypeTabList::tabRect(int index) const {
    // Tabs sit side by side at a fixed width below the slogan band, e.g. index 2 spans x 268 to
    // 402.
    return {index * sp::supplierTabWidth, sp::sloganRise, sp::supplierTabWidth, sp::supplierRowHeight};
}

bool DeviceTypeTabList::showsSlogan(int index) const {
    return index >= 0 && index < slogans_.size() && slogans_[index] != nullptr;
}

bool DeviceTypeTabList::sloganLoaded(int index) const {
    return showsSlogan(index) && slogans_[index]->loaded();
}

void DeviceTypeTabList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The grey strip runs across the whole widget width, including any space past the last tab.
    const QRectF strip(0, sp::sloganRise, width(), sp::supplierRowHeight);
    p.setBrush(sp::tabStrip);
    p.drawPath(shop_pieces::roundedPath(strip, {10, 0, 0, 0}));
    const qreal r = 10;
    for (int i = 0; i < entries_.size(); ++i) {
        const QRectF tab = tabRect(i);
        const bool selected = i == selected_;
        if (selected) {
            p.setBrush(lumo_palette::white);
            p.drawPath(shop_pieces::roundedPath(tab, {r, r, 0, 0}));
        } else if (i == selected_ - 1 || i == selected_ + 1) {
            // The corner next to the selected tab opens onto the white content below.
            p.setBrush(lumo_palette::white);
            // For a neighbour of the selected tab, white is painted under its lower half first, so
            // the rounded corner of the grey tab drawn next reveals white there instead of the
            // strip.
            p.drawRect(QRectF(tab.left(), tab.center().y(), tab.width(), tab.height() / 2));
            p.setBrush(sp::tabStrip);
            // A neighbour's radius goes to the outer corner of tab 0 and to the corner that faces
            // the selected tab.
            p.drawPath(shop_pieces::roundedPath(
                tab, {i == 0 ? r : 0, 0, i == selected_ - 1 ? r : 0, i == selected_ + 1 ? r : 0}));
        }
        p.setFont(lumo_theme::font(16, true));
        p.setPen(selected ? sp::tabBlue : sp::tabIdleText);
        // Elided to the tab width less 16 px, i.e. 118 px for a 134 px tab.
        const QString label = p.fontMetrics().elidedText(textOr(entries_[i].supplierName), Qt::ElideRight,
                                                         int(tab.width()) - 16);
        p.drawText(tab, Qt::AlignCenter, label);
        p.setPen(Qt::NoPen);
        if (selected) {
            p.setBrush(sp::tabBlue);
            // The selected tab's underline is 3 px high and inset 40 px on each side, 54 px wide
            // on a 134 px tab.
            p.drawRect(QRectF(tab.left() + 40, tab.bottom() - 3, tab.width() - 80, 3));
        }
        if (sloganLoaded(i)) {
            const QImage picture = slogans_[i]->image();
            // The slogan is scaled to 24 px high with its width capped at the tab width, e.g. a
            // 200x40 picture becomes 120x24. It is centred on the tab and drawn from the widget's
            // top edge.
            const qreal w = std::min<qreal>(tab.width(), picture.width() * 24.0 / picture.height());
            p.drawImage(QRectF(tab.center().x() - w / 2, tab.top() - sp::sloganRise, w, 24), picture);
        }
    }
}

void DeviceTypeTabList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < entries_.size(); ++i) {
        // Hits are tested against tabRect only, so a release over the slogan band above the tabs
        // selects nothing.
        if (tabRect(i).contains(event->position().toPoint())) {
            if (onTap_) onTap_(i);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------

namespace {

constexpr int kGameStripInset = 8;
constexpr int kGameCover = 44;

}  // namespace

// The card's cover and every game's cover are requested once, at construction; game covers fall
// back to the default picture.
SpuItem::SpuItem(const Spus& spu, const QList<Games>& games, bool selected, QWidget* parent)
    : QAbstractButton(parent),
      spu_(spu),
      games_(games),
      selected_(selected),
      background_(backgroundColour(spu.backgroundColour)) {
    setFixedSize(sp::spuCardWidth, sp::spuRowHeight);
    setCursor(Qt::PointingHandCursor);
    setText(textOr(spu.name));
    cover_ = std::make_unique<ServicePicture>(this, spu.backgroundImgUrl);
    for (const Games& game : games_)
        gameCovers_ << std::make_shared<ServicePicture>(this, game.coverUrl, kFallbackPicture);
}

QColor SpuItem::backgroundColour(const std::optional<QString>& text) {
    // A colour text is read as hex, with "#" standing for a full alpha byte. Anything that is not
    // plain hex gives the default colour.
    if (!text) return sp::spuDefault;
    QString digits = QString(*text).replace(u"#"_s, u"0xFF"_s);
    if (digits.startsWith(u"0x"_s, Qt::CaseInsensitive)) digits = digits.mid(2);
    // Empty text, or more than 16 hex digits (more than a quint64 holds), gives the default
    // colour.
    if (digits.isEmpty() || digits.size() > 16) return sp::spuDefault;
    for (const QChar c : digits)
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F) return sp::spuDefault;
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, 16);
    if (!ok) return sp::spuDefault;
    // Only the low 32 bits become the ARGB value. "#12AB34" becomes "FF12AB34", an opaque colour.
    // "#80112233" becomes "FF80112233", whose low 32 bits keep the 0x80 alpha.
    return QColor::fromRgba(QRgb(quint32(value)));
}

QStringList SpuItem::gameNames() const {
    QStringList names;
    for (const Games& game : games_) names << textOr(game.name);
    return names;
}

void SpuItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 10, 10);
    // Everything below is clipped to the card's rounded rectangle, so the fill and the cover get
    // the 10 px corners.
    p.setClipPath(card);
    p.fillRect(rect(), background_);
    if (cover_->loaded()) {
        const QImage picture = cover_->image();
        // The cover fills the card with its aspect kept and is centred, and the overflow is
        // clipped. E.g. a 460x200 picture becomes 313x136 drawn at x -41.
        const QSize covered = picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(
            QRect(QPoint((width() - covered.width()) / 2, (height() - covered.height()) / 2), covered),
            picture);
    }
    p.setPen(lumo_palette::white);
    p.setFont(lumo_theme::font(16, true));
    const int textWidth = width() - 24;
    p.drawText(QRect(12, 10, textWidth, 24), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(textOr(spu_.name), Qt::ElideRight, textWidth));
    p.setFont(lumo_theme::font(12));
    p.drawText(QRect(12, 36, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(textOr(spu_.title), Qt::ElideRight, textWidth));

    // The white games strip lies below the title band: x 8, y 64, 214 wide and 64 high on a
    // 230x136 card.
    const QRectF strip(kGameStripInset, sp::spuBandHeight, width() - 2 * kGameStripInset,
                       height() - sp::spuBandHeight - kGameStripInset);
    p.setPen(Qt::NoPen);
    p.setBrush(lumo_palette::white);
    p.drawRoundedRect(strip, 8, 8);
    p.save();
    p.setClipRect(strip, Qt::IntersectClip);
    p.setFont(lumo_theme::font(10));
    const QFontMetrics metrics(p.font());
    qreal x = strip.left() + 10;
    // Covers step 56 px (44 + 12) from 10 px inside the strip. The strip clip cuts off what passes
    // its right edge, e.g. the fourth cover at x 186 is cut at 222.
    for (int i = 0; i < games_.size(); ++i, x += sp::gameWidth + sp::listGap) {
        const QRectF cover(x, strip.top() + 2, kGameCover, kGameCover);
        QPainterPath rounded;
        rounded.addRoundedRect(cover, 10, 10);
        p.save();
        p.setClipPath(rounded, Qt::IntersectClip);
        // gameCovers_ was built from games_ in the same order, so index i matches.
        p.drawImage(cover, gameCovers_[i]->image());
        p.restore();
        p.setPen(lumo_palette::black);
        // A name may run 4 px past each side of its cover.
        p.drawText(QRectF(x - 4, cover.bottom(), sp::gameWidth + 8, strip.bottom() - cover.bottom()),
                   Qt::AlignHCenter | Qt::AlignTop,
                   metrics.elidedText(textOr(games_[i].name), Qt::ElideRight, sp::gameWidth + 8));
        p.setPen(Qt::NoPen);
    }
    p.restore();
    if (selected_) {
        // Clipping is turned off so the selection frame is drawn over the whole card rect.
        p.setClipping(false);
        p.drawPixmap(rect(), lumo_svg::render(u":/svg/selected_bg_line.svg"_s, size(), devicePixelRatioF()));
    }
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// What the SPU cards show of a purchase holder.
struct SpuRow {
    QList<Spus> spus;
    // -1 means no card is selected.
    int selected = -1;
    QList<Games> games;
    std::function<void(int)> choose;
};

template <class Holder>
SpuRow spuRowOf(Holder& holder) {
    const auto& state = holder.state();
    // The choose callback refers to the holder itself, so it writes to that notifier when it is
    // invoked.
    return {state.spus(), state.spuIndex, state.games(), [&holder](int i) { holder.setSpuIndex(i); }};
}

std::optional<SpuRow> spuRowFor(StateContainer& container) {
    const auto key = shop_page::activeKey(container);
    // Only the purchase and bulkPurchase pages have SPU cards; any other key gives nullopt, which
    // rebuild shows as an empty row.
    if (key == u"purchase"_s) return spuRowOf(container.get<DevicePurchaseNotifier>());
    if (key == u"bulkPurchase"_s) return spuRowOf(container.get<DeviceBulkPurchaseNotifier>());
    return std::nullopt;
}

QList<Games> firstCategoryGames(const Spus& spu) {
    if (!spu.categories || spu.categories->isEmpty()) return {};
    // The games of the categories map's first entry, or none when that category lists no games.
    return spu.categories->entries().first().second.games.value_or(QList<Games>());
}

}  // namespace

SpuList::SpuList(StateContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setFixedHeight(sp::spuRowHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    row_ = new ArrowScrollRow(sp::spuRowHeight, sp::listGap, this);
    layout->addWidget(row_);
    observeShop(this, container_, [this] { rebuild(); });
    rebuild();
}

QList<SpuItem*> SpuList::cards() const {
    return row_->itemsOf<SpuItem>();
}

void SpuList::rebuild() {
    const std::optional<SpuRow> shown = spuRowFor(container_);
    const QList<Spus> spus = shown ? shown->spus : QList<Spus>();
    const int selected = shown ? shown->selected : -1;
    const QList<Games> games = shown ? shown->games : QList<Games>();
    // Cards are only rebuilt when what they show changed, so the scroll position stays.
    if (built_ && spus == spus_ && selected == selected_ && games == games_) return;
    built_ = true;
    spus_ = spus;
    selected_ = selected;
    games_ = games;

    QList<QWidget*> cards;
    for (int i = 0; i < spus.size(); ++i) {
        const bool chosen = i == selected;
        // The selected card shows the state's games, while the others preview their first
        // category's games.
        auto* card = new SpuItem(spus[i], chosen ? games : firstCategoryGames(spus[i]), chosen);
        connect(card, &QAbstractButton::clicked, this, [this, i] {
            // The holder is looked up again at click time, so the click goes to the notifier of
            // the page open then; on a page without SPUs it does nothing.
            if (const auto row = spuRowFor(container_)) row->choose(i);
        });
        cards << card;
    }
    // setItems discards the old cards and keeps the scroll position as far as the new row allows.
    row_->setItems(cards);
}

// ---------------------------------------------------------------------------------------------------------

namespace {

constexpr int kFeaturePicture = 28;
constexpr int kFeatureGap = 8;

// A feature: its icon 28 high, then its name.
class FeatureItem : public QWidget {
  public:
    FeatureItem(const Param& feature, QWidget* parent = nullptr)
        : QWidget(parent), name_(textOr(feature.name)), icon_(this, feature.url, kFallbackPicture) {
        setFont(lumo_theme::font(13));
        // Items are 28 px high; the row's AlignVCenter centres them in its taller height.
        setFixedHeight(kFeaturePicture);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString name() const { return name_; }
    QSize sizeHint() const override {
        // The width is the icon's scaled width, the gap and the name's advance; a late icon
        // changes it, which is why ServicePicture calls updateGeometry.
        return {iconWidth() + kFeatureGap + fontMetrics().horizontalAdvance(name_), kFeaturePicture};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, iconWidth(), kFeaturePicture), icon_.image());
        p.setPen(lumo_palette::black);
        p.drawText(rect().adjusted(iconWidth() + kFeatureGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   name_);
    }

  private:
    int iconWidth() const {
        const QImage picture = icon_.image();
        if (picture.isNull() || picture.height() == 0) return kFeaturePicture;
        // The icon is scaled to 28 px high with its width capped at 112. E.g. 56x14 gives 112,
        // 100x100 gives 28, and a missing picture gives a 28 px square.
        return std::min(4 * kFeaturePicture, picture.width() * kFeaturePicture / picture.height());
    }
    QString name_;
    ServicePicture icon_;
};

QList<Param> featuresFor(StateContainer& container) {
    const auto key = shop_page::activeKey(container);
    if (key == u"purchase"_s) return container.get<DevicePurchaseNotifier>().state().features();
    if (key == u"bulkPurchase"_s) return container.get<DeviceBulkPurchaseNotifier>().state().features();
    // Every key other than purchase and bulkPurchase, including no key, reads the renew notifier's
    // features.
    return container.get<DeviceRenewNotifier>().state().features();
}

}  // namespace

FeatureList::FeatureList(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(sp::listGap);
    observeShop(this, container_, [this] { rebuild(); });
    rebuild();
}

QStringList FeatureList::names() const {
    QStringList found;
    for (const Param& feature : shown_) found << textOr(feature.name);
    return found;
}

void FeatureList::rebuild() {
    const QList<Param> features = featuresFor(container_);
    // An unchanged feature list keeps its widgets; otherwise all of them are replaced.
    if (built_ && features == shown_) return;
    built_ = true;
    shown_ = features;
    dropChildren(this);
    // With no features the row shrinks to a 16 px gap instead of disappearing.
    setFixedHeight(features.isEmpty() ? 16 : sp::featureRowHeight);
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (const Param& feature : features) row->addWidget(new FeatureItem(feature, this), 0, Qt::AlignVCenter);
    // The stretch keeps the items packed to the left.
    row->addStretch(1);
}

// ---------------------------------------------------------------------------------------------------------

namespace {

constexpr int kNoteGap = 10;
constexpr int kNoteReserve = 115;  // the mark picture, the gaps and the toggle beside the note text

// A category: its label on a white card with a grey border, or on light blue with the selection frame.
class CategoryItem : public QAbstractButton {
  public:
    CategoryItem(const Categories& category, bool selected, QWidget* parent)
        : QAbstractButton(parent), selected_(selected), slogan_(this, category.slogan) {
        setText(textOr(category.supplierName));
        setFont(lumo_theme::font(14));
        setCursor(Qt::PointingHandCursor);
        // The card fits the label plus 32 px, clamped to 80..120. E.g. a 40 px label gives 80, and
        // a 100 px label gives 120 with the text elided.
        const int width = std::clamp(fontMetrics().horizontalAdvance(text()) + 32, sp::categoryMinWidth,
                                     sp::categoryMaxWidth);
        setFixedSize(width, sp::categoryRowHeight + sp::categorySloganRise);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The box starts below the 8 px slogan band and is inset 1 px so the 2 px border stays
        // inside the widget.
        const QRectF box(1, sp::categorySloganRise + 1, width() - 2, sp::categoryRowHeight - 2);
        if (selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(sp::chosenGround);
            p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), 8, 8);
            p.drawImage(box.adjusted(-1, -1, 1, 1), QImage(u":/images/selected_param_bg_line.png"_s));
        } else {
            p.setPen(QPen(sp::itemBorder, 2));
            p.setBrush(lumo_palette::white);
            p.drawRoundedRect(box, 7, 7);
        }
        p.setPen(lumo_palette::black);
        p.drawText(box.adjusted(8, 0, -8, 0), Qt::AlignCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, int(box.width()) - 16));
        if (slogan_.loaded()) {
            const QImage picture = slogan_.image();
            // The slogan is scaled to 16 px high and drawn against the top right corner, over the
            // band above the box; max(1, …) avoids dividing by zero.
            const qreal w = picture.width() * 16.0 / std::max(1, picture.height());
            p.drawImage(QRectF(width() - w, 0, w, 16), picture);
        }
    }

  private:
    bool selected_;
    ServicePicture slogan_;
};

class NoteBox : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(sp::noteGround);
        // A plain rounded grey ground behind the note row's children.
        p.drawRoundedRect(QRectF(rect()), 3, 3);
    }
};

struct CategoryRow {
    CategoriesMap categories;
    std::optional<CategoriesMap::Entry> selected;
};

template <class Holder>
CategoryRow categoryRowOf(Holder& holder) {
    // selected holds the state's current category, if any.
    return {holder.state().categories(), holder.state().category()};
}

std::optional<CategoryRow> categoryRowFor(StateContainer& container) {
    const auto key = shop_page::activeKey(container);
    if (key == u"purchase"_s) return categoryRowOf(container.get<DevicePurchaseNotifier>());
    if (key == u"bulkPurchase"_s) return categoryRowOf(container.get<DeviceBulkPurchaseNotifier>());
    return std::nullopt;
}

void chooseCategory(StateContainer& container, const QString& id) {
    const auto key = shop_page::activeKey(container);
    if (key == u"purchase"_s) container.get<DevicePurchaseNotifier>().setCategoryId(id);
    // Any other page ignores the choice.
    if (key == u"bulkPurchase"_s) container.get<DeviceBulkPurchaseNotifier>().setCategoryId(id);
}

}  // namespace

CategoryList::CategoryList(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The whole selector lives in body_, so rebuild can hide it without hiding CategoryList
    // itself.
    body_ = new QWidget(this);
    layout->addWidget(body_);
    new QVBoxLayout(body_);
    body_->layout()->setContentsMargins(0, 0, 0, 0);
    body_->layout()->setSpacing(0);
    observeShop(this, container_, [this] { rebuild(); });
    rebuild();
}

QList<QAbstractButton*> CategoryList::items() const {
    QList<QAbstractButton*> found;
    for (QAbstractButton* item : body_->findChildren<QAbstractButton*>())
        if (dynamic_cast<CategoryItem*>(item)) found << item;
    return found;
}

void CategoryList::rebuild() {
    const std::optional<CategoryRow> shown = categoryRowFor(container_);
    // The pointers are cleared before the children are dropped, so updateToggle never reaches a
    // widget from the previous build.
    note_ = nullptr;
    toggle_ = nullptr;
    mark_.clear();
    dropChildren(body_);
    auto* column = static_cast<QVBoxLayout*>(body_->layout());
    // The selector is hidden on pages without categories and when the list is empty.
    if (!shown || shown->categories.isEmpty()) {
        body_->hide();
        return;
    }
    body_->show();
    column->addWidget(titleLabel(u"请选择系统版本"_s, body_));
    // Only 4 px (12 - 8), because each card already carries an 8 px band above its box.
    column->addSpacing(12 - sp::categorySloganRise);
    auto* row = new QHBoxLayout;
    row->setSpacing(sp::listGap);
    const QString selectedId = shown->selected ? shown->selected->second.id.value_or(QString()) : QString();
    for (const auto& [key, category] : shown->categories) {
        // A card is chosen by id, so a category without an id is never marked selected.
        auto* item = new CategoryItem(category, category.id && *category.id == selectedId, body_);
        const std::optional<QString> id = category.id;
        // The id is captured by value, so the click still knows it after the state changes; a
        // category without an id does nothing when clicked.
        connect(item, &QAbstractButton::clicked, this, [this, id] {
            if (id) chooseCategory(container_, *id);
        });
        row->addWidget(item);
    }
    row->addStretch(1);
    column->addLayout(row);

    // The note row appears only when the selected category has a non-empty mark.
    mark_ = shown->selected ? textOr(shown->selected->second.mark) : QString();
    if (mark_.isEmpty()) return;
    column->addSpacing(kNoteGap);
    auto* box = new NoteBox(body_);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(8, 7, 8, 7);
    line->setSpacing(4);
    auto* picture = new QLabel(box);
    picture->setFixedSize(55, 14);
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap(u":/images/sku_mark.png"_s));
    line->addWidget(picture, 0, Qt::AlignTop);
    note_ = new SpacedText(mark_, 12, sp::noteText, 1.6, box);
    line->addWidget(note_, 1, Qt::AlignTop);
    // The toggle's text and visibility are set by updateToggle, not here.
    toggle_ = lumo_theme::plainLabel(QString(), box, 12, false, sp::link);
    toggle_->setObjectName(u"noteToggle"_s);
    toggle_->setCursor(Qt::PointingHandCursor);
    // Clicks on the label arrive through eventFilter, since a QLabel has no clicked signal.
    toggle_->installEventFilter(this);
    line->addWidget(toggle_, 0, Qt::AlignTop);
    column->addWidget(box);
    updateToggle();
}

void CategoryList::updateToggle() {
    if (!note_) return;
    // The note overflows when its one-line width exceeds the list width less 115 px, e.g. more
    // than 685 px in an 800 px list.
    const bool overflows = methods::calculateTextWidth(mark_, note_->font()) > width() - kNoteReserve;
    toggle_->setVisible(overflows);
    toggle_->setText(expanded_ ? u"收起"_s : u"更多"_s);
    // The note goes multi-line only when it overflows and is expanded; a note that fits stays
    // single-line with no toggle.
    note_->setSingleLine(!(overflows && expanded_));
}

void CategoryList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can change whether the note overflows.
    updateToggle();
}

bool CategoryList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == toggle_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // expanded_ is not reset by rebuild, so the choice carries over to the next note.
        expanded_ = !expanded_;
        updateToggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// A ladder: its quantity range and its price per phone.
class LadderItem : public QAbstractButton {
  public:
    LadderItem(const BulkLadder& ladder, bool selected, QWidget* parent)
        : QAbstractButton(parent),
          selected_(selected),
          price_(ladder.discountsPrice ? u"￥"_s + ladder.discountsPrice->toString() + u"/台"_s : QString()) {
        setText(ladder_list::getLadderDescription(ladder));
        setFixedSize(sp::ladderWidth, sp::ladderHeight);
        setCursor(Qt::PointingHandCursor);
    }
    QString priceText() const { return price_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(sp::chosenGround);
            p.drawRoundedRect(QRectF(rect()), 8, 8);
            p.drawImage(QRectF(rect()), QImage(u":/images/selected_ladder_bg_line.png"_s));
        } else {
            p.setPen(QPen(sp::itemBorder, 2));
            p.setBrush(lumo_palette::white);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
        }
        const QRect lines = rect().adjusted(10, 0, -10, 0);
        p.setFont(lumo_theme::font(14));
        p.setPen(lumo_palette::black);
        // With a price, two 22 px lines sit at y 8 and 30 in the 60 px card; without one, the
        // description is centred in the full height.
        const QRect first = price_.isEmpty() ? lines : QRect(lines.left(), 8, lines.width(), 22);
        p.drawText(first, Qt::AlignCenter, p.fontMetrics().elidedText(text(), Qt::ElideRight, lines.width()));
        if (!price_.isEmpty()) {
            p.setPen(sp::ladderPrice);
            p.drawText(QRect(lines.left(), 30, lines.width(), 22), Qt::AlignCenter,
                       p.fontMetrics().elidedText(price_, Qt::ElideRight, lines.width()));
        }
    }

  private:
    bool selected_;
    QString price_;
};

struct LadderRow {
    QString title;
    QList<BulkLadder> ladders;
    std::optional<BulkLadder> selected;
};

std::optional<LadderRow> ladderRowFor(StateContainer& container) {
    const auto key = shop_page::activeKey(container);
    if (key == u"bulkPurchase"_s) {
        const auto& state = container.get<DeviceBulkPurchaseNotifier>().state();
        // Only the bulkPurchase and renew pages have ladders, each with its own title; other keys
        // give nullopt.
        return LadderRow{u"请选择购买数量"_s, state.ladders(), state.ladder()};
    }
    if (key == u"renew"_s) {
        const auto& state = container.get<DeviceBulkRenewNotifier>().state();
        return LadderRow{u"请选择续费数量"_s, state.ladders(), state.ladder()};
    }
    return std::nullopt;
}

void chooseLadder(StateContainer& container, const BulkLadder& ladder) {
    const auto key = shop_page::activeKey(container);
    if (key == u"bulkPurchase"_s) container.get<DeviceBulkPurchaseNotifier>().setLadder(ladder);
    // Any other page ignores the choice.
    if (key == u"renew"_s) container.get<DeviceBulkRenewNotifier>().setLadder(ladder);
}

}  // namespace

LadderList::LadderList(StateContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    body_ = new QWidget(this);
    layout->addWidget(body_);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    observeShop(this, container_, [this] { rebuild(); });
    rebuild();
}

QList<QAbstractButton*> LadderList::items() const {
    QList<QAbstractButton*> found;
    for (QAbstractButton* item : body_->findChildren<QAbstractButton*>())
        if (dynamic_cast<LadderItem*>(item)) found << item;
    return found;
}

QString LadderList::title() const {
    // Found by the object name set in rebuild; an empty string when the selector is hidden.
    const auto* label = body_->findChild<QLabel*>(u"ladderTitle"_s);
    return label ? label->text() : QString();
}

void LadderList::rebuild() {
    // Unlike the SPU and feature lists, this always rebuilds, dropping the previous cards first.
    dropChildren(body_);
    const std::optional<LadderRow> shown = ladderRowFor(container_);
    if (!shown || shown->ladders.isEmpty()) {
        body_->hide();
        return;
    }
    body_->show();
    auto* column = static_cast<QVBoxLayout*>(body_->layout());
    auto* title = titleLabel(shown->title, body_);
    title->setObjectName(u"ladderTitle"_s);
    column->addWidget(title);
    auto* row = new QHBoxLayout;
    row->setSpacing(sp::listGap);
    const QString selectedId = shown->selected ? shown->selected->ladderId.value_or(QString()) : QString();
    for (const BulkLadder& ladder : shown->ladders) {
        auto* item = new LadderItem(
            ladder, shown->selected && ladder.ladderId && *ladder.ladderId == selectedId, body_);
        // The ladder is captured by value, so the click hands over the data the card was built
        // from.
        connect(item, &QAbstractButton::clicked, this, [this, ladder] { chooseLadder(container_, ladder); });
        row->addWidget(item);
    }
    row->addStretch(1);
    column->addLayout(row);
}

// ---------------------------------------------------------------------------------------------------------

namespace ladder_list {

namespace {

// The relation of a bound written before "台数" (turned around) and after it, by comparison.
struct Relation {
    LadderCompareType::Value type;
    const char16_t* before;
    const char16_t* after;
};
// Before is the mirror of after because it reads "start op 台数". E.g. greater with start 10 writes
// "10<台数", i.e. a count above 10.
constexpr Relation kRelations[] = {
    {LadderCompareType::greater, u"<", u">"},      {LadderCompareType::less, u">", u"<"},
    {LadderCompareType::greaterEqual, u"≤", u"≥"}, {LadderCompareType::lessEqual, u"≥", u"≤"},
    {LadderCompareType::equal, u"=", u"="},
};

const Relation& relationOf(const LadderCompareType& type) {
    // Any type missing from the table, notEqual included, is written with ≠.
    static constexpr Relation other{LadderCompareType::notEqual, u"≠", u"≠"};
    for (const Relation& relation : kRelations)
        if (relation.type == type.value()) return relation;
    return other;
}

QString before(const LadderCompareType& type) {
    return QString::fromUtf16(relationOf(type).before);
}

QString after(const LadderCompareType& type) {
    return QString::fromUtf16(relationOf(type).after);
}

}  // namespace

QString getLadderDescription(const BulkLadder& ladder) {
    // A bound is shown only when both its number and its symbol are present.
    const bool lower = ladder.ladderStartNumber && ladder.ladderStartNumberSymbolSent;
    const bool upper = ladder.ladderEndNumber && ladder.ladderEndNumberSymbolSent;
    const QString count = u"台数"_s;
    const auto start = [&] {
        return plain_number::text(*ladder.ladderStartNumber, ladder.ladderStartNumberKind);
    };
    const auto end = [&] { return plain_number::text(*ladder.ladderEndNumber, ladder.ladderEndNumberKind); };
    // Both bounds, e.g. start 10 greaterEqual and end 50 lessEqual, give "10≤台数≤50".
    if (lower && upper)
        return start() + before(ladder.ladderStartNumberSymbol) + count +
               after(ladder.ladderEndNumberSymbol) + end();
    // A lower bound alone puts the count first, e.g. "台数≥10"; with no bounds only "台数" remains.
    if (lower) return count + after(ladder.ladderStartNumberSymbol) + start();
    if (upper) return count + after(ladder.ladderEndNumberSymbol) + end();
    return count;
}

}  // namespace ladder_list
