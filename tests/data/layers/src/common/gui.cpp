// A bottom-layer file that uses Qt Gui and the network.
#include "common/log.h"

#include <QImage>
#include <QtNetwork/QNetworkReply>
#include <QList>
