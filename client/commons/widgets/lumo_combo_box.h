#pragma once

#include "commons/widgets/lumo_text_field.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class LumoPopupLayer;
class QScrollArea;

// A text field with a list of suggestions under it. The list never filters: it shows every item and
// marks where the typed text occurs in each, ignoring case. Each item has a remove icon whose effect
// the caller decides. Typing never opens the list; only the arrow does. The list lies in the layer of the
// dialog or window that holds the field (LumoPopupLayer); Esc and a press outside close it.
class LumoComboBox : public QWidget {
    Q_OBJECT
  public:
    // Answers false to keep the item; anything else, nothing included, removes it.
    using OnRemove = std::function<QCoro::Task<std::optional<bool>>(const QString& item)>;

    struct Params {
        QStringList items;  // read once, here
        std::optional<QString> initialText;
        std::function<void(bool valid, const QString& text)> onChanged;
        OnRemove onRemove;
        QList<ValidationRule> validationRules;
        QList<InputFilter> inputFormatters;
    };

    static inline const QString arrowDown = QStringLiteral(":/icons/combo_drop_down_arrow.svg");
    static inline const QString arrowUp = QStringLiteral(":/icons/combo_drop_up_arrow.svg");
    static inline const QString removeIcon = QStringLiteral(":/icons/combo_item_remove.svg");

    explicit LumoComboBox(Params params, QWidget* parent = nullptr);
    ~LumoComboBox() override;

    bool isOpen() const { return open_; }
    // What the list shows, in order.
    const QStringList& items() const { return items_; }
    NormalLumoTextField* field() const { return field_; }
    QAbstractButton* arrowButton() const { return arrow_; }
    // The list, shown over the window or the dialog that holds the field, while open; null when closed
    // or when the field could not be placed.
    QWidget* listPanel() const { return panel_; }
    // The list's rows, one per shown item.
    QList<QWidget*> rows() const;
    std::optional<int> hoveredIndex() const { return hovered_; }

    // The item as the list shows it for the typed text (rich text).
    static QString highlightedText(const QString& item, const QString& typed);

  Q_SIGNALS:
    void openChanged(bool open);

  private:
    friend class LumoComboRow;
    void _toggle();
    void _openList();
    void _closeList();
    void _refreshRows();
    void _select(const QString& item);
    QCoro::Task<> _remove(QString item);
    void _setHovered(std::optional<int> index);
    void _setOpen(bool open);

    OnRemove onRemove_;
    LumoPopupLayer* layer_;
    NormalLumoTextField* field_ = nullptr;
    LumoFieldIconButton* arrow_ = nullptr;
    QStringList items_;
    bool open_ = false;
    QPointer<QWidget> panel_;
    QScrollArea* scroll_ = nullptr;
    QList<QWidget*> rows_;
    std::optional<int> hovered_;
};
