// A model file that reaches up into the program's windows.
#include "model/book.h"
#include "common/log.h"
#include "app/main/main_form.h"

#include <QString>
#include <QWidget>
