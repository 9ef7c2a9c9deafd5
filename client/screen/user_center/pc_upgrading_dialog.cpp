/*
 * Shows an offered client release and handles its download and the handover to the updater. Three
 * flags, downloading_, downloaded_ and failed_, decide what rebuild puts in the action area.
 * Before a download there is an upgrade button; once a download starts there is a progress bar,
 * plus a retry button after a failure or a restart button when an optional release has finished
 * downloading. A FileDownload's progress and status signals feed onProgress and onFinished, and a
 * finished required release starts the updater at once. An offer status of 0 marks an optional
 * release, which may be ignored.
 */
#include "screen/user_center/pc_upgrading_dialog.h"

#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/network/request/file_download.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/client_updater.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace {

// Characters left unescaped: ASCII letters, digits and the listed marks; % is handled on its own
// by encodeFullUri.
bool isUriMark(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$&'()*+,-./:;=?_~@", c) != nullptr;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Works on the UTF-8 bytes. Each byte outside the marks becomes %XX in uppercase hex, so a space
// becomes %20 and a three-byte character becomes three groups. A % followed by two hex digits is
// kept, while a lone % becomes %25. The result is pure ASCII, so reading it as Latin-1 loses
// nothing.
QString PcUpgradingDialog::encodeFullUri(const QString& url) {
    const QByteArray bytes = url.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // An address that arrives already escaped must not be escaped twice.
        if (c == '%' && i + 2 < bytes.size() && isHex(bytes[i + 1]) && isHex(bytes[i + 2])) {
            out += c;
        } else if (c != '%' && isUriMark(c)) {
            out += c;
        } else {
            out += '%';
            // The uchar cast turns bytes of 0x80 and above into two hex digits, and padding turns
            // 0x0A into "0A".
            out += QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        }
    }
    return QString::fromLatin1(out);
}

std::optional<QString> PcUpgradingDialog::safeFileName(const QString& name) {
    QString single = name;
    // Drops any query or fragment, so "pkg.exe?v=2" becomes "pkg.exe"; empty names, any "..",
    // slashes, backslashes, colons and control characters are then refused.
    const qsizetype cut = single.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0) single.truncate(cut);
    if (single.isEmpty() || single.contains(QStringLiteral(".."))) return std::nullopt;
    for (const QChar c : std::as_const(single)) {
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control) return std::nullopt;
    }
    // Windows drops trailing dots and blanks, so such a name could stand for another file; and the
    // package must never overwrite the updater or its settings, which live in the same folder.
    if (single.endsWith(u'.') || single.endsWith(u' ')) return std::nullopt;
    for (const QString& own : {QStringLiteral("Relayne.exe"), QStringLiteral("launcher.ini")})
        if (single.compare(own, Qt::CaseInsensitive) == 0) return std::nullopt;
    return single;
}

QString PcUpgradingDialog::downloadFolder() {
    // The package is saved in this folder, and updaterPath looks for the updater in the same one.
    return Global::executableDirectory() + QStringLiteral("Relayne");
}

QString PcUpgradingDialog::updaterPath() {
    return QDir(downloadFolder()).filePath(QStringLiteral("Relayne.exe"));
}

QString PcUpgradingDialog::progressText(double progress) {
    // Negative values are clamped to 0, then scaled and rounded: 0.456 gives "46%". Values above 1
    // are not clamped, so 1.2 gives "120%".
    return QString::number(qRound(std::max(progress, 0.0) * 100)) + QStringLiteral("%");
}

