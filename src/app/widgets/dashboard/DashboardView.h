#pragma once

#include "app/DashboardModel.h"

#include <QList>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace orvo {

class AppStore;
class ClipRow;
class CoalescedRefresh;
class InsetList;
class SegmentedControl;
class TransferRow;
namespace ui {
class CompactEmptyState;
class EmptyStateView;
class MetricCard;
class ReadinessRow;
class StatusPill;
class SymbolLabel;
class TextLabel;
} // namespace ui

// The library window's detail column: the selected take in four tabs
// (overview, media, Resolve, activity), or "Select a Take" when no take is
// selected. Its only action sets the take's reference camera; everything
// else follows the store. Every window opens on the overview and keeps its
// tab while the selection changes.
class DashboardView : public QWidget {
    Q_OBJECT

public:
    explicit DashboardView(AppStore& store, QWidget* parent = nullptr);

    LibraryDashboardTab tab() const { return m_tab; }
    SegmentedControl* tabPicker() const { return m_picker; }
    bool showsEmptyState() const;
    QWidget* tabPage(LibraryDashboardTab tab) const;

    // What is shown, for tests and screenshots.
    QString headerTitle() const;
    QString headerSubtitle() const;
    const ui::StatusPill& headerPill() const { return *m_pill; }
    const QList<ui::MetricCard*>& metricCards() const { return m_metrics; }
    const QList<ui::ReadinessRow*>& readinessRows() const { return m_readiness; }
    QList<DetailModel> details() const;
    QList<ClipRow*> clipRows() const;
    bool showsNoRecordings() const;
    QList<TransferRow*> transferRows() const;
    bool showsNoTransfers() const;
    StatusLineModel mediaLine() const { return m_mediaLineModel; }
    const QList<ActivityRowModel>& activityRows() const { return m_activityModels; }
    bool showsNoActivity() const;

    // Applies pending store changes now.
    void flush();

private:
    QWidget* buildOverview();
    QWidget* buildMedia();
    QWidget* buildResolve();
    QWidget* buildActivity();
    void refresh();
    void refreshMedia(const ORVOTake& take);
    void refreshTransfers();
    void refreshActivity();
    void chooseTab(int index);

    AppStore& m_store;
    CoalescedRefresh* m_refresh;
    LibraryDashboardTab m_tab = LibraryDashboardTab::overview;

    QStackedWidget* m_pages;
    ui::EmptyStateView* m_empty;
    QWidget* m_content;
    ui::TextLabel* m_title;
    ui::TextLabel* m_subtitle;
    ui::StatusPill* m_pill;
    SegmentedControl* m_picker;
    QStackedWidget* m_tabs;

    QList<ui::MetricCard*> m_metrics;
    QList<ui::ReadinessRow*> m_readiness;
    QList<ui::TextLabel*> m_detailLabels;
    QList<ui::TextLabel*> m_detailValues;

    QStackedWidget* m_clipsArea;
    InsetList* m_clipList;
    QList<ClipRowModel> m_clipModels;
    QStackedWidget* m_transfersArea;
    QWidget* m_transferBody;
    QVBoxLayout* m_transferColumn;
    QList<TransferRow*> m_transferRows;
    QList<QString> m_transferIDs;

    ui::SymbolLabel* m_mediaLine;
    StatusLineModel m_mediaLineModel;

    QStackedWidget* m_activityArea;
    InsetList* m_activityList;
    QList<ActivityRowModel> m_activityModels;
};

} // namespace orvo
