/*
 * Builds all pages once, mostly with empty texts, and afterwards fills them from the store. Five
 * store signals request a refresh through one shared object, and refresh() first brings transfers
 * and activity up to date, then shows either the empty page or the selected take, written into the
 * existing widgets. Clip and activity rows are rebuilt only when their models differ from those
 * last shown, transfer rows only when the ids or their order change. The chosen tab is kept in the
 * view and applied again whenever a take is shown.
 */
#include "app/widgets/dashboard/DashboardView.h"

#include "app/widgets/CoalescedRefresh.h"
#include "app/widgets/Divider.h"
#include "app/widgets/ViewToneColor.h"
#include "app/widgets/dashboard/ClipRow.h"
#include "app/widgets/dashboard/InsetList.h"
#include "app/widgets/dashboard/SegmentedControl.h"
#include "app/widgets/dashboard/TransferRow.h"
#include "store/AppStore.h"
#include "ui/CompactEmptyState.h"
#include "ui/ElidingText.h"
#include "ui/EmptyStateView.h"
#include "ui/LibraryPanel.h"
#include "ui/MetricCard.h"
#include "ui/ReadinessRow.h"
#include "ui/StatusPill.h"
#include "ui/SymbolImage.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvo {

namespace {

// The column's backdrop: the window colour at the top fading to black at 6 %.
class GradientBackdrop : public QWidget {
public:
    explicit GradientBackdrop(QWidget* parent = nullptr) : QWidget(parent) { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Read at each paint, so that a changed palette takes effect with the next repaint.
        const QColor window = palette().color(QPalette::Window);
        painter.fillRect(rect(), window);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(0, 0, 0, 0));
        // 15 of 255 is an alpha of about 0.059.
        gradient.setColorAt(1, QColor(0, 0, 0, 15));
        painter.fillRect(rect(), gradient);
    }
};

// A stack that fills the space its panel offers.
QStackedWidget* fillingStack()
{
    auto* stack = new QStackedWidget;
    stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return stack;
}

// Returns the row without a parent; refreshActivity passes it on to the list. Nothing keeps
// pointers to its labels, so a changed entry is shown by building a new row.
QWidget* activityRowWidget(const ActivityRowModel& model)
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(6, 3 + 4, 6, 3 + 4);
    row->setSpacing(10);
    const QFont body = ui::textFont(ui::TextStyle::body);
    // The symbol is 2 px larger than the text. pixelSize() is -1 for a font sized in points, so
    // this relies on textFont() setting a pixel size. Top alignment keeps the symbol and the time
    // beside the first line of a message that wraps.
    row->addWidget(new ui::SymbolImage(model.symbol, body.pixelSize() + 2, uiTone(model.tone)), 0, Qt::AlignTop);
    auto* message = new ui::TextLabel(model.message, body);
    message->setWordWrap(true);
    row->addWidget(message, 1, Qt::AlignTop);
    row->addWidget(new ui::TextLabel(model.time, ui::textFont(ui::TextStyle::caption), ui::Tone::secondary()), 0,
        Qt::AlignTop | Qt::AlignRight);
    return line;
}

} // namespace

