// Every window in front of a hostile world: names that look like markup (one
// naming a real image file, which a tooltip read as rich text would show),
// 96-character ids, 600-character names, names with line breaks and a camera
// whose audio level is 1e300. None of it may be read as markup, widen a
// window past its default size, or push a control out of its window.

#include "CameraSimulator.h"
#include "ShellTestSupport.h"
#include "WindowTestSupport.h"

#include "app/DashboardModel.h"
#include "app/LibraryWindowState.h"
#include "app/widgets/connect/CardButton.h"
#include "app/widgets/connect/SecureCameraConnectView.h"
#include "app/widgets/dashboard/DashboardView.h"
#include "app/widgets/dashboard/SegmentedControl.h"
#include "app/widgets/library/LibraryWindow.h"
#include "app/widgets/settings/SettingsView.h"
#include "director/DirectorInspectorTab.h"
#include "director/DirectorWindowState.h"
#include "director/widgets/DirectorWindow.h"
#include "live/LiveCameraDiscovery.h"
#include "store/AppStore.h"
#include "support/EventLoop.h"
#include "support/Screenshots.h"
#include "transfer/LANDiscovery.h"
#include "ui/TextLabel.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <functional>

using namespace orvo;
using namespace orvo::test;
using namespace std::chrono_literals;

namespace {

// The hostile texts of one run.
struct HostileTexts {
    // Writes a real picture into the folder, which must exist, so that the tag in the markup names
    // a file that can be loaded. The path has to be set before the markup is put together from it.
    explicit HostileTexts(const QString& folder)
    {
        imagePath = folder + QStringLiteral("/seen.png");
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(imagePath);
        // Three things give away a reading as markup: a picture appears, the tags around "bold"
        // vanish, and "&amp;" shrinks to "&".
        markup = QStringLiteral("<img src=\"%1\"><b>bold</b> &amp; <i>x</i>").arg(imagePath);
    }

