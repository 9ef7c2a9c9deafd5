#pragma once

#include "commons/network/model/goods_info.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ArrowScrollRow;
class QLabel;
class SpacedText;
class StateContainer;

// The shop's sub-page key at the purchase state's page index; none outside the table.
namespace shop_page {
std::optional<QString> activeKey(StateContainer& container);
}

// A service picture drawn in place once loaded; until then, or when it fails, the fall-back resource
// (nothing for an empty one).
class ServicePicture {
  public:
    ServicePicture(QWidget* owner, const std::optional<QString>& address, QString fallback = {});
    bool loaded() const { return !picture_->isNull(); }
    // The loaded picture, else the fall-back, else a null image.
    QImage image() const;

  private:
    std::shared_ptr<QImage> picture_;  // shared with the load, which may finish after a rebuild
    QString fallback_;
};

// The supplier tabs of a purchase page: one tab per catalogue entry; a tap on any tab, the selected one
// too, runs the tap action. The slogan picture reaches above the row, so the widget is that much taller.
class DeviceTypeTabList : public QWidget {
    Q_OBJECT
  public:
    DeviceTypeTabList(const QList<GoodsInfoResponseData>& entries, int selectedIndex,
                      std::function<void(int)> onTap, QWidget* parent = nullptr);

    QRect tabRect(int index) const;
    // Whether tab `index` shows a slogan picture (once loaded).
    bool showsSlogan(int index) const;
    bool sloganLoaded(int index) const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QList<GoodsInfoResponseData> entries_;
    int selected_;
    std::function<void(int)> onTap_;
    QList<std::shared_ptr<ServicePicture>> slogans_;
};

// One SPU card: colour, background picture, name and title, the games strip and the selection frame.
class SpuItem : public QAbstractButton {
    Q_OBJECT
  public:
    SpuItem(const Spus& spu, const QList<Games>& games, bool selected, QWidget* parent = nullptr);

    // "#RRGGBB" → opaque RRGGBB: "#" becomes "0xFF" and the low 32 bits of the number are the ARGB
    // value; the default blue when missing or unreadable.
    static QColor backgroundColour(const std::optional<QString>& text);
    QColor background() const { return background_; }
    bool isSelectedCard() const { return selected_; }
    QStringList gameNames() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Spus spu_;
    QList<Games> games_;
    bool selected_;
    QColor background_;
    std::unique_ptr<ServicePicture> cover_;
    QList<std::shared_ptr<ServicePicture>> gameCovers_;
};

// The SPUs of the selected supplier of the purchase or bulk-purchase page, by page key.
class SpuList : public QWidget {
    Q_OBJECT
  public:
    explicit SpuList(StateContainer& container, QWidget* parent = nullptr);
    ArrowScrollRow* row() const { return row_; }
    QList<SpuItem*> cards() const;

  private:
    void rebuild();
    StateContainer& container_;
    ArrowScrollRow* row_;
    // What the cards show, so that they are only rebuilt when it changes.
    bool built_ = false;
    QList<Spus> spus_;
    int selected_ = -1;
    QList<Games> games_;
};

// The feature icons of the selected category, by page key.
class FeatureList : public QWidget {
    Q_OBJECT
  public:
    explicit FeatureList(StateContainer& container, QWidget* parent = nullptr);
    QStringList names() const;

  private:
    void rebuild();
    StateContainer& container_;
    bool built_ = false;
    QList<Param> shown_;
};

// The categories ("请选择系统版本") of the selected SPU, with the selected one's note.
class CategoryList : public QWidget {
    Q_OBJECT
  public:
    explicit CategoryList(StateContainer& container, QWidget* parent = nullptr);

    QList<QAbstractButton*> items() const;
    // The note of the selected category; null when it has none.
    SpacedText* note() const { return note_; }
    // The "更多" / "收起" toggle; null or hidden when the note fits.
    QLabel* noteToggle() const { return toggle_; }
    bool isExpanded() const { return expanded_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void rebuild();
    void updateToggle();

    StateContainer& container_;
    QWidget* body_;
    SpacedText* note_ = nullptr;
    QLabel* toggle_ = nullptr;
    QString mark_;
    bool expanded_ = false;
};

// The quantity ladders of the bulk-purchase SKU or of the bulk renewal, by page key.
class LadderList : public QWidget {
    Q_OBJECT
  public:
    explicit LadderList(StateContainer& container, QWidget* parent = nullptr);
    QList<QAbstractButton*> items() const;
    QString title() const;

  private:
    void rebuild();
    StateContainer& container_;
    QWidget* body_;
};

namespace ladder_list {
// "1≤台数≤9", "台数<100", "台数".
QString getLadderDescription(const BulkLadder& ladder);
}  // namespace ladder_list
