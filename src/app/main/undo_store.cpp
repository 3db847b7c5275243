#include "app/main/undo_store.h"

#include "model/book.h"
#include "model/project_settings.h"

std::unique_ptr<TManager> Manager;
std::unique_ptr<TOriginator> Originator;

TOriginator::TOriginator() : Project(std::make_unique<TFBProject>()), Book(std::make_unique<TMBook>()) {}

TOriginator::~TOriginator() = default;

void CreateUndoStore()
{
    Manager = std::make_unique<TManager>();
    Originator = std::make_unique<TOriginator>();
}

void FreeUndoStore()
{
    Manager.reset();
    Originator.reset();
}

bool CanUndo()
{
    return Manager && Manager->Current > 0;
}

bool CanRedo()
{
    return Manager && Manager->Current < int(Manager->Mementos.size()) - 1;
}
