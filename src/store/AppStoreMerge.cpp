#include "store/AppStore.h"

#include "store/CatalogMerge.h"

namespace orvo {

void AppStore::mergeCatalog(const DeviceCatalog& catalog, const QUrl& catalogURL)
{
    // The merge hands each finished project to the library, so a failure
    // part-way has changed it too.
    try {
        orvo::mergeCatalog(m_library, catalog, catalogURL);
    } catch (...) {
        emit libraryChanged();
        throw;
    }
    emit libraryChanged();
}

} // namespace orvo
