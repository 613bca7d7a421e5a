#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace orvo {

// A kind of window the application opens by identifier: its title and the
// size a new window of the kind starts at.
struct WindowScene {
    QString identifier;
    QString title;
    QSize defaultSize;

    friend bool operator==(const WindowScene&, const WindowScene&) = default;
};

namespace scenes {

inline const QString director = QStringLiteral("director");
inline const QString library = QStringLiteral("library");

// The window kinds in their order; the first is the one opened at launch.
const QList<WindowScene>& windowScenes();

// The scene of `identifier`; no value for an identifier of no scene.
std::optional<WindowScene> windowScene(const QString& identifier);

} // namespace scenes
} // namespace orvo