    QString imagePath;
    QString markup;
    // Wide letters without a single space: a layout finds no place to break the line, so the text
    // either is cut or pushes its widget wider.
    const QString longID = QString(96, QLatin1Char('W'));
    // Unlike the id this has spaces, so a label that wraps grows in height instead of width.
    const QString longName = QStringLiteral("Extremely long production name of the harbour night shoot ").repeated(10);
    // Holds a line feed, a carriage return, a tab and the Unicode line separator, all of which
    // showsControlCharacters() looks for.
    const QString lineBreaks = QStringLiteral("Night\nshoot\r\non the\tpier\u2028end");
    // Sixty characters with twelve dots, so it is too long for its place and is not a number
    // either.
    const QString longFPS = QStringLiteral("29.97").repeated(12);
};

// Spreads the texts over project names, take ids, cameras, file names and device names, so that
// each view meets several kinds at once. The take with the long id gets the most of them, and
// SetUp() selects it.
ORVOLibrary hostileLibrary(const HostileTexts& texts)
{
    ORVOTake hostile = take(texts.longID,
        {clip(QStringLiteral("c-markup"), texts.markup), clip(QStringLiteral("c-long"), texts.longID),
            clip(QStringLiteral("c-breaks"), texts.lineBreaks)});
    hostile.timelineFPS = texts.longFPS;
    hostile.referenceCameraId = texts.markup;
    hostile.projectNameAtCapture = texts.lineBreaks;
    // The indexes follow the order of the clips above: 1 is the clip with the long camera id, 2
    // the one with line breaks.
    hostile.clips[1].fileName = texts.longName + QStringLiteral(".mov");
    hostile.clips[1].deviceName = texts.lineBreaks;
    hostile.clips[2].deviceName = texts.markup;
    return ORVOLibrary{{
        project(QStringLiteral("p-markup"), texts.markup, {hostile, take(texts.markup)}),
        project(QStringLiteral("p-long"), texts.longName, {take(texts.lineBreaks)}),
        project(QStringLiteral("p-breaks"), texts.lineBreaks, {take(QStringLiteral("t-1"))}),
    }};
}

// The widget and its descendants.
QList<QWidget*> widgetsIn(QWidget& window)
{
    QList<QWidget*> all{&window};
    all += window.findChildren<QWidget*>();
    return all;
}

// Line feed, carriage return and tab belong to the control category. The Unicode line and
// paragraph separators have categories of their own and are therefore compared by value.
bool showsControlCharacters(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

// What a tooltip shows, as Qt shows it; `images` counts the pictures it
// would load.
QString shownToolTip(const QString& tip, int& images)
{
    // Qt's tooltips use this same guess to choose between plain and rich text; a plain tip is
    // shown letter for letter.
    if (!Qt::mightBeRichText(tip))
        return tip;
    // A picture is a fragment with an image format in the parsed document, so it is counted
    // whether or not its file could be loaded.
    QTextDocument document;
    document.setHtml(tip);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                ++images;
    return document.toPlainText();
}

// Markup read as such loses its tags: "<b>bold</b>" shows as "bold".
void expectNoToolTipReadsMarkup(const QString& where, const QString& tip)
{
    if (tip.isEmpty())
        return;
    int images = 0;
    const QString shown = shownToolTip(tip, images);
    EXPECT_EQ(images, 0) << where.toStdString() << ": " << tip.toStdString();
    // A tip escaped as "&lt;b&gt;bold&lt;/b&gt;" shows its tags and passes; the raw text shows
    // only "bold" and fails. Tips without that word are judged by their pictures alone.
    if (shown.contains(QStringLiteral("bold"))) {
        EXPECT_TRUE(shown.contains(QStringLiteral("<b>bold</b>"))) << where.toStdString() << ": " << tip.toStdString();
    }
}

// Names a widget in failure messages by class and object name, since many widgets show the same
// text.
QString nameOf(const QWidget& widget)
{
    return QString::fromLatin1(widget.metaObject()->className()) + QLatin1Char(' ') + widget.objectName();
}

// Hidden widgets are looked at too, so a label on a tab that is not in front is checked as well.
void expectNothingReadsMarkup(QWidget& window)
{
    for (QWidget* widget : widgetsIn(window)) {
        expectNoToolTipReadsMarkup(nameOf(*widget), widget->toolTip());
        for (const QAction* action : widget->actions())
            expectNoToolTipReadsMarkup(QStringLiteral("action ") + action->text(), action->toolTip());
        if (const auto* label = qobject_cast<QLabel*>(widget)) {
            // A label left on automatic format counts as rich as soon as its present text looks
            // like markup, because Qt would then show it so.
            const bool rich = label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            EXPECT_FALSE(rich) << nameOf(*widget).toStdString() << ": " << label->text().toStdString();
        }
        // Only labels that cut their text are held to this; one that does not elide may show
        // several lines.
        if (const auto* label = qobject_cast<ui::TextLabel*>(widget); label && label->elideMode() != Qt::ElideNone) {
            EXPECT_FALSE(showsControlCharacters(label->text())) << label->text().toStdString();
        }
        // One prominent button for both windows, with one look on and off.
        if (const auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_TRUE(button->styleSheet().isEmpty()) << button->text().toStdString();
        }
        if (const auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
            const QAbstractItemModel& model = *view->model();
            // Looks at the first column of the top-level rows. The model is asked directly, so
            // rows scrolled out of sight are covered too.
            for (int row = 0; row < model.rowCount(); ++row) {
                const QModelIndex index = model.index(row, 0);
                expectNoToolTipReadsMarkup(QStringLiteral("row"), index.data(Qt::ToolTipRole).toString());
                EXPECT_FALSE(showsControlCharacters(index.data(Qt::DisplayRole).toString()))
                    << index.data(Qt::DisplayRole).toString().toStdString();
            }
        }
    }
}

// Null is allowed and gives false, so callers can pass a parent without checking it. In Qt the
// viewport is a child of the scroll area, and the scrolled content is a child of the viewport.
bool isScrollViewport(const QWidget* widget)
{
    const auto* area = widget ? qobject_cast<const QAbstractScrollArea*>(widget->parentWidget()) : nullptr;
    return area && area->viewport() == widget;
}

// Climbs from the widget's parent and stops below the window, so a viewport further up than the
// window does not count.
bool insideScrolledContent(const QWidget& widget, const QWidget& window)
{
    for (const QWidget* up = widget.parentWidget(); up && up != &window; up = up->parentWidget())
        if (isScrollViewport(up))
            return true;
    return false;
}

// Letters every cut text keeps in sight.
constexpr int keptLetters = 8;

// Every control that shows lies inside its window and inside the widget it
// sits in (scrolled content inside its scroll area, which scrolls no wider
// than it shows), so that nothing is cut off or drawn over its neighbour.
void expectEverythingInside(QWidget& window, const QString& where)
{
    const QRect frame = window.rect();
    for (QWidget* widget : widgetsIn(window)) {
        // Left out are the window itself, widgets on tabs that are not shown, and child windows,
        // whose position is given on the screen and not inside their parent.
        if (widget == &window || !widget->isVisibleTo(&window) || widget->isWindow())
            continue;
        const std::string name = where.toStdString() + ": " + nameOf(*widget).toStdString();
        // Only areas without a horizontal scroll bar are measured: there, content wider than the
        // viewport could not be reached.
        if (const auto* area = qobject_cast<QScrollArea*>(widget);
            area && area->widget() && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
            EXPECT_LE(area->widget()->width(), area->viewport()->width()) << name << " cuts its content off";
        }
        const QWidget* parent = widget->parentWidget();
        // Content directly in a viewport may be larger than it, as that is what scrolling is for;
        // any other widget must fit its parent.
        if (parent && !isScrollViewport(parent)) {
            const QRect geometry = widget->geometry();
            EXPECT_TRUE(parent->rect().contains(geometry))
                << name << " at " << geometry.x() << "," << geometry.y() << " " << geometry.width() << "x"
                << geometry.height() << " outside its " << nameOf(*parent).toStdString() << " of " << parent->width()
                << "x" << parent->height();
        }
        // A cut text still shows its first letters: no neighbour takes all.
        if (const auto* label = qobject_cast<ui::TextLabel*>(widget);
            label && label->elideMode() != Qt::ElideNone && !label->text().isEmpty()) {
            // A short text needs only its own width, a long one the width of eight average
            // letters. So "AB" must show whole, while the 96-letter id may be cut after about
            // eight.
            const QFontMetrics metrics(label->font());
            EXPECT_GE(label->contentsRect().width(),
                std::min(metrics.horizontalAdvance(label->text()), keptLetters * metrics.averageCharWidth()))
                << name << " shows no more than " << label->width() << " px of " << label->text().toStdString();
        }
        // Scrolled content may lie below the window's edge until it is scrolled to, so only the
        // rest is compared with the window.
        if (!insideScrolledContent(*widget, window)) {
            const QRect inWindow(widget->mapTo(&window, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(frame.contains(inWindow)) << name << " outside the window";
        }
    }
}

// One thing to look at: a window, or a window on one of its tabs. Nothing happens until open is
// called, and a null result fails the test.
struct Scene {
    const char* name;
    // Opens (or brings forward) the window and puts it in the state looked at.
    std::function<QWidget*()> open;
    // The size the window is first tried at, and the limit that its minimum size may not pass.
    QSize defaultSize;
};

// Runs once for each appearance. One application with both windows, three cameras and three phones
// serves all scenes of a run, so a scene that leaves something open affects the ones after it.
class HostileWorld : public ::testing::TestWithParam<Appearance> {
protected:
    void SetUp() override
    {
        useFusion(GetParam());
        world = std::make_unique<ShellWorld>(hostileLibrary(texts));
        app = world->makeApp();
        director = qobject_cast<DirectorWindow*>(app->launch());
        // A failed ASSERT here skips the test body, but TearDown() still runs and must cope with
        // members that were not yet made.
        ASSERT_NE(director, nullptr);
        // Needs the launched application, because the cameras send to the port that its discovery
        // has bound.
        startCameras();
        library = qobject_cast<LibraryWindow*>(app->openWindow(QStringLiteral("library")));
        ASSERT_NE(library, nullptr);
        advertisePhones();
        app->store().log(texts.markup);
        app->store().log(texts.longName + texts.lineBreaks, true);
        // The take belongs to this project, so the project is chosen first.
        app->store().setSelectedProjectID(QStringLiteral("p-markup"));
        app->store().setSelectedTakeID(texts.longID);
        settle();
    }

    void TearDown() override
    {
        // The cameras stop before the application that listens to them goes. They may be missing
        // if SetUp() ended early.
        if (cameras)
            cameras->stopSending();
        app.reset();
        runDeferredDeletes();
    }

    void startCameras()
    {
        // Sending to the port that was really bound spares the test a fixed one that may be taken
        // on the machine.
        const quint16 port = app->liveDiscovery().boundPort();
        cameras = std::make_unique<camerasim::CameraSimulator>();
        const QString names[] = {texts.markup, texts.longName, texts.lineBreaks};
        const QString ids[] = {texts.longID, QStringLiteral("cam-2"), QStringLiteral("cam-3")};
        for (int i = 0; i < 3; ++i) {
            camerasim::SimulatedCameraConfig config;
            config.address = QStringLiteral("127.0.0.%1").arg(171 + i);
            config.udpPort = port;
            config.id = ids[i];
            config.name = names[i];
            config.role = i == 2 ? texts.markup : QStringLiteral("CAMERA");
            // The two levels lie far out at both ends, so a meter that does not limit its values
            // would draw outside its frame.
            config.status.insert(QStringLiteral("leftDb"), 1e300);
            config.status.insert(QStringLiteral("rightDb"), -1e300);
            config.status.insert(QStringLiteral("battery"), 100);
            // Written without an exponent this number has 301 digits, which tests the width of the
            // storage text.
            config.status.insert(QStringLiteral("freeGb"), 1e300);
            config.status.insert(QStringLiteral("channels"), 2);
            config.status.insert(QStringLiteral("takeId"), texts.longID);
            config.status.insert(QStringLiteral("quality"), texts.markup);
            config.status.insert(QStringLiteral("aspect"), texts.longName);
            config.status.insert(QStringLiteral("recording"), i == 0);
            cameras->addCamera(config);
        }
        cameras->startSending(200ms);
        // Waits until the discovery lists all three, so that no scene is looked at with only some
        // of the cameras.
        ASSERT_TRUE(waitUntil([&] { return app->liveDiscovery().cameras().size() == 3; }, 10s));
    }

    void advertisePhones()
    {
        FakeDnsSdBackend& dnsSd = *world->dnsSd.first();
        const QString names[] = {texts.markup, texts.longName, texts.lineBreaks};
        for (int i = 0; i < 3; ++i) {
            const DnsSdService service{
                names[i], QStringLiteral("_orvo-transfer._tcp."), QStringLiteral("local."), 2, 0};
            // A service is announced before it is resolved, under the same name and type; the
            // resolution then carries its address and text record.
            dnsSd.found(service);
            DnsSdResolution resolution;
            resolution.hostName = QStringLiteral("127.0.0.%1").arg(181 + i);
            resolution.port = 8443;
            QList<QByteArray> txt;
            for (QString entry : completeTxt(QStringLiteral("s-%1").arg(i))) {
                // The ready-made record would give all three phones the same id. The last two
                // digits become 10, 11 and 12, which keeps the id at its full length.
                if (entry.startsWith(QStringLiteral("deviceId=")))
                    entry = QStringLiteral("deviceId=6F1C2A3B-4D5E-4F60-8172-8394050000%1").arg(10 + i);
                txt.append(entry.toUtf8());
            }
            txt.append((QStringLiteral("deviceName=") + texts.markup).toUtf8());
            resolution.txtRecord = txt;
            dnsSd.resolved(names[i], service.type, resolution);
        }
        settle();
    }

    // Only builds the list; the closures run later, one after another, on the same two windows.
    // They capture this fixture and must not outlive it.
    QList<Scene> scenes()
    {
        QList<Scene> all;
        for (const DirectorInspectorTab tab : allDirectorInspectorTabs())
            all.append({"director",
                [this, tab]() -> QWidget* {
                    director->state().setInspectorTab(tab);
                    return director;
                },
                DirectorWindow::defaultWindowSize});
        for (const LibraryDashboardTab tab : allLibraryDashboardTabs)
            all.append({"library",
                [this, tab]() -> QWidget* {
                    SegmentedControl* picker = library->dashboard()->tabPicker();
                    // The tab's enum value serves as the index, so the segments have to stand in
                    // the order of the enum.
                    picker->setCurrentIndex(int(tab));
                    emit picker->activated(int(tab));
                    return library;
                },
                QSize(1180, 760)});
        all.append({"connect-sheet",
            [this]() -> QWidget* {
                // The sheet is read only after the event loop has run. If there is none, the null
                // result goes back to the test, which reports it.
                library->state().openCatalog();
                settle();
                SecureCameraConnectView* sheet = library->connectSheet();
                // A phone chosen: its fingerprint and the code field show too.
                if (sheet && !sheet->deviceRows().isEmpty())
                    QTest::mouseClick(sheet->deviceRows().first(), Qt::LeftButton);
                return sheet;
            },
            QSize(1180, 760)});
        all.append({"settings", [this]() -> QWidget* { return app->openSettings(); }, QSize(520, 760)});
        all.append({"alert",
            [this]() -> QWidget* {
                app->store().setErrorMessage(texts.markup + texts.longName + texts.lineBreaks);
                settle();
                return library->alertBox();
            },
            QSize(1180, 760)});
        return all;
    }

    // The order of these members matters. The folder must exist before the texts write their
    // picture into it, and as members are destroyed in reverse, it is removed last and the world
    // outlives the application.
    QTemporaryDir folder;
    HostileTexts texts{folder.path()};
    std::unique_ptr<ShellWorld> world;
    std::unique_ptr<ORVODesktopApp> app;
    std::unique_ptr<camerasim::CameraSimulator> cameras;
    // Neither window is owned here: both belong to the application and dangle once TearDown() has
    // reset it.
    DirectorWindow* director = nullptr;
    LibraryWindow* library = nullptr;
};

TEST_P(HostileWorld, NoWindowReadsMarkupGrowsPastItsDefaultSizeOrCutsAControl)
{
    // Several scenes share a name, one for each tab, so the running number keeps their pictures
    // apart.
    int shot = 0;
    for (const Scene& scene : scenes()) {
        QWidget* window = scene.open();
        ASSERT_NE(window, nullptr) << scene.name;
        settle();
        // The larger of the layout's hint and the minimum set on the window, in each direction.
        // Text that widens the layout shows up here first.
        const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
        EXPECT_LE(minimum.width(), scene.defaultSize.width()) << scene.name;
        EXPECT_LE(minimum.height(), scene.defaultSize.height()) << scene.name;
        // Default, a full-HD screen and the smallest size the window allows.
        const QSize large = QSize(1920, 1080).expandedTo(scene.defaultSize).boundedTo(window->maximumSize());
        for (const QSize size : {scene.defaultSize.boundedTo(window->maximumSize()), large, minimum}) {
            window->resize(size);
            // The layout follows a resize through the event loop, so positions are measured only
            // after this.
            settle();
            const QString where
                = QStringLiteral("%1 at %2x%3").arg(QLatin1String(scene.name)).arg(size.width()).arg(size.height());
            expectNothingReadsMarkup(*window);
            expectEverythingInside(*window, where);
            saveScreenshot(*window,
                QStringLiteral("hostile-%1-%2-%3x%4-%5")
                    .arg(QLatin1String(scene.name))
                    .arg(++shot)
                    .arg(window->width())
                    .arg(window->height())
                    .arg(appearanceName(GetParam())),
                window->size());
        }
        // The sheet and the alert are taken away again because later scenes use the same
        // application and would otherwise be seen with them still open.
        if (window == library->connectSheet())
            library->state().dismissCatalog();
        if (window == library->alertBox())
            app->store().setErrorMessage(std::nullopt);
    }
}

// The appearance's name becomes the end of the test's name, where GoogleTest accepts only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Appearances, HostileWorld, ::testing::Values(Appearance::light, Appearance::dark),
    [](const ::testing::TestParamInfo<Appearance>& info) { return appearanceName(info.param).toStdString(); });

} // namespace
