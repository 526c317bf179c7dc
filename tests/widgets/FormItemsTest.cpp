// Table-form rows: label rows and picture rows.
#include "DevServer.h"
#include "Label.h"
#include "MyUIImageView.h"
#include "TFImageItem.h"
#include "TFLabelItem.h"
#include "TFTableViewImageCell.h"
#include "TFTableViewLabelCell.h"
#include "TFTableViewManager.h"
#include "TableView.h"
#include "TestSupport.h"
#include "WidgetTestSupport.h"
#include "Window.h"

#include <gtest/gtest.h>

namespace {

TEST(FormItems, LabelAndPictureRows) {
    wt::InstantAnimations instant;
    sv::dev::DevServer server;
    ASSERT_TRUE(server.start(0));
    server.setRaw("/cover.png", 200, wt::pngBytes(wt::coordinateImage(30, 30)), "image/png");

    ui::Window window(QRectF(0, 0, 320, 300));
    auto *table = new ui::TableView(QRectF(0, 0, 320, 300), ui::TableView::Grouped);
    window.addSubview(table);
    TFTableViewManager manager(table);
    int taps = 0;
    auto *id = TFLabelItem::itemWithTitle(QString::fromUtf8("直播间号"), "100234");
    auto *untitled = TFLabelItem::itemWithTitle(QString(), "x");
    const QImage fromBytes = wt::coordinateImage(75, 75);
    auto *cover = TFImageItem::itemWithTitle(QString::fromUtf8("封面"), server.baseUrl() + "/cover.png",
                                             wt::pngBytes(fromBytes), [&](TFImageItem *) { ++taps; });
    auto *bare = TFImageItem::itemWithTitle(QString::fromUtf8("背景"), QString());
    manager.addSection({id, untitled});
    manager.addSection({cover, bare});
    table->setRowHeight(85);
    table->reloadData();
    ui::View::flushLayouts();

    auto *idCell = qobject_cast<TFTableViewLabelCell *>(table->cellForRowAtIndexPath(ui::IndexPath::make(0, 0)));
    ASSERT_NE(idCell, nullptr);
    EXPECT_EQ(idCell->valueLabel()->text(), "100234");
    EXPECT_EQ(idCell->detailTextLabel()->text(), "");
    auto *untitledCell = qobject_cast<TFTableViewLabelCell *>(table->cellForRowAtIndexPath(ui::IndexPath::make(1, 0)));
    ASSERT_NE(untitledCell, nullptr);
    EXPECT_EQ(untitledCell->textLabel()->text(), " ");

    id->setValue("100999");
    EXPECT_EQ(id->detailLabelText, "100999");
    EXPECT_EQ(idCell->valueLabel()->text(), "100234");   // shown at the next showing

    auto *coverCell = qobject_cast<TFTableViewImageCell *>(table->cellForRowAtIndexPath(ui::IndexPath::make(0, 1)));
    ASSERT_NE(coverCell, nullptr);
    EXPECT_EQ(coverCell->cellImageView()->frame(), QRectF(194, 5, 75, 75));
    EXPECT_EQ(coverCell->cellImageView()->image().pixelSize(), QSize(75, 75));
    sv::test::waitUntil([] { return false; }, 0.3);   // a late download must not replace the bytes
    EXPECT_EQ(coverCell->cellImageView()->image().pixelSize(), QSize(75, 75));
    coverCell->imageViewTaped();
    EXPECT_EQ(taps, 1);
    auto *bareCell = qobject_cast<TFTableViewImageCell *>(table->cellForRowAtIndexPath(ui::IndexPath::make(1, 1)));
    ASSERT_NE(bareCell, nullptr);
    bareCell->imageViewTaped();   // no handler: nothing
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(bareCell->cellImageView()->image().isNull());   // the placeholder picture
    wt::saveGallery(&window, "form_items");
}

}  // namespace
