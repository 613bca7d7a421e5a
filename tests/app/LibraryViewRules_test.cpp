/*
 * Checks the rules behind the library window as plain functions: values go in, and row texts,
 * symbols, tones, button states, colours or waiting times come out. Most tests walk a table of
 * cases and print the case with a failure, so a new rule is usually one more row. Only one test
 * builds a store, to check that the button inputs are read from it correctly. The expected texts
 * are written out in full, so a change of wording has to be made here as well.
 */
#include "AppTestSupport.h"

#include "app/LibraryActions.h"
#include "app/ProjectSidebarModel.h"
#include "app/TakeListModel.h"
#include "app/widgets/ViewToneColor.h"
#include "support/Printing.h"
#include "support/Screenshots.h"
#include "ui/SymbolButton.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace orvo;
using namespace orvo::test;

namespace {

// Keeps the order of the projects, so comparing two of these lists checks the order as well as the
// content.
QStringList names(const QList<ORVOProject>& projects)
{
    QStringList list;
    for (const ORVOProject& p : projects)
        list.append(p.name);
    return list;
}

// The contrast ratio of two colours as the web accessibility guidelines
// define it: 1 for equal colours, 21 for black on white.
double contrast(const QColor& a, const QColor& b)
{
    // The three weights add up to 1, so white has luminance 1 and black 0, which gives 1.05 / 0.05
    // = 21 for the pair.
    const auto luminance = [](const QColor& c) {
        // Undoes the sRGB curve for a channel between 0 and 1: dark values are scaled linearly,
        // the others go through the power. A channel of 0.5 comes out near 0.214, not 0.5, so
        // averaging the raw channels would give wrong ratios.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour always goes on top, so the arguments can come in either order and the
    // result is never below 1. The 0.05 also keeps black from dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

TEST(ProminentButton, DisabledTextStaysReadableAndTheButtonStillLooksOff)
{
    // The disabled look is worked out from the palette, so it has to hold against a light and a
    // dark window.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearanceName(appearance).toStdString());
        const QPalette palette = fusionPalette(appearance);
        const QColor window = palette.color(QPalette::Window);
        // The last two arguments are whether the button is enabled and whether it is pressed.
        const ui::ProminentLook on = ui::prominentLook(libraryAccentColor(), palette, true, false);
        const ui::ProminentLook off = ui::prominentLook(libraryAccentColor(), palette, false, false);
        EXPECT_EQ(on.text, QColor(Qt::white));
        EXPECT_EQ(on.fill, libraryAccentColor());
        // Readable: at least the 3:1 that bold interface text needs.
        EXPECT_GE(contrast(off.text, off.fill), 3.0);
        // Off: no white label, and a fill that stands out from the window
        // far less than the live button's.
        EXPECT_NE(off.text, QColor(Qt::white));
        // Two limits on the same fill: it must stand out less than the live button's, and by less
        // than 1.6 in any case. The first alone would accept a fill only slightly weaker than the
        // accent colour.
        EXPECT_LT(contrast(off.fill, window), contrast(on.fill, window));
        EXPECT_LT(contrast(off.fill, window), 1.6);
        // A default-made QColor is invalid, so this fails when no outline was set. With a fill
        // this close to the window, the outline marks the button's edge.
        EXPECT_TRUE(off.outline.isValid());
        // Pressing darkens the live button.
        EXPECT_LT(ui::prominentLook(libraryAccentColor(), palette, true, true).fill.lightness(), on.fill.lightness());
    }
}

TEST(ProjectSearch, MatchesTrimmedNamesWithoutRegardToCaseInStoredOrder)
{
    // "Zebra" sorts after "abc" but is stored first: the filter keeps stored order.
    const QList<ORVOProject> projects{
        project(QStringLiteral("abc-1"), QStringLiteral("Zebra ABC shoot")),
        project(QStringLiteral("p2"), QStringLiteral("Harbour")),
        project(QStringLiteral("p3"), QStringLiteral("abcdef")),
        project(QStringLiteral("p4"), QStringLiteral("Stra\u00DFe")),
        project(QStringLiteral("p5"), QStringLiteral("Caf\u0065\u0301")), // decomposed é
        project(QStringLiteral("unassigned-abc"), QStringLiteral("Unassigned")),
    };
    // What a blank search has to give: every project, including the one with the "unassigned-" id.
    const QStringList all = names(projects);
    // The search text is trimmed and then looked for anywhere in the name, so "  aBc \n" finds
    // both "Zebra ABC shoot" and "abcdef". The case with a composed é against a stored e plus
    // combining accent needs both sides in the same Unicode form; a comparison that only ignores
    // case would miss it.
    struct Case {
        QString search;
        QStringList shown;
    } cases[] = {
        {QString(), all},
        {QStringLiteral("   \t\n "), all},
        {QStringLiteral("abc"), {QStringLiteral("Zebra ABC shoot"), QStringLiteral("abcdef")}},
        {QStringLiteral("  aBc \n"), {QStringLiteral("Zebra ABC shoot"), QStringLiteral("abcdef")}},
        // Ids are not searched: "unassigned-abc" and "abc-1" match only by name.
        {QStringLiteral("unassigned-"), {}},
        {QStringLiteral("p2"), {}},
        {QStringLiteral("STRASSE"), {}}, // no full case folding of ß
        {QStringLiteral("STRA\u00DF"), {QStringLiteral("Stra\u00DFe")}},
        {QStringLiteral("caf\u00E9"), {QStringLiteral("Caf\u0065\u0301")}},
        {QStringLiteral("zz"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(filteredProjects(projects, c.search)), c.shown) << c.search.toStdString();
}

TEST(ProjectSidebar, RowsAndCount)
{
    const ORVOProject regular = project(
        QStringLiteral("p1"), QStringLiteral("Harbour"), {take(QStringLiteral("t1")), take(QStringLiteral("t2"))});
    const ORVOProject holding = project(QStringLiteral("unassigned-dev-1"), QStringLiteral("Unassigned Phone A"));
    // The whole row is compared at once: id, name, detail, symbol and tone, in that order.
    EXPECT_EQ(projectRow(regular),
        (ProjectRow{QStringLiteral("p1"), QStringLiteral("Harbour"), QStringLiteral("2 takes"),
            QStringLiteral("folder.fill"), ViewTone::green}));
    // A project that holds unassigned takes differs in symbol and tone; its detail text is built
    // the same way, and zero is written out.
    EXPECT_EQ(projectRow(holding),
        (ProjectRow{QStringLiteral("unassigned-dev-1"), QStringLiteral("Unassigned Phone A"), QStringLiteral("0 takes"),
            QStringLiteral("tray"), ViewTone::orange}));
    // Singular counts keep the plural word, as every count of the window does.
    EXPECT_EQ(projectRow(project(QStringLiteral("p"), QStringLiteral("One"), {take(QStringLiteral("t"))})).detail,
        QStringLiteral("1 takes"));
    // The same project stands in the library twice and is counted twice: entries count, not
    // distinct ids.
    EXPECT_EQ(projectCountText(ORVOLibrary{{regular, holding, regular}}), QStringLiteral("3 projects"));
    EXPECT_EQ(projectCountText(ORVOLibrary{}), QStringLiteral("0 projects"));
}

TEST(LibraryActions, EnabledStateOfEveryButton)
{
    const std::optional<QString> regular = QStringLiteral("p1");
    // No name is passed to these rules, so the id alone has to tell a holding project from a
    // regular one.
    const std::optional<QString> holding = QStringLiteral("unassigned-dev");
    const std::optional<QString> none;
    struct Case {
        const char* what;
        // Filled in this order: selected project id, whether a take is selected, whether that take
        // can be downloaded, whether the store is busy.
        LibraryActionInputs in;
        bool rename, download, exportForResolve;
    } cases[] = {
        {"nothing selected", {none, false, false, false}, false, false, false},
        {"nothing selected, busy", {none, false, false, true}, false, false, false},
        {"project without take", {regular, false, false, false}, true, false, false},
        {"take, nothing to download", {regular, true, false, false}, true, false, true},
        {"take, downloadable", {regular, true, true, false}, true, true, true},
        {"take, downloadable, busy", {regular, true, true, true}, true, false, false},
        {"holding project take", {holding, true, true, false}, false, true, true},
        {"holding project, busy", {holding, true, false, true}, false, false, false},
    };
    for (const Case& c : cases) {
        // Rename needs a regular project and ignores the busy flag. Download needs a downloadable
        // take and export any selected take, and both go off while busy. So a busy regular project
        // with a downloadable take leaves rename on and the other two off.
        const LibraryActionState state = libraryActionState(c.in);
        EXPECT_EQ(state.rename, c.rename) << c.what;
        EXPECT_EQ(state.downloadTake, c.download) << c.what;
        EXPECT_EQ(state.exportForResolve, c.exportForResolve) << c.what;
        // Never disabled, not even while busy or with nothing selected.
        EXPECT_TRUE(state.newProject && state.connect && state.director && state.importManifest) << c.what;
    }
}

TEST(LibraryActions, ReadFromTheStore)
{
    LibraryFolders folders;
    const QString here = folders.root() + QStringLiteral("/a.mov");
    auto store = folders.makeStore(ORVOLibrary{{
        project(
            QStringLiteral("p1"), QStringLiteral("Harbour"), {take(QStringLiteral("t1"), {clip("c1", "cam-a", here)})}),
        project(QStringLiteral("p2"), QStringLiteral("Empty")),
    }});
    // Nothing has been selected by hand yet: the store is expected to start on its first project
    // and that project's take.
    LibraryActionInputs in = LibraryActionInputs::of(*store);
    EXPECT_EQ(in.selectedProjectID, QStringLiteral("p1"));
    EXPECT_TRUE(in.hasSelectedTake);
    // The take's only clip already has a recorded path.
    EXPECT_FALSE(in.canDownloadSelectedTake);
    // An id that no project has must read as nothing selected, and the take must go with it.
    // Passing the dead id on would leave rename enabled for a project that does not exist.
    store->setSelectedProjectID(QStringLiteral("gone"));
    in = LibraryActionInputs::of(*store);
    EXPECT_FALSE(in.selectedProjectID);
    EXPECT_FALSE(in.hasSelectedTake);
}

TEST(TakeList, RowsAndDownloadedMark)
{
    const QString path = QStringLiteral("/nowhere/on/disk.mov"); // a recorded path counts, the disk is not read
    struct Case {
        const char* what;
        ORVOTake take;
        // True only when the take has clips and none is pending. A take without clips has nothing
        // pending either, yet it must not get the green mark.
        bool downloaded;
        QString detail;
    } cases[] = {
        {"no clips", take(QStringLiteral("t1")), false, QStringLiteral("0 cameras  \u2022  30 fps")},
        {"one pending clip", take(QStringLiteral("t2"), {clip("a", "cam-a", path), clip("b", "cam-b")}), false,
            QStringLiteral("2 cameras  \u2022  30 fps")},
        {"all recorded", take(QStringLiteral("t3"), {clip("a", "cam-a", path), clip("b", "cam-b", QString())}), true,
            QStringLiteral("2 cameras  \u2022  30 fps")},
    };
    for (const Case& c : cases) {
        const TakeRow row = takeRow(c.take);
        EXPECT_EQ(isDownloaded(c.take), c.downloaded) << c.what;
        EXPECT_EQ(row.id, c.take.id) << c.what;
        EXPECT_EQ(row.detail, c.detail) << c.what;
        EXPECT_EQ(row.symbol, c.downloaded ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("film"))
            << c.what;
        EXPECT_EQ(row.tone, c.downloaded ? ViewTone::green : ViewTone::secondary) << c.what;
    }
    ORVOTake odd = take(QStringLiteral("t4"), {clip("a", "cam-a")});
    // The frame rate is text and is shown as stored; the fraction is not worked out to a decimal
    // number.
    odd.timelineFPS = QStringLiteral("30000/1001");
    EXPECT_EQ(takeRow(odd).detail, QStringLiteral("1 cameras  \u2022  30000/1001 fps"));
    EXPECT_EQ(takeCountText(project(QStringLiteral("p"), QStringLiteral("P"), {odd, odd})), QStringLiteral("2 takes"));
}

TEST(TakeList, SelectionAfterAProjectChange)
{
    const ORVOProject harbour = project(QStringLiteral("p1"), QStringLiteral("Harbour"),
        {take(QStringLiteral("take-001")), take(QStringLiteral("take-002"))});
    const ORVOProject empty = project(QStringLiteral("p2"), QStringLiteral("Empty"));
    const ORVOProject other
        = project(QStringLiteral("p3"), QStringLiteral("Other"), {take(QStringLiteral("take-002"))});
    using Choice = std::optional<TakeChoice>;
    // The rule under test: keep the current take if it was chosen in this very project and is
    // still there, otherwise fall back to the project's first take, or to none if it has no takes.
    struct Case {
        const char* what;
        std::optional<ORVOProject> project;
        // Holds the project id next to the take id because take ids repeat between projects. With
        // the take id alone, take-002 chosen in p3 would wrongly stay selected on moving to p1.
        Choice current;
        std::optional<QString> expected;
    } cases[] = {
        {"no project", std::nullopt, TakeChoice{QStringLiteral("p1"), QStringLiteral("take-002")}, std::nullopt},
        {"project without takes", empty, TakeChoice{QStringLiteral("p1"), QStringLiteral("take-001")}, std::nullopt},
        {"nothing selected before", harbour, std::nullopt, QStringLiteral("take-001")},
        {"take of another project", harbour, TakeChoice{QStringLiteral("p3"), QStringLiteral("take-002")},
            QStringLiteral("take-001")},
        // Same take id in both projects: it is still another project's take.
        {"same id, first differs", harbour, TakeChoice{QStringLiteral("p3"), QStringLiteral("take-002")},
            QStringLiteral("take-001")},
        {"chosen in this project", harbour, TakeChoice{QStringLiteral("p1"), QStringLiteral("take-002")},
            QStringLiteral("take-002")},
        {"chosen here but gone", harbour, TakeChoice{QStringLiteral("p1"), QStringLiteral("take-009")},
            QStringLiteral("take-001")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(takeAfterProjectChange(c.project, c.current), c.expected) << c.what;
}

TEST(LibraryActions, DownloadTakeIsLookedAtAgainWhenTheNextSessionExpires)
{
    // The current time is handed in, so the expected waits are exact and do not depend on the
    // clock.
    const QDateTime now(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);
    const auto session = [](const QDateTime& expiresAt) {
        return TransferSessionSummary{QStringLiteral("d"), QStringLiteral("Phone"), QStringLiteral("s"), expiresAt,
            QString(64, QLatin1Char('a'))};
    };
    using std::chrono::milliseconds;
    struct Case {
        QList<TransferSessionSummary> sessions;
        // Empty and zero mean different things: empty says that no expiry is coming, zero that one
        // is due right now.
        std::optional<milliseconds> left;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{session(now.addSecs(90))}, milliseconds(90000)},
        // The soonest of several; those already gone and those without a
        // time are passed over.
        {{session(now.addSecs(600)), session(now.addMSecs(1500)), session(now.addSecs(-5)), session(QDateTime())},
            milliseconds(1500)},
        {{session(now.addSecs(-1))}, std::nullopt},
        // Expiring this very moment: looked at now.
        {{session(now)}, milliseconds(0)},
    };
    // In the case with four sessions, those expiring in 600 s and 1.5 s are the candidates, and
    // the smaller gives 1500 ms. The one that ended 5 s ago must not win as the smallest number,
    // or the wait would be negative.
    for (const Case& c : cases)
        EXPECT_EQ(untilNextSessionExpiry(c.sessions, now), c.left);
}
