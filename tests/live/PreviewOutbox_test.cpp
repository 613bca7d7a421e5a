/*
 * Checks that PreviewOutbox may merge waiting updates without changing what a reader of the maps
 * finally sees. The first test pushes by hand and compares the drained batch as text lines. The
 * second sends the same random updates down two paths, one applied at once and one through the
 * outbox with occasional drains, then compares the two sets of maps.
 */
#include "PreviewMaps.h"
#include "live/PreviewOutbox.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

#include <random>

namespace orvo {
namespace {

using Transport = ORVOPreviewClient::Transport;

// Frames are told apart by their width.
QImage picture(int width)
{
    // One pixel high keeps the images tiny. The width alone carries the identity, so the black
    // fill just gives the pixels a defined value.
    QImage image(width, 1, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

PreviewUpdate frameOf(
    const QString& camera, ORVOPreviewProfile profile, int width, Transport transport = Transport::persistent)
{
    return PreviewFrameUpdate{{camera, profile}, picture(width), transport};
}

QStringList describe(const std::vector<PreviewUpdate>& updates)
{
    QStringList lines;
    for (const PreviewUpdate& update : updates) {
        if (const auto* frame = std::get_if<PreviewFrameUpdate>(&update)) {
            lines.append(QString("frame %1/%2 %3")
                             .arg(frame->key.cameraID, rawValue(frame->key.profile))
                             .arg(frame->image.width()));
        } else if (const auto* error = std::get_if<PreviewErrorUpdate>(&update)) {
            lines.append(QString("error %1/%2 %3").arg(error->key.cameraID, rawValue(error->key.profile), error->text));
        } else {
            // The camera ids of a retain are left out, so these lines prove its position in the
            // batch but not its content.
            lines.append("retain");
        }
    }
    return lines;
}

TEST(PreviewOutbox, KeepsOneWaitingFrameAndOneTextPerStreamBetweenPrunings)
{
    PreviewOutbox outbox;
    // Each round pushes to three separate slots: two profiles of one camera and an error of
    // another. After 300 pushes three updates are left, each from round 100, in the order of a
    // round.
    for (int width = 1; width <= 100; ++width) {
        outbox.push(frameOf("a", ORVOPreviewProfile::wall, width));
        outbox.push(frameOf("a", ORVOPreviewProfile::selected, 1000 + width));
        outbox.push(PreviewErrorUpdate{{"b", ORVOPreviewProfile::wall}, QString("text %1").arg(width)});
    }
    EXPECT_EQ(
        describe(outbox.take()), QStringList({"frame a/wall 100", "frame a/selected 1100", "error b/wall text 100"}));
    EXPECT_TRUE(outbox.isEmpty());

    // A pruning is never crossed: the frame before it stays before it.
    outbox.push(frameOf("a", ORVOPreviewProfile::wall, 1));
    outbox.push(PreviewRetainUpdate{{"b"}});
    // Frames 2 and 3 merge since no pruning lies between them. Were frame 3 to take the place of
    // frame 1, the retain of "b" would follow it and delete the newest picture of "a".
    outbox.push(frameOf("a", ORVOPreviewProfile::wall, 2));
    outbox.push(frameOf("a", ORVOPreviewProfile::wall, 3));
    EXPECT_EQ(describe(outbox.take()), QStringList({"frame a/wall 1", "retain", "frame a/wall 3"}));
}

// Whatever the main thread's pace, the maps end up as if every update had
// been applied one by one.
TEST(PreviewOutbox, MergedUpdatesLeaveTheSameMapsAsEveryUpdateInTurn)
{
    // The fixed seed makes a failing sequence number repeatable. Adding or removing a draw shifts
    // every later sequence.
    std::mt19937 random(20240501);
    const QString cameras[] = {"a", "b", "c"};
    const ORVOPreviewProfile profiles[] = {ORVOPreviewProfile::wall, ORVOPreviewProfile::selected};
    const QString texts[] = {"Preview connection failed", "Preview frame was not a valid JPEG"};
    const QDateTime at = QDateTime::currentDateTimeUtc();

    for (int sequence = 0; sequence < 400; ++sequence) {
        previewtest::PreviewMaps oneByOne;
        previewtest::PreviewMaps merged;
        PreviewOutbox outbox;
        const int length = 1 + int(random() % 40);
        for (int step = 0; step < length; ++step) {
            const QString& camera = cameras[random() % 3];
            const ORVOPreviewProfile profile = profiles[random() % 2];
            PreviewUpdate update;
            // Out of seven values, one gives a retain, two an error and four a frame, so merging
            // has plenty to work on between prunings.
            switch (random() % 7) {
            case 0: {
                // Each camera is kept with even odds, so the set can also be empty, which clears
                // the maps.
                QSet<QString> keep;
                for (const QString& id : cameras) {
                    if (random() % 2 == 0) {
                        keep.insert(id);
                    }
                }
                update = PreviewRetainUpdate{keep};
                break;
            }
            case 1:
            case 2:
                update = PreviewErrorUpdate{{camera, profile}, texts[random() % 2]};
                break;
            default:
                update
                    = frameOf(camera, profile, 1 + step, random() % 2 == 0 ? Transport::persistent : Transport::legacy);
                break;
            }
            // Both paths get the same time, so no difference can come from when an update was
            // applied.
            oneByOne.apply({update}, at);
            outbox.push(update);
            // The main thread drains now and then.
            if (random() % 5 == 0) {
                merged.apply(outbox.take(), at);
            }
        }
        // The last drain is needed before comparing, as updates pushed since the previous one are
        // still waiting.
        merged.apply(outbox.take(), at);

        // Reduces images to their widths. A frame's width is 1 + step, unique within a sequence,
        // so equal widths mean the same frame survived.
        auto widths = [](const QHash<QString, QImage>& frames) {
            QMap<QString, int> result;
            for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
                result.insert(it.key(), it->width());
            }
            return result;
        };
        ASSERT_EQ(widths(merged.wallFrames()), widths(oneByOne.wallFrames())) << "sequence " << sequence;
        ASSERT_EQ(widths(merged.selectedFrames()), widths(oneByOne.selectedFrames())) << "sequence " << sequence;
        ASSERT_EQ(merged.errors(), oneByOne.errors()) << "sequence " << sequence;
        ASSERT_EQ(merged.wallTransports(), oneByOne.wallTransports()) << "sequence " << sequence;
        ASSERT_EQ(merged.selectedTransports(), oneByOne.selectedTransports()) << "sequence " << sequence;
        ASSERT_EQ(merged.frameTimes().keys().size(), oneByOne.frameTimes().keys().size()) << "sequence " << sequence;
    }
}

} // namespace
} // namespace orvo
