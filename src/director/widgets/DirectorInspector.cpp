/*
 * Builds a fixed-width column in which a row of checkable buttons selects one of four stacked
 * pages. The integer value of the tab enum ties everything together: it is the button's id in the
 * group and the page's index in the stack. A click only writes the tab into the window state; the
 * page changes when refresh() reads that tab back. refresh() therefore has to run after each
 * change of the state's tab.
 */
#include "director/widgets/DirectorInspector.h"

#include "director/DirectorWindowState.h"
#include "director/widgets/AudioInspector.h"
#include "director/widgets/CameraInspector.h"
#include "director/widgets/DirectorColors.h"
#include "director/widgets/EditsInspector.h"
#include "director/widgets/SessionInspector.h"
#include "ui/Icons.h"
#include "ui/Surfaces.h"
#include "ui/TextStyle.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvo {

namespace {

QString tabSymbol(DirectorInspectorTab tab)
{
    switch (tab) {
    case DirectorInspectorTab::session:
        return QStringLiteral("slider.horizontal.3");
    case DirectorInspectorTab::audio:
        return QStringLiteral("waveform");
    case DirectorInspectorTab::camera:
        return QStringLiteral("camera.aperture");
    case DirectorInspectorTab::edits:
        return QStringLiteral("list.bullet.rectangle");
    }
    // Reached only for a value outside the four cases; it gives an empty symbol name.
    return {};
}

// A tab's content with its inset, aligned to the top.
QWidget* inset(QWidget* content, QWidget* parent)
{
    auto* frame = new QWidget(parent);
    auto* layout = new QVBoxLayout(frame);
    // With the column 340 wide and no margins around the pages, this leaves the content 312
    // pixels.
    layout->setContentsMargins(14, 14, 14, 14);
    // The content has to stay the first item of this layout, because currentTab() finds it there.
    layout->addWidget(content, 1);
    return frame;
}

} // namespace

DirectorInspector::DirectorInspector(DirectorWindowState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setFixedWidth(columnWidth);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(10, 10, 10, 10);
    bar->setSpacing(0);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    for (const DirectorInspectorTab tab : allDirectorInspectorTabs()) {
        auto* button = new QToolButton(this);
        button->setText(rawValue(tab));
        button->setIcon(ui::Icons::icon(tabSymbol(tab), palette().color(QPalette::ButtonText)));
        button->setIconSize(QSize(14, 14));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFont(ui::textFont(ui::TextStyle::callout));
        button->setAccessibleName(rawValue(tab));
        // The id is the enum value, so tabButton() can look a button up by tab and the click
        // handler can cast the id back.
        m_tabs->addButton(button, static_cast<int>(tab));
        bar->addWidget(button);
    }
    // The chosen segment carries the window's accent, so that the tab shown
    // can be told at a glance in a light or a dark room.
    const QColor accent = director::accentColor();
    const QString segments
        = QStringLiteral("QToolButton { border: 1px solid palette(mid); background: palette(button);"
                         " padding: 3px 6px; }"
                         "QToolButton:checked { background: rgba(%1, %2, %3, 70); border-color: %4; }")
              .arg(accent.red())
              .arg(accent.green())
              .arg(accent.blue())
              .arg(accent.name());
    for (QAbstractButton* button : m_tabs->buttons())
        button->setStyleSheet(segments);
    // idClicked comes from clicks and not from setChecked(), so the selection made in refresh()
    // does not write back into the state.
    connect(m_tabs, &QButtonGroup::idClicked, this,
        [this](int id) { m_state.setInspectorTab(static_cast<DirectorInspectorTab>(id)); });

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);

    m_session = new SessionInspector(state);
    m_audio = new AudioInspector(state);
    m_camera = new CameraInspector(state);
    m_edits = new EditsInspector(state);
    auto* pages = new QWidget(this);
    m_pages = new QStackedLayout(pages);
    // The order here sets the page indexes and must match the enum's values, since refresh() casts
    // the tab to an index.
    for (QWidget* tab : {static_cast<QWidget*>(m_session), static_cast<QWidget*>(m_audio),
             static_cast<QWidget*>(m_camera), static_cast<QWidget*>(m_edits)})
        m_pages->addWidget(inset(tab, pages));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(bar);
    column->addWidget(divider);
    column->addWidget(pages, 1);
    refresh();
}

QAbstractButton* DirectorInspector::tabButton(DirectorInspectorTab tab) const
{
    return m_tabs->button(static_cast<int>(tab));
}

// Unwraps the frame made by inset(), so callers get the inspector itself and not its margin
// widget.
QWidget* DirectorInspector::currentTab() const
{
    return m_pages->currentWidget()->layout()->itemAt(0)->widget();
}

void DirectorInspector::refresh()
{
    const DirectorInspectorTab tab = m_state.inspectorTab();
    {
        // Silences the button group while the selection follows the state; the button's own
        // signals still go out.
        const QSignalBlocker blocker(m_tabs);
        tabButton(tab)->setChecked(true);
    }
    m_pages->setCurrentIndex(static_cast<int>(tab));
    // The hidden pages are refreshed too, so a page is already up to date when its tab is chosen.
    m_session->refresh();
    m_audio->refresh();
    m_camera->refresh();
    m_edits->refresh();
}

void DirectorInspector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::paintRoundedSurface(
        painter, QRectF(rect()), 13, ui::materialColor(ui::Material::regular, palette()), ui::outlineColor(palette()));
}

} // namespace orvo