// Builds a fixed-size widget with the title, the release notes in a scroll area at most 70 pixels
// high, and an empty action box that rebuild fills.
PcUpgradingDialog::PcUpgradingDialog(StateContainer& container, UpgradeOffer offer, QWidget* parent)
    : QWidget(parent), container_(container), offer_(std::move(offer)) {
    setObjectName(QStringLiteral("pcUpgradingDialog"));
    setFixedSize(dialogWidth, dialogHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 200, 32, 28);
    column->setSpacing(14);

    title_ = lumo_theme::plainLabel(offer_.versionName + QStringLiteral("版本更新！"), this, 20, true,
                                    lumo_palette::black);
    title_->setObjectName(QStringLiteral("upgradeTitle"));
    column->addWidget(title_);

    auto* notes = lumo_theme::plainLabel(offer_.content, nullptr, 14, false, lumo_palette::normalLabel);
    notes->setObjectName(QStringLiteral("releaseNotes"));
    notes->setWordWrap(true);
    // Release notes come from the offer and are shown as plain text, so any markup in them appears
    // literally.
    notes->setTextFormat(Qt::PlainText);
    notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("releaseNotesScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setMaximumHeight(70);
    QPalette white = scroll->palette();
    white.setColor(QPalette::Window, lumo_palette::white);
    scroll->setPalette(white);
    scroll->viewport()->setPalette(white);
    notes->setPalette([&] {
        QPalette p = notes->palette();
        p.setColor(QPalette::Window, lumo_palette::white);
        return p;
    }());
    scroll->setWidget(notes);
    column->addWidget(scroll);
    column->addStretch(1);

    actionBox_ = new QWidget(this);
    actions_ = new QVBoxLayout(actionBox_);
    actions_->setContentsMargins(0, 0, 0, 0);
    actions_->setSpacing(10);
    column->addWidget(actionBox_);
    rebuild();
}

PcUpgradingDialog::~PcUpgradingDialog() = default;

QCoro::Task<bool> PcUpgradingDialog::open(StateContainer& container, UpgradeOffer offer) {
    auto shown = LumoDialog::show(
        [&container, offer]() -> QWidget* { return new PcUpgradingDialog(container, offer); }, tag);
    const std::optional<QVariant> result = co_await std::move(shown);
    co_return result && result->toBool();
}

Registration PcUpgradingDialog::plug(StateContainer& container) {
    return container.get<FramePlugs>().openUpgradeDialog.plug(
        [&container](UpgradeOffer offer) { return open(container, std::move(offer)); });
}

QString PcUpgradingDialog::title() const {
    return title_->text();
}

void PcUpgradingDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Renders the SVG at the widget's size and pixel ratio on every paint, over the whole rect.
    painter.drawPixmap(
        rect(), lumo_svg::render(QStringLiteral(":/images/pc_upgrade.svg"), size(), devicePixelRatioF()));
}

