/*
 * Holds the fixed table of window kinds and looks one up by identifier.
 */
#include "app/WindowScene.h"

namespace orvo::scenes {

const QList<WindowScene>& windowScenes()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const QList<WindowScene> all{
        {director, QStringLiteral("Orvo Director"), QSize(1320, 820)},
        {library, QStringLiteral("Orvo Library"), QSize(1180, 760)},
    };
    return all;
}

std::optional<WindowScene> windowScene(const QString& identifier)
{
    for (const WindowScene& scene : windowScenes())
        if (scene.identifier == identifier)
            return scene;
    return std::nullopt;
}

} // namespace orvo::scenes
