// An outside tool that uses its own header, the media library and the engine.
#include "viewer.h"
#include "media/swf_movie.h"
#include "engine/import/pdf_tools.h"
