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

// The store of a new project (the project session holds it): no snapshot at first.
class TUndoStore
{
public:
    // Whether there is a snapshot before, or after, the current one.
    bool CanUndo() const;
    bool CanRedo() const;

    TManager Manager;
    TOriginator Originator;
};
