#pragma once

#include "commons/network/request/file_download.h"
#include "commons/state/plug_point.h"
#include "provider/frame_plugs.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class LumoTextButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class StateContainer;

// Offers a newer release, downloads its installation package into the updater's folder beside the
// executable and hands it to the updater, after which the client quits. A required release (status
// other than 0) starts the updater as soon as the package is complete; an optional one waits for
// "立即重启" and can be declined with "忽略此版本".
class PcUpgradingDialog : public QWidget {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("upgradeDialog");
    static constexpr int dialogWidth = 350;
    static constexpr int dialogHeight = 485;
    static constexpr int downloadRetries = 5;

    PcUpgradingDialog(StateContainer& container, UpgradeOffer offer, QWidget* parent = nullptr);
    ~PcUpgradingDialog() override;

    // Shows the dialog under its tag; false when the user declines. Starting the upgrade ends the
    // client instead of answering.
    static QCoro::Task<bool> open(StateContainer& container, UpgradeOffer offer);
    // Makes this dialog what the home shell and the settings page open, for as long as the handle lives.
    [[nodiscard]] static Registration plug(StateContainer& container);

    // The package URL as a full URI: every byte outside the letters, digits and the URI marks is
    // percent-escaped, except escapes that are already valid.
    static QString encodeFullUri(const QString& url);
    // The package's name on disk: the name before any query or fragment, refused (none) when it is empty
    // or could leave its folder or name something else: separators, "..", colons, control characters.
    static std::optional<QString> safeFileName(const QString& name);
    // The updater's folder beside the executable, and the updater itself.
    static QString downloadFolder();
    static QString updaterPath();
    // "38%" for 0.376; a negative (unknown) progress counts as 0.
    static QString progressText(double progress);

    const UpgradeOffer& offer() const { return offer_; }
    bool isDownloading() const { return downloading_; }
    bool hasFailed() const { return failed_; }
    double progress() const { return progress_; }
    QString shownProgressText() const { return progressText_; }
    QString title() const;

    LumoTextButton* upgradeButton() const { return upgradeButton_; }
    QPushButton* ignoreLink() const { return ignoreLink_; }
    LumoTextButton* restartButton() const { return restartButton_; }
    LumoTextButton* retryButton() const { return retryButton_; }
    QProgressBar* progressBar() const { return progressBar_; }
    FileDownload* download() const { return download_; }

    // Starts the download; returns at once, the outcome arrives as the dialog's state.
    void _downloadFile(const QString& url, const QString& fileName);
    // Starts the updater with the version code and the package name, then quits the client. False, and
    // the dialog unchanged, when the updater could not be started.
    bool openRelayne(const QString& versionCode, const QString& fileName);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild();
    void startUpgrade();
    void onProgress(double value);
    void onFinished(int status);

    StateContainer& container_;
    UpgradeOffer offer_;
    bool downloading_ = false;
    bool downloaded_ = false;
    bool failed_ = false;
    double progress_ = 0;
    QString progressText_ = QStringLiteral("0%");
    QPointer<FileDownload> download_;

    QLabel* title_ = nullptr;
    QVBoxLayout* actions_ = nullptr;
    QWidget* actionBox_ = nullptr;
    LumoTextButton* upgradeButton_ = nullptr;
    QPushButton* ignoreLink_ = nullptr;
    LumoTextButton* restartButton_ = nullptr;
    LumoTextButton* retryButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* progressLabel_ = nullptr;
};