DashboardView::DashboardView(AppStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget;
    outer->addWidget(m_pages);

    m_empty = new ui::EmptyStateView(QStringLiteral("Select a Take"), QStringLiteral("video.badge.plus"),
        QStringLiteral("Choose a project and take, or import a source manifest."));
    m_pages->addWidget(m_empty);

    m_content = new GradientBackdrop;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 13, 20, 13);
    header->setSpacing(12);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_title = ui::elidingLabel(QString(), ui::textFont(ui::TextStyle::title2, true));
    m_subtitle = ui::elidingLabel(QString(), ui::textFont(ui::TextStyle::callout), ui::Tone::secondary());
    names->addWidget(m_title);
    names->addWidget(m_subtitle);
    header->addLayout(names, 1);
    m_pill = new ui::StatusPill(QString(), ui::Tone::green());
    header->addWidget(m_pill, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(new Divider);

    QList<SegmentedControl::Segment> segments;
    // The position in this list is the index that chooseTab receives and uses to look the tab up
    // again.
    for (const LibraryDashboardTab tab : allLibraryDashboardTabs)
        segments.append({symbolName(tab), rawValue(tab)});
    m_picker = new SegmentedControl(segments);
    m_picker->setAccessibleName(QStringLiteral("Take view"));
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(12, 12, 12, 12);
    pickerRow->addStretch(1);
    pickerRow->addWidget(m_picker);
    pickerRow->addStretch(1);
    column->addLayout(pickerRow);

    m_tabs = new QStackedWidget;
    // The pages have to be added in the order of allLibraryDashboardTabs, and the enum values have
    // to follow the same order: chooseTab uses the segment's index as the page index, while
    // tabPage and refresh use int(tab). Index 1, for example, has to mean the media page in all of
    // them.
    m_tabs->addWidget(buildOverview());
    m_tabs->addWidget(buildMedia());
    m_tabs->addWidget(buildResolve());
    m_tabs->addWidget(buildActivity());
    auto* tabArea = new QVBoxLayout;
    tabArea->setContentsMargins(12, 0, 12, 12);
    tabArea->addWidget(m_tabs);
    column->addLayout(tabArea, 1);
    m_pages->addWidget(m_content);

    connect(m_picker, &SegmentedControl::activated, this, &DashboardView::chooseTab);
    // A store change that affects this view needs its signal in this list, or the view stays as it
    // was until another one fires. The braced list has a single element type, so a signal added
    // here must have the same signature as the others.
    for (auto signal : {&AppStore::libraryChanged, &AppStore::selectedProjectIDChanged,
             &AppStore::selectedTakeIDChanged, &AppStore::transfersChanged, &AppStore::activitiesChanged})
        connect(&m_store, signal, m_refresh, &CoalescedRefresh::request);
    // Fills the view at once instead of waiting for a first signal. It has to come last, since
    // refresh() writes to widgets from every part built above.
    refresh();
}

// Creates the widgets without their texts and keeps them in lists that refresh() fills by index.
// Three cards, five checks and five detail lines are therefore the most that takeMetrics,
// takeReadiness and takeDetails may return; a longer result needs more widgets here. With a
// shorter one the surplus widgets would keep what they showed before.
QWidget* DashboardView::buildOverview()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    for (int i = 0; i < 3; ++i) {
        auto* card = new ui::MetricCard(QString(), QString(), QStringLiteral("video.fill"));
        m_metrics.append(card);
        cards->addWidget(card, 1);
    }
    column->addLayout(cards);

    auto* panels = new QHBoxLayout;
    panels->setSpacing(12);
    auto* checklist = new QWidget;
    auto* checks = new QVBoxLayout(checklist);
    checks->setContentsMargins(0, 0, 0, 0);
    checks->setSpacing(11);
    for (int i = 0; i < 5; ++i) {
        auto* row = new ui::ReadinessRow(QString(), false);
        m_readiness.append(row);
        checks->addWidget(row);
    }
    checklist->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    panels->addWidget(
        new ui::LibraryPanel(QStringLiteral("Take readiness"), QStringLiteral("checklist"), checklist), 1);

    auto* detailBox = new QWidget;
    auto* grid = new QGridLayout(detailBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(12);
    grid->setHorizontalSpacing(12);
    const QFont callout = ui::textFont(ui::TextStyle::callout);
    for (int i = 0; i < 5; ++i) {
        auto* label = new ui::TextLabel(QString(), callout);
        auto* value = ui::elidingLabel(QString(), callout, ui::Tone::secondary());
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, i, 0);
        grid->addWidget(value, i, 1);
        m_detailLabels.append(label);
        m_detailValues.append(value);
    }
    // The values get all the spare width, so the labels keep their natural size and a long value
    // is what gives way.
    grid->setColumnStretch(1, 1);
    detailBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    panels->addWidget(
        new ui::LibraryPanel(QStringLiteral("Take details"), QStringLiteral("info.circle"), detailBox), 1);
    column->addLayout(panels, 1);
    return page;
}

