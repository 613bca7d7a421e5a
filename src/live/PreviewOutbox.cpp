/*
 * Queues preview updates until take hands them all over and leaves the queue empty. push looks
 * back from the newest entry for one that the new update makes obsolete, then appends. The class
 * has no lock of its own.
 */
#include "live/PreviewOutbox.h"

namespace orvo {

namespace {

template <typename Update>
bool replaces(const PreviewUpdate& waiting, const Update& update)
{
    // Kind and key must both match, so an error text does not displace a waiting frame of the same
    // stream.
    const auto* same = std::get_if<Update>(&waiting);
    return same != nullptr && same->key == update.key;
}

} // namespace

void PreviewOutbox::push(PreviewUpdate update)
{
    if (!std::holds_alternative<PreviewRetainUpdate>(update)) {
        for (auto it = m_updates.end(); it != m_updates.begin();) {
            --it;
            if (std::holds_alternative<PreviewRetainUpdate>(*it)) {
                break;
            }
            const bool merges = std::visit(
                [&](const auto& incoming) {
                    using Incoming = std::decay_t<decltype(incoming)>;
                    if constexpr (std::is_same_v<Incoming, PreviewRetainUpdate>) {
                        return false;
                    } else {
                        return replaces(*it, incoming);
                    }
                },
                update);
            if (merges) {
                // The erase invalidates the iterator, so the loop must end here; earlier pushes
                // left no second match this side of a pruning.
                m_updates.erase(it);
                break;
            }
        }
    }
    m_updates.push_back(std::move(update));
}

std::vector<PreviewUpdate> PreviewOutbox::take()
{
    return std::exchange(m_updates, {});
}

} // namespace orvo
