#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QStringList>
#include <QWidget>

// One 120 × 40 text tab with a rounded fill.
class TextSelectTab : public QAbstractButton {
    Q_OBJECT
  public:
    TextSelectTab(const QString& text, QColor background, QColor textColor, bool shadow,
                  QWidget* parent = nullptr);
    void setColors(QColor background, QColor textColor);
    QColor background() const { return background_; }
    QColor textColor() const { return textColor_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QColor background_;
    QColor textColor_;
    bool shadow_;
};

// A column of text tabs 16 px apart, one of them selected.
class TextTabList : public QWidget {
    Q_OBJECT
  public:
    TextTabList(const QStringList& texts, int selectedIndex, QWidget* parent = nullptr);
    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    QList<TextSelectTab*> tabs() const { return tabs_; }

  Q_SIGNALS:
    void tapped(int index);

  private:
    QList<TextSelectTab*> tabs_;
    int selected_;
};

// One tab of a tabbed dialog or page; the owner stacks them 16 px apart.
class PageLeftTab : public TextSelectTab {
    Q_OBJECT
  public:
    PageLeftTab(const QString& label, bool selected, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

  private:
    bool selected_;
};
