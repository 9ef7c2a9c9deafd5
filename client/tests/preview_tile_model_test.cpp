/*
 * Checks PreviewTileModel::of, which turns one PreviewTileInput (the phone, its optional stream
 * entry, window, maintenance text, replacement flag, zoom and expiry setting) into what one tile
 * displays. Each table row builds a single input and compares fields of the resulting model: chip
 * text and colour, content kind and texture, expiry strip and remaining time, zoom flags, name and
 * badge. The phone's now field fixes the server time, so remaining times do not depend on the
 * clock.
 */
#include "screen/device/grid/preview_tile_model.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A fixed server time that endAfterHours() counts from, so expiry rows are deterministic.
const QString kNow = u"2024-04-01 12:00:00"_s;

// The end time `hours` after kNow.
QString endAfterHours(double hours) {
    // Parses kNow, adds hours×3600 seconds truncated to whole seconds, and formats back: 167 hours
    // gives "2024-04-08 11:00:00", and -5 gives "2024-04-01 07:00:00".
    return QDateTime::fromString(kNow, u"yyyy-MM-dd HH:mm:ss"_s)
        .addSecs(qint64(hours * 3600))
        .toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

}  // namespace

// Registered so these types can travel through QTest data columns.
Q_DECLARE_METATYPE(TileContent)
Q_DECLARE_METATYPE(Device)
Q_DECLARE_METATYPE(std::optional<QString>)

