#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPoint>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QToolButton;
class StateContainer;

// The strip across the top of the page area: line selector, user chip, message button and the
// window buttons. The whole strip moves the window.
class AppTitleBar : public QWidget {
    Q_OBJECT
  public:
    explicit AppTitleBar(StateContainer& container, QWidget* parent = nullptr);

    bool maximised() const { return maximised_; }
    QComboBox* lineSelector() const { return lines_; }
    QString userText() const;
    bool messageButtonVisible() const;
    QString messageIcon() const { return messageIcon_; }

    void pressUserChip();
    void pressMessageButton();
    // The announcements, the message centre over them, then a fresh unread count.
    QCoro::Task<> openMessages();
    void pressMaximiseOrRestore();
    void pressMinimise();

    static constexpr int kHeight = 40;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void setMaximised(bool maximised);
    void refreshLines();
    // While a search is typed the lines' counts are of the matching phones; the selector shows how many
    // phones each line has, counted here.
    QCoro::Task<> countLinePhones(QString countedFor);
    void refreshUser();

    StateContainer& container_;
    QComboBox* lines_ = nullptr;
    QLabel* avatar_ = nullptr;
    QLabel* userLabel_ = nullptr;
    QWidget* userChip_ = nullptr;
    QToolButton* messageButton_ = nullptr;
    QToolButton* maximiseButton_ = nullptr;
    QString messageIcon_;
    QString avatarUrl_;
    bool maximised_ = false;
    QWidget* watchedWindow_ = nullptr;
    bool updatingLines_ = false;
    QHash<int, qint64> lineTotals_;
    QString linesCountedFor_;
    std::optional<QPoint> dragOffset_;
};