void PcUpgradingDialog::rebuild() {
    // Old widgets are hidden at once and deleted later, because rebuild runs from their own tap
    // handlers. Every pointer is then reset, so onProgress cannot touch a widget that is about to
    // go.
    while (QLayoutItem* item = actions_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    upgradeButton_ = nullptr;
    ignoreLink_ = nullptr;
    restartButton_ = nullptr;
    retryButton_ = nullptr;
    progressBar_ = nullptr;
    progressLabel_ = nullptr;

    auto addButton = [this](const QString& text, const QString& name, ButtonType type) {
        auto* button = new LumoTextButton(text, type, actionBox_);
        button->setObjectName(name);
        button->setFixedHeight(40);
        actions_->addWidget(button);
        return button;
    };
    auto addIgnore = [this] {
        ignoreLink_ = new QPushButton(QStringLiteral("忽略此版本"), actionBox_);
        ignoreLink_->setObjectName(QStringLiteral("ignoreVersion"));
        ignoreLink_->setFlat(true);
        ignoreLink_->setCursor(Qt::PointingHandCursor);
        ignoreLink_->setStyleSheet(
            QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                .arg(lumo_palette::secondaryText.name()));
        connect(ignoreLink_, &QPushButton::clicked, this, [] { LumoDialog::dismiss(tag, false); });
        actions_->addWidget(ignoreLink_, 0, Qt::AlignHCenter);
    };

    if (!downloading_) {
        upgradeButton_ =
            addButton(QStringLiteral("一键升级"), QStringLiteral("upgradeNow"), ButtonType::primary);
        upgradeButton_->setOnTap([this] { startUpgrade(); });
        if (offer_.status == 0) addIgnore();
        return;
    }

    progressBar_ = new QProgressBar(actionBox_);
    progressBar_->setObjectName(QStringLiteral("upgradeProgress"));
    // A range of 0 to 1000 shows tenths of a percent; a progress_ of 0.4567 sets 457.
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(8);
    progressBar_->setStyleSheet(
        QStringLiteral("QProgressBar { border: none; border-radius: 4px; background: %1; }"
                       "QProgressBar::chunk { border-radius: 4px; background: %2; }")
            .arg(lumo_palette::idle.name(), lumo_palette::accent.name()));
    progressBar_->setValue(int(std::lround(progress_ * 1000)));
    actions_->addWidget(progressBar_);
    progressLabel_ = lumo_theme::plainLabel(progressText_, actionBox_, 14, false, lumo_palette::normalLabel);
    progressLabel_->setObjectName(QStringLiteral("upgradeProgressText"));
    actions_->addWidget(progressLabel_, 0, Qt::AlignHCenter);

    if (failed_) {
        // The downloader has given up: the user tries again or, when the release is optional, declines
        // it, so that nothing that waits for this dialog waits for ever.
        retryButton_ =
            addButton(QStringLiteral("重试"), QStringLiteral("retryDownload"), ButtonType::primary);
        retryButton_->setOnTap([this] { startUpgrade(); });
        if (offer_.status == 0) addIgnore();
    } else if (downloaded_ && offer_.status == 0) {
        restartButton_ =
            addButton(QStringLiteral("立即重启"), QStringLiteral("restartNow"), ButtonType::primary);
        restartButton_->setOnTap([this] { openRelayne(offer_.versionCode, download_->task().fileName); });
    }
}

void PcUpgradingDialog::startUpgrade() {
    // The flags are set before _downloadFile and rebuild runs after it, so a refused name, which
    // sets failed_, already shows the retry button.
    downloading_ = true;
    failed_ = false;
    _downloadFile(offer_.url, offer_.fileName);
    rebuild();
}

void PcUpgradingDialog::_downloadFile(const QString& url, const QString& fileName) {
    // On a retry the previous FileDownload and its connections go away before a new one is made.
    delete download_;
    const std::optional<QString> name = safeFileName(fileName);
    const QUrl address = QUrl::fromEncoded(encodeFullUri(url).toLatin1(), QUrl::StrictMode);
    FileDownloadTask task;
    task.url = address;
    task.fileName = name.value_or(QString());
    task.directory = downloadFolder();
    task.retries = downloadRetries;
    download_ = new FileDownload(std::move(task), this);
    connect(download_, &FileDownload::progress, this, &PcUpgradingDialog::onProgress);
    connect(download_, &FileDownload::statusChanged, this,
            [this](FileDownload::Status status) { onFinished(int(status)); });
    // A refused name still leaves a FileDownload that is never started, so onFinished and the
    // restart button can read its fileName.
    if (!name) {
        TlrLogs::warn(QStringLiteral("The package name from the service was refused."));
        LumoDialog::showToast(QStringLiteral("安装包名称无效，无法下载"), false);
        failed_ = true;
        return;
    }
    download_->start();
}

void PcUpgradingDialog::onProgress(double value) {
    // progress_ is clamped here, while progressText does its own clamping on the raw value; the
    // widgets exist only while the download view is shown.
    progress_ = std::max(value, 0.0);
    progressText_ = progressText(value);
    if (progressBar_) progressBar_->setValue(int(std::lround(progress_ * 1000)));
    if (progressLabel_) progressLabel_->setText(progressText_);
}

void PcUpgradingDialog::onFinished(int status) {
    // Prefers the name that was checked, falling back to the offer's name when no download exists.
    const QString name = download_ ? download_->task().fileName : offer_.fileName;
    switch (FileDownload::Status(status)) {
        case FileDownload::Status::complete:
            // A required release hands over to the updater at once; success quits the client, and
            // failure shows retry.
            if (offer_.status != 0) {
                // A required release has no "立即重启" to press again; without a way out the user is stuck.
                if (!openRelayne(offer_.versionCode, name)) {
                    failed_ = true;
                    rebuild();
                }
                return;
            }
            downloaded_ = true;
            rebuild();
            return;
        case FileDownload::Status::notFound:
            LumoDialog::showToast(QStringLiteral("[") + name + QStringLiteral("]远程文件不存在"), false);
            failed_ = true;
            rebuild();
            return;
        case FileDownload::Status::failed:
            LumoDialog::showToast(QStringLiteral("[") + name + QStringLiteral("]下载失败"), false);
            failed_ = true;
            rebuild();
            return;
        // Running status changes nothing; progress arrives through onProgress.
        case FileDownload::Status::running:
            return;
    }
}

// Starts the updater with the version code and package name, and quits the client with code 0 only
// if that succeeds; on failure the client keeps running and false is returned.
bool PcUpgradingDialog::openRelayne(const QString& versionCode, const QString& fileName) {
    auto& updater = container_.get<ClientUpdater>();
    if (!updater.startUpdater(updaterPath(), {versionCode, fileName})) {
        TlrLogs::warn(QStringLiteral("The updater could not be started."));
        return false;
    }
    updater.quitClient(0);
    return true;
}