QWidget* DashboardView::buildMedia()
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    m_clipsArea = fillingStack();
    // The empty state is page 0 and the list page 1. refreshMedia, refreshTransfers and the
    // showsNoRecordings and showsNoTransfers queries rely on this order in both stacks of this
    // tab.
    m_clipsArea->addWidget(new ui::CompactEmptyState(QStringLiteral("No recordings"), QStringLiteral("video.slash"),
        QStringLiteral("Import a manifest or connect to a phone catalog.")));
    m_clipList = new InsetList;
    m_clipsArea->addWidget(m_clipList);
    row->addWidget(
        new ui::LibraryPanel(QStringLiteral("Cameras & recordings"), QStringLiteral("video.fill"), m_clipsArea), 1);

    m_transfersArea = fillingStack();
    m_transfersArea->addWidget(new ui::CompactEmptyState(QStringLiteral("No active transfers"),
        QStringLiteral("checkmark.circle"), QStringLiteral("Downloads and verification progress appear here.")));
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With no sideways scrolling, the transfer rows have to fit the panel's fixed width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_transferBody = new QWidget;
    m_transferColumn = new QVBoxLayout(m_transferBody);
    m_transferColumn->setContentsMargins(0, 0, 0, 0);
    m_transferColumn->setSpacing(12);
    // The stretch stays last: refreshTransfers inserts its rows before it, which keeps a short
    // list at the top instead of spread over the height.
    m_transferColumn->addStretch(1);
    scroll->setWidget(m_transferBody);
    // Has to follow setWidget(), which turns the body's background filling on.
    m_transferBody->setAutoFillBackground(false);
    m_transfersArea->addWidget(scroll);
    auto* transfers
        = new ui::LibraryPanel(QStringLiteral("Transfers"), QStringLiteral("arrow.down.circle"), m_transfersArea);
    transfers->setFixedWidth(300);
    row->addWidget(transfers);
    return page;
}

// Apart from m_mediaLine, which refresh() sets from the selected take, this page is written once
// and not touched again. That includes the acceptance checks, which are read here a single time
// and do not depend on the take.
QWidget* DashboardView::buildResolve()
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto* package = new QWidget;
    package->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* lines = new QVBoxLayout(package);
    lines->setContentsMargins(4, 4, 4, 4);
    lines->setSpacing(16);
    const QFont body = ui::textFont(ui::TextStyle::body);
    const std::pair<const char*, const char*> promises[] = {
        {"link", "Linked video and audio retiming"},
        {"lock.shield", "Original recordings remain untouched"},
        {"waveform.path.ecg", "Weak or network-clock-only anchors fail closed"},
    };
    // The literals are read as Latin-1, so a text with characters outside it needs another
    // conversion.
    for (const auto& [symbol, text] : promises)
        lines->addWidget(new ui::SymbolLabel(
            QString::fromLatin1(symbol), QString::fromLatin1(text), body, ui::Tone::primary(), true));
    lines->addWidget(new Divider);
    auto* note = new ui::TextLabel(QStringLiteral("Export creates timeline.fcpxml, alignment-report.json and "
                                                  "source-manifest.json in a new non-clobbering folder."),
        ui::textFont(ui::TextStyle::body), ui::Tone::secondary());
    note->setWordWrap(true);
    lines->addWidget(note);
    lines->addStretch(1);
    m_mediaLine = new ui::SymbolLabel(QString(), QString(), body, ui::Tone::green(), true);
    lines->addWidget(m_mediaLine);
    row->addWidget(
        new ui::LibraryPanel(QStringLiteral("DaVinci Resolve package"), QStringLiteral("wand.and.stars"), package), 1);

    auto* checks = new QWidget;
    checks->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* checkColumn = new QVBoxLayout(checks);
    checkColumn->setContentsMargins(0, 0, 0, 0);
    checkColumn->setSpacing(13);
    checkColumn->addWidget(
        new ui::TextLabel(QStringLiteral("After importing into Resolve:"), ui::textFont(ui::TextStyle::headline)));
    for (const ReadinessModel& check : acceptanceChecks())
        checkColumn->addWidget(new ui::ReadinessRow(check.label, check.ready));
    auto* caveat = new ui::TextLabel(QStringLiteral("The alignment report remains unverified until these checks "
                                                    "are completed with representative media."),
        ui::textFont(ui::TextStyle::caption), ui::Tone::secondary());
    caveat->setWordWrap(true);
    checkColumn->addWidget(caveat);
    checkColumn->addStretch(1);
    auto* acceptance
        = new ui::LibraryPanel(QStringLiteral("Acceptance check"), QStringLiteral("checkmark.seal"), checks);
    acceptance->setFixedWidth(310);
    row->addWidget(acceptance);
    return page;
}

