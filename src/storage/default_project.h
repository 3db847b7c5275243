// The starting state of a new project: the default book and the default project settings.
#pragma once

#include <QString>

#include <memory>

class TMBook;
class TFBProject;

// The viewer plugins of a new book, in the viewer's order ("keyboardnavigation" is listed twice).
QString DefaultBookPlugins();

// When book is empty: a new book with the constructor's defaults, the running program's
// three-part version, one chapter (every page goes into it), DefaultBookPlugins(), language "en"
// and the viewer's language folder and search index as references. A book already held is left
// exactly as it is.
void CreateDefaultBook(std::unique_ptr<TMBook> &book);

// When project is empty: new project settings with the constructor's defaults, the table of
// contents file "res\other\toc.xml" (stored in the Windows form the project file has always
// carried) and a gradient background filling the page ("0,0,pw,ph"). Settings already held are
// left exactly as they are.
void CreateDefaultProject(std::unique_ptr<TFBProject> &project);
