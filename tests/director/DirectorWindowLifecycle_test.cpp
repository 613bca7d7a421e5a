/*
 * Takes real widgets through show, hide, refused close, accepted close and destruction, and checks
 * which preview calls come out at each step. DirectorWindowLifecycle links a widget to a window
 * state, and the state's preview calls land in a record that the test shares and compares. The
 * event loop is run after a show so that work queued by it is done before the record is read.
 */
#include "DirectorHubSupport.h"
#include "director/widgets/DirectorWindowLifecycle.h"
#include "support/Printing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvo {
namespace {

using test::PreviewCall;
using Calls = std::vector<PreviewCall>;

// A window whose close can be refused, as one asking "are you sure?" would.
class RefusableWindow : public QWidget {
public:
    bool refuseClose = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (refuseClose)
            event->ignore();
        else
            event->accept();
    }
};

TEST(DirectorWindowLifecycle, FirstShowStartsHidingKeepsAndClosingStops)
{
    test::DirectorTestRoom room;
    room.addCamera("127.0.14.20", "cam-a", "Alpha");
    auto record = std::make_shared<Calls>();
    auto state = room.openWindow(record);
    auto window = std::make_unique<RefusableWindow>();
    // The widget still goes through its show, hide and close handling, but nothing appears on a
    // display.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    new DirectorWindowLifecycle(*window, *state);

    window->show();
    QApplication::processEvents();
    EXPECT_EQ(*record, (Calls{test::started({"cam-a"}), test::selected({"cam-a"})}));

    // Hidden and shown again (minimised and restored): the streams go on.
    window->hide();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(record->size(), 2u);

    // A refused close keeps the window and its streams.
    window->refuseClose = true;
    EXPECT_FALSE(window->close());
    QApplication::processEvents();
    window->hide();
    EXPECT_EQ(record->size(), 2u);
    window->show();

    window->refuseClose = false;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(record->back(), test::stopped());
    window.reset();
    // Closing already stopped the streams, so destroying the widget afterwards must not add a
    // second stop.
    EXPECT_EQ(std::count(record->begin(), record->end(), test::stopped()), 1);
}

TEST(DirectorWindowLifecycle, DestroyingAShownWindowStopsItsStreams)
{
    test::DirectorTestRoom room;
    room.addCamera("127.0.14.21", "cam-a", "Alpha");
    auto record = std::make_shared<Calls>();
    auto state = room.openWindow(record);
    {
        // The inner scope destroys the widget while the state lives on, so the state can still be
        // asked whether it is shown.
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        new DirectorWindowLifecycle(window, *state);
        window.show();
        QApplication::processEvents();
    }
    EXPECT_EQ(record->back(), test::stopped());
    EXPECT_FALSE(state->isShown());
}

} // namespace
} // namespace orvo
