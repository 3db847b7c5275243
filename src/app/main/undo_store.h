// The undo store: snapshots of a project's settings and book, and the position of the current one.
// Nothing records or restores a snapshot; the main window only asks whether it could go back or
// forward, so its undo and redo commands stay disabled.
#pragma once

#include <memory>
#include <vector>

class TFBProject;
class TMBook;

// A snapshot holder: a project's settings and book, each created with its defaults and no owner.
class TOriginator
{
public:
    TOriginator();
    ~TOriginator();

    std::unique_ptr<TFBProject> Project;
    std::unique_ptr<TMBook> Book;
};

// The snapshots and the position of the current one (-1: none).
class TManager
{
public:
    int Current = -1;
    std::vector<std::unique_ptr<TOriginator>> Mementos;
};

// The store of the open project; both absent when no new project has been created since the last close.
extern std::unique_ptr<TManager> Manager;
extern std::unique_ptr<TOriginator> Originator;

// Creates the store (Manager and Originator), replacing any earlier one.
void CreateUndoStore();
// Frees the store; harmless when there is none.
void FreeUndoStore();
// False without a store, else whether there is a snapshot before the current one.
bool CanUndo();
// False without a store, else whether there is a snapshot after the current one.
bool CanRedo();
