#pragma once

#include "live/PreviewUpdate.h"

#include <vector>

namespace orvo {

// The updates waiting for the main thread. A newer frame of a stream replaces
// one still waiting, and so does a newer error text, so at most one of each
// per stream waits however long the main thread is busy. The replacing update
// moves to the end: applying the frames and texts of different streams in
// that order gives the same maps as applying every one of them. Merging
// stops at a pruning, which keeps its place among the updates; prunings only
// follow calls of the main thread, so they cannot pile up while it is busy.
class PreviewOutbox {
public:
    void push(PreviewUpdate update);
    std::vector<PreviewUpdate> take();
    bool isEmpty() const { return m_updates.empty(); }
    size_t size() const { return m_updates.size(); }

private:
    std::vector<PreviewUpdate> m_updates;
};

} // namespace orvo