QWidget* DashboardView::buildActivity()
{
    m_activityArea = fillingStack();
    // As on the media tab, page 0 is the empty state and page 1 the list; refreshActivity and
    // showsNoActivity use these numbers.
    m_activityArea->addWidget(new ui::CompactEmptyState(QStringLiteral("No activity yet"), QStringLiteral("clock"),
        QStringLiteral("Imports, downloads and exports appear here.")));
    m_activityList = new InsetList;
    m_activityArea->addWidget(m_activityList);
    return new ui::LibraryPanel(
        QStringLiteral("Recent activity"), QStringLiteral("clock.arrow.circlepath"), m_activityArea);
}

bool DashboardView::showsEmptyState() const
{
    return m_pages->currentWidget() == m_empty;
}

QWidget* DashboardView::tabPage(LibraryDashboardTab tab) const
{
    return m_tabs->widget(int(tab));
}

QString DashboardView::headerTitle() const
{
    return m_title->text();
}

QString DashboardView::headerSubtitle() const
{
    return m_subtitle->text();
}

// Reads the labels themselves, so it reports what was last written to them. While the empty page
// is up these are still the lines of the take shown before, or five empty pairs if there has been
// none.
QList<DetailModel> DashboardView::details() const
{
    QList<DetailModel> shown;
    for (qsizetype i = 0; i < m_detailLabels.size(); ++i)
        shown.append({m_detailLabels[i]->text(), m_detailValues[i]->text()});
    return shown;
}

QList<ClipRow*> DashboardView::clipRows() const
{
    QList<ClipRow*> rows;
    // The cast holds because refreshMedia is what fills this list, and it passes ClipRow objects
    // only.
    for (QWidget* row : m_clipList->rows())
        rows.append(static_cast<ClipRow*>(row));
    return rows;
}

bool DashboardView::showsNoRecordings() const
{
    return m_clipsArea->currentIndex() == 0;
}

QList<TransferRow*> DashboardView::transferRows() const
{
    return m_transferRows;
}

bool DashboardView::showsNoTransfers() const
{
    return m_transfersArea->currentIndex() == 0;
}

bool DashboardView::showsNoActivity() const
{
    return m_activityArea->currentIndex() == 0;
}

void DashboardView::flush()
{
    m_refresh->flush();
}

// The index is that of a segment and has to lie within allLibraryDashboardTabs. Remembering the
// tab lets refresh() restore it, also after the empty page was shown in between.
void DashboardView::chooseTab(int index)
{
    m_tab = allLibraryDashboardTabs[index];
    m_tabs->setCurrentIndex(index);
}

void DashboardView::refresh()
{
    // Transfers and activity are the store's, whatever take is selected.
    refreshTransfers();
    refreshActivity();

    const std::optional<ORVOProject> project = m_store.selectedProject();
    const std::optional<ORVOTake> take = project ? m_store.selectedTake() : std::nullopt;
    // A project without a selected take leads to the empty page as well.
    if (!project || !take) {
        // The hidden page keeps the texts of the previous take; they are overwritten below once a
        // take is selected again.
        m_pages->setCurrentWidget(m_empty);
        return;
    }
    m_pages->setCurrentWidget(m_content);
    // Picker and page are both set from m_tab, so the marked segment and the visible page agree.
    m_picker->setCurrentIndex(int(m_tab));
    m_tabs->setCurrentIndex(int(m_tab));

    ui::setElidedText(*m_title, project->name);
    ui::setElidedText(*m_subtitle, QStringLiteral("Take ") + take->id);
    const PillModel pill = takeStatusPill(*take);
    m_pill->setText(pill.text);
    m_pill->setColor(uiTone(pill.tone));

    const QList<MetricModel> metrics = takeMetrics(*take);
    // Goes by the length of the model list, not by the number of cards; the two loops below do the
    // same with their rows.
    for (qsizetype i = 0; i < metrics.size(); ++i) {
        m_metrics[i]->setTitle(metrics[i].title);
        m_metrics[i]->setValue(metrics[i].value);
        m_metrics[i]->setIcon(metrics[i].symbol);
    }
    const QList<ReadinessModel> readiness = takeReadiness(*project, *take);
    for (qsizetype i = 0; i < readiness.size(); ++i) {
        m_readiness[i]->setLabel(readiness[i].label);
        m_readiness[i]->setReady(readiness[i].ready);
    }
    const QList<DetailModel> details = takeDetails(*project, *take);
    for (qsizetype i = 0; i < details.size(); ++i) {
        m_detailLabels[i]->setText(details[i].label);
        ui::setElidedText(*m_detailValues[i], details[i].value);
    }

    refreshMedia(*take);

    m_mediaLineModel = resolveMediaLine(*take);
    m_mediaLine->setSymbol(m_mediaLineModel.symbol);
    m_mediaLine->setTone(uiTone(m_mediaLineModel.tone));
    m_mediaLine->setText(m_mediaLineModel.text);
}

