/*
 * Builds the snapshot holder with default members and answers the store's two position tests on
 * its snapshot list.
 */
#include "app/main/undo_store.h"

#include "model/book.h"
#include "model/project_settings.h"

TOriginator::TOriginator() : Project(std::make_unique<TFBProject>()), Book(std::make_unique<TMBook>()) {}

// Defaulted here rather than in the header because unique_ptr needs the complete types to delete
// them.
TOriginator::~TOriginator() = default;

bool TUndoStore::CanUndo() const
{
    return Manager.Current > 0;
}

bool TUndoStore::CanRedo() const
{
    // With no snapshots Current is -1 and size() - 1 is also -1, so both tests are false.
    return Manager.Current < int(Manager.Mementos.size()) - 1;
}
