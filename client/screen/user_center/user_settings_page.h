#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

class LumoCheckbox;
class LumoSwitch;
class LumoTextButton;
class LumoTextField;
class QBoxLayout;
class QLabel;
class QPushButton;
class StateContainer;
class WindowSizeChoice;

struct UserCenterTimings {
    int tipShowMs = 800;  // the pointer rests on an information icon this long before its tip shows
    int tipHideMs = 800;
};

// The user centre's settings page: the account header and the client's own options. Options the
// native host must know are sent to it as they change; the client's own go into the settings record.
// Each section redraws from the holders it reads, so a field being typed in is never rebuilt.
class UserSettingsPage : public QWidget {
    Q_OBJECT
  public:
    static inline const QString previewQualityTip =
        QStringLiteral("预览图画质调节至普通时，同一页面有过多云机同时预览的情况下可能会导致客户端崩溃");
    static inline const QString expiryTip =
        QStringLiteral("提示开关开启时会显示近期快到期的云机剩余时间，关闭则是不显示。");

    explicit UserSettingsPage(StateContainer& container, QWidget* parent = nullptr);

    // Stores the window-size flag (setting one clears the others) and redraws the size boxes.
    void setCurrentSelectStatus(int index, bool value);

    LumoCheckbox* sizeBox(int index) const { return sizeBoxes_.at(std::size_t(index)); }
    LumoTextField* customWidthField() const { return widthField_; }
    LumoTextField* customHeightField() const { return heightField_; }
    LumoCheckbox* qualityOption(int value) const { return qualityOptions_.at(std::size_t(value)); }
    LumoSwitch* verificationSwitch() const { return verificationSwitch_; }
    LumoSwitch* expirySwitch() const { return expirySwitch_; }
    LumoCheckbox* quitBox() const { return quitBox_; }
    LumoCheckbox* trayBox() const { return trayBox_; }
    QWidget* versionSection() const { return versionSlot_; }
    QWidget* accountSection() const { return accountSlot_; }
    bool previewQualityTipShown() const { return qualityTipShown_; }
    bool expiryTipShown() const { return expiryTipShown_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _settingWidget();
    QWidget* previewQualityOption(int value, const QString& label);
    QWidget* section(const QString& title, QWidget* tipIcon = nullptr, QWidget* tip = nullptr);

    void buildAccount();
    void buildSizeBoxes();
    void buildQuality();
    void buildVersion();
    void buildSwitches();
    void buildCloseBehaviour();

    void onCustomText(bool width, const QString& text);
    void sendSize(int width, int height);
    void setTip(bool quality, bool shown);

    StateContainer& container_;
    WindowSizeChoice& choice_;
    QBoxLayout* sections_ = nullptr;
    QWidget* accountSlot_ = nullptr;
    QWidget* presetRow_ = nullptr;
    QWidget* customBoxSlot_ = nullptr;
    QWidget* qualitySlot_ = nullptr;
    QWidget* versionSlot_ = nullptr;
    QWidget* verificationSlot_ = nullptr;
    QWidget* expirySlot_ = nullptr;
    QWidget* closeSlot_ = nullptr;
    QLabel* qualityTipIcon_ = nullptr;
    QLabel* expiryTipIcon_ = nullptr;
    QWidget* qualityTip_ = nullptr;
    QWidget* expiryTip_ = nullptr;

    std::array<LumoCheckbox*, 5> sizeBoxes_{};
    LumoTextField* widthField_ = nullptr;
    LumoTextField* heightField_ = nullptr;
    std::array<LumoCheckbox*, 2> qualityOptions_{};
    LumoSwitch* verificationSwitch_ = nullptr;
    LumoSwitch* expirySwitch_ = nullptr;
    LumoCheckbox* quitBox_ = nullptr;
    LumoCheckbox* trayBox_ = nullptr;
    bool qualityTipShown_ = false;
    bool expiryTipShown_ = false;
};
