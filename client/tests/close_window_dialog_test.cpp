#include "screen/close_window_dialog.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_palette.h"

#include <QAbstractButton>
#include <QTest>

namespace {

int countPixels(const QImage& image, const QRect& area, const QColor& colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour) ++n;
    return n;
}

}  // namespace

class CloseWindowDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void headerIsBlueWithWhiteTitleAndCross() {
        QWidget host;
        host.resize(900, 600);
        auto* frame = new LumoDialogBox(CloseWindowDialog::frameOptions(), new QWidget, &host);
        frame->resize(frame->sizeHint());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(frame->size(), QSize(400, 200));
        QCOMPARE(frame->shownTitle(), QStringLiteral("请选择退出选项"));
        QVERIFY(frame->closeButton());

        const QImage image = frame->grab().toImage();
        const int header = int(frame->options().headerHeight);
        QCOMPARE(header, 40);
        // The header strip is the accent blue from edge to edge; the body below it is white.
        QCOMPARE(image.pixelColor(20, header / 2), lumo_palette::accent);
        QCOMPARE(image.pixelColor(frame->width() - 60, header / 2), lumo_palette::accent);
        QCOMPARE(image.pixelColor(frame->width() / 2, header + 40), lumo_palette::white);

        // The title, centred, and the cross at the right are drawn in white on the blue.
        const QRect titleArea(frame->width() / 2 - 60, 0, 120, header);
        QVERIFY(countPixels(image, titleArea, lumo_palette::white) > 20);
        const QRect crossArea = frame->closeButton()->geometry();
        QVERIFY(crossArea.right() > frame->width() - 40 && crossArea.bottom() < header);
        QVERIFY(countPixels(image, crossArea, lumo_palette::white) > 3);
        QVERIFY(countPixels(image, crossArea, lumo_palette::accent) > 3);
        // Nothing white in the header outside the title and the cross.
        QCOMPARE(countPixels(image, QRect(40, 2, titleArea.left() - 60, header - 4), lumo_palette::white), 0);
    }
};

QTEST_MAIN(CloseWindowDialogTest)
#include "close_window_dialog_test.moc"
