#include "live/LivePreviewStore.h"

namespace orvo {

struct LivePreviewStore::Private {
    LivePreviewConfig config;
};

LivePreviewStore::LivePreviewStore(QObject* parent) : LivePreviewStore(LivePreviewConfig::production(), parent)
{ }

LivePreviewStore::LivePreviewStore(LivePreviewConfig config, QObject* parent)
    : PreviewStreamSource(parent), d(std::make_unique<Private>(Private{std::move(config)}))
{ }

LivePreviewStore::~LivePreviewStore() = default;

void LivePreviewStore::start(const QList<LiveCamera>&)
{ }

void LivePreviewStore::update(const QList<LiveCamera>&)
{ }

void LivePreviewStore::select(const QSet<QString>&)
{ }

void LivePreviewStore::stop()
{ }

} // namespace orvo