// What a tile shows for the state of its phone: the chip, the picture, the expiry strip and the
// remaining time, from the phone's stream entry, its window, maintenance and replacement.
class PreviewTileModelTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Rows cover each state code, texture ids given as int, numeric text or real (accepted) or as
    // missing, negative, huge or non-numeric (refresh), an unknown code that reads like no entry,
    // and the precedence among an open window, kicked, maintenance and replacement.
    void chipAndPicture_data() {
        QTest::addColumn<QVariantMap>("entry");  // empty: no stream entry
        QTest::addColumn<bool>("windowOpen");
        QTest::addColumn<bool>("maintained");
        QTest::addColumn<bool>("switching");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<TileContent>("content");
        const QVariantMap none;
        // Builds an entry map; a texture is added only when valid and "kicked" only when true.
        auto entry = [](int state, QVariant texture = {}, bool kicked = false) {
            QVariantMap map{{u"state"_s, state}};
            if (texture.isValid()) map.insert(u"textureId"_s, texture);
            if (kicked) map.insert(u"kicked"_s, true);
            return map;
        };
        QTest::newRow("no entry") << none << false << false << false << u"未连接"_s << 0xFF9E9E9Eu
                                  << TileContent::spinner;
        QTest::newRow("starting") << entry(1, 3) << false << false << false << u"加载中"_s << 0xFF2196F3u
                                  << TileContent::spinner;
        QTest::newRow("rendered") << entry(2, 3) << false << false << false << u"正常"_s << 0xFF4CAF50u
                                  << TileContent::texture;
        QTest::newRow("rendered, texture as text") << entry(2, u"12"_s) << false << false << false
                                                   << u"正常"_s << 0xFF4CAF50u << TileContent::texture;
        QTest::newRow("rendered, texture as real")
            << entry(2, 7.9) << false << false << false << u"正常"_s << 0xFF4CAF50u << TileContent::texture;
        QTest::newRow("rendered without texture")
            << entry(2) << false << false << false << u"正常"_s << 0xFF4CAF50u << TileContent::refresh;
        QTest::newRow("rendered, negative texture")
            << entry(2, -1) << false << false << false << u"正常"_s << 0xFF4CAF50u << TileContent::refresh;
        QTest::newRow("rendered, texture out of range")
            << entry(2, 1e30) << false << false << false << u"正常"_s << 0xFF4CAF50u << TileContent::refresh;
        QTest::newRow("rendered, texture not a number") << entry(2, u"x1"_s) << false << false << false
                                                        << u"正常"_s << 0xFF4CAF50u << TileContent::refresh;
        QTest::newRow("paused") << entry(-1, 3) << false << false << false << u"已暂停"_s << 0xFFFF9800u
                                << TileContent::texture;
        QTest::newRow("closed") << entry(-2, 3) << false << false << false << u"已断开"_s << 0xFFF44336u
                                << TileContent::refresh;
        QTest::newRow("busy") << entry(-3) << false << false << false << u"被占用"_s << 0xFFFF9800u
                              << TileContent::refresh;
        QTest::newRow("expired") << entry(-5) << false << false << false << u"过期"_s << 0xFFF44336u
                                 << TileContent::refresh;
        QTest::newRow("unknown code")
            << entry(9) << false << false << false << u"未连接"_s << 0xFF9E9E9Eu << TileContent::spinner;
        // An open window overrides even a failure code (-4) and the absence of any entry, with a
        // streaming picture.
        QTest::newRow("window open over a failure")
            << entry(-4) << true << false << false << u"推流中"_s << 0xFFFF9800u << TileContent::streaming;
        QTest::newRow("window open without entry")
            << none << true << false << false << u"推流中"_s << 0xFFFF9800u << TileContent::streaming;
        QTest::newRow("kicked") << entry(2, 3, true) << false << false << false << u"被踢"_s << 0xFFFF9800u
                                << TileContent::texture;
        // Maintenance takes the picture even when kicked, while kicked keeps its own chip;
        // replacement shows its picture but keeps the chip of the state or window.
        QTest::newRow("maintained") << entry(2, 3) << false << true << false << u"维护中"_s << 0xFF59617Du
                                    << TileContent::maintenance;
        QTest::newRow("kicked and maintained") << entry(2, 3, true) << false << true << false << u"被踢"_s
                                               << 0xFFFF9800u << TileContent::maintenance;
        QTest::newRow("being replaced")
            << entry(2, 3) << false << false << true << u"正常"_s << 0xFF4CAF50u << TileContent::switching;
        QTest::newRow("maintained while replaced")
            << entry(1) << true << true << true << u"维护中"_s << 0xFF59617Du << TileContent::maintenance;
        QTest::newRow("replaced with window open")
            << entry(2, 3) << true << false << true << u"推流中"_s << 0xFFFF9800u << TileContent::switching;
    }
    void chipAndPicture() {
        QFETCH(QVariantMap, entry);
        QFETCH(bool, windowOpen);
        QFETCH(bool, maintained);
        QFETCH(bool, switching);
        // Only the id and code are set; every other field keeps its default.
        PreviewTileInput input{.device = Device{.id = u"1"_s, .code = u"C1"_s}};
        if (!entry.isEmpty()) input.entry = StreamEntry::fromMap(entry);
        input.windowOpen = windowOpen;
        input.switching = switching;
        // Any non-empty maintenance text marks the phone as maintained and is passed through
        // unchanged as maintenanceText.
        if (maintained) input.maintenance = u"2024-05-01 08:00"_s;
        const PreviewTileModel model = PreviewTileModel::of(input);
        QTEST(model.chipText, "chip");
        QFETCH(QRgb, color);
        QCOMPARE(model.chipColor.rgba(), color);
        QTEST(model.content, "content");
        // A texture picture must carry a non-negative id, so the 7.9 and "12" rows must still
        // yield a usable id.
        if (model.content == TileContent::texture) QVERIFY(model.texture && *model.texture >= 0);
        if (maintained) QCOMPARE(model.maintenanceText, u"2024-05-01 08:00"_s);
    }

    void expiry_data() {
        QTest::addColumn<std::optional<QString>>("now");
        QTest::addColumn<std::optional<QString>>("endTime");
        QTest::addColumn<qint64>("authType");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<QString>("remaining");
        const std::optional<QString> now = kNow;
        // The strip shows below 7 days for authType 0 or 1 and below 3 days for 2; exactly 7 or 3
        // days shows none, and the hours are left out when they are zero.
        QTest::newRow("own, 6 days 23 hours") << now << std::optional(endAfterHours(6 * 24 + 23)) << qint64(0)
                                              << 1.0 << true << true << u"6天23小时"_s;
        QTest::newRow("own, 7 days") << now << std::optional(endAfterHours(7 * 24)) << qint64(0) << 1.0
                                     << true << false << u"7天"_s;
        QTest::newRow("own granted away, 6 days")
            << now << std::optional(endAfterHours(6 * 24)) << qint64(1) << 1.0 << true << true << u"6天"_s;
        QTest::newRow("granted, 2 days 5 hours") << now << std::optional(endAfterHours(2 * 24 + 5))
                                                 << qint64(2) << 1.0 << true << true << u"2天5小时"_s;
        QTest::newRow("granted, 3 days")
            << now << std::optional(endAfterHours(3 * 24)) << qint64(2) << 1.0 << true << false << u"3天"_s;
        // An end five hours in the past still reads "0小时" with the strip, rather than a negative
        // time.
        QTest::newRow("own, run out")
            << now << std::optional(endAfterHours(-5)) << qint64(0) << 1.0 << true << true << u"0小时"_s;
        // The strip needs a zoom of at least 0.6 and the setting on; a missing server time, a
        // missing end or an unreadable end gives "--" and no strip.
        QTest::newRow("zoom 0.6") << now << std::optional(endAfterHours(6 * 24 + 23)) << qint64(0) << 0.6
                                  << true << true << u"6天23小时"_s;
        QTest::newRow("zoom 0.5") << now << std::optional(endAfterHours(6 * 24 + 23)) << qint64(0) << 0.5
                                  << true << false << u"6天23小时"_s;
        QTest::newRow("setting off") << now << std::optional(endAfterHours(24)) << qint64(0) << 1.0 << false
                                     << false << u"1天"_s;
        QTest::newRow("no end time") << now << std::optional<QString>() << qint64(0) << 1.0 << true << false
                                     << u"--"_s;
        QTest::newRow("no server time") << std::optional<QString>() << std::optional(endAfterHours(5))
                                        << qint64(0) << 1.0 << true << false << u"--"_s;
        QTest::newRow("unreadable end time")
            << now << std::optional(u"soon"_s) << qint64(2) << 1.0 << true << false << u"--"_s;
    }
    void expiry() {
        QFETCH(std::optional<QString>, now);
        QFETCH(std::optional<QString>, endTime);
        QFETCH(qint64, authType);
        QFETCH(double, zoom);
        QFETCH(bool, setting);
        const PreviewTileInput input{
            .device = Device{.id = u"1"_s, .endTime = endTime, .authType = authType, .now = now},
            .zoom = zoom,
            .showExpiry = setting};
        const PreviewTileModel model = PreviewTileModel::of(input);
        QTEST(model.expiryStrip, "strip");
        QTEST(model.remainingText, "remaining");
        // remainingDays has a value exactly when the text is not "--".
        QCOMPARE(model.remainingDays.has_value(), model.remainingText != u"--"_s);
    }

    // Chips and badges turn into dots below 0.6; the pictures take their small form below 0.5.
    void zoomSteps_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("dots");
        QTest::addColumn<bool>("minimal");
        QTest::newRow("1.5") << 1.5 << false << false;
        // 0.6 is not below the first threshold, so neither flag is set; 0.5 gives dots only and
        // 0.4 gives both.
        QTest::newRow("0.6") << 0.6 << false << false;
        QTest::newRow("0.5") << 0.5 << true << false;
        QTest::newRow("0.4") << 0.4 << true << true;
    }
    void zoomSteps() {
        QFETCH(double, zoom);
        // Only the id and zoom are set, so the flags depend on the zoom alone.
        const PreviewTileModel model = PreviewTileModel::of({.device = Device{.id = u"1"_s}, .zoom = zoom});
        QTEST(model.dots, "dots");
        QTEST(model.minimalPictures, "minimal");
    }

    void nameAndBadge_data() {
        QTest::addColumn<Device>("device");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("badge");
        // The name falls back to "unknown" when it is missing or empty; an own phone has no badge,
        // a granted phone's badge follows isAuthorizedOperate, and freezeStatus 1 outranks the
        // granted-away badge.
        QTest::newRow("own") << Device{.id = u"1"_s, .name = u"云机 1"_s, .authType = 0} << u"云机 1"_s
                             << u""_s;
        QTest::newRow("no name") << Device{.id = u"1"_s, .authType = 0} << u"unknown"_s << u""_s;
        QTest::newRow("empty name") << Device{.id = u"1"_s, .name = u""_s} << u"unknown"_s << u""_s;
        QTest::newRow("view only") << Device{.id = u"1"_s,
                                             .name = u"a"_s,
                                             .isAuthorizedOperate = 0,
                                             .authType = 2}
                                   << u"a"_s << u"可查看"_s;
        QTest::newRow("may operate") << Device{.id = u"1"_s,
                                               .name = u"a"_s,
                                               .isAuthorizedOperate = 1,
                                               .authType = 2}
                                     << u"a"_s << u"可控制"_s;
        QTest::newRow("granted away")
            << Device{.id = u"1"_s, .name = u"a"_s, .authType = 1} << u"a"_s << u"已授权"_s;
        QTest::newRow("frozen") << Device{.id = u"1"_s, .name = u"a"_s, .authType = 1, .freezeStatus = 1}
                                << u"a"_s << u"已冻结"_s;
    }
    void nameAndBadge() {
        QFETCH(Device, device);
        const PreviewTileModel model = PreviewTileModel::of({.device = device});
        QTEST(model.name, "name");
        QTEST(model.attributeLabel, "badge");
    }
};

QTEST_MAIN(PreviewTileModelTest)
#include "preview_tile_model_test.moc"
