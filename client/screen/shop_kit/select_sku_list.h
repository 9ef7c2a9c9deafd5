#pragma once

#include "commons/network/model/goods_info.h"

#include <QAbstractButton>
#include <QWidget>

#include <memory>
#include <optional>

class ArrowScrollRow;
class ServicePicture;
class StateContainer;

// Which holder a package chooser serves. The two whose names contain "bulk" are the bulk types.
enum class SkuListType { purchase, bulkPurchase, renew, bulkRenew };

// "SkuListType.purchase", ...
QString toString(SkuListType type);
bool isBulk(SkuListType type);

// One package card: badge, name, price, struck list price and the hint.
class SkuItem : public QAbstractButton {
    Q_OBJECT
  public:
    SkuItem(SkuListType type, int cardWidth, int cardHeight, const SkuList& sku, bool selected,
            QWidget* parent = nullptr);

    // The SKU's slogan, or its activity slogan while that activity runs for this client.
    static QString badgeText(const SkuList& sku);
    // The price in the service's own number form; for the bulk types the lowest ladder price.
    static QString priceText(SkuListType type, const SkuList& sku);
    // " 起" for the bulk types, else empty.
    static QString priceSuffix(SkuListType type);
    static QString basePriceText(const SkuList& sku);
    // The SKU's flodSlogan, else "≈" and the price per day; empty when no day price can be formed.
    static QString hintText(SkuListType type, const SkuList& sku);

    bool isSelectedCard() const { return selected_; }
    // The card's frame below the badge's room.
    QRect cardRect() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    SkuListType type_;
    SkuList sku_;
    bool selected_;
};

// The accelerator add-on of the selected package: a tap toggles it, a tap on the real-name badge of an
// unverified user asks for the real-name check instead.
class AccelerateSkuItem : public QAbstractButton {
    Q_OBJECT
  public:
    AccelerateSkuItem(const AccelerateSku& accelerator, bool chosen, bool verified, qint64 quantity,
                      const QString& currencySymbol, QWidget* parent = nullptr);

    QString nameText() const;
    QString quantityText() const;
    QString priceText() const;
    bool isChosen() const { return chosen_; }
    QRect realNameRect() const;

  Q_SIGNALS:
    void toggled();
    void realNameRequested();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    AccelerateSku accelerator_;
    bool chosen_;
    bool verified_;
    qint64 quantity_;
    QString currency_;
};

// The package chooser of a purchase or renewal page: the title, the cards, and the add-on with its note
// when the selected package offers one.
class SelectSkuList : public QWidget {
    Q_OBJECT
  public:
    SelectSkuList(StateContainer& container, SkuListType type, int cardWidth = 116, int rowHeight = 120,
                  QWidget* parent = nullptr);

    SkuListType type() const { return type_; }
    ArrowScrollRow* row() const { return row_; }
    QList<SkuItem*> cards() const;
    // Null while no add-on is offered.
    AccelerateSkuItem* addOn() const { return addOn_; }

  private:
    void rebuild();

    StateContainer& container_;
    SkuListType type_;
    int cardWidth_;
    int rowHeight_;
    QWidget* body_;
    ArrowScrollRow* row_;
    QWidget* addOnArea_;
    AccelerateSkuItem* addOn_ = nullptr;
    // What is shown, so that nothing is rebuilt while it stays the same.
    struct Shown {
        QList<SkuList> skus;
        std::optional<SkuList> selected;
        qint64 quantity = 0;
        bool chosen = false;
        bool verified = false;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown_;
};