// Turns the clips into row models and compares them with those of the last rebuild. A refresh
// caused by a transfer or an activity thus leaves the existing rows in place, while a single
// changed field in one clip replaces all of them.
void DashboardView::refreshMedia(const ORVOTake& take)
{
    QList<ClipRowModel> models;
    for (const ORVOClip& clip : take.clips)
        models.append(clipRow(clip, isReferenceClip(take, clip)));
    m_clipsArea->setCurrentIndex(models.isEmpty() ? 0 : 1);
    if (models == m_clipModels)
        return;
    m_clipModels = models;
    QList<ClipRow*> clipRows;
    QList<QWidget*> rows;
    for (const ClipRowModel& model : models) {
        // The row's action works on the take selected when it is pressed.
        AppStore* store = &m_store;
        // Captures the store pointer and its own copy of the camera id. The loop's model refers
        // into a local list that is gone by the time the button is pressed.
        clipRows.append(
            new ClipRow(model, [store, cameraId = model.cameraId] { store->setReferenceCamera(cameraId); }));
        rows.append(clipRows.last());
    }
    // Needs the complete list, since the shared widths are the maxima over all rows. The new rows
    // have not been laid out yet, so their arrangement is settled by the resize they get inside
    // the list.
    ClipRow::arrangeAlike(clipRows);
    m_clipList->setRows(rows);
}

// Updates the rows in place while the ids are the same and in the same order. Any other difference
// rebuilds them all: going from a, b to b, a does so just as a, b to a, b, c does.
void DashboardView::refreshTransfers()
{
    const QList<TransferStatus>& transfers = m_store.transfers();
    m_transfersArea->setCurrentIndex(transfers.isEmpty() ? 0 : 1);
    QList<QString> ids;
    for (const TransferStatus& transfer : transfers)
        ids.append(transfer.id);
    if (ids != m_transferIDs) {
        // Rows come and go rarely; their progress changes often and is
        // updated in place below.
        for (TransferRow* row : m_transferRows) {
            // Taken out of the layout at once, so that the insert positions below count new rows
            // only, but deleted later from the event loop, so that a row is not destroyed while
            // one of its own handlers may still be running.
            m_transferColumn->removeWidget(row);
            row->deleteLater();
        }
        m_transferRows.clear();
        for (qsizetype i = 0; i < transfers.size(); ++i) {
            auto* row = new TransferRow(transferRow(transfers[i]), m_transferBody);
            // Only the stretch is left in the column here, so three rows go to positions 0, 1 and
            // 2 and push it to 3.
            m_transferColumn->insertWidget(int(i), row);
            m_transferRows.append(row);
        }
        // Ids and rows have to change together: the update in place pairs transfers and rows by
        // position and needs both lists equally long.
        m_transferIDs = ids;
        // The new rows were built from the current models and need no update.
        return;
    }
    for (qsizetype i = 0; i < transfers.size(); ++i)
        m_transferRows[i]->setModel(transferRow(transfers[i]));
}

void DashboardView::refreshActivity()
{
    QList<ActivityRowModel> models;
    // The default locale, fetched anew on each call, formats all entries of one pass alike.
    const QLocale locale;
    for (const ActivityEntry& entry : m_store.activities())
        models.append(activityRow(entry, locale));
    m_activityArea->setCurrentIndex(models.isEmpty() ? 0 : 1);
    // The models hold the texts as shown, the time included, so equal models mean that the
    // existing rows are still right and need not be rebuilt. The stack's page has been chosen by
    // then in either case.
    if (models == m_activityModels)
        return;
    m_activityModels = models;
    QList<QWidget*> rows;
    for (const ActivityRowModel& model : models)
        rows.append(activityRowWidget(model));
    m_activityList->setRows(rows);
}

} // namespace orvo
